/*
 * Writes routing maps with different graph versions into a temporary folder, builds a real atlas
 * index from them with CreateAtlas and opens it. The test then asks the open atlas for a jam
 * reader by map number and checks which numbers yield a MapJamsReader.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/streams/StreamSource.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Progress.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/MapFileHeaders.h"
#include "map/formats/MapFileLocation.h"
#include "map/sections/MapJamsReader.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/RoutingMaps.h"
#include "mapwriter/RoutingMapWriter.h"

namespace map {
namespace {

// An atlas of three routing maps whose road graphs have versions 26 (jam
// data packets), 27 (overlay packets) and 26 again.
class AtlasJamReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto routingMap = [](std::uint32_t version) {
            writer::RoutingMapDescription d = testing::smallRoutingMap();
            d.graph.version = version;
            // Gives each version its own stamp: 182 is added for version 26 and 189 for version
            // 27.
            d.header.stamp += version * 7;
            d.header.flags |= MapFileHeader::kRoutingMapFlag;
            return writer::writeRoutingMap(d).bytes;
        };
        testing::putFile(root_, "Jams/a.ym2", routingMap(26));
        testing::putFile(root_, "Jams/b.ym2", routingMap(27));
        const AtlasLocation location(u"\\Jams", true);
        const AtlasContent content(location);
        os::Progress progress(u"", u"", 0, 100);
        // A count above zero means the index was written; the steps below open that file, so the
        // set-up stops here otherwise.
        ASSERT_GT(CreateAtlas(content, progress), 0);
        MapFileLocation at;
        at.path = location.indexPath;
        at.streamSource = new os::FileStreamSource(at.path);
        atlas_.reset(static_cast<Atlas*>(Atlas::create(at)));
        ASSERT_TRUE(atlas_->open(0));
        ASSERT_EQ(atlas_->mapCount(), 2u);
    }

    testing::InstalledVectorMapClasses classes_;
    os::testing::TempDeviceRoot root_;
    // Declared last and so destroyed first, while the temporary root and the installed map classes
    // still exist.
    std::unique_ptr<Atlas> atlas_;
};

TEST_F(AtlasJamReaderTest, OnlyAJamDataMapOfTheNumberGivesAReader) {
    for (std::uint32_t n = 0; n < 2; ++n) {
        // Finds the map with jam data by its path, so the test does not rely on the order in which
        // the atlas numbers its maps.
        const bool jamData = testing::asciiOf(atlas_->mapPath(n)).find("a.ym2") != std::string::npos;
        SCOPED_TRACE(testing::asciiOf(atlas_->mapPath(n)));
        std::unique_ptr<JamsPacketReader> reader = atlas_->createJamReader(n, os::String(u"\\cache"));
        // The cast of a null reader is null too, so no reader and a reader of another kind both
        // count as no jam data.
        auto* jams = dynamic_cast<MapJamsReader*>(reader.get());
        EXPECT_EQ(jams != nullptr, jamData);
        if (jams != nullptr) EXPECT_EQ(testing::asciiOf(jams->name()), "\\cache");
        // The map was lent for the time it took.
        EXPECT_EQ(atlas_->mapState(n).useCount(), 0);
    }
    // The numbers are 0 and 1, so 2 is the first one out of range and gives null, not an
    // exception.
    EXPECT_EQ(atlas_->createJamReader(2, os::String(u"\\cache")), nullptr);
}

}  // namespace
}  // namespace map
