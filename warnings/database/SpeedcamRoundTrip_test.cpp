// Databases written by the speed-camera database tool's writer, read back by
// the program's reader: random records, random rectangles, every answer
// held against a brute force over the records' own points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "warnings/database/SpeedcamDatabase.h"
#include "warnings/database/WarnRecord.h"
#include "warnings/testing/SpeedcamFiles.h"

namespace warnings {
namespace {

namespace db = warnings::speedcamdb;

// A camera as it was given to the writer, with what the reader should make of it. The offset is
// known only after writing and serves as the record's id in the index.
struct Written {
    db::Camera camera;
    std::uint32_t offset = 0;
    std::int32_t type = 0;
};

// The type codes drawn and the warning types they stand for.
constexpr std::pair<std::uint32_t, std::int32_t> kCodes[] = {{0x101, 0},  {0x102, 1},  {0x109, 8},
                                                             {0x201, 18}, {0x203, 20}, {0x208, 25},
                                                             {0x214, 31}, {0x308, 41}};

std::vector<Written> randomCameras(std::mt19937& random, std::size_t count) {
    std::uniform_int_distribution<std::int32_t> x(-40000000, 40000000);
    std::uniform_int_distribution<std::int32_t> y(200000000, 300000000);
    std::vector<Written> out;
    for (std::size_t i = 0; i < count; ++i) {
        // Code and type are drawn as a pair, so the expected type never depends on the conversion
        // under test.
        const auto& [code, type] = kCodes[random() % std::size(kCodes)];
        // Some records carry enough links to need a two-byte length.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
        // About one record in four gets 40 links, the others one to three.
        const std::size_t linkCount = random() % 4 == 0 ? 40 : 1 + random() % 3;
        for (std::size_t l = 0; l < linkCount; ++l)
            links.emplace_back(static_cast<std::uint32_t>(random() % 0x3FFFFFF),
                               static_cast<std::uint32_t>(random() % 2000));
        Written w;
        w.camera = testing::speedcamAt(x(random), y(random), code, links,
                                       30 + static_cast<std::uint32_t>(random() % 100));
        w.type = type;
        out.push_back(std::move(w));
    }
    return out;
}

TEST(SpeedcamRoundTrip, RandomRectanglesFindWhatABruteForceFinds) {
    os::testing::TempDeviceRoot root;
    // One generator with a fixed seed feeds all the rounds, so a failure repeats exactly, but an
    // added or removed draw changes all the data after it.
    std::mt19937 random(20101);
    // Both leaf sizes must give the same answers; only the number of extra ids handed out may
    // differ.
    for (const std::size_t leafIds : {db::kSingleIdLeaves, db::kLeafIds})
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{50}, std::size_t{2000}}) {
            SCOPED_TRACE(::testing::Message() << count << " records, " << leafIds << " a leaf");
            std::vector<Written> cameras = randomCameras(random, count);
            std::vector<db::Camera> plain;
            for (const Written& w : cameras) plain.push_back(w.camera);
            db::DatabaseLayout layout;
            testing::writeSpeedcamDatabase(root.hostOf("round.ysc"), plain, {}, &layout, leafIds);
            std::map<std::uint32_t, const Written*> byOffset;
            for (std::size_t i = 0; i < cameras.size(); ++i) {
                cameras[i].offset = layout.recordOffsets[i];
                // The map points into cameras, so that vector must not grow or be reordered from
                // here on.
                byOffset[cameras[i].offset] = &cameras[i];
            }
            bool sawLong = false;
            // Written as i + 1 < size, because size - 1 would wrap around for the empty database.
            // The distance between two offsets is a record with its length prefix: a one-byte
            // length allows at most 127 + 1 = 128 bytes, a two-byte length needs at least 128 + 2
            // = 130, which is above 0x81.
            for (std::size_t i = 0; i + 1 < layout.recordOffsets.size(); ++i)
                sawLong |= layout.recordOffsets[i + 1] - layout.recordOffsets[i] > 0x81;
            // Below 50 records chance may give no long one, so the check is waived there.
            EXPECT_TRUE(count < 50 || sawLong) << "no record with a two-byte length";

            std::size_t insideAll = 0;
            // Lives for one round only, so it is gone before the next round writes the same file
            // again.
            SpeedcamDatabase database(os::String(u"\\round.ysc"));
            ASSERT_TRUE(database.isOpen());
            ASSERT_NE(database.recordStore(), nullptr);
            for (int q = 0; q < 60; ++q) {
                // The corners reach 5000000 units beyond the area of the records on each side, so
                // some rectangles lie partly or wholly outside. The largest sum, about 320000000,
                // stays well within 32 bits.
                const std::int32_t x0 = -45000000 + static_cast<std::int32_t>(random() % 90000000);
                const std::int32_t y0 = 195000000 + static_cast<std::int32_t>(random() % 110000000);
                const os::Rect rect{x0, y0, x0 + static_cast<std::int32_t>(random() % 15000000),
                                    y0 + static_cast<std::int32_t>(random() % 15000000)};
                std::set<std::uint32_t> expected;
                for (const Written& w : cameras) {
                    const db::MapPoint& p = *w.camera.position.point;
                    // All four edges belong to the rectangle; a point exactly on one counts as
                    // inside.
                    if (p.x >= rect.x0 && p.x <= rect.x1 && p.y >= rect.y0 && p.y <= rect.y1)
                        expected.insert(w.offset);
                }
                std::vector<std::uint32_t> ids;
                const std::int32_t delivered = database.search(rect, [&](std::uint32_t id) {
                    ids.push_back(id);
                    return true;
                });
                EXPECT_EQ(delivered, static_cast<std::int32_t>(ids.size()));
                // The index hands out whole leaf entries: what lies inside is
                // the records found whose points are inside.
                std::set<std::uint32_t> inside;
                for (std::uint32_t id : ids) {
                    const auto written = byOffset.find(id);
                    // Each id must be the offset of a written record. Stopping here keeps a wrong
                    // id from being dereferenced below.
                    ASSERT_NE(written, byOffset.end()) << "an id that is no record: " << id;
                    WarnRecord record;
                    ASSERT_TRUE(database.recordStore()->load(id, record)) << id;
                    const db::Camera& c = written->second->camera;
                    EXPECT_EQ(record.x, c.position.point->x);
                    EXPECT_EQ(record.y, c.position.point->y);
                    ASSERT_EQ(record.links.size(), c.position.links.size());
                    for (std::size_t l = 0; l < record.links.size(); ++l) {
                        EXPECT_EQ(record.links[l].linkId,
                                  static_cast<std::int32_t>(c.position.links[l].linkId));
                        EXPECT_EQ(record.links[l].value, *c.position.links[l].offset);
                    }
                    ASSERT_EQ(record.controllers.size(), 1u);
                    // Decoding drops types switched off in the process-wide filter, so this holds
                    // only while the filter has the drawn types on, as it does by default.
                    EXPECT_EQ(record.controllers[0].types, std::vector<std::int32_t>{written->second->type});
                    EXPECT_EQ(record.controllers[0].speedLimit,
                              static_cast<std::int32_t>(*c.controllers[0].speedLimit));
                    if (record.x >= rect.x0 && record.x <= rect.x1 && record.y >= rect.y0 &&
                        record.y <= rect.y1)
                        inside.insert(id);
                }
                // Checks both directions: a record the index missed is absent on the left, and one
                // inside the rectangle by its decoded point but not by its written point is absent
                // on the right.
                EXPECT_EQ(inside, expected);
                // With a leaf entry per record nothing else comes along.
                if (leafIds == db::kSingleIdLeaves) {
                    // Counts the ids themselves and not a set of them, so a record handed out
                    // twice fails here as well.
                    EXPECT_EQ(ids.size(), expected.size());
                }
                insideAll += expected.size();
            }
            // Without a single hit in 60 rectangles the comparisons above would hold for empty
            // sets only and prove nothing.
            EXPECT_TRUE(count < 50 || insideAll > 0) << "no rectangle held a record";
        }
}

TEST(SpeedcamRoundTrip, ARefusingVisitorStopsTheSearchAndIsCounted) {
    os::testing::TempDeviceRoot root;
    std::mt19937 random(7);
    std::vector<db::Camera> plain;
    for (const Written& w : randomCameras(random, 300)) plain.push_back(w.camera);
    testing::writeSpeedcamDatabase(root.hostOf("stop.ysc"), plain);
    SpeedcamDatabase database(os::String(u"\\stop.ysc"));
    ASSERT_TRUE(database.isOpen());
    // The widest rectangle possible; its width, 4294967295, does not fit a signed 32-bit number.
    const os::Rect everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(database.search(everything, [](std::uint32_t) { return true; }), 300);
    for (const int refusedAt : {1, 17, 300}) {
        int seen = 0;
        // The visitor accepts until its call number refusedAt and refuses that one. With 17 it
        // accepts 16 ids, and the search returns 17, since the refused id counts too. The values
        // cover the first id, one in the middle and the last.
        EXPECT_EQ(database.search(everything, [&](std::uint32_t) { return ++seen < refusedAt; }), refusedAt);
        EXPECT_EQ(seen, refusedAt);
    }
}

}  // namespace
}  // namespace warnings
