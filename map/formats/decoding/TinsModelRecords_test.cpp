// Model records of TINS data, over writer-made sections.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/BorrowedSource.h"
#include "mapwriter/TinsWriter.h"

namespace map {
namespace {

namespace w = writer;

// The block is handed a pointer into bytes, so bytes is declared before it: members are destroyed
// in reverse order, and the block goes first.
struct Models {
    explicit Models(const w::TinsContent& content) : Models(w::writeTins(content).bytes) {}
    explicit Models(std::vector<std::uint8_t> data) : bytes(std::move(data)) {
        block = std::make_unique<TinsDataBlock>(new testing::BorrowedSource(bytes.data(), bytes.size()),
                                                os::String(u"m.y3d"), 208, nullptr);
        // An ASSERT macro returns from the function and cannot be used in a constructor, so a
        // missing header is recorded with ADD_FAILURE instead.
        if (!block->readHeader(nullptr, nullptr)) ADD_FAILURE() << "no header";
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<TinsDataBlock> block;
};

// The house has one footprint of four points and one of a single point, so both the differences
// between points and a count without any are read. The second model has neither levels nor
// footprints.
w::TinsContent modelContent(std::uint8_t precision, std::uint8_t encoding = 2) {
    w::TinsContent s;
    s.version = 3;
    s.encoding = encoding;
    s.levels = {w::TinsLevelContent{}, w::TinsLevelContent{}, w::TinsLevelContent{}};
    // Level 0 is entry 1, level 1 (the highest) entry 0.
    s.levelEntries = {{9, 8}, {4, 5}};
    s.modelPrecision = precision;
    w::TinsModelContent house;
    house.id = 77;
    // Level 5 lies past the three levels declared above, and its id list is empty; the id -4 shows
    // that the 32 bits come back signed.
    house.levels = {{0, {1, 2, 3}}, {1, {-4}}, {5, {}}};
    house.footprints = {{{10, 20}, {13, 20}, {13, 24}, {10, 24}}, {{-5, -6}}};
    w::TinsModelContent empty;
    empty.id = -9;
    s.models = std::vector<w::TinsModelContent>{house, empty};
    return s;
}

TEST(TinsModelRecordTest, RecordsCarryIdsLevelsAndFootprints) {
    // The encoding changes how the four code tables are read, not the records behind them, so the
    // expectations are the same for each.
    for (std::uint8_t encoding : {0, 1, 2}) {
        SCOPED_TRACE(int(encoding));
        Models m(modelContent(32, encoding));
        std::vector<ModelRecord> records;
        m.block->readModelRecords(records);
        ASSERT_EQ(records.size(), 2u);
        const ModelRecord& house = records[0];
        EXPECT_EQ(house.modelId, 77);
        ASSERT_EQ(house.levels.size(), 3u);
        // Level 0 uses entry 1, {4, 5}, whose values come back in the other order: first 5, second
        // 4.
        EXPECT_EQ(house.levels[0].first, 5);
        EXPECT_EQ(house.levels[0].second, 4);
        EXPECT_EQ(house.levels[0].ids, (std::vector<std::int32_t>{1, 2, 3}));
        // The highest level's second value is 29; a level without an entry
        // has none.
        EXPECT_EQ(house.levels[1].first, 8);
        EXPECT_EQ(house.levels[1].second, 29);
        EXPECT_EQ(house.levels[1].ids, (std::vector<std::int32_t>{-4}));
        EXPECT_EQ(house.levels[2].first, 0);
        EXPECT_EQ(house.levels[2].second, 0);
        EXPECT_TRUE(house.levels[2].ids.empty());
        // Precision 32: the coordinates as stored.
        ASSERT_EQ(house.footprints.size(), 2u);
        // The reader adds a difference to the point before: (10, 20), then (3, 0), (0, 4) and (-3,
        // 0).
        EXPECT_EQ(house.footprints[0].points,
                  (std::vector<os::Point>{{10, 20}, {13, 20}, {13, 24}, {10, 24}}));
        EXPECT_EQ(house.footprints[0].bounds, os::Rect(10, 20, 13, 24));
        // q = 0: the first point alone.
        EXPECT_EQ(house.footprints[1].points, (std::vector<os::Point>{{-5, -6}}));
        EXPECT_EQ(house.footprints[1].bounds, os::Rect(-5, -6, -5, -6));
        // The union of the two footprints: the lower corner comes from the single point, the upper
        // one from the square.
        EXPECT_EQ(house.bounds, os::Rect(-5, -6, 13, 24));
        // No footprint: empty bounds.
        EXPECT_EQ(records[1].modelId, -9);
        EXPECT_TRUE(records[1].footprints.empty());
        EXPECT_EQ(records[1].bounds, os::Rect());
    }
}

// With precision 20 the shift is 12, so x = 13 becomes 53248. Precision 0 gives a shift of 32, and
// 40 gives -8, which is huge as an unsigned number; both are past the width of a word and make
// every coordinate 0.
TEST(TinsModelRecordTest, CoordinatesShiftByThirtyTwoLessThePrecision) {
    const struct {
        std::uint8_t precision;
        std::int32_t scale;
    } cases[] = {{20, 1 << 12}, {31, 2}, {0, 0}, {40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.precision));
        Models m(modelContent(c.precision));
        std::vector<ModelRecord> records;
        m.block->readModelRecords(records);
        ASSERT_EQ(records.size(), 2u);
        // Multiplied unsigned, a negative coordinate wraps to the right bits: -5 at scale 4096
        // gives -20480.
        const auto s = static_cast<std::uint32_t>(c.scale);
        auto at = [&](std::int32_t x, std::int32_t y) {
            return os::Point{static_cast<std::int32_t>(static_cast<std::uint32_t>(x) * s),
                             static_cast<std::int32_t>(static_cast<std::uint32_t>(y) * s)};
        };
        // Point 2 is the first point plus two differences, so a shift missing from either kind of
        // value would show.
        EXPECT_EQ(records[0].footprints[0].points[2], at(13, 24));
        EXPECT_EQ(records[0].footprints[1].points[0], at(-5, -6));
    }
}

TEST(TinsModelRecordTest, NoSectionLeavesTheListAndReusedRecordsAreEmptied) {
    w::TinsContent none = modelContent(32);
    none.models.reset();
    Models without(none);
    std::vector<ModelRecord> records(1);
    records[0].modelId = 5;
    // Without a section the reader returns before it resizes the list, so the old record stays as
    // it was.
    without.block->readModelRecords(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].modelId, 5);

    Models with(modelContent(32));
    // Shrinking from three records to two keeps the object at index 1. The model read into it has
    // no footprints to overwrite the old ones, so the reader itself must clear them and the
    // bounds.
    records.resize(3);
    records[1].footprints.resize(4);
    records[1].bounds = os::Rect(0, 0, 1, 1);
    with.block->readModelRecords(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[1].footprints.empty());
    EXPECT_EQ(records[1].bounds, os::Rect());
}

TEST(TinsModelRecordTest, CountsTheSectionCannotHoldAreTheDataError) {
    const w::TinsFile good = w::writeTins(modelContent(32));
    std::vector<std::uint8_t> records = good.bytes;
    // This is the highest byte of the record count. A record needs at least 40 bits, 32 of id and
    // 8 of level count, so the count is refused before the list grows.
    records[good.modelCountAt + 3] = 0x7F;
    // One footprint count for every record: a code of no bits.  With its
    // base raised the section would ask for a billion footprints for
    // nothing.
    w::TinsContent single = modelContent(32);
    w::TinsModelContent one;
    one.footprints = {{{1, 1}}};
    single.models = std::vector<w::TinsModelContent>{one, one};
    const w::TinsFile f = w::writeTins(single);
    std::vector<std::uint8_t> footprints = f.bytes;
    // Coder 2 is the footprint count and coder 3 the point count, in the order the reader loads
    // their tables. A base of 0x40000000 or more is far above the number of bits left in the
    // section.
    footprints[f.modelCodersAt[2] + 3] = 0x40;
    std::vector<std::uint8_t> points = f.bytes;
    points[f.modelCodersAt[3] + 3] = 0x40;
    // A point count base of -1: every footprint would have no first point.
    std::vector<std::uint8_t> noPoint = f.bytes;
    for (int i = 0; i < 4; ++i) noPoint[f.modelCodersAt[3] + i] = 0xFF;
    for (const auto& bytes : {records, footprints, points, noPoint}) {
        Models m(bytes);
        std::vector<ModelRecord> out;
        // The error code is checked too, so the exception is caught by hand; one of another type
        // would leave the loop and fail the test.
        try {
            m.block->readModelRecords(out);
            ADD_FAILURE() << "no exception";
        } catch (const os::IOException& e) {
            EXPECT_EQ(e.errorCode(), -1);
        }
    }
    // Unpatched, counts of no bits read well.
    Models m(f.bytes);
    std::vector<ModelRecord> out;
    m.block->readModelRecords(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].footprints.size(), 1u);
    EXPECT_EQ(out[1].footprints[0].points, (std::vector<os::Point>{{1, 1}}));
}

}  // namespace
}  // namespace map
