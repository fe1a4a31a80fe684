#pragma once
// Changes to the registry store that are committed together. The store replays them on top of
// the file as it is at commit time, so changes other processes made meanwhile are kept.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryTree.h"
#include "platform/RegistryValue.h"

namespace platform {

struct RegistryOperation {
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteKeyTree };
    Kind kind = Kind::CreateKey;
    size_t keyPath = 0;  // into the batch's paths
    std::string valueName;
    RegistryValue value;
};

class RegistryBatch {
public:
    // Each returns false, adding nothing, for an invalid path or name (RegistryTree rules) or
    // for deleting the root.
    bool createKey(std::string_view path);
    bool setValue(std::string_view path, std::string_view name, RegistryValue value);
    bool deleteValue(std::string_view path, std::string_view name);
    bool deleteKeyTree(std::string_view path);

    void append(const RegistryBatch& other);
    void applyTo(RegistryTree& tree) const;

    bool empty() const { return operations_.empty(); }
    size_t size() const { return operations_.size(); }
    void clear();

private:
    void add(RegistryOperation::Kind kind, std::string_view path, std::string_view name = {},
             RegistryValue value = {});
    void apply(const RegistryOperation& operation, RegistryTree& tree) const;

    // Operations on the same key in a row share its path, so a file of many values under one
    // long path is held in memory linear in its size.
    std::vector<std::string> paths_;
    std::vector<RegistryOperation> operations_;
};

}  // namespace platform
