#include <gtest/gtest.h>

#include <memory>

#include "app/modules/RoutingGraph.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/MapFileHeaders.h"
#include "map/formats/MapFileLocation.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/RoutingMapWriter.h"
#include "routing/multimap/data/AtlasRouting.h"

namespace routing::multimap {
namespace {

using app::RoutingGraph;

// Two routing maps at one place, written by the map file writer and made
// into an atlas by atlas creation, which joins their border nodes 0, 2 and
// 3 into junctions.
class AtlasRoutingAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto routingMap = [](std::uint32_t stamp) {
            map::writer::RoutingMapDescription d = map::testing::borderNodeMap(stamp);
            d.header.flags |= map::MapFileHeader::kRoutingMapFlag;
            return map::writer::writeRoutingMap(d).bytes;
        };
        map::testing::putFile(root_, "Two/west.ym2", routingMap(0xB0D1));
        map::testing::putFile(root_, "Two/east.ym2", routingMap(0xB0D2));
        const map::AtlasLocation location(u"\\Two", true);
        const map::AtlasContent content(location);
        os::Progress progress(u"", u"", 0, 100);
        ASSERT_GT(map::CreateAtlas(content, progress), 0);
        map::MapFileLocation at;
        at.path = location.indexPath;
        at.streamSource = new os::FileStreamSource(at.path);
        atlas_.reset(static_cast<map::Atlas*>(map::Atlas::create(at)));
        ASSERT_TRUE(atlas_->open(0));
        ASSERT_EQ(atlas_->mapCount(), 2u);
    }

    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    std::unique_ptr<map::Atlas> atlas_;
};

TEST_F(AtlasRoutingAdapterTest, TheAtlasRoutingSeesTheMapsAndJunctionsOfTheAtlas) {
    std::unique_ptr<AtlasRoutingSource> source = makeAtlasRoutingSource(*atlas_);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->mapCount(), 2u);
    AtlasRouting routing(*source);
    ASSERT_NE(routing.junctionTable(), nullptr);
    // The index's flag word says the atlas carries road graphs.
    EXPECT_TRUE(routing.isRoutable());

    for (std::uint32_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const MapViewRecord record = source->viewRecord(n);
        EXPECT_TRUE(record.routing);
        EXPECT_EQ(record.precision, atlas_->mapState(n).precision);
        EXPECT_EQ(record.bounds, atlas_->mapState(n).bounds);
        RoutingMapOperations* map = routing.getRoutingMap(n, false);
        ASSERT_NE(map, nullptr);
        // The map's own graph precision ranks it where maps overlap.
        EXPECT_EQ(map->routingPriority(), 24u);
    }

    // Node 1 is no border node; nodes 0, 2 and 3 are shared by both maps.
    EXPECT_EQ(routing.globalNodeId(1, 1), RoutingGraph::makeElementId(1, 1));
    for (std::uint32_t node : {0u, 2u, 3u}) {
        SCOPED_TRACE(node);
        const std::uint32_t junction = routing.globalNodeId(0, node);
        EXPECT_TRUE(RoutingGraph::isJunctionId(junction));
        EXPECT_EQ(routing.globalNodeId(1, node), junction);
        std::vector<map::JunctionTable::Member> members = routing.junctionMembers(junction);
        EXPECT_EQ(members.size(), 2u);
    }

    // Node points come from the map, through its node-point slot.
    os::Point fromAtlas{-1, -1};
    routing.nodePoint(RoutingGraph::makeElementId(1, 1), fromAtlas);
    os::Point fromMap{-2, -2};
    atlas_->getMap(1, 0, map::Atlas::kRoutingMapsOnly, 3)->getElementPoint(1, fromMap);
    EXPECT_EQ(fromAtlas, fromMap);
    EXPECT_NE(fromAtlas, (os::Point{-1, -1}));

    // The maps carry no coverage outline: their bounds from the index cover.
    const MapViewRecord west = source->viewRecord(0);
    EXPECT_FALSE(west.coverage.present());
    const os::Point inside{(west.bounds.x0 + west.bounds.x1) / 2, (west.bounds.y0 + west.bounds.y1) / 2};
    EXPECT_TRUE(routing.coverageHasPoint(west, inside, nullptr, nullptr));
    EXPECT_FALSE(routing.coverageHasPoint(west, os::Point{west.bounds.x1 + 1, inside.y}, nullptr, nullptr));
}

TEST_F(AtlasRoutingAdapterTest, TheInstalledFactoryGivesSourcesForTheAtlasOnly) {
    const AtlasRoutingSourceFactory before = installedAtlasRoutingSources();
    installAtlasRoutingSources(nullptr);
    EXPECT_EQ(atlasRoutingSourceFor(*atlas_), nullptr);
    installAtlasRoutingSources(&makeAtlasRoutingSource);
    EXPECT_NE(atlasRoutingSourceFor(*atlas_), nullptr);
    // A routing map alone is no atlas.
    std::unique_ptr<map::Map> single =
        map::testing::openRoutingMap(map::writer::writeRoutingMap(map::testing::borderNodeMap(0xB0D3)).bytes);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(atlasRoutingSourceFor(*single), nullptr);
    installAtlasRoutingSources(before);
}

// What the index writer stores as a map's outline is what routing reads back
// as its coverage polygons, through the view record the adapter makes of
// the map's entry: positions, widths, origins and the precision's shift.
TEST(AtlasRoutingViewRecordTest, TheOutlineOfAnIndexEntryReadsBackAsItsCoveragePolygons) {
    namespace w = map::writer;
    // Multiples of 32, which precision 26 keeps exactly; x and y with
    // origins and widths of their own.
    constexpr std::int32_t k = 1024;
    const std::vector<std::vector<w::IndexPoint>> rings = {
        {{96 * k, 8 * k}, {300 * k, 8 * k}, {300 * k, 20 * k}, {96 * k, 20 * k}},
        {{128 * k + 96, 10 * k}, {200 * k, 10 * k + 32}, {160 * k, 16 * k}},
    };
    w::AtlasIndexDescription d = map::testing::oneMapIndex();
    w::IndexMapEntry& e = d.entries[0];
    e.precision = 26;
    e.entryFlags = map::AtlasIndexEntry::kRoutingMap;
    e.x1 = 320 * k;
    e.y1 = 32 * k;
    w::IndexOutline outline;
    outline.rings = rings;
    e.outline = outline;
    const w::WrittenAtlasIndex written = w::writeAtlasIndex(d);
    const map::AtlasIndexEntry entry =
        map::AtlasIndexEntry::decode(written.bytes.data() + written.entryTable, map::AtlasIndexEntry::kSize);
    map::AtlasMapState state;
    state.fill(entry);

    const MapViewRecord record = viewRecordOf(state);
    EXPECT_TRUE(record.routing);
    EXPECT_EQ(record.precision, 26u);
    ASSERT_TRUE(record.coverage.present());
    os::CMemoryInputStream stream(written.bytes.data(), static_cast<std::uint32_t>(written.bytes.size()));
    CoveragePolygonReader reader(stream, record);
    std::vector<os::Point> points;
    for (const std::vector<w::IndexPoint>& ring : rings) {
        ASSERT_TRUE(reader.next(points));
        ASSERT_EQ(points.size(), ring.size());
        for (std::size_t i = 0; i < ring.size(); ++i)
            EXPECT_EQ(points[i], (os::Point{ring[i].first, ring[i].second})) << i;
    }
    EXPECT_FALSE(reader.next(points));
    EXPECT_FALSE(reader.damaged());
}

}  // namespace
}  // namespace routing::multimap
