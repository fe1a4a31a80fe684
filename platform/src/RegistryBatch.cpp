/*
 * Collects registry changes in order and later replays them on a tree. The public methods check
 * the path and value name and return false without recording anything when they are not valid;
 * otherwise add stores the operation. Each operation refers to its path by index into paths_, so a
 * run of changes on one key stores the path once. Replaying leaves the batch unchanged, so it can
 * be applied again.
 */
#include "platform/RegistryBatch.h"

namespace platform {

bool RegistryBatch::createKey(std::string_view path) {
    if (!RegistryTree::isValidKeyPath(path)) {
        return false;
    }
    add(RegistryOperation::Kind::CreateKey, path);
    return true;
}

bool RegistryBatch::setValue(std::string_view path, std::string_view name, RegistryValue value) {
    if (!RegistryTree::isValidKeyPath(path) || !RegistryTree::isValidValueName(name)) {
        return false;
    }
    add(RegistryOperation::Kind::SetValue, path, name, std::move(value));
    return true;
}

bool RegistryBatch::deleteValue(std::string_view path, std::string_view name) {
    if (!RegistryTree::isValidKeyPath(path) || !RegistryTree::isValidValueName(name)) {
        return false;
    }
    add(RegistryOperation::Kind::DeleteValue, path, name);
    return true;
}

bool RegistryBatch::deleteKeyTree(std::string_view path) {
    // The empty path means the root, so a batch cannot ask for the whole tree to be deleted.
    if (path.empty() || !RegistryTree::isValidKeyPath(path)) {
        return false;
    }
    add(RegistryOperation::Kind::DeleteKeyTree, path);
    return true;
}

void RegistryBatch::add(RegistryOperation::Kind kind, std::string_view path, std::string_view name,
                        RegistryValue value) {
    // Compares with the newest path alone: operations on A, A, B, A store the paths A, B, A and
    // get the indexes 0, 0, 1, 2. The comparison is exact, so a different spelling gets its own
    // entry.
    if (paths_.empty() || paths_.back() != path) {
        paths_.emplace_back(path);
    }
    operations_.push_back({kind, paths_.size() - 1, std::string(name), std::move(value)});
}

void RegistryBatch::append(const RegistryBatch& other) {
    for (const RegistryOperation& operation : other.operations_) {
        // Goes through add because the indexes in the other batch refer to its own paths_ and mean
        // nothing here.
        add(operation.kind, other.paths_[operation.keyPath], operation.valueName, operation.value);
    }
}

void RegistryBatch::clear() {
    paths_.clear();
    operations_.clear();
}

void RegistryBatch::applyTo(RegistryTree& tree) const {
    // Values mostly come in runs on one key, so the key found last is tried first.
    const std::string* lastPath = nullptr;
    RegistryKey* lastKey = nullptr;
    for (const RegistryOperation& operation : operations_) {
        if (operation.kind != RegistryOperation::Kind::SetValue) {
            apply(operation, tree);
            // A delete may have removed the key that lastKey points to, so the next SetValue must
            // look it up again.
            lastPath = nullptr;
            continue;
        }
        const std::string& path = paths_[operation.keyPath];
        // Comparing addresses is enough, since add gives a run on one path the same entry. paths_
        // does not change during the loop, so the addresses stay valid.
        if (lastPath != &path) {
            lastKey = &tree.createKey(path);
            lastPath = &path;
        }
        lastKey->set(operation.valueName, operation.value);
    }
}

void RegistryBatch::apply(const RegistryOperation& operation, RegistryTree& tree) const {
    const std::string& path = paths_[operation.keyPath];
    switch (operation.kind) {
        case RegistryOperation::Kind::CreateKey:
            tree.createKey(path);
            return;
        case RegistryOperation::Kind::SetValue:
            tree.setValue(path, operation.valueName, operation.value);
            return;
        case RegistryOperation::Kind::DeleteValue:
            // Deleting what another process already removed is not an error.
            tree.deleteValue(path, operation.valueName);
            return;
        case RegistryOperation::Kind::DeleteKeyTree:
            tree.deleteKeyTree(path);
            return;
    }
}

}  // namespace platform
