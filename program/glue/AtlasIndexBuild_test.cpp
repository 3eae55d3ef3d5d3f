#include "program/glue/AtlasIndexBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/MapDiscovery.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "program/testing/WrittenMaps.h"

namespace program {
namespace {

using Outcome = AtlasIndexBuild::Outcome;
using map::testing::asciiOf;
using map::testing::putFile;

// The names of the files in a folder of the root, sorted.
std::vector<std::string> filesIn(const os::testing::TempDeviceRoot& root, const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root.hostOf(folder)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AtlasIndexBuildTest : public ::testing::Test {
protected:
    AtlasIndexBuildTest() { testing::installMapClasses(); }

    // Runs a build of the location to its end; cancelled presses Cancel
    // before the worker starts.
    Outcome build(const char16_t* location, bool cancelled, std::string* message = nullptr,
                  std::string* indexPath = nullptr) {
        os::StatusFlagsRef flags = os::StatusFlags::make();
        if (cancelled) flags->cancel();
        AtlasIndexBuild run{os::String(location), flags};
        EXPECT_TRUE(run.start());
        EXPECT_TRUE(run.waitFor(-1));
        if (message != nullptr) *message = asciiOf(run.message());
        if (indexPath != nullptr) *indexPath = asciiOf(run.indexPath());
        return run.outcome();
    }

    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
};

// A folder of maps gets its index, which the freshness check then finds up
// to date; only the index is added to the folder.
TEST_F(AtlasIndexBuildTest, AFolderOfMapsGetsAnUpToDateIndex) {
    putFile(root_, "Maps/east.ym2", testing::townMap(0x700001));
    putFile(root_, "Maps/west.ym2", testing::townMap(0x700002));
    std::string indexPath;
    EXPECT_EQ(build(u"\\Maps", false, nullptr, &indexPath), Outcome::Built);
    EXPECT_EQ(indexPath, "\\Maps\\Index.078.yti");
    EXPECT_EQ(filesIn(root_, "Maps"), (std::vector<std::string>{"Index.078.yti", "east.ym2", "west.ym2"}));
    std::int32_t maps = 0;
    EXPECT_FALSE(map::AtlasIndex::isOutOfDate(map::AtlasLocation(u"\\Maps", true), &maps));
    EXPECT_EQ(maps, 2);
}

// A single map file has no index: a build over it writes nothing, and the
// map, its folder and the maps beside it stay as they were.
TEST_F(AtlasIndexBuildTest, ASingleMapFileIsNotIndexed) {
    putFile(root_, "Maps/east.ym2", testing::townMap(0x700001));
    putFile(root_, "Maps/west.ym2", testing::townMap(0x700002));
    const std::string east = root_.readFile("Maps/east.ym2");
    std::string message;
    EXPECT_EQ(build(u"\\Maps\\east.ym2", false, &message), Outcome::Failed);
    EXPECT_EQ(message, "\\Maps\\east.ym2 is a single map: it is opened without an index");
    EXPECT_EQ(filesIn(root_, "Maps"), (std::vector<std::string>{"east.ym2", "west.ym2"}));
    EXPECT_EQ(root_.readFile("Maps/east.ym2"), east);
}

// Whatever ends a run early leaves the folder as it was: no index, or the
// old one byte for byte, and no temporary file.
TEST_F(AtlasIndexBuildTest, ARunThatDoesNotCompleteLeavesTheFolderAsItWas) {
    struct Case {
        const char* name;
        bool maps;
        bool oldIndex;
        bool cancelled;
        // A folder in the index's place: the finished index cannot go there.
        bool blockedPlace;
        Outcome expected;
    };
    const Case cases[] = {
        {"cancelled, no index before", true, false, true, false, Outcome::Cancelled},
        {"cancelled, an old index", true, true, true, false, Outcome::Cancelled},
        {"no map the formats read", false, true, false, false, Outcome::NoMaps},
        {"the index cannot take its place", true, false, false, true, Outcome::Failed},
    };
    const std::string oldIndex = "an index of maps long gone";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::testing::TempDeviceRoot root;
        root.makeFolder("Maps");
        if (c.maps)
            putFile(root, "Maps/east.ym2", testing::townMap(0x700001));
        else
            putFile(root, "Maps/east.ym2", std::string(600, 'x'));
        if (c.oldIndex) root.writeFile("Maps/Index.078.yti", oldIndex);
        if (c.blockedPlace) root.makeFolder("Maps/Index.078.yti");
        const std::vector<std::string> before = filesIn(root, "Maps");

        std::string message;
        EXPECT_EQ(build(u"\\Maps", c.cancelled, &message), c.expected);
        EXPECT_EQ(filesIn(root, "Maps"), before);
        if (c.oldIndex) {
            EXPECT_EQ(root.readFile("Maps/Index.078.yti"), oldIndex);
        }
        if (c.expected == Outcome::Failed) {
            EXPECT_EQ(message, "Cannot write the index \\Maps\\Index.078.yti");
        } else
            EXPECT_EQ(message, "");
    }
}

// The maps of every content root's "Maps" folder make one atlas, whose
// index lies in the content root.
TEST_F(AtlasIndexBuildTest, TheContentMapsFoldersShareAnIndexInTheContentRoot) {
    putFile(root_, "OrvalisContent/Maps/east.ym2", testing::townMap(0x700001));
    std::string indexPath;
    EXPECT_EQ(build(u"\\OrvalisContent\\Maps", false, nullptr, &indexPath), Outcome::Built);
    EXPECT_EQ(indexPath, "\\OrvalisContent\\Index.078.yti");
    EXPECT_TRUE(root_.existsOnHost("OrvalisContent/Index.078.yti"));
    EXPECT_EQ(filesIn(root_, "OrvalisContent/Maps"), (std::vector<std::string>{"east.ym2"}));
}

// An atlas file (a container with its maps) gets the index beside it; a
// cancelled run puts back the index that was there and leaves no other file.
TEST_F(AtlasIndexBuildTest, AnAtlasFileGetsItsIndexBesideIt) {
    namespace w = map::writer;
    w::AtlasIndexDescription index;
    index.entries = {map::testing::datedMapEntry("p.ym2", 0x700001)};
    w::IndexContainer container;
    container.index = w::writeAtlasIndex(index).bytes;
    container.maps = {testing::townMap(0x700001)};
    const std::vector<std::uint8_t> pack = w::writeIndexContainer(container).bytes;
    const std::string oldIndex = "an index of maps long gone";
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled over an old index" : "built");
        os::testing::TempDeviceRoot root;
        putFile(root, "Maps/pack.ym7", pack);
        if (cancelled) root.writeFile("Maps/Index.078.yti", oldIndex);
        std::string indexPath;
        EXPECT_EQ(build(u"\\Maps\\pack.ym7", cancelled, nullptr, &indexPath),
                  cancelled ? Outcome::Cancelled : Outcome::Built);
        EXPECT_EQ(indexPath, "\\Maps\\Index.078.yti");
        EXPECT_EQ(filesIn(root, "Maps"), (std::vector<std::string>{"Index.078.yti", "pack.ym7"}));
        if (cancelled) {
            EXPECT_EQ(root.readFile("Maps/Index.078.yti"), oldIndex);
        } else
            EXPECT_NE(root.readFile("Maps/Index.078.yti"), oldIndex);
    }
}

}  // namespace
}  // namespace program
