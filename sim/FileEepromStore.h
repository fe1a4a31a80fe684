#pragma once
#include <string>

#include "EepromStore.h"

namespace sim {

// Keeps the image in a file, replaced atomically at every write.
class FileEepromStore : public EepromStore {
public:
    explicit FileEepromStore(std::string path) : path_(std::move(path)) {}
    std::optional<std::vector<uint8_t>> load(std::string& error) override;
    bool save(const std::vector<uint8_t>& image, std::string& error) override;

private:
    std::string path_;
};

}  // namespace sim
