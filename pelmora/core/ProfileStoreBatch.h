#pragma once
// A batch of the profile store held for a scope: committed by commit(), or at the end of the
// scope (a failed commit is then reported by the store on the debug output).
#include "ProfileStore.h"

class ProfileStoreBatch {
public:
    explicit ProfileStoreBatch(ProfileStore& store) : store_(store) { store_.beginBatch(); }
    ~ProfileStoreBatch() {
        if (!committed_) {
            store_.commitBatch();
        }
    }
    ProfileStoreBatch(const ProfileStoreBatch&) = delete;
    ProfileStoreBatch& operator=(const ProfileStoreBatch&) = delete;

    bool commit() {
        committed_ = true;
        return store_.commitBatch();
    }

private:
    ProfileStore& store_;
    bool committed_ = false;
};
