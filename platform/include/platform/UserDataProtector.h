#pragma once
// DataProtector with the user's 32-byte master key, kept in a file of its own (mode 0600; by
// default ${XDG_DATA_HOME:-~/.local/share}/Tarvelo/protect.key). The key is made on the first
// protect(); two processes making it at once end up with the same one. Thread-safe.
#include <mutex>
#include <optional>
#include <string>

#include "platform/DataProtector.h"
#include "platform/ProtectedBlob.h"

namespace platform {

class UserDataProtector : public DataProtector {
public:
    explicit UserDataProtector(std::string keyFilePath);
    ~UserDataProtector() override;
    UserDataProtector(const UserDataProtector&) = delete;
    UserDataProtector& operator=(const UserDataProtector&) = delete;

    std::optional<std::vector<uint8_t>> protect(std::string_view plain) override;
    std::optional<std::string> unprotect(std::span<const uint8_t> blob) override;

private:
    enum class KeyFile { Loaded, Missing, Unusable };
    // The key, loading it (and making it, when asked) on first use; null when unavailable.
    const ProtectedBlob::Key* key(bool createIfMissing);
    KeyFile loadKey();
    bool createKey();
    void reportProblem(const std::string& what, int error);

    std::string path_;
    std::mutex mutex_;
    // In libsodium's guarded memory: kept out of swap, read-only once loaded, wiped when freed.
    ProtectedBlob::Key* key_ = nullptr;
    bool problemReported_ = false;
};

}  // namespace platform
