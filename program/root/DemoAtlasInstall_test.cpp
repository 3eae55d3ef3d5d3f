#include "program/root/DemoAtlasInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "base/testing/TempFolder.h"
#include "program/testing/WrittenMaps.h"

namespace program {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Every file below folder with its bytes, by its path relative to folder.
std::map<std::string, std::string> contentsBelow(const os::testing::TempDeviceRoot& root,
                                                 const std::string& folder) {
    std::map<std::string, std::string> found;
    const fs::path base = root.hostOf(folder);
    if (!fs::exists(base)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
        const std::string relative = fs::relative(entry.path(), base).string();
        found[relative] = entry.is_regular_file() ? root.readFile(folder + "/" + relative) : "<folder>";
    }
    return found;
}

// What the content root's Maps folder holds decides: a map of the user's
// own (even in a subfolder) keeps the demo out; no map at all (a missing
// folder, or other files only) lets it in, whole; a name the user's files
// already take, met part of the way, leaves nothing of the demo there.
TEST(DemoAtlasInstall, OnlyAMapsFolderWithoutMapsGetsTheShippedAtlasAndThenWhole) {
    const std::string east = bytesOf(testing::townMap(0x710001));
    const std::string west = bytesOf(testing::townMap(0x710002));
    const std::string texture = "a texture the test does not read";
    const std::map<std::string, std::string> shipped = {{"east.ym2", east},
                                                        {"west.ym2", west},
                                                        {"world.ytx", texture}};
    struct Case {
        const char* name;
        bool ship;
        std::map<std::string, std::string> before;  // below OrvalisContent/Maps
        DemoAtlasInstall outcome;
        std::map<std::string, std::string> after;
        // The shipped folder holds hidden files alone.
        bool onlyHidden = false;
    };
    // The atlas goes into a subfolder of its own.
    std::map<std::string, std::string> installed = {{"Demo", "<folder>"}};
    for (const auto& [name, bytes] : shipped) installed["Demo/" + name] = bytes;
    std::map<std::string, std::string> withReadme = installed;
    withReadme["readme.txt"] = "notes";
    const Case cases[] = {
        {"a fresh root", true, {}, DemoAtlasInstall::Installed, installed},
        {"a folder with other files",
         true,
         {{"readme.txt", "notes"}},
         DemoAtlasInstall::Installed,
         withReadme},
        {"a map of the user's own",
         true,
         {{"own.ym2", "mine"}},
         DemoAtlasInstall::MapsPresent,
         {{"own.ym2", "mine"}}},
        {"an atlas in a subfolder",
         true,
         {{"region/big.ym7", "mine"}},
         DemoAtlasInstall::MapsPresent,
         {{"region", "<folder>"}, {"region/big.ym7", "mine"}}},
        {"nothing shipped", false, {}, DemoAtlasInstall::NoneShipped, {}},
        // The maps folder made for it goes again.
        {"nothing to install", true, {}, DemoAtlasInstall::NoneShipped, {}, true},
        // east.ym2 goes in before world.ytx is found taken: it must go again.
        {"a shipped name taken",
         true,
         {{"Demo/world.ytx", "the user's"}},
         DemoAtlasInstall::Failed,
         {{"Demo", "<folder>"}, {"Demo/world.ytx", "the user's"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::testing::TempDeviceRoot root;
        os::testing::TempFolder beside{"beside"};
        const std::string from = beside.hostOf("demo-atlas");
        if (c.ship) {
            fs::create_directories(from);
            for (const auto& [name, bytes] : shipped)
                if (!c.onlyHidden) std::ofstream(from + "/" + name, std::ios::binary) << bytes;
            // Not part of the atlas: an editor's or an interrupted copy's.
            std::ofstream(from + "/.west.ym2.swp") << "x";
        }
        root.makeFolder("OrvalisContent");
        for (const auto& [name, bytes] : c.before) {
            fs::create_directories(fs::path(root.hostOf("OrvalisContent/Maps/" + name)).parent_path());
            root.writeFile("OrvalisContent/Maps/" + name, bytes);
        }

        std::vector<std::string> failures;
        EXPECT_EQ(installDemoAtlas(from, os::Path(u"\\OrvalisContent\\Maps"), failures), c.outcome);
        EXPECT_EQ(contentsBelow(root, "OrvalisContent/Maps"), c.after);
        EXPECT_EQ(failures.empty(), c.outcome != DemoAtlasInstall::Failed);
        if (c.outcome == DemoAtlasInstall::Failed) {
            ASSERT_FALSE(failures.empty());
            EXPECT_NE(failures[0].find("world.ytx"), std::string::npos) << failures[0];
        }
        // Nothing of the work beside the maps folder.
        std::vector<std::string> content;
        for (const auto& entry : fs::directory_iterator(root.hostOf("OrvalisContent")))
            content.push_back(entry.path().filename().string());
        EXPECT_EQ(content, c.before.empty() && c.outcome != DemoAtlasInstall::Installed
                               ? std::vector<std::string>{}
                               : std::vector<std::string>{"Maps"});
    }
}

// The town's cameras go into the speed-camera folder beside whatever the
// user keeps there; a name already taken keeps the user's file, and then
// none of the shipped ones goes in.
TEST(DemoAtlasInstall, TheTownsSpeedCamerasJoinTheSpeedcamsFolder) {
    struct Case {
        const char* name;
        bool ship;
        std::map<std::string, std::string> before;  // below OrvalisContent/Speedcams
        DemoAtlasInstall outcome;
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        {"a fresh root", true, {}, DemoAtlasInstall::Installed, {{"demo.ysc", "cameras"}}},
        {"the user's own files",
         true,
         {{"other.ysc", "theirs"}},
         DemoAtlasInstall::Installed,
         {{"demo.ysc", "cameras"}, {"other.ysc", "theirs"}}},
        {"the name taken",
         true,
         {{"demo.ysc", "theirs"}},
         DemoAtlasInstall::Failed,
         {{"demo.ysc", "theirs"}}},
        {"nothing shipped", false, {}, DemoAtlasInstall::NoneShipped, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::testing::TempDeviceRoot root;
        os::testing::TempFolder beside{"beside"};
        const std::string from = beside.hostOf("demo-speedcams");
        if (c.ship) {
            fs::create_directories(from);
            std::ofstream(from + "/demo.ysc", std::ios::binary) << "cameras";
            // Only databases are the program's: not the server's index.
            std::ofstream(from + "/index.ind", std::ios::binary) << "index";
        }
        root.makeFolder("OrvalisContent");
        for (const auto& [name, bytes] : c.before) {
            fs::create_directories(fs::path(root.hostOf("OrvalisContent/Speedcams/" + name)).parent_path());
            root.writeFile("OrvalisContent/Speedcams/" + name, bytes);
        }
        std::vector<std::string> failures;
        EXPECT_EQ(installDemoSpeedcams(from, os::Path(u"\\OrvalisContent\\Speedcams"), failures), c.outcome);
        EXPECT_EQ(contentsBelow(root, "OrvalisContent/Speedcams"), c.after);
        EXPECT_EQ(failures.empty(), c.outcome != DemoAtlasInstall::Failed);
    }
}

}  // namespace
}  // namespace program
