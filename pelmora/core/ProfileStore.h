#pragma once
// What profiles need from the per-user store beyond AppProfile: whether a section exists,
// removing a key with everything below it, and batches, so that saving one profile or all of
// them reaches the disk in one commit.
#include <string>

#include "AppProfile.h"

class ProfileStore : public AppProfile {
public:
    // Writes between beginBatch() and the matching commitBatch() are committed together by the
    // outermost commitBatch(). Batches nest and belong to the calling thread. Reads inside a
    // batch see one version of the store (taken at the first read) plus the batch's writes, so
    // a profile never loads half from one commit and half from another. Outside a batch each
    // write commits at once and each read sees the latest commit.
    virtual void beginBatch() = 0;
    // False when the outermost commit failed (lastErrorText() says why); inner ones give true.
    virtual bool commitBatch() = 0;

    virtual bool sectionExists(const std::string& section) = 0;
    // `keyPath` is below HKEY_CURRENT_USER ("Software\\Tarvelo\\Tarvelo Utility\\Import").
    // False, with lastErrorText(), when the key does not exist or the store cannot be written.
    virtual bool deleteKeyTree(const std::string& keyPath) = 0;
    // The application key below HKEY_CURRENT_USER: "Software\\Tarvelo\\Tarvelo Utility".
    virtual std::string applicationKeyPath() const = 0;
    // The system's text for the calling thread's last failure.
    virtual std::string lastErrorText() = 0;
    // True once after another process changed the stored settings (since the previous call);
    // this process's own writes do not count. A store no other process writes has none.
    virtual bool takeOutsideChange() { return false; }
};
