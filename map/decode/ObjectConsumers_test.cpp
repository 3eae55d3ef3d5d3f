// The object search, the object visitor and the label pass under the group
// readers: cells the map writer made, read by the cell walk and the object
// decoder into each consumer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "map/decode/DrawConsumer.h"
#include "map/decode/GroupSections.h"
#include "map/decode/LabelConsumer.h"
#include "map/decode/MapSearchFilter.h"
#include "map/decode/SearchConsumer.h"
#include "map/decode/VisitorConsumer.h"
#include "map/testing/GroupSectionFixture.h"
#include "map/testing/WrittenCells.h"

namespace map {
namespace {

using testing::LabelRecordingContext;
using testing::RecordingVisitor;
using testing::WrittenCells;
using writer::GroupCell;
using writer::GroupObject;
using writer::GroupPart;
using writer::GroupRefinement;
using writer::GroupSectionFormat;
using P = writer::GeometryPoint;
using Label = LabelRecordingContext::Label;

// Both are name indices an object can carry. The second one has an empty text, so its object
// counts as named in the cell and still gets no label.
constexpr std::int32_t kMillLane = 3;
constexpr std::int32_t kEmptyName = 4;

GroupPart ring(std::vector<P> points, std::vector<GroupRefinement> refinements = {}) {
    GroupPart part;
    part.points = std::move(points);
    part.refinements = std::move(refinements);
    return part;
}

GroupObject object(std::uint16_t type, std::uint8_t geometryClass, std::int32_t name,
                   std::vector<GroupPart> parts) {
    GroupObject o;
    o.type = type;
    o.geometryClass = geometryClass;
    o.name = name;
    o.parts = std::move(parts);
    return o;
}

// Areas first, then lines: a named raised triangle, a thick segment numbered
// 7, an unnamed area of two parts, a named line, a line with a refinement
// whose name is empty, and a named mesh of class 2 with a refinement.  A
// second cell follows, so that the first one's end is known.
std::vector<GroupCell> town() {
    // Its centroid is not the center of its box.
    GroupObject triangle = object(40, 0, kMillLane, {ring({{0, 0, 4}, {96, 0, 4}, {0, 48, 4}})});
    // With the height unit of 10 set in Town this puts the label at z = 20; the 4 in the vertices
    // does not show in the anchor.
    triangle.height = 2;
    // A thick segment has no parts: its two ends and its width describe it. The number takes the
    // place of a name, hence the name index -1.
    GroupObject thick = object(41, 5, -1, {});
    thick.number = 7;
    thick.segment = {P{0, 128, 0}, P{96, 128, 0}};
    thick.width = 2;
    // Without a name it gives no label, but search and visitor still meet it.
    GroupObject twoParts = object(42, 0, -1,
                                  {ring({{128, 0, 0}, {192, 0, 0}, {160, 48, 0}}),
                                   ring({{128, 64, 0}, {192, 64, 0}, {160, 112, 0}})});
    GroupObject line = object(30, 1, kMillLane, {ring({{0, 192, 0}, {64, 192, 0}, {128, 256, 0}})});
    line.zRow = 2;
    GroupRefinement bend;
    // Merging puts the point between the two ends of the line, which then has 3 points instead of
    // 2.
    bend.edge = 0;
    bend.points = {{32, 304, 0}};
    GroupObject refinedLine = object(31, 1, kEmptyName, {ring({{0, 320, 0}, {64, 320, 0}}, {bend})});
    GroupRefinement bulge;
    // Edge 1 runs from (384,0) to (384,64). The added point pushes the right side of the box from
    // 384 to 448 and with it the box's center, so the tests can tell from either whether it was
    // merged.
    bulge.edge = 1;
    bulge.points = {{448, 32, 0}};
    GroupObject mesh =
        object(50, 2, kMillLane, {ring({{320, 0, 0}, {384, 0, 0}, {384, 64, 0}, {320, 64, 0}}, {bulge})});
    GroupCell first;
    first.objects = {triangle, thick, twoParts, line, refinedLine, mesh};
    GroupCell second;
    // Unnamed, so a walk over both cells finds one more object and one more mesh but no further
    // label.
    second.objects = {object(40, 0, -1, {ring({{0, 0, 0}, {16, 0, 0}, {0, 16, 0}})})};
    return {first, second};
}

GroupSectionFormat format() {
    GroupSectionFormat f;
    // The x and y values in town() are multiples of 1 << 4 = 16, and the tests expect them back
    // unchanged; keep to such multiples when adding objects.
    f.shift = 4;
    f.heights = true;
    return f;
}

// The written cells together with a label context. Tests set the pointers in cells.params to
// choose inputs and outputs, so each consumer gets a new Town and finds none left from another.
struct Town {
    explicit Town(bool merge) : cells(format(), town()) {
        cells.ctx.mergeRefinements = merge;
        cells.names.texts = {{kMillLane, u"Mill Lane"}, {kEmptyName, u""}};
        // Wide enough for the whole town, so no label is lost to the view.
        context.view.visible = os::Rect(-1000, -1000, 1000, 1000);
        cells.params.heightUnit = 10;
    }
    // Where the first cell's objects end: its trailer flag (0) is the last
    // bit before the second cell.
    std::uint64_t objectsEnd() const { return cells.out.cellBits[1] - 1; }
    // The address a search reports for the object at pos in the first cell.
    std::uint32_t address(std::uint32_t pos) const { return objectAddress(cells.cellOffset(0), pos); }

    WrittenCells cells;
    LabelRecordingContext context;
};

// Objects follow one another without gaps in the bits, so a consumer that reads too few or too
// many for one object misreads those after it. The end position is therefore checked for each
// consumer, whatever it kept of the objects.
TEST(ObjectConsumers, EachConsumerReadsTheCellToItsEnd) {
    // Refinements that are not merged still have to be read past, so both runs must end at the
    // same bit.
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "refinements merged" : "refinements skipped");
        {
            Town t(merge);
            std::vector<std::uint32_t> results;
            t.cells.params.results = &results;
            SearchConsumer search(t.cells.params);
            t.cells.read(0, search);
            EXPECT_EQ(t.cells.endBits, t.objectsEnd()) << "search";
            std::vector<std::uint32_t> all;
            // With neither filter nor view set, all six objects are found, in their stored order.
            for (std::uint32_t pos = 0; pos < 6; ++pos) all.push_back(t.address(pos));
            EXPECT_EQ(results, all);
        }
        {
            Town t(merge);
            RecordingVisitor visitor;
            t.cells.params.visitor = &visitor;
            VisitorConsumer visit(t.cells.params);
            t.cells.read(0, visit);
            EXPECT_EQ(t.cells.endBits, t.objectsEnd()) << "visitor";
            // Triangle, thick segment, the area of two parts and the class 2 object arrive as
            // meshes, in this order; the checks by index below rely on it.
            ASSERT_EQ(visitor.meshes.size(), 4u);
            ASSERT_EQ(visitor.lines.size(), 2u);
            // The two parts are one mesh, numbered from the first part's
            // first vertex; the refinement adds a vertex only when merged.
            EXPECT_EQ(visitor.meshes[2].points.size(), 6u);
            // The second part's indices go on at 3, after the three vertices of the first.
            EXPECT_EQ(visitor.meshes[2].indices, (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
            EXPECT_EQ(visitor.meshes[3].points.size(), merge ? 5u : 4u);
            EXPECT_EQ(visitor.meshes[3].box.x1, merge ? 448 : 384);
            EXPECT_EQ(visitor.lines[0].zRow, 2);
            EXPECT_EQ(visitor.lines[1].points.size(), merge ? 3u : 2u);
        }
        {
            Town t(merge);
            t.cells.params.ctx = &t.context;
            // Without a cache the labels come from the geometry in the cell.
            LabelConsumer label(t.cells.params, nullptr);
            t.cells.read(0, label);
            EXPECT_EQ(t.cells.endBits, t.objectsEnd()) << "label";
            // Two of the six objects get none: the unnamed area and the line with the empty name.
            ASSERT_EQ(t.context.labels.size(), 4u);
            const std::vector<Label>& labels = t.context.labels;
            // The triangle at its centroid, two height steps up.
            EXPECT_EQ(labels[0].kind, Label::Point);
            EXPECT_EQ(labels[0].text, u"Mill Lane");
            // x = (0 + 96 + 0) / 3 = 32 and y = (0 + 0 + 48) / 3 = 16, where the center of the box
            // would be (48, 24).
            EXPECT_EQ(labels[0].anchor, (os::Point3{32, 16, 20}));
            // The thick segment's number from the shared texts.
            EXPECT_EQ(labels[1].kind, Label::Point);
            EXPECT_EQ(labels[1].text, u"7");
            // The middle of a box from (0, 96) to (96, 128): the segment's width reaches from its
            // line at y = 128 down to 96.
            EXPECT_EQ(labels[1].anchor, (os::Point3{48, 112, 0}));
            EXPECT_EQ(labels[2].kind, Label::Line);
            EXPECT_EQ(labels[2].points, (std::vector<os::Point>{{0, 192}, {64, 192}, {128, 256}}));
            // The key is the cell's offset plus the object's position, here 3 for the named line.
            EXPECT_EQ(labels[2].key, t.cells.cellOffset(0) + 3);
            // The mesh of class 2 at the center of its box.
            EXPECT_EQ(labels[3].kind, Label::Point);
            // The box starts at x = 320, so its center is (320 + 384) / 2 = 352, or (320 + 448) /
            // 2 = 384 with the refinement's point.
            EXPECT_EQ(labels[3].anchor, (os::Point3{merge ? 384 : 352, 32, 0}));
        }
    }
}

// Rows in the cache replace the cell's geometry for the label, while the bits of those objects
// still have to be passed over. The rows differ from the map on purpose, which shows where each
// label came from.
TEST(ObjectConsumers, TheLabelPassLabelsCachedObjectsFromTheirRowsOnce) {
    Town t(false);
    t.cells.params.ctx = &t.context;
    DecodedObjectCache cache;
    ASSERT_TRUE(cache.init());
    const std::uint32_t cell = t.cells.cellOffset(0);
    // The line (object 3) as the draw pass keeps it, on other points than
    // the map's, and the thick segment (object 1) with its number.
    DecodedObject line;
    line.typeCode = 30;
    line.height = DecodedObjectCache::kLineRowHeight;
    line.zRow = 2;
    line.pointCount = 3;
    line.nameIndex = kMillLane;
    // The key must name the same cell and position the label pass will look up. The row is
    // inserted before the points are set; updateRowForDraw brings them in afterwards.
    const std::int32_t lineRow =
        cache.insertForDraw(DecodedObjectCache::groupObjectKey(cell, 3, false), line, false);
    ASSERT_NE(lineRow, DecodedObjectCache::kNoRow);
    line.points[0] = {1, 1};
    line.points[1] = {2, 2};
    line.points[2] = {3, 3};
    cache.updateRowForDraw(lineRow, line);
    DecodedObject thick;
    thick.typeCode = 41;
    // As the header reader leaves a thick segment: class 0, the number flag set and the number
    // itself in nameIndex.
    thick.geometryClass = 0;
    thick.pointCount = 4;
    thick.numberFlag = true;
    thick.nameIndex = 7;
    thick.box = os::Rect(0, 96, 96, 128);
    const std::int32_t thickRow =
        cache.insertForDraw(DecodedObjectCache::groupObjectKey(cell, 1, false), thick, true);
    ASSERT_NE(thickRow, DecodedObjectCache::kNoRow);
    cache.updateRowForDraw(thickRow, thick);

    LabelConsumer label(t.cells.params, &cache);
    t.cells.read(0, label);
    EXPECT_EQ(t.cells.endBits, t.objectsEnd());
    const std::vector<Label>& labels = t.context.labels;
    // Still four, as without a cache: a cached object is not labelled a second time from its
    // geometry.
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].kind, Label::Point);
    // An area label on the row's four points, where the same segment without a row gets a point
    // label.
    EXPECT_EQ(labels[1].kind, Label::Area);
    EXPECT_EQ(labels[1].text, u"7");
    EXPECT_EQ(labels[1].points.size(), 4u);
    EXPECT_EQ(labels[2].kind, Label::Line);
    EXPECT_EQ(labels[2].text, u"Mill Lane");
    // The points of the row; the map's own would begin at (0, 192).
    EXPECT_EQ(labels[2].points, (std::vector<os::Point>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(labels[2].key, cell + 3);
    EXPECT_EQ(labels[3].kind, Label::Point);
}

// The filter takes a center, a set of types and a name, and the view is tested besides. An object
// has to pass them all to be reported.
TEST(ObjectConsumers, SearchesFindWhatTheFilterAndTheViewLetThrough) {
    ObjectTypeSet types;
    // Types 40 and 30 only, which leaves out the thick segment, the area of two parts and both
    // refined objects wherever the center lies.
    ASSERT_TRUE(types.add(2, 40, 0));
    ASSERT_TRUE(types.add(1, 30, 0));
    struct Case {
        const char* name;
        os::Rect view;
        os::Point center;
        const char16_t* filterName;
        std::vector<std::uint32_t> found;
    };
    const os::Rect all(-1000, -1000, 1000, 1000);
    // The triangle reaches to x = 96 and y = 48, so the view that starts at (100, 100) misses it
    // although the center is the same as in the first case. The line runs along y = 192 near (64,
    // 196).
    const std::vector<Case> cases = {
        {"near the triangle", all, {8, 8}, u"", {0}},
        {"near the line, by name", all, {64, 196}, u"Mill Lane", {3}},
        {"near the triangle under another name", all, {8, 8}, u"Mill Road", {}},
        {"triangle out of view", os::Rect(100, 100, 1000, 1000), {8, 8}, u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Town t(false);
        // The parameters only point to filter, view and results, so all three must outlive the
        // read.
        const MapSearchFilter filter(c.center, 0.1f, types, os::String(c.filterName));
        const RectRegion view(c.view);
        std::vector<std::uint32_t> results;
        t.cells.params.results = &results;
        t.cells.params.filter = &filter;
        t.cells.params.frustum = &view;
        SearchConsumer search(t.cells.params);
        t.cells.read(0, search);
        // Objects that are turned down still have to be read past.
        EXPECT_EQ(t.cells.endBits, t.objectsEnd());
        std::vector<std::uint32_t> expected;
        for (std::uint32_t pos : c.found) expected.push_back(t.address(pos));
        EXPECT_EQ(results, expected);
    }
}

// The visitor states which kinds it accepts. Meshes arrive when 160 or 164 is among them, lines
// when 162 is; accepting both mesh kinds does not deliver a mesh twice.
TEST(ObjectConsumers, TheVisitorIsAskedOnlyOfWhatItMayTake) {
    struct Case {
        const char* name;
        std::set<std::uint8_t> accepted;
        std::size_t meshes, lines;
    };
    const std::vector<Case> cases = {
        {"everything", {160, 162, 164}, 4, 2},
        {"3D objects and lines", {162, 164}, 4, 2},
        {"lines only", {162}, 0, 2},
        {"areas only", {160}, 4, 0},
        {"nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Town t(true);
        RecordingVisitor visitor;
        visitor.accepted = c.accepted;
        t.cells.params.visitor = &visitor;
        VisitorConsumer visit(t.cells.params);
        t.cells.read(0, visit);
        // Holds for the empty set as well, where nothing is delivered.
        EXPECT_EQ(t.cells.endBits, t.objectsEnd());
        EXPECT_EQ(visitor.meshes.size(), c.meshes);
        EXPECT_EQ(visitor.lines.size(), c.lines);
    }
}

// The painter's walk: the group's reader chooses the consumer by what the
// walk asks for, and learns the boxes that later walks cull by.
TEST(ObjectConsumers, WalksOverAGroupChooseTheirConsumerAndCullWhatTheyLearned) {
    // One map serves all the walks here, because what an earlier walk learns about the cells is
    // part of the test. The order of the steps therefore matters.
    testing::GroupSectionMap map(format(), town());
    ASSERT_TRUE(map.loaded);
    testing::FixedNames names;
    names.texts = {{kMillLane, u"Mill Lane"}};
    map.block->setTextSource(&names, format().nameWidth);
    // Enters the group anew each time but reads map.params by reference, so changing the
    // parameters between calls decides what the next walk does.
    auto walk = [&] {
        TinsInnerNode& group = map.enterGroup();
        map.reader->drawGroupSection<DrawConsumer, LabelConsumer, SearchConsumer, VisitorConsumer>(
            group, map.params);
    };
    std::vector<std::uint32_t> all;
    for (std::uint32_t pos = 0; pos < 6; ++pos) all.push_back(objectAddress(map.cellOffset(0), pos));
    // The walk covers the whole group, so the second cell's only object comes last.
    all.push_back(objectAddress(map.cellOffset(1), 0));

    std::vector<std::uint32_t> results;
    map.params.results = &results;
    walk();
    EXPECT_EQ(results, all);
    // Known now: the objects are reached by their offsets.
    results.clear();
    walk();
    EXPECT_EQ(results, all);
    // Out of view: the learned cell boxes cull both cells.
    const RectRegion away(os::Rect(5000, 5000, 6000, 6000));
    // Set only after two full walks: the boxes have to be known before a view can cull by them.
    map.params.frustum = &away;
    results.clear();
    walk();
    EXPECT_TRUE(results.empty());
    // Cleared before the visitor's turn, since the view would cull both cells and a results list
    // asks for a search.
    map.params.frustum = nullptr;
    map.params.results = nullptr;

    RecordingVisitor visitor;
    map.params.visitor = &visitor;
    walk();
    // Four from the first cell and the triangle of the second.
    EXPECT_EQ(visitor.meshes.size(), 5u);
    EXPECT_EQ(visitor.lines.size(), 2u);
    map.params.visitor = nullptr;

    LabelRecordingContext frame;
    frame.view.visible = os::Rect(-1000, -1000, 1000, 1000);
    map.params.ctx = &frame;
    walk();
    // The first cell's four labels again, now reached through the group.
    ASSERT_EQ(frame.labels.size(), 4u);
    EXPECT_EQ(frame.labels[1].text, u"7");
    EXPECT_EQ(frame.labels[2].kind, Label::Line);
}

}  // namespace
}  // namespace map
