/*
 * Runs the installer on real temporary folders and compares the tree it leaves with the expected
 * one. The first test calls it repeatedly on the same target, so each step builds on the files the
 * previous one left there. The second blocks the target path to reach the failure result.
 */
#include "program/root/VoicePackInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "base/testing/TempFolder.h"

namespace program {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, because an ofstream does not create them. Writing to an existing
// path replaces its content, which the first test uses to change a shipped sound.
void writeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Maps each regular file's path relative to the folder to its bytes, so an empty pack folder would
// not show up. A missing folder gives an empty map, where the iterator would throw.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> found;
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        found[fs::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return found;
}

// Each pack folder arrives whole; a second start copies nothing; a sound the
// next build changed is copied again; what is hidden stays behind.
TEST(VoicePackInstall, ThePacksOfTheBuildReachTheBuiltInFolder) {
    os::testing::TempDeviceRoot root;
    os::testing::TempFolder shipped("shipped-voices");
    const std::string target = root.hostOf("Program/wav");
    writeFile(shipped.hostOf("0409~English (WAV)/vmconfig.cfg"), "header { name = \"English\"; }");
    writeFile(shipped.hostOf("0409~English (WAV)/Left.wav"), "left");
    writeFile(shipped.hostOf("0407~Deutsch (WAV)/vmconfig.cfg"), "header { name = \"Deutsch\"; }");
    writeFile(shipped.hostOf("0407~Deutsch (WAV)/.stamp"), "made");
    writeFile(shipped.hostOf("notes.txt"), "not a pack");

    std::vector<std::string> failures;
    // Five files were written but three count: ".stamp" is hidden, and "notes.txt" lies beside the
    // packs, not in one.
    EXPECT_EQ(installBuiltInVoicePacks(shipped.path(), target, failures), 3);
    EXPECT_TRUE(failures.empty());
    const std::map<std::string, std::string> expected = {
        {"0407~Deutsch (WAV)/vmconfig.cfg", "header { name = \"Deutsch\"; }"},
        {"0409~English (WAV)/Left.wav", "left"},
        {"0409~English (WAV)/vmconfig.cfg", "header { name = \"English\"; }"},
    };
    EXPECT_EQ(filesBelow(target), expected);

    EXPECT_EQ(installBuiltInVoicePacks(shipped.path(), target, failures), 0);
    // The new text also differs in length, five bytes against four, and the other two files stay
    // untouched, so the next call copies exactly one.
    writeFile(shipped.hostOf("0409~English (WAV)/Left.wav"), "links");
    EXPECT_EQ(installBuiltInVoicePacks(shipped.path(), target, failures), 1);
    EXPECT_EQ(filesBelow(target)["0409~English (WAV)/Left.wav"], "links");

    // Nothing shipped: nothing to do.
    EXPECT_EQ(installBuiltInVoicePacks(shipped.hostOf("missing"), target, failures), 0);
    // The same vector went through all four calls without being cleared, so this covers each of
    // them.
    EXPECT_TRUE(failures.empty());
}

TEST(VoicePackInstall, AFolderThatCannotBeMadeIsAFailure) {
    os::testing::TempDeviceRoot root;
    os::testing::TempFolder shipped("shipped-voices");
    writeFile(shipped.hostOf("0409~English (WAV)/Left.wav"), "left");
    // A file where the built-in folder should be.
    writeFile(root.hostOf("Program/wav"), "in the way");
    std::vector<std::string> failures;
    // With a regular file at the target path, the pack's folder cannot be made below it, so the
    // pack is skipped before any copy.
    EXPECT_EQ(installBuiltInVoicePacks(shipped.path(), root.hostOf("Program/wav"), failures), -1);
    EXPECT_FALSE(failures.empty());
}

}  // namespace
}  // namespace program
