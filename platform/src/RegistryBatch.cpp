#include "platform/RegistryBatch.h"

namespace platform {

bool RegistryBatch::createKey(std::string_view path) {
    if (!RegistryTree::isValidKeyPath(path)) {
        return false;
    }
    operations_.push_back({RegistryOperation::Kind::CreateKey, std::string(path), {}, {}});
    return true;
}

bool RegistryBatch::setValue(std::string_view path, std::string_view name, RegistryValue value) {
    if (!RegistryTree::isValidKeyPath(path) || !RegistryTree::isValidValueName(name)) {
        return false;
    }
    operations_.push_back({RegistryOperation::Kind::SetValue, std::string(path), std::string(name),
                           std::move(value)});
    return true;
}

bool RegistryBatch::deleteValue(std::string_view path, std::string_view name) {
    if (!RegistryTree::isValidKeyPath(path) || !RegistryTree::isValidValueName(name)) {
        return false;
    }
    operations_.push_back(
        {RegistryOperation::Kind::DeleteValue, std::string(path), std::string(name), {}});
    return true;
}

bool RegistryBatch::deleteKeyTree(std::string_view path) {
    if (path.empty() || !RegistryTree::isValidKeyPath(path)) {
        return false;
    }
    operations_.push_back({RegistryOperation::Kind::DeleteKeyTree, std::string(path), {}, {}});
    return true;
}

void RegistryBatch::append(const RegistryBatch& other) {
    operations_.insert(operations_.end(), other.operations_.begin(), other.operations_.end());
}

void RegistryBatch::applyTo(RegistryTree& tree) const {
    // Values mostly come in runs on one key, so the key found last is tried first.
    const std::string* lastPath = nullptr;
    RegistryKey* lastKey = nullptr;
    for (const RegistryOperation& operation : operations_) {
        if (operation.kind != RegistryOperation::Kind::SetValue) {
            apply(operation, tree);
            lastPath = nullptr;
            continue;
        }
        if (lastPath == nullptr || *lastPath != operation.keyPath) {
            lastKey = &tree.createKey(operation.keyPath);
            lastPath = &operation.keyPath;
        }
        lastKey->set(operation.valueName, operation.value);
    }
}

void RegistryBatch::apply(const RegistryOperation& operation, RegistryTree& tree) {
    switch (operation.kind) {
        case RegistryOperation::Kind::CreateKey:
            tree.createKey(operation.keyPath);
            return;
        case RegistryOperation::Kind::SetValue:
            tree.setValue(operation.keyPath, operation.valueName, operation.value);
            return;
        case RegistryOperation::Kind::DeleteValue:
            // Deleting what another process already removed is not an error.
            tree.deleteValue(operation.keyPath, operation.valueName);
            return;
        case RegistryOperation::Kind::DeleteKeyTree:
            tree.deleteKeyTree(operation.keyPath);
            return;
    }
}

}  // namespace platform
