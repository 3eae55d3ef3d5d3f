/*
 * Builds an atlas from two small routing maps on a temporary device root and checks what the jam
 * functions make of it. SetUp writes the map files, indexes them and opens the atlas; the test
 * then compares the listed descriptions with the atlas index entries and asks for a reader per
 * map. The same list finally goes into a JamDataSet.
 */
#include "services/traffic/AtlasJamMaps.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/MapFileHeaders.h"
#include "map/formats/MapFileLocation.h"
#include "map/sections/MapJamsReader.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "mapwriter/RoutingMapWriter.h"

namespace services::traffic {
namespace {

// Two routing maps in an atlas: one whose road graph (version 26) takes jam
// data packets, one (version 27) whose jams come as overlay packets.
class AtlasJamMapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stamp moves with the version, by 182 for 26 and by 189 for 27, so the two maps get
        // different stamps.
        const auto routingMap = [](std::uint32_t version) {
            map::writer::RoutingMapDescription d = map::testing::smallRoutingMap();
            d.graph.version = version;
            d.header.stamp += version * 7;
            d.header.flags |= map::MapFileHeader::kRoutingMapFlag;
            return map::writer::writeRoutingMap(d).bytes;
        };
        map::testing::putFile(root_, "Jams/a.ym2", routingMap(26));
        map::testing::putFile(root_, "Jams/b.ym2", routingMap(27));
        const map::AtlasLocation location(u"\\Jams", true);
        const map::AtlasContent content(location);
        os::Progress progress(u"", u"", 0, 100);
        // The map files must be in place by now, since the index is made from the folder's
        // content.
        ASSERT_GT(map::CreateAtlas(content, progress), 0);
        map::MapFileLocation at;
        at.path = location.indexPath;
        at.streamSource = new os::FileStreamSource(at.path);
        atlas_.reset(static_cast<map::Atlas*>(map::Atlas::create(at)));
        ASSERT_TRUE(atlas_->open(0));
        ASSERT_EQ(atlas_->mapCount(), 2u);
    }

    // Members are destroyed in reverse order, so the atlas goes before the device root that holds
    // its files.
    map::testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    std::unique_ptr<map::Atlas> atlas_;
};

TEST_F(AtlasJamMapsTest, TheAtlasListsItsRoutingMapsAndHandsOutTheirReaders) {
    EXPECT_EQ(jamMapStamp(atlas_.get()), atlas_->getStamp());
    EXPECT_EQ(jamMapStamp(nullptr), 0u);
    EXPECT_TRUE(jamMapList(nullptr).empty());
    EXPECT_EQ(jamReaderOf(nullptr, 0, os::Path(u"\\cache")), nullptr);

    const std::vector<std::optional<JamMapDescription>> maps = jamMapList(atlas_.get());
    ASSERT_EQ(maps.size(), 2u);
    for (std::uint32_t n = 0; n < 2; ++n) {
        // A description is optional, so it is checked before the lines below dereference it.
        ASSERT_TRUE(maps[n]);
        const map::AtlasIndexEntry& entry = *atlas_->mapEntry(n);
        EXPECT_EQ(maps[n]->stamp, entry.stamp);
        EXPECT_EQ(maps[n]->bounds, os::Rect(entry.x0, entry.y0, entry.x1, entry.y1));
        EXPECT_EQ(maps[n]->flag, 1);
        // The map is recognised by its path, so the test does not depend on the order in which the
        // atlas lists the two files.
        const bool jamData = map::testing::asciiOf(atlas_->mapPath(n)).find("a.ym2") != std::string::npos;
        std::unique_ptr<map::JamsPacketReader> reader = jamReaderOf(atlas_.get(), n, os::Path(u"\\cache"));
        EXPECT_EQ(dynamic_cast<map::MapJamsReader*>(reader.get()) != nullptr, jamData);
    }
    // Listed, the set files both as layers.
    JamDataSet set(os::Path(), false, false);
    set.rebuildHeaders(maps);
    EXPECT_EQ(set.headerCount(), 2u);
    // Index 2 is one past the last map and must give a null reader.
    EXPECT_EQ(jamReaderOf(atlas_.get(), 2, os::Path(u"\\cache")), nullptr);
}

}  // namespace
}  // namespace services::traffic
