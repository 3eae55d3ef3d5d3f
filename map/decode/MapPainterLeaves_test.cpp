/*
 * Writes small drawing data with point group and polyline leaves, opens it and checks what the
 * painter delivers to sinks, searches, identify and frames. A test adds a leaf, writes its record,
 * and opens the map once all leaves are in; offsets and walks exist only from then on. All walks
 * of a map share one painter, so the object cache and the last attributes carry over from one walk
 * to the next. Frames are recorded by a drawing context whose stage and label switch choose the
 * pass. Damaged records are expected to end in an IO exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/system/Exception.h"
#include "map/decode/LeafDecoders.h"
#include "map/decode/MapPainter.h"
#include "map/decode/MapSearchFilter.h"
#include "map/formats/MapObjectSink.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/DrawingData.h"
#include "map/testing/LeafDrawingContext.h"
#include "map/testing/PainterWalks.h"
#include "map/testing/TypeCodeRanges.h"

namespace map {
namespace {

namespace w = writer;
using testing::DrawingData;
using testing::LeafDrawingContext;

// Leaves written with the leaf record writer under a root of kind 1 whose
// box is the data's: their origin is (0, 0, 0).
class LeafMap {
public:
    // The flags and the extra field only describe the data. The records have to be written to
    // match: the last argument of pointGroup or polyline must be true where hidden bits or extra
    // values are announced.
    explicit LeafMap(std::uint64_t flags = 0, bool extraValues = false) {
        data_.content().flags = flags;
        data_.content().extraField = extraValues;
        data_.content().pointCapacity = 64;
    }

    w::LeafRecordWriter& records() { return data_.records(); }
    w::TinsContent& content() { return data_.content(); }
    // Comes before the leaf's record is written. The returned reference holds only until the next
    // call, as a growing vector may move its elements.
    w::TinsNodeContent& add(std::uint8_t kind) {
        leaves_.push_back(data_.leaf(kind));
        return leaves_.back();
    }
    // Called once, after the last leaf: what is added later is not in the written file. The root
    // needs one shrink entry per child, and with all of them zero each leaf keeps the root's box.
    void open() {
        w::TinsNodeContent root;
        root.kind = 1;
        root.shrinks.assign(leaves_.size(), {0, 0, 0, 0, 0, 0});
        root.children = leaves_;
        data_.content().treeA = root;
        file_ = data_.write();
        block_ = testing::openDrawingData(file_.bytes);
        // The block gets a pointer to the names, not the names themselves. Name number 5 reads as
        // "n5", which lets the tests tell from a text which number was decoded.
        block_->setTextSource(&names_, DrawingData::kNameWidth);
    }
    TinsDataBlock& block() { return *block_; }
    // The stream offset of leaf i.
    std::uint32_t offset(std::size_t i) const { return static_cast<std::uint32_t>(file_.nodeAt.at(i + 1)); }

    // A walk for a caller: no frame, everything inside.
    MapDrawParams callerWalk() { return testing::callerWalk(*block_); }
    std::vector<std::uint32_t> results(const MapSearchFilter* filter = nullptr) {
        return testing::searchWalk(painter_, *block_, filter);
    }
    // The context decides what is drawn; the painter keeps its cache, so a second frame need not
    // decode the lines again.
    void frame(LeafDrawingContext& ctx) { painter_.drawInContext(ctx, *block_); }
    ObjectInfo identify(std::uint32_t offset, std::uint32_t flags, os::Point at = {0, 0}) {
        return testing::identifyWalk(painter_, *block_, offset, flags, at);
    }
    MapPainter& painter() { return painter_; }

private:
    DrawingData data_;
    std::vector<w::TinsNodeContent> leaves_;
    w::TinsFile file_;
    std::unique_ptr<TinsDataBlock> block_;
    testing::NumberedNames names_;
    // One painter for all walks of a map. The cache test and the check of the last attribute text
    // depend on what an earlier walk left in it.
    MapPainter painter_;
};

// Keeps copies of what the painter hands over, so that the checks can run after the walk.
struct RecordingSink final : MapObjectSink {
    struct Line {
        std::uint16_t code;
        std::uint8_t lineClass;
        bool oneWay;
        std::vector<os::Point> points;
        std::uint32_t offset;
    };
    std::vector<Line> lines;
    std::vector<std::pair<std::uint16_t, os::Point>> points;
    std::vector<std::uint16_t> areas;

    std::int32_t chooseLevel() override { return -1; }
    bool wantsKind(std::uint8_t) override { return true; }
    void onPolyline(std::uint16_t code, std::uint8_t cls, bool oneWay, const os::Point* p, std::uint32_t n,
                    std::uint32_t offset) override {
        // The points are copied, because the pointer leads into a buffer that the painter uses
        // again for the next line.
        lines.push_back({code, cls, oneWay, std::vector<os::Point>(p, p + n), offset});
    }
    void onPoint(std::uint16_t code, const os::Point& p) override { points.emplace_back(code, p); }
    void onArea(std::uint16_t code, const os::Point*, std::uint32_t, const os::Rect&,
                const TriangleRecord*) override {
        areas.push_back(code);
    }
};

// Passes only if the call throws an IO exception with the plain message and code -1. An exception
// of another type is not caught here and fails the test by itself.
template <class F>
void expectDamage(F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        EXPECT_EQ(e.errorCode(), -1);
    }
}

// Builds one point with its place in absolute coordinates; an empty name number makes it nameless.
w::GroupPoint groupPoint(std::uint16_t code, std::int32_t x, std::int32_t y,
                         std::optional<std::uint32_t> nameId, std::uint32_t subEntries = 0,
                         bool hidden = false) {
    w::GroupPoint p;
    p.code = code;
    p.point = {x, y, 0};
    p.name.nameId = nameId;
    for (std::uint32_t i = 0; i < subEntries; ++i) {
        w::GroupPoint::SubEntry e;
        // Every sub-entry's offset tells its point and its place.
        e.offset = {static_cast<std::int32_t>(code), static_cast<std::int32_t>(i), 0};
        // Even entries are named and odd ones are not: three entries get 100, none and 102.
        // Reading them back thus covers both forms of a name reference.
        if (i % 2 == 0) e.nameId = 100 + i;
        p.subEntries.push_back(e);
    }
    p.hidden = hidden;
    return p;
}

// Sends one group of three points through a sink, searches and frames. The second point has no
// name and the third a type outside the range of the filters.
TEST(MapPainterLeavesTest, PointGroupReachesSinkResultsAndLabels) {
    LeafMap map;
    map.add(161);
    // Points are given in absolute coordinates, while the painter adds up offsets: it reaches the
    // second point from the first by (50, -20), so the sink's (150, 180) shows that the sum is
    // right.
    map.records().pointGroup({groupPoint(0x2A00, 100, 200, 5), groupPoint(0x2A01, 150, 180, {}),
                              groupPoint(0x2B00, 400, 400, 7)},
                             {0, 0, 0}, 0, false);
    map.open();

    RecordingSink sink;
    MapDrawParams params = map.callerWalk();
    params.sink = &sink;
    map.painter().draw(params);
    ASSERT_EQ(sink.points.size(), 3u);
    EXPECT_EQ(sink.points[1], (std::pair<std::uint16_t, os::Point>{0x2A01, {150, 180}}));
    EXPECT_EQ(sink.points[2].second, (os::Point{400, 400}));

    // Every point is a result, each under an offset of its own inside the
    // leaf; a filter takes the named ones of its types near its center.
    const std::vector<std::uint32_t> all = map.results();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_GE(all[0], map.offset(0));
    EXPECT_LT(all[0], all[1]);
    // The third point's 0x2B00 lies outside the codes of the filter, so it is the type that keeps
    // it out.
    const MapSearchFilter near({120, 190}, 2000.0f, testing::typeCodes({{0, 0x2A00, 0x2A10}}), os::String());
    EXPECT_EQ(map.results(&near), (std::vector<std::uint32_t>{all[0], all[1]}));
    // Now the name counts too. The nameless second point drops out, and the first, number 5,
    // remains.
    const MapSearchFilter named({120, 190}, 2000.0f, testing::typeCodes({{0, 0x2A00, 0x2A10}}),
                                os::String(u"n5"));
    EXPECT_EQ(map.results(&named), (std::vector<std::uint32_t>{all[0]}));

    // The label pass queues one label per point with its name; a frame's
    // other passes do not read the group.
    LeafDrawingContext ctx;
    ctx.currentStage = 2;
    map.frame(ctx);
    EXPECT_TRUE(ctx.queuedLabels.empty());
    ObjectTypeSet namedTypes = testing::typeCodes({{0, 0x2A00, 0x2A01}});
    // This set decides whether a label shows its name, not whether it is queued: all three labels
    // are still expected.
    ctx.named = &namedTypes;
    ctx.labels = true;
    map.frame(ctx);
    ASSERT_EQ(ctx.queuedLabels.size(), 3u);
    EXPECT_EQ(ctx.queuedLabels[0].text, u"n5");
    EXPECT_TRUE(ctx.queuedLabels[0].flag) << "names shown for the type";
    EXPECT_EQ(ctx.queuedLabels[1].text, u"");
    EXPECT_FALSE(ctx.queuedLabels[2].flag);
    EXPECT_EQ(ctx.queuedLabels[2].at, (os::Point3{400, 400, 0}));
}

// With flag 0x40 a bit per point follows the sub-entries of the whole group. Here 2 + 0 + 3 + 1 =
// 6 entries must be skipped before the bits shown, hidden, shown, hidden can be read.
TEST(MapPainterLeavesTest, HiddenPointBitsFollowTheSubEntries) {
    LeafMap map(0x40);
    map.add(161);
    map.records().pointGroup({groupPoint(0x100, 10, 10, 1, 2, false), groupPoint(0x101, 20, 20, 2, 0, true),
                              groupPoint(0x102, 30, 30, 3, 3, false), groupPoint(0x103, 40, 40, 4, 1, true)},
                             {0, 0, 0}, 0, true);
    map.open();
    LeafDrawingContext ctx;
    ctx.labels = true;
    map.frame(ctx);
    ASSERT_EQ(ctx.queuedLabels.size(), 2u);
    EXPECT_EQ(ctx.queuedLabels[0].code, 0x100);
    EXPECT_EQ(ctx.queuedLabels[1].code, 0x102);

    // A drawable set leaves out the others too.
    ObjectTypeSet drawable = testing::typeCodes({{0, 0x102, 0x103}});
    ctx.drawable = &drawable;
    // The context gathers labels over frames, so the earlier two have to go before the next count.
    ctx.queuedLabels.clear();
    map.frame(ctx);
    ASSERT_EQ(ctx.queuedLabels.size(), 1u);
    EXPECT_EQ(ctx.queuedLabels[0].code, 0x102);
}

// Identifies the middle one of five points, which has points with sub-entries both before and
// after it, and reads its entries back from the place that identify reports.
TEST(MapPainterLeavesTest, IdentifiedPointKnowsWhereItsNamedPointsStart) {
    LeafMap map;
    map.add(161);
    // For point 2 the painter must skip 1 + 2 = 3 entries and then stand before the 3 of its own.
    // Point 3 has none and takes the early way out.
    const std::array<std::uint32_t, 5> subEntries = {1, 2, 3, 0, 2};
    std::vector<w::GroupPoint> points;
    for (std::uint16_t i = 0; i < 5; ++i)
        points.push_back(
            groupPoint(static_cast<std::uint16_t>(0x300 + i), 10 * (i + 1), 5, 20u + i, subEntries[i]));
    map.records().pointGroup(points, {0, 0, 0}, 0, false);
    map.open();
    const std::vector<std::uint32_t> offsets = map.results();
    ASSERT_EQ(offsets.size(), 5u);

    // The flags ask for the name and the points. Point 2 has number 22 and lies at x = 10 * 3 =
    // 30.
    const ObjectInfo hit = map.identify(offsets[2], 0x2 | 0x1000);
    EXPECT_EQ(hit.kind, 0);
    EXPECT_EQ(hit.typeCode, 0x302);
    EXPECT_EQ(testing::utf16(hit.name), u"n22");
    EXPECT_EQ(hit.read.firstPoint, (os::Point{30, 5}));
    EXPECT_EQ(hit.read.pointCount, 1u);
    // Only the sub-entries of points 0 and 1 lie before the position: read
    // from there, the three entries are point 2's own.
    ASSERT_EQ(hit.read.namedPointCount, 3u);
    os::BitReader bits = os::BitReader::BitReaderAt(*map.block().mainStream(), hit.read.namedPointsBits / 8,
                                                    hit.read.namedPointsBits % 8);
    // Level record 0 with shift 0 repeats the scope of the walk; another level could decode the
    // same bits differently.
    const LeafDecodeScope scope{map.block().levelRecord(0), map.block(), 0};
    for (std::int32_t k = 0; k < 3; ++k) {
        // The name reference comes before the point, the same order in which the painter skips the
        // entries.
        EXPECT_EQ(LeafDecoders::readNameReference(bits, scope, nullptr), k % 2 == 0 ? 100 + k : -1);
        const auto v = scope.schema.nextPoint3().decode(bits);
        // The offset holds the code of its point and its own index, so an entry of a neighbouring
        // point would show up at once.
        EXPECT_EQ(v[0], 0x302);
        EXPECT_EQ(v[1], k);
    }
    EXPECT_EQ(hit.read.basePoint, (os::Point{30, 5}));

    // A point without sub-entries ends the leaf at once.
    const ObjectInfo plain = map.identify(offsets[3], 0x1000);
    EXPECT_EQ(plain.typeCode, 0x303);
    EXPECT_EQ(plain.read.namedPointCount, 0u);
}

// Each table gets one entry with a name number of its own, so the texts n8, n7 and n9 show which
// attribute went to which table.
TEST(MapPainterLeavesTest, IdentifyFillsTheTextsTheAttributesName) {
    LeafMap map;
    map.content().extraRecord = std::array<std::uint8_t, 32>{};
    map.content().address[3] = {{0, 8}};  // sub-area
    map.content().address[4] = {{0, 7}};  // street
    map.content().address[5] = {{0, 9}};  // extra names
    map.add(161);
    w::GroupPoint p = groupPoint(0x2F00, 10, 10, 1);
    // Attributes count from 1: the three ones refer to entry 0 of their tables, and the leading 0
    // says that there is no address.
    p.name.attributes = std::array<std::uint32_t, 4>{0, 1, 1, 1};
    map.records().pointGroup({p}, {0, 0, 0}, 0, false);
    map.open();
    const std::uint32_t offset = map.results().at(0);
    // With just the name flag the attribute texts stay empty, although the object has attributes.
    const ObjectInfo none = map.identify(offset, 0x2);
    EXPECT_TRUE(none.street.isEmpty());
    const ObjectInfo all = map.identify(offset, 0x2 | 0x8 | 0x10 | 0x20);
    EXPECT_EQ(testing::utf16(all.read.detail.secondText), u"n8");
    EXPECT_EQ(testing::utf16(all.street), u"n7");
    EXPECT_EQ(testing::utf16(all.read.detail.fourthText), u"n9");
    os::String text;
    // The painter still holds the attributes of the identify call before, so this must follow it
    // directly.
    ASSERT_TRUE(map.painter().lastAttributeText(map.block(), text));
    EXPECT_EQ(testing::utf16(text), u"n9");
}

TEST(MapPainterLeavesTest, IdentifyNamesFromTheAlternativeListBesideTheWalk) {
    // Map flag 0x20: named objects carry a list of further names.  The
    // identified point has sub-entries, so the walk reads on after it while
    // its name comes from the list.
    LeafMap map(0x20);
    map.add(161);
    std::vector<w::GroupPoint> points;
    for (std::uint16_t i = 0; i < 3; ++i) {
        w::GroupPoint p = groupPoint(static_cast<std::uint16_t>(0x500 + i), 10 * i, 0, 30u + i, 2);
        // The list's first number differs from the point's own: point 1 has number 31, but its
        // list begins with 61. The expected name n61 can thus come from the list alone.
        p.name.alternatives = std::vector<std::uint32_t>{60u + i, 70u + i};
        // The named sub-entries carry a list as well, and the painter has to pass over it to reach
        // the entries of the identified point.
        for (w::GroupPoint::SubEntry& e : p.subEntries)
            if (e.nameId) e.alternatives = std::vector<std::uint32_t>{1};
        points.push_back(p);
    }
    map.records().pointGroup(points, {0, 0, 0}, 0, false);
    map.open();
    const std::vector<std::uint32_t> offsets = map.results();
    ASSERT_EQ(offsets.size(), 3u);
    // The second flag asks for the place of the list, the first for the name.
    const ObjectInfo hit = map.identify(offsets[1], 0x2 | 0x400);
    EXPECT_EQ(hit.typeCode, 0x501);
    EXPECT_EQ(testing::utf16(hit.name), u"n61");
    EXPECT_NE(hit.read.furtherNames.byte, 0u);
    EXPECT_EQ(hit.read.namedPointCount, 2u);
}

TEST(MapPainterLeavesTest, PointGroupOverThirtyTwoPointsIsDamage) {
    LeafMap map;
    map.add(161);
    std::vector<w::GroupPoint> points;
    // This is one point more than the painter has room for. The count is refused before any record
    // is stored.
    for (std::uint16_t i = 0; i < 33; ++i) points.push_back(groupPoint(0x200, i, i, {}));
    map.records().pointGroup(points, {0, 0, 0}, 0, false);
    map.open();
    expectDamage([&] { map.results(); });
}

// Builds a polyline record in absolute coordinates; without a name number the line is nameless.
w::PolylineRecord line(std::uint16_t code, std::uint8_t cls, std::vector<std::array<std::int32_t, 2>> points,
                       std::optional<std::uint32_t> nameId, bool oneWay = false) {
    w::PolylineRecord r;
    r.code = code;
    r.lineClass = cls;
    r.points = std::move(points);
    r.name.nameId = nameId;
    r.oneWay = oneWay;
    return r;
}

// Follows a road and a plain line through the stages of a frame, the cache, the label pass and a
// sink, all on one painter.
TEST(MapPainterLeavesTest, PolylinesGoToTheRoadQueueOrAreDrawnAndStayCached) {
    LeafMap map(0, true);
    map.add(162);
    w::PolylineRecord road = line(3, 2, {{100, 100}, {300, 100}, {300, 500}}, 40, true);
    // Two extra values stand before the geometry. If they were not skipped, the road's points
    // would come out wrong.
    road.extra = std::array<std::int32_t, 2>{7, -9};
    map.records().polyline(road, {0, 0}, 0, true);
    map.add(162);
    map.records().polyline(line(0x30, 1, {{1000, 1000}, {2000, 1000}}, {}), {0, 0}, 0, true);
    map.open();

    LeafDrawingContext ctx;
    ctx.currentStage = 2;
    map.frame(ctx);
    EXPECT_TRUE(ctx.roads.empty() && ctx.lines.empty()) << "lines wait for the line pass";
    ctx.currentStage = 1;
    // The first round decodes the lines and fills the cache, the second draws them from their
    // rows. Both must give the same roads and lines.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        ctx.roads.clear();
        ctx.lines.clear();
        map.frame(ctx);
        ASSERT_EQ(ctx.roads.size(), 1u);
        EXPECT_EQ(ctx.roads[0].code, 3);
        EXPECT_EQ(ctx.roads[0].zRow, 2);
        EXPECT_TRUE(ctx.roads[0].oneWay);
        EXPECT_EQ(ctx.roads[0].points, (std::vector<os::Point>{{100, 100}, {300, 100}, {300, 500}}));
        ASSERT_EQ(ctx.lines.size(), 1u);
        EXPECT_EQ(ctx.lines[0].code, 0x30);
        EXPECT_EQ(ctx.lines[0].points[1], (os::Point{2000, 1000}));
    }
    // Two rows after all these frames: each line was stored once, and finding it again added
    // nothing.
    EXPECT_EQ(map.painter().cache().rowCount(), 2u);

    // A hidden type at its class is not drawn; the label pass queues the
    // named line with its name.
    ctx.hidden.insert({0x30, 1});
    ctx.lines.clear();
    map.frame(ctx);
    EXPECT_TRUE(ctx.lines.empty());
    ctx.labels = true;
    // The road's points now come from the cache, while its name is still read from the data after
    // skipping the stored length.
    map.frame(ctx);
    ASSERT_EQ(ctx.queuedLabels.size(), 1u);
    EXPECT_EQ(ctx.queuedLabels[0].kind, 'l');
    EXPECT_EQ(ctx.queuedLabels[0].text, u"n40");
    EXPECT_EQ(ctx.queuedLabels[0].count, 3u);

    RecordingSink sink;
    // This walk has no frame, so the type hidden in the context reaches the sink too, and both
    // lines are expected.
    MapDrawParams params = map.callerWalk();
    params.sink = &sink;
    map.painter().draw(params);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].offset, map.offset(0));
    EXPECT_EQ(sink.lines[0].lineClass, 2);
    EXPECT_EQ(sink.lines[1].points.size(), 2u);
}

// Three parallel lines differ in name and type. The first has the right type and place but no
// name, so it must not turn up in any result.
TEST(MapPainterLeavesTest, SearchTakesNamedLinesOfTheFilter) {
    LeafMap map;
    map.add(162);
    map.records().polyline(line(5, 0, {{0, 0}, {4000, 0}}, {}), {0, 0}, 0, false);
    map.add(162);
    map.records().polyline(line(5, 0, {{0, 100}, {4000, 100}}, 8), {0, 0}, 0, false);
    map.add(162);
    map.records().polyline(line(6, 0, {{0, 200}, {4000, 200}}, 9), {0, 0}, 0, false);
    map.open();
    // Nameless lines are never results.
    EXPECT_EQ(map.results(), (std::vector<std::uint32_t>{map.offset(1), map.offset(2)}));
    struct Case {
        const char16_t* name;
        std::vector<std::uint32_t> codes;
        // Holds the indices of the expected leaves, which are turned into offsets for the
        // comparison.
        std::vector<std::size_t> found;
    };
    const Case cases[] = {
        {u"", {5, 6}, {1, 2}},
        {u"n9", {5, 6}, {2}},
        {u"n99", {5, 6}, {}},
        {u"", {6}, {2}},
    };
    for (const Case& c : cases) {
        ObjectTypeSet types;
        for (std::uint32_t code : c.codes) types.add(1, static_cast<std::uint16_t>(code), 0);
        // The center lies midway between the second and third line, so the cases differ only by
        // type and name.
        const MapSearchFilter filter({2000, 150}, 500.0f, types, os::String(c.name));
        std::vector<std::uint32_t> expected;
        for (std::size_t i : c.found) expected.push_back(map.offset(i));
        EXPECT_EQ(map.results(&filter), expected) << "case " << (&c - cases);
    }
}

TEST(MapPainterLeavesTest, LineRejectedByTypeReadsOnlyItsTypeWord) {
    // The record stops after its type word: the level has no vertex count
    // coder, so reading on would be damage.
    LeafMap map;
    map.add(162);
    map.records().field(w::leaf_word::kTypeCode, {0x21});
    map.open();
    // Kind 1 stands for lines. The record's 0x21 is not in this set, so the walk leaves the line
    // after its type word.
    const ObjectTypeSet other = testing::typeCodes({{1, 0x22, 0x23}});
    const MapSearchFilter rejecting({0, 0}, 100.0f, other, os::String());
    EXPECT_TRUE(map.results(&rejecting).empty());
    // The same record under a filter that takes it: now the painter goes on to the vertex count
    // and fails. This shows that the first search really stopped before it.
    const MapSearchFilter taking({0, 0}, 100.0f, testing::typeCodes({{1, 0x21, 0x22}}), os::String());
    expectDamage([&] { map.results(&taking); });
}

// Covers lines with two and four points, and reading the geometry back through a second route.
TEST(MapPainterLeavesTest, IdentifiedLineGivesItsMiddleNearestAndPoints) {
    LeafMap map;
    map.add(162);
    map.records().polyline(line(7, 0, {{100, 100}, {301, 501}}, 12), {0, 0}, 0, false);
    map.add(162);
    map.records().polyline(line(7, 0, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, {}), {0, 0}, 0, false);
    map.open();
    const ObjectInfo two = map.identify(map.offset(0), 0x2 | 0x80 | 0x1000);
    EXPECT_EQ(two.kind, 1);
    // The halves are cut: (100 + 301) / 2 = 200 and (100 + 501) / 2 = 300.
    EXPECT_EQ(two.position, (os::Point{200, 300}));
    EXPECT_EQ(two.read.pointCount, 2u);
    EXPECT_EQ(two.read.firstPoint, (os::Point{100, 100}));
    EXPECT_EQ(testing::utf16(two.name), u"n12");

    // Four points: between points 1 and 2; the nearest point wins over it.
    EXPECT_EQ(map.identify(map.offset(1), 0x80).position, (os::Point{1000, 500}));
    // 0x180 asks for middle and nearest at once. From (400, 900) the closest place is on the last
    // segment, at (400, 1000), and not the middle (1000, 500).
    EXPECT_EQ(map.identify(map.offset(1), 0x180, {400, 900}).position, (os::Point{400, 1000}));

    std::vector<os::Point> points;
    MapDrawParams params = map.callerWalk();
    // With a vector given, the plain buffer and its count are not used, so null and 0 will do. The
    // vector is sized by the painter itself.
    EXPECT_EQ(map.painter().readObjectGeometry(map.offset(1), params, nullptr, 0, &points, 0), 4u);
    EXPECT_EQ(points, (std::vector<os::Point>{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}));
}

TEST(MapPainterLeavesTest, LinesOfADetailLevelDecodeWithItsShift) {
    // The sample's level lines hold the same points in units of 2^2, 2^4
    // and 2^6; the view's zoom picks the middle level.
    const testing::SampleDrawing sample = testing::sampleDrawing();
    const std::unique_ptr<TinsDataBlock> data = testing::openDrawingData(sample.tins);
    LeafDrawingContext ctx;
    ctx.currentStage = 1;
    // The zoom is what selects the level here; the stage set above selects the line pass.
    ctx.levelZoom = 12;
    MapPainter painter;
    painter.drawInContext(ctx, *data);
    // Types 10 to 12 are roads: they go to the road queue.
    std::vector<std::uint16_t> codes;
    for (const LeafDrawingContext::Line& l : ctx.roads) {
        codes.push_back(l.code);
        if (l.code == 11) {
            // With units of 2^4 = 16 these points are (4, 4) and (64, 128) in the data. The shift
            // of another level would put them elsewhere.
            EXPECT_EQ(l.points, (std::vector<os::Point>{{64, 64}, {1024, 2048}}));
        }
    }
    // Exactly one road is expected, so the lines of the two other levels must not be drawn as
    // well.
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{11}));
}

}  // namespace
}  // namespace map
