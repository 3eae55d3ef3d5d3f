/*
 * Runs LogFolder in a temporary device root and checks the effect on the host's files, then
 * compares VersionInfo with its fixed values.
 */
#include "base/system/LogFolder.h"

#include <gtest/gtest.h>

#include "base/system/VersionInfo.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"

namespace os {
namespace {

TEST(LogFolder, LogFolderIsCreatedWhenMissing) {
    testing::TempDeviceRoot root;
    String path;
    LogFolder::folder(path);
    EXPECT_TRUE(path == u"\\Logs");
    EXPECT_TRUE(root.existsOnHost("Logs"));
    // The file shows that a second call leaves an existing folder and its contents alone.
    root.writeFile("Logs/kept.txt", "x");
    LogFolder::folder(path);
    EXPECT_EQ(root.readFile("Logs/kept.txt"), "x");
}

TEST(VersionInfo, FixedVersionAndBuildFlavour) {
    const VersionInfo& info = VersionInfo::instance();
    // Both calls must return the same object.
    EXPECT_EQ(&info, &VersionInfo::instance());
    EXPECT_EQ(info.major(), 1u);
    EXPECT_EQ(info.minor(), 0u);
    EXPECT_EQ(info.build(), 0u);
    EXPECT_EQ(std::u16string(info.versionText()), u"1.0.0");
    EXPECT_FALSE(std::u16string(info.buildFlavour()).empty());
}

}  // namespace
}  // namespace os
