// The test folder goes with all in it, and with nothing outside it that a link names.
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// lstat looks at a link itself, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

TEST(TempFolder, RemovesItsTreeButNotWhatLinksPointTo) {
    // Declared first, so it outlives the folder under test and holds the target of that folder's
    // link.
    const TempFolder outside("temp_folder_outside");
    const std::string kept = outside.Path("kept");
    ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
    ASSERT_TRUE(std::ofstream(kept + "/file").good());

    // Held by pointer, so the folder can be destroyed partway through the test with reset.
    auto folder = std::make_unique<TempFolder>("temp_folder_test");
    const std::string root = folder->Path();
    EXPECT_EQ(folder->Path("a/b"), root + "/a/b");
    struct stat info {};
    ASSERT_EQ(stat(root.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);  // private

    ASSERT_EQ(mkdir(folder->Path("a").c_str(), 0700), 0);
    ASSERT_TRUE(std::ofstream(folder->Path("a/file")).good());
    ASSERT_EQ(symlink(kept.c_str(), folder->Path("a/link").c_str()), 0);
    ASSERT_EQ(mkdir(folder->Path("shut").c_str(), 0700), 0);
    ASSERT_TRUE(std::ofstream(folder->Path("shut/file")).good());
    // Removal has to give this folder its rights back before it can list and empty it.
    ASSERT_EQ(chmod(folder->Path("shut").c_str(), 0), 0);  // no rights left to its owner

    folder.reset();
    EXPECT_FALSE(Exists(root));
    // The target's file survives, so the link was removed and not followed.
    EXPECT_TRUE(Exists(kept + "/file"));
}

}  // namespace
