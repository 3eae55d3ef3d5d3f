#include "base/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace os::testing {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, MakesAFreshNamedFolderUnderTheSystemsTemporaryFolder) {
    const TempFolder outer("outer");
    const char* saved = std::getenv("TMPDIR");
    const std::optional<std::string> keep = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("TMPDIR", outer.path().c_str(), 1);
    {
        const TempFolder a("case"), b("case");
        EXPECT_NE(a.path(), b.path());
        EXPECT_EQ(fs::path(a.path()).parent_path(), fs::path(outer.path()));
        EXPECT_TRUE(fs::path(a.path()).filename().string().starts_with("orvalis-case-"));
        EXPECT_TRUE(fs::is_directory(a.path()));
        EXPECT_TRUE(fs::is_empty(a.path()));
        EXPECT_EQ(a.hostOf("x/y"), a.path() + "/x/y");
    }
    if (keep) {
        setenv("TMPDIR", keep->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_TRUE(fs::is_empty(outer.path()));
}

TEST(TempFolder, RemovesEverythingInsideButNothingALinkPointsTo) {
    const TempFolder outside("outside");
    const std::string kept = outside.hostOf("kept.txt");
    std::ofstream(kept) << "mine";
    std::string path;
    {
        const TempFolder folder("removed");
        path = folder.path();
        fs::create_directories(folder.hostOf("a/locked/deep"));
        std::ofstream(folder.hostOf("a/locked/deep/file")) << "x";
        std::ofstream(folder.hostOf("a/locked/file")) << "x";
        ASSERT_EQ(chmod(folder.hostOf("a/locked/deep").c_str(), 0), 0);
        ASSERT_EQ(chmod(folder.hostOf("a/locked").c_str(), 0500), 0);
        fs::create_symlink(kept, folder.hostOf("a/link"));
        fs::create_directory_symlink(outside.path(), folder.hostOf("folderLink"));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_TRUE(fs::exists(kept));
}

}  // namespace
}  // namespace os::testing
