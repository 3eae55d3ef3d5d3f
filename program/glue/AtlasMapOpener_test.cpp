#include "program/glue/AtlasMapOpener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteOptions.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "program/testing/WrittenMaps.h"

namespace program {
namespace {

using map::testing::putFile;

class AtlasMapOpenerTest : public ::testing::Test {
protected:
    AtlasMapOpenerTest() { testing::installMapClasses(); }

    // The index of the folder, as the program's index building writes it.
    void index(const char16_t* folder, std::int32_t maps) {
        const map::AtlasLocation location(folder, true);
        const map::AtlasContent content(location);
        os::Progress progress(u"", u"", 0, 100);
        ASSERT_EQ(map::CreateAtlas(content, progress), maps);
    }

    std::unique_ptr<app::OpenedMap> open(const char16_t* path, std::uint16_t languageA = 0xFFFF,
                                         std::uint16_t languageB = 0xFFFF) {
        return opener_.open(app::PathAndIndex{os::String(path), 0}, languageA, languageB);
    }

    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    AtlasMapOpener opener_;
};

// The index of a folder opens as the atlas of its maps, which carries its
// own user-data cell, is the map layer's current map while the application
// holds it, and has no descriptions (plain map files bring none).
TEST_F(AtlasMapOpenerTest, AnIndexOpensAsTheAtlasOfItsMaps) {
    putFile(root_, "Maps/east.ym2", testing::townMap(0x700001));
    putFile(root_, "Maps/west.ym2", testing::townMap(0x700002));
    index(u"\\Maps", 2);

    std::unique_ptr<app::OpenedMap> opened = open(u"\\Maps\\Index.078.yti", 0xFFFF, 1049);
    ASSERT_NE(opened, nullptr);
    auto* atlas = dynamic_cast<map::Atlas*>(&static_cast<OpenedAtlas&>(*opened).map());
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->mapCount(), 2u);
    EXPECT_EQ(atlas->userData(), &atlas->userDataCell());
    EXPECT_EQ(atlas->userDataCell().map, atlas);
    EXPECT_NE(atlas->userDataCell().workspace, nullptr);
    EXPECT_EQ(atlas->languageId(), 1049);
    EXPECT_EQ(map::Map::currentMap(), atlas);
    EXPECT_TRUE(opened->descriptions().empty());
    EXPECT_FALSE(opened->offers3dView());
    opened->setLanguage(1033);
    EXPECT_EQ(atlas->languageId(), 1033);

    // The maps it opens on request carry the atlas's cell.
    map::Map* east = atlas->getMapAll(0, map::AtlasMapTable::kUse);
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(east->userData(), &atlas->userDataCell());
    atlas->releaseMap(0, map::AtlasMapTable::kUse);

    opened.reset();
    EXPECT_EQ(map::Map::currentMap(), nullptr);
}

// The map language setting wins over the interface language unless it is
// unset.
TEST_F(AtlasMapOpenerTest, TheMapLanguageSettingWinsUnlessUnset) {
    putFile(root_, "Maps/east.ym2", testing::townMap(0x700001));
    index(u"\\Maps", 1);
    const struct {
        std::uint16_t a, b, expected;
    } cases[] = {{0xFFFF, 1049, 1049}, {1033, 0xFFFF, 1033}, {1033, 1049, 1049}, {0xFFFF, 0xFFFF, 0xFFFF}};
    for (const auto& c : cases) {
        std::unique_ptr<app::OpenedMap> opened = open(u"\\Maps\\Index.078.yti", c.a, c.b);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(static_cast<OpenedAtlas&>(*opened).map().languageId(), c.expected) << c.a << " " << c.b;
    }
}

// An atlas with a model map offers the 3D view: the index entry of the map
// says it holds models.
TEST_F(AtlasMapOpenerTest, AnAtlasWithAModelMapOffersThe3dView) {
    putFile(root_, "Maps/east.ym2", testing::townMap(0x700001));
    putFile(root_, "Maps/houses.y3d", testing::houseModelMap());
    index(u"\\Maps", 2);
    std::unique_ptr<app::OpenedMap> opened = open(u"\\Maps\\Index.078.yti");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->offers3dView());
}

// An atlas file hands out the description its container carries behind
// the map table: the application reads its version from there.
TEST_F(AtlasMapOpenerTest, TheVersionsComeFromTheAtlasFileDescription) {
    namespace w = map::writer;
    w::AtlasIndexDescription index;
    index.entries = {map::testing::datedMapEntry("p.ym2", 0x700001)};
    w::IndexContainer container;
    container.index = w::writeAtlasIndex(index).bytes;
    container.maps = {testing::townMap(0x700001)};
    std::vector<std::uint8_t> bytes = w::writeIndexContainer(container).bytes;
    // The description record's plain head: id, then the two version words.
    for (const std::uint32_t word : {5u, 20190u, 7u})
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    putFile(root_, "Maps/pack.ym7", bytes);

    std::unique_ptr<app::OpenedMap> opened = open(u"\\Maps\\pack.ym7");
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(dynamic_cast<map::Atlas*>(&static_cast<OpenedAtlas&>(*opened).map()), nullptr);
    const std::vector<app::OpenedMapDescription> descriptions = opened->descriptions();
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0].versionMajor, 20190u);
    EXPECT_EQ(descriptions[0].versionMinor, 7u);
}

// The route options ask the opened map what its routing can do for them: a
// routing map that serves pedestrians only refuses a car (bit 0).
TEST_F(AtlasMapOpenerTest, TheRoutingCapabilitiesAreTheMapsAnswerForTheOptions) {
    map::writer::RoutingMapDescription d = map::testing::smallRoutingMap();
    d.header.stamp = 0x200;
    d.graph.optionalValue = 0x1;
    putFile(root_, "Maps/roads.ym2", map::writer::writeRoutingMap(d).bytes);
    std::unique_ptr<app::OpenedMap> opened = open(u"\\Maps\\roads.ym2");
    ASSERT_NE(opened, nullptr);
    app::RouteOptions walker;
    walker.vehicleClass = 0;
    const app::RouteOptions car;
    EXPECT_EQ(opened->routingCapabilities(walker), 0x10u);
    EXPECT_EQ(opened->routingCapabilities(car), 0x11u);
}

// A folder is no map; a missing file and one no format reads are the map
// layer's errors, which the map opening reports.
TEST_F(AtlasMapOpenerTest, FoldersOpenNothingAndBadFilesThrow) {
    root_.makeFolder("Maps");
    root_.writeFile("Maps/junk.ym2", std::string(300, 'j'));
    EXPECT_EQ(open(u"\\Maps"), nullptr);
    EXPECT_THROW(open(u"\\Maps\\Index.078.yti"), os::IOException);
    EXPECT_THROW(open(u"\\Maps\\junk.ym2"), map::UnknownMapFormatException);
    EXPECT_EQ(map::Map::currentMap(), nullptr);
}

}  // namespace
}  // namespace program
