/*
 * Tests protection from the bottom up: ProtectedBlob seals text under a given key,
 * UserDataProtector keeps that key in a file, and StorePaths decides where the files live. The
 * protector tests work on real key files in temporary folders, checking when a key is created,
 * that a bad one is left alone and that competing processes settle on one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/ProtectedBlob.h"
#include "platform/StorePaths.h"
#include "platform/UserDataProtector.h"

using platform::ProtectedBlob;
using platform::UserDataProtector;
namespace fs = std::filesystem;

namespace {

constexpr const char* kKeyText = "0123456789ABCDEF0123456789";
constexpr int kRacingCreators = 4;

ProtectedBlob::Key keyFilledWith(uint8_t byte) {
    ProtectedBlob::Key key;
    key.fill(byte);
    return key;
}

// Takes two digits at a time and drops an odd one at the end, so "0a1b" plus a line break gives
// two bytes.
std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    return status.st_mode & 07777;
}

}  // namespace

TEST(ProtectedBlob, OpensOnlyWhatItsKeySealedUnaltered) {
    auto key = keyFilledWith(1);
    auto blob = ProtectedBlob::seal(key, kKeyText);
    ASSERT_TRUE(blob);
    EXPECT_EQ(ProtectedBlob::open(key, *blob), kKeyText);
    EXPECT_NE(*ProtectedBlob::seal(key, kKeyText), *blob) << "each seal takes a fresh nonce";
    EXPECT_EQ(ProtectedBlob::open(keyFilledWith(2), *blob), std::nullopt);
    for (size_t at = 0; at < blob->size(); ++at) {
        auto altered = *blob;
        // Flips one bit of one byte. Going through every position shows that no part of the blob,
        // nonce included, can change unnoticed.
        altered[at] ^= 0x01;
        EXPECT_EQ(ProtectedBlob::open(key, altered), std::nullopt) << "byte " << at;
    }
    // Tries every shorter length, from nothing up to one byte less than the whole.
    for (size_t length = 0; length < blob->size(); ++length) {
        EXPECT_EQ(ProtectedBlob::open(key, std::span(blob->data(), length)), std::nullopt);
    }
    // One byte over the limit is refused outright, not cut to fit.
    EXPECT_EQ(ProtectedBlob::seal(key, std::string(ProtectedBlob::kMaxPlainBytes + 1, 'x')),
              std::nullopt);
}

TEST(UserDataProtector, MakesAPrivateKeyOnFirstProtectAndReadsItBackLater) {
    testsupport::TempDir dir;
    std::string keyPath = dir.file("protect.key");
    std::vector<uint8_t> blob;
    {
        // The scope ends this protector, so the later one can only get the key from the file.
        UserDataProtector protector(keyPath);
        EXPECT_EQ(protector.unprotect(std::vector<uint8_t>(64, 0)), std::nullopt);
        EXPECT_FALSE(fs::exists(keyPath)) << "unprotect alone must not make a key";
        blob = protector.protect(kKeyText).value();
    }
    EXPECT_EQ(modeOf(keyPath), 0600u);
    EXPECT_EQ(fs::file_size(keyPath), ProtectedBlob::kKeyBytes);
    EXPECT_EQ(UserDataProtector(keyPath).unprotect(blob), kKeyText);

    testsupport::TempDir otherUser;
    UserDataProtector other(otherUser.file("protect.key"));
    // Gives the second protector a key of its own first. Otherwise the next check could pass just
    // because it had no key at all.
    ASSERT_TRUE(other.protect("their own"));
    EXPECT_EQ(other.unprotect(blob), std::nullopt);
}

TEST(UserDataProtector, AKeyFileOfTheWrongSizeIsNeitherUsedNorReplaced) {
    testsupport::TempDir dir;
    std::string keyPath = dir.file("protect.key");
    std::ofstream(keyPath) << "short";
    UserDataProtector protector(keyPath);
    EXPECT_EQ(protector.protect(kKeyText), std::nullopt);
    // Replacing the file would make everything sealed under the earlier key unreadable, so
    // protect() must fail and leave it as found.
    EXPECT_EQ(testsupport::readFile(keyPath), "short");
}

TEST(UserDataProtector, ProcessesMakingTheKeyAtOnceAllEndWithTheSameKey) {
    testsupport::TempDir dir;
    std::string keyPath = dir.file("protect.key");
    // The children receive this path, but the file is created only after all of them have been
    // started.
    std::string go = dir.file("go");
    std::vector<std::unique_ptr<testsupport::ChildProcess>> creators;
    for (int i = 0; i < kRacingCreators; ++i) {
        creators.push_back(std::make_unique<testsupport::ChildProcess>(
            testsupport::binDir() + "/registry-store-writer",
            std::vector<std::string>{"protect", keyPath, go, dir.file("blob" + std::to_string(i)),
                                     kKeyText}));
    }
    std::ofstream(go) << "go";
    UserDataProtector reader(keyPath);
    for (int i = 0; i < kRacingCreators; ++i) {
        // Waits for the child to finish before its blob file is read.
        ASSERT_EQ(creators[i]->wait(), 0);
        auto blob = fromHex(testsupport::readFile(dir.file("blob" + std::to_string(i))));
        // One reader with one key opens all four blobs, which would fail if any child had kept a
        // key that lost the race.
        EXPECT_EQ(reader.unprotect(blob), kKeyText) << "creator " << i;
    }
    // Creators that lost must also clear up their temporary files.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
    }
}

TEST(StorePaths, FollowTheXdgFoldersAndMakeThemPrivate) {
    testsupport::TempDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.file("data/share").c_str(), 1);
    // The path calls also create the folders, so they have to come before the mode checks.
    EXPECT_EQ(platform::registryStoreFilePath(), dir.file("config/Tarvelo/registry.reg"));
    EXPECT_EQ(platform::protectKeyFilePath(), dir.file("data/share/Tarvelo/protect.key"));
    EXPECT_EQ(modeOf(dir.file("config/Tarvelo")), 0700u);
    EXPECT_EQ(modeOf(dir.file("data/share/Tarvelo")), 0700u);

    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    ::setenv("HOME", dir.file("home").c_str(), 1);
    // The XDG rules ignore a relative path, so the lookup falls back to .config under HOME. The
    // variables stay changed for the rest of the process.
    EXPECT_EQ(platform::registryStoreFilePath(), dir.file("home/.config/Tarvelo/registry.reg"));
}
