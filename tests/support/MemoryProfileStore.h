/*
 * Getters and writers meet in one map of sections, guarded by one mutex. Each typed getter goes
 * through read(), which fetches the value with stored() and then checks its type; each writer goes
 * through write(), which stores the value and raises the counter. The lock is taken only in the
 * functions that touch the map or the counter themselves, so the layers above them must not hold
 * it: std::mutex is not recursive, and calling stored() with it held would deadlock.
 */
#pragma once
// The user's store in memory, for model tests: values keep their types (a value read as another
// type gives the default), sections are created by writes, and every write counts. Safe to use
// from several threads.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ProfileStore.h"

namespace testsupport {

class MemoryProfileStore : public ProfileStore {
public:
    using Value = std::variant<uint32_t, std::string, std::vector<uint8_t>>;

    uint32_t getInt(const std::string& section, const std::string& entry,
                    uint32_t defaultValue) override {
        // A missing section, a missing entry and a value of another type all come back from read()
        // as nullopt, so the caller gets the default in each case.
        return read<uint32_t>(section, entry).value_or(defaultValue);
    }
    std::string getString(const std::string& section, const std::string& entry,
                          const std::string& defaultValue) override {
        return read<std::string>(section, entry).value_or(defaultValue);
    }
    std::optional<std::vector<uint8_t>> getBinary(const std::string& section,
                                                  const std::string& entry) override {
        return read<std::vector<uint8_t>>(section, entry);
    }
    bool writeInt(const std::string& section, const std::string& entry, uint32_t value) override {
        return write(section, entry, value);
    }
    bool writeString(const std::string& section, const std::string& entry,
                     const std::string& value) override {
        return write(section, entry, value);
    }
    bool writeBinary(const std::string& section, const std::string& entry,
                     const std::vector<uint8_t>& value) override {
        return write(section, entry, value);
    }

    // Writes reach the map at once, so a batch has nothing to hold back and the commit nothing to
    // apply.
    void beginBatch() override {}
    bool commitBatch() override { return true; }
    bool sectionExists(const std::string& section) override {
        std::lock_guard<std::mutex> guard(mutex_);
        return sections_.count(section) != 0;
    }
    bool deleteKeyTree(const std::string& keyPath) override {
        // The trailing backslash is part of the prefix, so the application key itself is refused
        // and only something below it can be deleted. For the application key followed by
        // "\Profiles", the section erased is "Profiles".
        std::string prefix = applicationKeyPath() + "\\";
        if (keyPath.compare(0, prefix.size(), prefix) != 0) {
            return false;
        }
        std::string section = keyPath.substr(prefix.size());
        std::lock_guard<std::mutex> guard(mutex_);
        // False also when no such section exists. A deletion leaves the write counter alone.
        return sections_.erase(section) != 0;
    }
    std::string applicationKeyPath() const override { return "Software\\Tarvelo\\Tarvelo Utility"; }
    std::string lastErrorText() override { return "memory store error"; }

    // The stored value, whatever its type.
    std::optional<Value> stored(const std::string& section, const std::string& entry) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = sections_.find(section);
        if (found == sections_.end()) {
            return std::nullopt;
        }
        auto value = found->second.find(entry);
        if (value == found->second.end()) {
            return std::nullopt;
        }
        return value->second;
    }
    int writes() {
        std::lock_guard<std::mutex> guard(mutex_);
        return writes_;
    }

private:
    template <typename T>
    std::optional<T> read(const std::string& section, const std::string& entry) {
        // Works on a copy taken under the lock, so the type check and the get need no lock of
        // their own.
        auto value = stored(section, entry);
        if (!value || !std::holds_alternative<T>(*value)) {
            return std::nullopt;
        }
        return std::get<T>(*value);
    }
    bool write(const std::string& section, const std::string& entry, Value value) {
        std::lock_guard<std::mutex> guard(mutex_);
        // Both subscripts create what is missing, which is how a section comes to exist; an
        // existing entry is replaced, even by a value of another type.
        sections_[section][entry] = std::move(value);
        // Counts calls, not changes: writing the same value twice adds two.
        ++writes_;
        return true;
    }

    std::mutex mutex_;
    std::map<std::string, std::map<std::string, Value>> sections_;
    int writes_ = 0;
};

}  // namespace testsupport
