// The tree walk over group sections: a kind-1 root whose children are two
// leaves and a kind-8 node with cells of its own, read for frames, labels,
// searches, visitors and identify through the painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapDrawParams.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/objects/ObjectInfo.h"
#include "map/testing/DrawingData.h"
#include "map/testing/GroupObjectDoubles.h"
#include "map/testing/LeafDrawingContext.h"
#include "map/testing/LineQueueContext.h"
#include "map/testing/PainterWalks.h"

namespace map {
namespace {

namespace w = writer;
using P = w::GeometryPoint;

// Every coordinate of the written groups is a multiple of this unit. 1024 is 64 steps of the 2^4
// grid that the levelled map uses, so distances between points stay whole there and exact
// comparisons hold on both grids.
constexpr std::int32_t g = 1024;

// Types of the written objects.
constexpr std::uint16_t kHall = 3;
// The seven type values differ from one another because the tests pick out fills, lines and labels
// by type alone; a shared value would make their counts ambiguous.
constexpr std::uint16_t kShed = 4;
constexpr std::uint16_t kRoad = 40;
constexpr std::uint16_t kPark = 50;
constexpr std::uint16_t kBrook = 100;
constexpr std::uint16_t kLeafLine = 7;
constexpr std::uint16_t kLeafArea = 9;

// Wraps the points as the part's only outline, with no refinements; town() adds one to the park
// afterwards.
w::GroupPart ring(std::vector<P> points) {
    w::GroupPart part;
    part.points = std::move(points);
    return part;
}

// Gives four corners at height 0, without repeating the first at the end. square(10 * g, 10 * g, 8
// * g) runs (10g, 10g), (18g, 10g), (18g, 18g), (10g, 18g). Tests compare decoded rings in exactly
// this order.
std::vector<P> square(std::int32_t x, std::int32_t y, std::int32_t side) {
    return {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
}

// A name of -1 leaves the object unnamed, so the label pass has nothing to hand on for it. The
// geometry class keeps its default, which town() overrides for the brook.
w::GroupObject area(std::uint16_t type, std::vector<P> points, std::int32_t name = -1) {
    w::GroupObject o;
    o.type = type;
    o.name = name;
    o.parts = {ring(std::move(points))};
    return o;
}

// Cell 0: a raised named building, a flat one and a road as a thick
// segment.  Cell 1: a park whose ring is refined, then a named brook as a
// line outline (every area of a cell comes before its lines).
std::vector<w::GroupCell> town() {
    w::GroupCell buildings;
    w::GroupObject hall = area(kHall, square(10 * g, 10 * g, 8 * g), 5);
    hall.height = 12;
    w::GroupObject shed = area(kShed, square(30 * g, 10 * g, 4 * g));
    // The road has no parts: two segment ends and a width describe it. It still reads back as an
    // area with four points, which is why the tests count it among the fills.
    w::GroupObject road;
    road.type = kRoad;
    road.geometryClass = 5;
    road.segment = {P{10 * g, 30 * g, 0}, P{40 * g, 30 * g, 0}};
    road.width = 2;
    buildings.objects = {hall, shed, road};

    w::GroupCell water;
    w::GroupObject park = area(kPark, square(50 * g, 50 * g, 16 * g));
    w::GroupRefinement bend;
    // Edge 0 runs from (50g, 50g) to (66g, 50g). The extra point lies halfway along it and 2g
    // outside, so the merged ring has 4 + 1 = 5 points, the count identify is tested for.
    bend.edge = 0;
    bend.points = {P{58 * g, 48 * g, 0}};
    park.parts[0].refinements = {bend};
    w::GroupObject brook = area(kBrook, {{50 * g, 80 * g, 0}, {60 * g, 84 * g, 0}, {70 * g, 80 * g, 0}}, 6);
    // Class 1 turns what area() built into an open line of three points, so it is drawn in the
    // line pass and not filled.
    brook.geometryClass = 1;
    // The position in this list is the pos that address() takes: the park is (1, 0) and the brook
    // (1, 1). Reordering objects here changes what the address tests refer to.
    water.objects = {park, brook};
    return {buildings, water};
}

// shift: the coding grid of the level the groups lie in (2^shift map units).
w::GroupSectionFormat townFormat(std::uint8_t shift = 0) {
    w::GroupSectionFormat format;
    // Coordinates count from the content box's corner on the level's grid.
    format.shift = shift;
    format.baseX = testing::DrawingData::kBox[0];
    format.baseY = testing::DrawingData::kBox[1];
    // The hall's height of 12 has to survive the coding, since the 3D test reads it back.
    format.heights = true;
    format.nameWidth = testing::DrawingData::kNameWidth + 1;
    return format;
}

// A frame that records what the walk hands it: fills, lines, labels,
// raised areas, and where the draw state's recordings begin and end.
class GroupFrame : public testing::LineQueueContext {
public:
    GroupFrame() {
        // Both limits are halved so that the width still fits in 32 bits: 1073741823 -
        // (-1073741824) = 2147483647, which is INT32_MAX.
        view.visible = os::Rect(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2);
        // Stage 2 is the pass that fills areas. Tests that set no stage rely on it, among them the
        // second frame that is compared with the first.
        currentStage = 2;
    }

    bool labelMode() const override { return label; }
    // The label layout takes everything.
    std::int32_t labelAreaClassify(const os::Rect&) const override { return MapRegion::kPartly; }
    bool isPointVisible(const os::Point&) const override { return true; }
    // Answers true just for the offsets a test put into recorded, and draws nothing itself. The
    // set starts out empty, so by default the walk has to make the recording.
    bool drawRecorded(std::uint32_t offset, std::int32_t, const os::Point3&) override {
        return recorded.count(offset) != 0;
    }
    // The offset goes into begun while the event is a bare "begin", so a test can check which node
    // was recorded apart from what was drawn in between.
    void beginRecording(std::uint32_t offset, std::int32_t) override {
        begun.push_back(offset);
        events.push_back("begin");
    }
    void endRecording() override { events.push_back("end"); }
    void fillMesh(std::uint16_t type, const os::Point* points, std::uint32_t count,
                  const std::uint16_t* indices, std::uint32_t indexCount,
                  const std::uint16_t* parts) override {
        // The base class keeps the fill that filled() later reads; the event adds its place in the
        // order between begin and end.
        LineQueueContext::fillMesh(type, points, count, indices, indexCount, parts);
        events.push_back("fill " + std::to_string(type));
    }
    void drawLine(std::uint16_t type, std::uint8_t zRow, const os::Point* points, std::uint32_t count,
                  bool oneWay) override {
        LineQueueContext::drawLine(type, zRow, points, count, oneWay);
        events.push_back("line " + std::to_string(type));
    }
    // Lines arrive either here or through drawLine. Both write the same kind of event, and lines()
    // joins the two stores, so a test need not know which route a type takes.
    void queueRoadLine(const QueuedLine& line) override {
        LineQueueContext::queueRoadLine(line);
        events.push_back("line " + std::to_string(line.typeCode));
    }
    void addRaisedArea(std::uint16_t type, std::uint8_t height, const os::Point* points,
                       const std::uint16_t* rings, const std::uint16_t*, const os::Rect&,
                       std::uint16_t) override {
        // Copies the points, so the record stays valid after the call. rings[0] is taken as the
        // point count of the first ring, and later rings are left out; without a ring table the
        // copy is empty.
        raised.push_back({type, height, std::vector<os::Point>(points, points + (rings ? rings[0] : 0))});
    }
    void queueLineLabel(std::uint16_t type, std::uint8_t, const os::String& text, std::int32_t,
                        const os::Point*, std::uint32_t, std::uint32_t) override {
        // The three label callbacks write the same "type text" form, such as "100 n6", so the
        // label test holds whichever of them the layout chooses.
        labels.push_back(std::to_string(type) + " " + narrow(text));
    }
    void queueAreaLabelAt(const os::Point3&, const os::String& text, std::uint16_t type) override {
        labels.push_back(std::to_string(type) + " " + narrow(text));
    }
    void addAreaLabel(std::uint16_t type, const os::String& text, std::int32_t, const os::Point*,
                      std::uint32_t) override {
        labels.push_back(std::to_string(type) + " " + narrow(text));
    }

    // The types of the fills and of the lines drawn or queued.
    std::multiset<std::uint16_t> filled() const {
        // A multiset keeps duplicates, so a count of 1 in a test also proves that nothing was
        // filled twice.
        std::multiset<std::uint16_t> out;
        for (const Fill& f : fills) out.insert(f.typeCode);
        return out;
    }
    std::multiset<std::uint16_t> lines() const {
        std::multiset<std::uint16_t> out;
        for (const DrawnLine& l : drawn) out.insert(l.typeCode);
        for (const Line& l : roads) out.insert(l.record.typeCode);
        return out;
    }

    struct Raised {
        std::uint16_t type;
        std::uint8_t height;
        std::vector<os::Point> ring;
    };

    bool label = false;
    // Filled by a test before the frame is run, with the byte positions of nodes that should count
    // as already recorded.
    std::set<std::uint32_t> recorded;
    std::vector<std::uint32_t> begun;
    std::vector<std::string> events;
    std::vector<Raised> raised;
    std::vector<std::string> labels;

private:
    static std::string narrow(const os::String& s) {
        std::string out;
        // Each code unit is cut down to one char, which keeps only ASCII intact. That is enough
        // for the numbered names, such as "n5".
        for (std::uint32_t i = 0; i < s.length(); ++i) out += static_cast<char>(s.c_str()[i]);
        return out;
    }
};

// The drawing data: root kind 1 over a named polyline leaf, an area leaf
// and the kind-8 node of the two cells.  Levelled: a kind-3 root of one
// level (shift byte 28, so a grid of 2^4) over the kind-8 node alone, as the
// leaves' coders are level 0's.
class GroupWalkMap {
public:
    // The level entry and the group format both derive from this value, and they have to agree: 32
    // - 28 gives the shift of 4 with which the groups are coded.
    static constexpr std::uint8_t kLevelShiftByte = 28;

    // groupFirst: the group node before the leaves, so that no choice of
    // children by position leads to it.
    explicit GroupWalkMap(std::vector<w::GroupCell> cells = town(), bool levelled = false,
                          bool groupFirst = false)
        : groups_(townFormat(levelled ? 32 - kLevelShiftByte : 0), cells) {
        w::TinsNodeContent root;
        if (levelled) {
            root.kind = 3;
            root.levels = {{kLevelShiftByte, 0, kLevelShiftByte}};
            root.children = {w::groupNode({0, 1})};
        } else {
            root.kind = 1;
            // The last argument of each leaf is its name id, 1 for the line and 2 for the area,
            // which yields the labels n1 and n2. Without groupFirst the children are 0 for the
            // line, 1 for the area and 2 for the group node.
            root.children = {data_.polyline(kLeafLine, 0, false, {{1000, 1000}, {9000, 1000}}, {0, 0}, 0, 1),
                             data_.area(160, kLeafArea, {{2000, 5000}, {6000, 5000}, {6000, 9000}}, {0, 0, 0},
                                        0, 2),
                             w::groupNode({0, 1})};
            // Moves the last child to the front: line, area, group becomes group, line, area. The
            // leaf line is then child 1, as the identify test expects.
            if (groupFirst) std::rotate(root.children.begin(), root.children.end() - 1, root.children.end());
        }
        // Group objects are decoded into the data's point buffer.
        data_.content().pointCapacity = 256;
        // Every child takes the whole content box.
        root.shrinks.assign(root.children.size(), {0, 0, 0, 0, 0, 0});
        // The root is copied into the content here, so it has to be complete by now, and this has
        // to come before the file is written.
        data_.content().treeA = root;
        file_ = data_.writeWithGroups(groups_);
        block_ = testing::openDrawingData(file_.file.bytes);
        // The block is given the address of a member and reads names through it later, so the map
        // object has to stay where it was built.
        block_->setTextSource(&names_, testing::DrawingData::kNameWidth);
    }

    TinsDataBlock& data() { return *block_; }
    MapPainter& painter() { return painter_; }
    std::uint32_t cell(std::size_t i) const {
        // A cell is addressed in bits: the byte offset of the data times 8, plus the cell's own
        // bit offset. With data at byte 100 and a cell at bit 24, the result is 824.
        return static_cast<std::uint32_t>(file_.dataAt * 8 + file_.sections.cellBits[i]);
    }
    std::uint32_t address(std::size_t cellIndex, std::uint32_t pos) const {
        return objectAddress(cell(cellIndex), pos);
    }
    // The byte positions of the root's children.
    std::uint32_t child(std::uint32_t i) const {
        // The children start at entry 1, hence the + 1. An index beyond the written nodes throws
        // from at() instead of giving a wrong position.
        return static_cast<std::uint32_t>(file_.file.nodeAt.at(i + 1));
    }

    MapDrawParams callerWalk() { return testing::callerWalk(*block_); }
    void frame(GroupFrame& ctx) { painter_.drawInContext(ctx, *block_); }
    std::vector<std::uint32_t> search() { return testing::searchWalk(painter_, *block_); }
    ObjectInfo identify(std::uint32_t id, std::uint32_t flags) {
        return testing::identifyWalk(painter_, *block_, id, flags);
    }

private:
    testing::DrawingData data_;
    w::GroupSections groups_;
    w::GroupTinsFile file_;
    // Declared after file_, so it is destroyed first, while the bytes it was opened on still
    // exist.
    std::unique_ptr<TinsDataBlock> block_;
    testing::NumberedNames names_;
    // One painter serves all walks of a map, so what a frame leaves behind in it is there for the
    // next one.
    MapPainter painter_;
};

// Drops the height, so that written points can be compared with the flat points the walks deliver.
std::vector<os::Point> planar(const std::vector<P>& points) {
    std::vector<os::Point> out;
    for (const P& p : points) out.push_back({p.x, p.y});
    return out;
}

TEST(MapPainterGroupsTest, AFrameFillsGroupAreasInTheAreaPassAndDrawsLinesInTheLinePass) {
    GroupWalkMap map;
    GroupFrame areas;
    areas.currentStage = 2;
    map.frame(areas);
    const std::multiset<std::uint16_t> filled = areas.filled();
    for (std::uint16_t type : {kHall, kShed, kRoad, kPark}) EXPECT_EQ(filled.count(type), 1u) << type;
    EXPECT_EQ(areas.lines().count(kBrook), 0u);

    GroupFrame lines;
    lines.currentStage = 1;
    map.frame(lines);
    EXPECT_EQ(lines.lines().count(kBrook), 1u);
    EXPECT_EQ(lines.lines().count(kLeafLine), 1u);
    for (std::uint16_t type : {kHall, kShed, kRoad, kPark}) EXPECT_EQ(lines.filled().count(type), 0u) << type;
    // Searches only the directly drawn lines, not the queued ones, because the points are compared
    // next. The assertion after it keeps the end iterator from being dereferenced.
    const auto brook = std::find_if(lines.drawn.begin(), lines.drawn.end(),
                                    [](const auto& l) { return l.typeCode == kBrook; });
    ASSERT_NE(brook, lines.drawn.end());
    EXPECT_EQ(brook->points, planar(town()[1].objects[1].parts[0].points));

    // A second frame draws from the rows the first one cached.
    GroupFrame again;
    map.frame(again);
    EXPECT_EQ(again.filled(), areas.filled());
}

TEST(MapPainterGroupsTest, RaisedBuildingsWaitForTheEndOfTheWalkWhileTheDrawStateDrawsIn3D) {
    GroupWalkMap map;
    GroupFrame frame;
    frame.drawState = true;
    // Heights as they are, raised areas not filled flat.
    frame.stateFlags = 0x20;
    map.frame(frame);
    ASSERT_EQ(frame.raised.size(), 1u);
    EXPECT_EQ(frame.raised[0].type, kHall);
    EXPECT_EQ(frame.raised[0].height, 12);
    EXPECT_EQ(frame.raised[0].ring, planar(square(10 * g, 10 * g, 8 * g)));
    // The hall must arrive once, as a raised area, and not also as a flat fill. The shed has no
    // height set and is filled as usual.
    EXPECT_EQ(frame.filled().count(kHall), 0u);
    EXPECT_EQ(frame.filled().count(kShed), 1u);
}

TEST(MapPainterGroupsTest, TheGroupsCellsAreDrawnInsideItsRecordingAndNotAtAllWhenRecorded) {
    GroupWalkMap map;
    GroupFrame frame;
    frame.drawState = true;
    frame.stateFlags = 0x2;
    map.frame(frame);
    // Comparing the whole list shows that the group node, child 2, is the only one recorded:
    // neither the root nor the leaves start a recording.
    ASSERT_EQ(frame.begun, std::vector<std::uint32_t>{map.child(2)});
    const auto begin = std::find(frame.events.begin(), frame.events.end(), "begin");
    const auto end = std::find(frame.events.begin(), frame.events.end(), "end");
    // The range built next needs begin to come before end, so the test stops here if the order is
    // wrong.
    ASSERT_LT(begin, end);
    const std::vector<std::string> inside(begin + 1, end);
    for (std::uint16_t type : {kHall, kShed, kRoad, kPark})
        EXPECT_EQ(std::count(inside.begin(), inside.end(), "fill " + std::to_string(type)), 1) << type;

    // A group the draw state holds is drawn from there: no cell is read.
    GroupFrame replay;
    replay.drawState = true;
    replay.stateFlags = 0x2;
    replay.recorded = {map.child(2)};
    map.frame(replay);
    EXPECT_TRUE(replay.begun.empty());
    for (std::uint16_t type : {kHall, kShed, kRoad, kPark})
        EXPECT_EQ(replay.filled().count(type), 0u) << type;
}

TEST(MapPainterGroupsTest, TheLabelPassHandsOnTheNamesOfGroupObjectsAndLeaves) {
    GroupWalkMap map;
    GroupFrame frame;
    frame.label = true;
    map.frame(frame);
    std::vector<std::string> labels = frame.labels;
    // The order is that of text, not of numbers: "100 n6" comes before "3 n5" because '1' sorts
    // before '3'.
    std::sort(labels.begin(), labels.end());
    // n<id> is the text of name id: the brook's and the hall's beside the
    // leaf line's and the leaf area's; unnamed objects have no label.
    EXPECT_EQ(labels, (std::vector<std::string>{"100 n6", "3 n5", "7 n1", "9 n2"}));
}

TEST(MapPainterGroupsTest, ASearchFindsGroupObjectsByAddressBesideTheLeaves) {
    GroupWalkMap map;
    std::vector<std::uint32_t> found = map.search();
    std::sort(found.begin(), found.end());
    std::vector<std::uint32_t> want = {map.child(0),      map.child(1),      map.address(0, 0),
                                       map.address(0, 1), map.address(0, 2), map.address(1, 0),
                                       map.address(1, 1)};
    // Both lists are sorted, so the order of the walk does not matter. Duplicates stay in, so an
    // object found twice would fail the comparison.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
}

TEST(MapPainterGroupsTest, AVisitorGetsTheGroupsLinesAndMeshesAndNoLeaves) {
    GroupWalkMap map;
    testing::RecordingVisitor visitor;
    MapDrawParams params = map.callerWalk();
    params.visitor = &visitor;
    map.painter().draw(params);
    // A single line means that the leaf line was not handed over; the exact set of meshes below
    // shows the same for the leaf area. Unlike a frame, one visitor walk delivers both lines and
    // meshes.
    ASSERT_EQ(visitor.lines.size(), 1u);
    EXPECT_EQ(visitor.lines[0].type, kBrook);
    EXPECT_EQ(visitor.lines[0].points, planar(town()[1].objects[1].parts[0].points));
    std::multiset<std::uint16_t> meshes;
    for (const auto& m : visitor.meshes) meshes.insert(m.type);
    EXPECT_EQ(meshes, (std::multiset<std::uint16_t>{kHall, kShed, kRoad, kPark}));
}

TEST(MapPainterGroupsTest, GroupsUnderALevelNodeDecodeOnTheLevelsGrid) {
    GroupWalkMap map(town(), true);
    testing::RecordingVisitor visitor;
    MapDrawParams params = map.callerWalk();
    params.visitor = &visitor;
    map.painter().draw(params);
    ASSERT_EQ(visitor.lines.size(), 1u);
    EXPECT_EQ(visitor.lines[0].points, planar(town()[1].objects[1].parts[0].points));
    ASSERT_EQ(visitor.meshes.size(), 4u);
    EXPECT_EQ(visitor.meshes[0].type, kHall);
    std::vector<os::Point> hall = visitor.meshes[0].points;
    // The mesh need not list its corners in ring order, so they are sorted by x and then y before
    // being compared with the expected four.
    std::sort(hall.begin(), hall.end(),
              [](os::Point a, os::Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    EXPECT_EQ(hall, (std::vector<os::Point>{
                        {10 * g, 10 * g}, {10 * g, 18 * g}, {18 * g, 10 * g}, {18 * g, 18 * g}}));

    // The flag 0x1000 asks for the points, without which firstPoint could not be checked. The
    // address is built from the cell's bit position just as in the unlevelled map.
    const ObjectInfo brook = map.identify(map.address(1, 1), 0x1000);
    EXPECT_EQ(brook.typeCode, kBrook);
    EXPECT_EQ(brook.read.firstPoint, (os::Point{50 * g, 80 * g}));
}

TEST(MapPainterGroupsTest, IdentifyFillsTheTargetForGroupObjectsAndLeaves) {
    constexpr std::uint32_t kNameAndPoints = 0x2 | 0x1000;
    // Both child orders are run, so that finding an object cannot depend on where the group node
    // stands among the root's children.
    for (const bool groupFirst : {false, true}) {
        SCOPED_TRACE(groupFirst ? "group node first" : "group node last");
        GroupWalkMap map(town(), false, groupFirst);
        const struct {
            const char* what;
            std::uint32_t id;
            std::int32_t kind;
            std::uint16_t type;
            const char16_t* name;
            std::uint32_t points;
            os::Point first;
        } cases[] = {
            {"raised building", map.address(0, 0), 2, kHall, u"n5", 4, {10 * g, 10 * g}},
            {"thick segment", map.address(0, 2), 2, kRoad, u"", 4, {}},
            {"refined park (refinements merged)", map.address(1, 0), 2, kPark, u"", 5, {50 * g, 50 * g}},
            {"brook", map.address(1, 1), 1, kBrook, u"n6", 3, {50 * g, 80 * g}},
            {"leaf line", map.child(groupFirst ? 1 : 0), 1, kLeafLine, u"n1", 2, {1000, 1000}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const ObjectInfo item = map.identify(c.id, kNameAndPoints);
            EXPECT_EQ(item.kind, c.kind);
            EXPECT_EQ(item.typeCode, c.type);
            EXPECT_EQ(testing::text16(item.name), std::u16string(c.name));
            EXPECT_EQ(item.read.pointCount, c.points);
            // The road's corners are worked out from its segment and width and are not written
            // anywhere, so its row leaves first empty and only the count of 4 is checked.
            if (c.type != kRoad) {
                EXPECT_EQ(item.read.firstPoint, c.first);
            }
        }
        // An address in a cell that is not the group's identifies nothing.
        EXPECT_EQ(map.identify(map.address(0, 0) + 8, kNameAndPoints).typeCode, 0);
    }
}

TEST(MapPainterGroupsTest, TheGroupObjectsPointsAreReadAgainByAddress) {
    GroupWalkMap map;
    MapDrawParams params = map.callerWalk();
    std::vector<os::Point> points(8);
    os::Vector<std::uint16_t> parts;
    const std::uint32_t n =
        map.painter().fetchObjectPoints(map.address(1, 1), params, points.data(), 8, parts, 0);
    // Cut to the returned count, so the comparison checks the number of points too: 3 of the 8
    // slots for the brook.
    points.resize(n);
    EXPECT_EQ(points, planar(town()[1].objects[1].parts[0].points));

    std::vector<os::Point> again;
    // Here there is no output buffer, just a null pointer and capacity 0; the points go into the
    // vector, and the return value still gives their count.
    EXPECT_EQ(map.painter().readObjectGeometry(map.address(0, 0), params, nullptr, 0, &again, 0), 4u);
    EXPECT_EQ(again, planar(square(10 * g, 10 * g, 8 * g)));
}

TEST(MapPainterGroupsTest, ACellOfMoreThan32ObjectsEndsEveryWalkWithTheDataErrorAndTheStackBalanced) {
    std::vector<w::GroupCell> cells = town();
    // The cell claims 40 objects while it holds 2, which exceeds the limit of 32. Cell 0 is left
    // as it was, for the last check.
    cells[1].countOverride = 40;
    GroupWalkMap map(cells);
    // Runs a walk that has to throw. An exception of another type is not caught here and fails the
    // test, and the path is checked after the catch, once unwinding is done.
    const auto expectDataError = [&](auto&& walk) {
        try {
            walk();
            ADD_FAILURE() << "no error";
        } catch (const os::IOException& e) {
            EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        }
        // Only the root, which every walk keeps, is left on the path.
        EXPECT_EQ(map.data().path().size(), 1u);
    };
    for (bool label : {false, true}) {
        SCOPED_TRACE(label);
        GroupFrame frame;
        frame.label = label;
        expectDataError([&] { map.frame(frame); });
    }
    expectDataError([&] { map.search(); });
    // Asks for an object in the bad cell itself. The identify after it goes to cell 0 of the same
    // map, showing that four failed walks have not spoiled the block or the painter.
    expectDataError([&] { map.identify(map.address(1, 0), 0x2); });
    // The sound cell still reads.
    EXPECT_EQ(map.identify(map.address(0, 1), 0x2).typeCode, kShed);
}

}  // namespace
}  // namespace map
