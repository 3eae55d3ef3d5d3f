// Group sections written by the map writer and read back through the cell
// and object readers: every object record variant into a recording
// consumer, what a cell learns on its first reading and how later frames use
// it, the locator with its trailer, the point extractor, and damaged cells.
#include "map/decode/GroupSections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "map/formats/MapObjectSink.h"
#include "map/testing/GroupSectionFixture.h"

namespace map {
namespace {

namespace w = writer;
using P = w::GeometryPoint;
using testing::GroupRenderContext;
using testing::GroupSectionMap;
using testing::RecordedObject;
using Search = testing::RecordingConsumer<GroupConsumerKind::Search>;
using Draw = testing::RecordingConsumer<GroupConsumerKind::Draw>;
using Label = testing::RecordingConsumer<GroupConsumerKind::Label>;
using Visit = testing::RecordingConsumer<GroupConsumerKind::Visitor>;

// One grid step in map units. It has to equal 1 << shift of format(), which is 1 << 4 = 16, so
// that coordinates written as multiples of g lie on the grid and read back exactly.
constexpr std::int32_t g = 16;

w::GroupSectionFormat format() {
    w::GroupSectionFormat f;
    // Tied to g above: changing this shift without changing g would put the expected coordinates
    // off the grid.
    f.shift = 4;
    f.nameWidth = 8;
    // Needed by the objects that carry furtherNames, such as the line in everyShape.
    f.multipleNames = true;
    return f;
}

// Drops the third value of the written points, because the expectations compare planar points of x
// and y.
std::vector<os::Point> planar(const std::vector<P>& points) {
    std::vector<os::Point> out;
    for (const P& p : points) out.push_back({p.x, p.y});
    return out;
}

w::GroupPart ring(std::vector<P> points) {
    w::GroupPart p;
    p.points = std::move(points);
    return p;
}

// Leaves geometryClass at its default, which the tests read back as family 0. The object gets
// exactly one part; objects with more parts are put together by hand.
w::GroupObject area(std::uint16_t type, std::vector<P> points) {
    w::GroupObject o;
    o.type = type;
    o.parts = {ring(std::move(points))};
    return o;
}

// Differs from an area in its class alone, so a line's points also travel in parts[0], and
// refinements can be hung there afterwards.
w::GroupObject line(std::uint16_t type, std::uint8_t cls, std::vector<P> points) {
    w::GroupObject o = area(type, std::move(points));
    o.geometryClass = cls;
    return o;
}

// Carries a segment and a width in place of parts. The reader turns it into a four-point mesh, so
// its four corners exist in the expectations but never in the written object.
w::GroupObject thick(std::uint16_t type, P from, P to, std::int16_t width) {
    w::GroupObject o;
    o.type = type;
    o.geometryClass = 5;
    o.segment = {from, to};
    o.width = width;
    return o;
}

// The edge is counted from the point it starts at. With merging on, refinement(0, ...) puts its
// points after point 0, and refinement(3, ...) on a square puts them on the closing edge, after
// the fourth corner.
w::GroupRefinement refinement(std::uint16_t edge, std::vector<P> points) {
    w::GroupRefinement r;
    r.edge = edge;
    r.points = std::move(points);
    return r;
}

// The corner order matters to the index expectations: with corners 0 to 3 running round the
// square, the reader's triangles are 0, 1, 3 and 1, 2, 3.
std::vector<P> square(std::int32_t x, std::int32_t y, std::int32_t side) {
    return {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
}

// Accepts exactly one outcome, an os::IOException with the data error's text and code. Returning
// normally is recorded as a failure, and an exception of another type leaves the helper and fails
// the calling test.
template <class F>
void expectDataError(F&& f) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const os::IOException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"IO Exception");
        EXPECT_EQ(e.errorCode(), -1);
    }
}

// A cell with one object of every shape: a named raised area, a numbered
// thick segment, two parts that share an edge (the first refined), a named
// one-way line with further names and a refinement, and an unnamed outline.
std::vector<w::GroupCell> everyShape() {
    // The order of the objects in this cell is relied on by index: tests name objects 0 to 4 in
    // their expectations, and locatable() picks from them by position.
    w::GroupCell c;
    c.styleBits = true;
    w::GroupObject a = area(3, square(0, 0, 8 * g));
    a.name = 7;
    a.styleBit = true;
    a.height = 12;
    w::GroupObject t = thick(40, {16 * g, 0, 0}, {24 * g, 0, 0}, 2);
    // The same value as the area's name index, so the two read back with equal nameIndex fields
    // and numberFlag alone tells a number from a name.
    t.number = 7;
    w::GroupObject m;
    m.type = 4;
    m.name = 2;
    w::GroupPart first = ring(square(32 * g, 0, 8 * g));
    // Selects edge 1 of this part, from (40g, 0) to (40g, 8g). The second part therefore writes
    // two points of its own and still reads back with four.
    first.sharedEdge = std::array<std::int16_t, 2>{1, 0};
    first.refinements = {refinement(3, {{31 * g, 4 * g, 0}})};
    w::GroupPart second = ring({{48 * g, 0, 0}, {48 * g, 8 * g, 0}});
    m.parts = {first, second};
    w::GroupObject l = line(100, 1, {{0, 16 * g, 0}, {8 * g, 16 * g, 0}, {8 * g, 24 * g, 0}});
    l.zRow = 3;
    l.oneWay = true;
    l.name = 9;
    l.furtherNames = {10, 11};
    // Two points on one edge show that a refinement's points keep their order when they are
    // merged.
    l.parts[0].refinements = {refinement(0, {{4 * g, 15 * g, 0}, {6 * g, 15 * g, 0}})};
    w::GroupObject o = line(101, 2, {{16 * g, 16 * g, 0}, {20 * g, 20 * g, 0}});
    c.objects = {a, t, m, l, o};
    return {c};
}

// Both merge settings matter. With merging the refinement points appear in the geometry; without
// it they must still be read past, or the objects behind them would start at the wrong bit.
TEST(GroupSectionsTest, EveryShapeReadsBackAsWritten) {
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        GroupSectionMap map(format(), everyShape());
        ASSERT_TRUE(map.loaded);
        map.params.mergeRefinements = merge;
        Search consumer;
        map.read(consumer);
        ASSERT_EQ(consumer.log.size(), 5u);
        const auto& log = consumer.log;

        EXPECT_EQ(log[0].shape, 'a');
        EXPECT_EQ(log[0].object.typeCode, 3);
        EXPECT_EQ(log[0].object.nameIndex, 7);
        EXPECT_EQ(log[0].object.height, 12);
        EXPECT_EQ(log[0].object.style, familyDefaultStyle(0));
        EXPECT_EQ(log[0].points, planar(square(0, 0, 8 * g)));
        EXPECT_EQ(log[0].indices, (std::vector<std::uint16_t>{0, 1, 3, 1, 2, 3}));

        EXPECT_EQ(log[1].shape, 't');
        // Written as class 5, the thick segment comes back as an ordinary class 0 mesh, and the 5
        // is kept in the detail word. Code that looks for thick segments by geometryClass after
        // decoding would miss them.
        EXPECT_EQ(log[1].object.geometryClass, 0);
        EXPECT_EQ(log[1].object.detail, 5);
        EXPECT_TRUE(log[1].object.numberFlag);
        EXPECT_EQ(log[1].object.nameIndex, 7);
        // Along growing x the width goes to -y: 2 << 4.
        EXPECT_EQ(log[1].points,
                  (std::vector<os::Point>{{16 * g, 0}, {24 * g, 0}, {24 * g, -2 * g}, {16 * g, -2 * g}}));

        EXPECT_EQ(log[2].shape, 'p');
        EXPECT_EQ(log[2].rings, (std::vector<std::uint16_t>{2, 1}));
        std::vector<os::Point> parts = planar(square(32 * g, 0, 8 * g));
        // The refinement sits on edge 3, the closing edge, so its point follows the fourth corner
        // and shifts the second part's points from position 4 to position 5.
        if (merge) parts.push_back({31 * g, 4 * g});
        // The second part starts with the shared edge, against its direction.
        const std::vector<os::Point> second = {{40 * g, 8 * g}, {40 * g, 0}, {48 * g, 0}, {48 * g, 8 * g}};
        parts.insert(parts.end(), second.begin(), second.end());
        EXPECT_EQ(log[2].points, parts);

        EXPECT_EQ(log[3].shape, 'o');
        EXPECT_EQ(log[3].object.geometryClass, 1);
        EXPECT_EQ(log[3].object.zRow, 3);
        EXPECT_TRUE(log[3].object.oneWay);
        EXPECT_EQ(log[3].object.nameIndex, 9);
        // The position itself depends on the written bits, so the test asks merely that it is not
        // 0.
        EXPECT_NE(log[3].object.nameListPosition, 0u);
        EXPECT_EQ(log[3].object.style, familyDefaultStyle(0));
        std::vector<os::Point> outline = {{0, 16 * g}, {8 * g, 16 * g}, {8 * g, 24 * g}};
        // Edge 0 starts at point 0, so both points go in at position 1, which turns three points
        // into five.
        if (merge) outline.insert(outline.begin() + 1, {{4 * g, 15 * g}, {6 * g, 15 * g}});
        EXPECT_EQ(log[3].points, outline);

        EXPECT_EQ(log[4].shape, 'o');
        // An absent name is -1, because 0 is a valid index, as the zero-bit case of the header
        // test shows.
        EXPECT_EQ(log[4].object.nameIndex, -1);
        EXPECT_EQ(log[4].points, (std::vector<os::Point>{{16 * g, 16 * g}, {20 * g, 20 * g}}));
    }
}

// A consumer that passes an object over leaves the reader where a full
// decode does, for every shape: what follows reads the same.
TEST(GroupSectionsTest, PassingAnObjectOverEndsWhereDecodingIt) {
    for (bool merge : {false, true})
        for (std::uint32_t refused = 0; refused < 5; ++refused) {
            SCOPED_TRACE(refused);
            GroupSectionMap map(format(), everyShape());
            map.params.mergeRefinements = merge;
            Search full;
            map.read(full);
            // A second map is needed because the first reading changes the cell: it learns offsets
            // and boxes that later readings use to skip. With a fresh map both consumers see a
            // first reading.
            GroupSectionMap again(format(), everyShape());
            again.params.mergeRefinements = merge;
            Search partly;
            // The recording consumer declines the object at this index. It still logs an entry for
            // it, with shape '-', so the log keeps five entries and the indices of both logs line
            // up.
            partly.refused = {refused};
            again.read(partly);
            ASSERT_EQ(partly.log.size(), 5u);
            for (std::uint32_t i = 0; i < 5; ++i) {
                if (i == refused) {
                    EXPECT_EQ(partly.log[i].shape, '-');
                    continue;
                }
                // If passing over stopped a bit early or late, the objects after the refused one
                // would decode to other points, so the later entries are the real check.
                EXPECT_EQ(partly.log[i].points, full.log[i].points) << i;
            }
        }
}

// The label pass passes the geometry of named areas and thick segments over
// and places their names at the anchors the skipping forms give.
TEST(GroupSectionsTest, TheLabelPassAnchorsNamedAreasWithoutDecodingThem) {
    GroupSectionMap map(format(), everyShape());
    GroupRenderContext frame;
    frame.labels = true;
    map.params.ctx = &frame;
    Label consumer;
    // Refusing the geometry of the three named meshes leaves the skipping code as the one source
    // of their anchors.
    consumer.refused = {0, 1, 2};
    map.read(consumer);
    ASSERT_EQ(consumer.log.size(), 5u);
    // The square's centroid, the thick segment's box center (its corners
    // reach 2 << 4 below the line), the first part's centroid.
    EXPECT_EQ(consumer.log[0].anchors, (std::vector<os::Point3>{{4 * g, 4 * g, 0}}));
    EXPECT_EQ(consumer.log[1].anchors, (std::vector<os::Point3>{{20 * g, -g, 0}}));
    // The second part does not count: x runs from 32g to 40g, which gives 36g, whereas the box of
    // both parts would give 40g.
    EXPECT_EQ(consumer.log[2].anchors, (std::vector<os::Point3>{{36 * g, 4 * g, 0}}));
    EXPECT_EQ(consumer.log[3].shape, 'o');
    // Unnamed: read over as hidden.
    EXPECT_EQ(consumer.log[4].shape, '-');
}

// One cell per case: the object under test, then a plain area that shows the
// reader stands where the first object ends.
TEST(GroupSectionsTest, HeaderFieldsAsTheMapAndTheFrameSayThem) {
    struct Case {
        const char* what;
        // Changes the format, the cell and the tested object before anything is written. The
        // object starts as a plain, unnamed area of type 1.
        std::function<void(w::GroupSectionFormat&, w::GroupCell&, w::GroupObject&)> write;
        // The marker of the group node, absent in most cases. A cell with styleHasKind takes its
        // style from here.
        std::optional<std::uint8_t> groupStyle;
        // When null, the map is read without any render context. That is a case of its own, since
        // a context with a draw state changes the heights.
        std::function<void(GroupRenderContext&)> frame;
        std::function<void(const DecodedObject&)> check;
    };
    const std::vector<Case> cases = {
        {"a width of 1 stores a zero-bit index",
         [](auto& f, auto&, auto& o) {
             // The index is 0 although no bits are stored for it, so the object must still count
             // as named and not give -1.
             f.nameWidth = 1;
             o.name = 0;
         },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(d.nameIndex, 0); }},
        {"further names are passed over",
         [](auto&, auto&, auto& o) {
             o.name = 3;
             o.furtherNames = {4, 5, 6};
         },
         {},
         nullptr,
         [](const DecodedObject& d) {
             EXPECT_EQ(d.nameIndex, 3);
             EXPECT_NE(d.nameListPosition, 0u);
         }},
        {"style byte 100 is entry 1",
         [](auto& f, auto&, auto& o) {
             // The entry is the byte minus 99, so 100 gives 100 - 99 = 1.
             f.styleIndexFlag = true;
             o.styleIndex = 100;
         },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(d.style, familyEntryStyle(0, 1)); }},
        {"a style byte below 99 wraps",
         [](auto& f, auto&, auto& o) {
             // Here 98 - 99 is -1, and the style's index field keeps its low six bits, which are
             // 63.
             f.styleIndexFlag = true;
             o.styleIndex = 98;
         },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(styleIndexOf(d.style), 63u); }},
        {"a cell style with a kind replaces the byte",
         [](auto& f, auto& c, auto&) {
             // No style byte is set on the tested object. Its style comes from the group's marker
             // by the same rule as a byte: 101 - 99 = 2, hence entry 2.
             f.styleIndexFlag = true;
             c.styleHasKind = true;
         },
         std::uint8_t{101}, nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(d.style, familyEntryStyle(0, 2)); }},
        {"style bit 0 is entry 1",
         [](auto&, auto& c, auto& o) {
             c.styleBits = true;
             o.styleBit = false;
         },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(d.style, familyEntryStyle(0, 1)); }},
        {"style bit 1 is the default style",
         [](auto&, auto& c, auto& o) {
             c.styleBits = true;
             o.styleBit = true;
         },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(d.style, familyDefaultStyle(0)); }},
        {"type 19 is raised without a height byte",
         [](auto&, auto&, auto& o) { o.type = 19; },
         {},
         nullptr,
         [](const DecodedObject& d) {
             EXPECT_EQ(d.height, 1);
             // Raised areas get the default style, while the flat type 112 below gets entry 1:
             // without a stored style, the height decides.
             EXPECT_EQ(d.style, familyDefaultStyle(0));
         }},
        {"type 111 too",
         [](auto&, auto&, auto& o) { o.type = 111; },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(d.height, 1); }},
        {"type 112 is flat",
         [](auto&, auto&, auto& o) { o.type = 112; },
         {},
         nullptr,
         [](const DecodedObject& d) {
             EXPECT_EQ(d.height, 0);
             EXPECT_EQ(d.style, familyEntryStyle(0, 1));
         }},
        {"a height byte without a draw state",
         [](auto&, auto&, auto& o) { o.height = 12; },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(d.height, 12); }},
        {"a draw state without heights makes every height 1",
         [](auto&, auto&, auto& o) { o.height = 12; },
         {},
         [](GroupRenderContext& c) {
             c.drawState = true;
             // The stored 12 is reduced to 1 and not to 0, so the area still counts as raised.
             c.flags = 0x02;
         },
         [](const DecodedObject& d) { EXPECT_EQ(d.height, 1); }},
        {"a draw state with heights keeps the byte",
         [](auto&, auto&, auto& o) { o.height = 12; },
         {},
         [](GroupRenderContext& c) {
             c.drawState = true;
             c.flags = 0x20;
         },
         [](const DecodedObject& d) { EXPECT_EQ(d.height, 12); }},
        {"labels over flat raised areas drop the height",
         [](auto&, auto&, auto& o) {
             o.height = 12;
             o.name = 1;
         },
         {},
         [](GroupRenderContext& c) {
             c.drawState = true;
             // Combines the flags of the two cases above. With labels on, the area is treated as
             // flat, so the height becomes 0 and the style falls to entry 1 along with it.
             c.flags = 0x22;
             c.labels = true;
         },
         [](const DecodedObject& d) {
             EXPECT_EQ(d.height, 0);
             EXPECT_EQ(d.style, familyEntryStyle(0, 1));
         }},
        {"type word fields",
         [](auto&, auto&, auto& o) {
             // A value with three different hex digits shows a shifted or shortened field; the
             // row, the flag and the detail word are set too, to catch fields running into each
             // other.
             o.type = 0xABC;
             o.zRow = 9;
             o.flatOnly = true;
             o.detail = 0x1234;
         },
         {},
         nullptr,
         [](const DecodedObject& d) {
             EXPECT_EQ(d.typeCode, 0xABC);
             EXPECT_EQ(d.zRow, 9);
             EXPECT_TRUE(d.flatOnly);
             EXPECT_EQ(d.detail, 0x1234);
             // The tag is not stored in the cell: it is the value set on the walk's parameters in
             // the loop below, copied into the decoded object.
             EXPECT_EQ(d.consumerTag, 77);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::GroupSectionFormat f = format();
        w::GroupCell cell;
        w::GroupObject o = area(1, square(0, 0, 4 * g));
        c.write(f, cell, o);
        // Only the type and the points of this follower are checked, so its style and name have no
        // expected values. They give its header optional fields of its own to be read past.
        w::GroupObject next = area(2, square(8 * g, 0, 4 * g));
        next.styleIndex = 100;
        next.name = 1;
        cell.objects = {o, next};
        GroupSectionMap map(f, {cell}, 256, c.groupStyle);
        GroupRenderContext frame;
        if (c.frame) {
            c.frame(frame);
            map.params.ctx = &frame;
        }
        map.params.consumerTag = 77;
        Search consumer;
        map.read(consumer);
        // Two entries are expected in every case; a header read with the wrong length would upset
        // the second object or end in a data error.
        ASSERT_EQ(consumer.log.size(), 2u);
        c.check(consumer.log[0].object);
        EXPECT_EQ(consumer.log[1].object.typeCode, 2);
        EXPECT_EQ(consumer.log[1].points, planar(square(8 * g, 0, 4 * g)));
    }
}

// Two areas and a line: what the first reading learns and how later frames
// cull, skip and reach objects by their recorded offsets.
struct CellRuns {
    // The default objects lie apart on purpose: area 0 spans x from 0 to 4g, area 1 from 100g to
    // 104g, and the line is at y = 8g. A view can thus take in one area and miss the other.
    explicit CellRuns(std::vector<w::GroupObject> objects = {area(1, square(0, 0, 4 * g)),
                                                             area(2, square(100 * g, 0, 4 * g)),
                                                             line(3, 1, {{0, 8 * g, 0}, {4 * g, 8 * g, 0}})})
        : map(format(), cells(std::move(objects))) {
        // The parameters keep a pointer to a member of this same object, so a CellRuns must stay
        // where it was built; a copy would go on using the frame of the original.
        map.params.ctx = &frame;
    }
    static std::vector<w::GroupCell> cells(std::vector<w::GroupObject> objects) {
        w::GroupCell c;
        c.objects = std::move(objects);
        return {c};
    }
    // The headers the draw consumer read in one frame's pass.
    std::vector<std::uint32_t> run(std::int32_t pass) {
        // Pass 1 is the line pass and pass 2 the area pass. The consumer is new for each run,
        // while the map keeps what the cell has learned, so the result of a run depends on the
        // runs before it.
        frame.pass = pass;
        Draw consumer;
        map.read(consumer);
        return consumer.headers;
    }
    // A cell's box is kept by its group, in the slot with the cell's index, and not in the cell's
    // own record.
    ObjectBox cellBox() { return static_cast<TinsInnerNode*>(map.block->cachedRoot(false))->boxes[0]; }
    // Valid only after the group has been read through the walk: until then the child slot is
    // null, and this would dereference it.
    TinsInnerNode& cell() {
        return *static_cast<TinsInnerNode*>(
            static_cast<TinsInnerNode*>(map.block->cachedRoot(false))->children[0]);
    }

    GroupSectionMap map;
    GroupRenderContext frame;
};

using Headers = std::vector<std::uint32_t>;

TEST(GroupSectionsTest, TheFirstFullReadingLearnsTheCellBox) {
    CellRuns c;
    EXPECT_EQ(c.run(1), (Headers{0, 1, 2}));
    // The union of all three objects: x reaches 104g from the far area (100g + 4g), and y reaches
    // 8g from the line.
    ObjectBox expected{0, 0, 0, 104 * g, 8 * g, 0};
    EXPECT_EQ(c.cellBox(), expected);
    EXPECT_EQ(c.cell().childCount, 3);
    // The line pass passes over the areas it has seen.
    EXPECT_EQ(c.run(1), (Headers{2}));
    // The area pass stops at the line, after reading its header.
    EXPECT_EQ(c.run(2), (Headers{0, 1, 2}));
}

TEST(GroupSectionsTest, TheAreaPassLeavesAtTheFirstLineAndLearnsNoBox) {
    CellRuns c({area(1, square(0, 0, 4 * g)), line(3, 1, {{0, 8 * g, 0}, {4 * g, 8 * g, 0}}),
                line(4, 1, {{0, 9 * g, 0}, {4 * g, 9 * g, 0}})});
    // The header of object 1 has to be read to find out that it is a line. Object 2 is never
    // reached, so the cell cannot know its extent yet.
    EXPECT_EQ(c.run(2), (Headers{0, 1}));
    EXPECT_TRUE(c.cellBox().isUnknown());
    EXPECT_EQ(c.cell().kind, 9);
    // Object 2 has no offset yet: the line pass reads on from object 1.
    EXPECT_EQ(c.run(1), (Headers{1, 2}));
    // The box is completed over two passes: object 0 was read by the area pass, objects 1 and 2 by
    // the line pass. The order of these runs is therefore part of the test.
    EXPECT_FALSE(c.cellBox().isUnknown());
}

TEST(GroupSectionsTest, LaterFramesCullByTheLearnedBoxes) {
    struct Case {
        const char* what;
        os::Rect view;
        std::int32_t mode;
        Headers lines;
        // Expected headers of the third run, a second area pass. By then the first area pass and
        // the line pass have read every object once.
        Headers second;
    };
    const std::vector<Case> cases = {
        {"the far area is culled", os::Rect(0, 0, 50 * g, 50 * g), MapDrawParams::kTestEach, {2}, {0, 2}},
        {"no culling in mode 1", os::Rect(0, 0, 50 * g, 50 * g), MapDrawParams::kNoCulling, {2}, {0, 1, 2}},
        {"the whole cell is culled",
         os::Rect(-90 * g, -90 * g, -80 * g, -80 * g),
         MapDrawParams::kTestEach,
         {},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CellRuns c;
        // The parameters hold only a pointer to the region, so it has to live until the last run
        // of this round.
        const RectRegion region(k.view);
        // The region is set in every case; the visibility mode decides whether it has any effect,
        // as the kNoCulling case shows with the same view as the first.
        c.map.params.frustum = &region;
        c.map.params.visibilityMode = k.mode;
        // A cell read for the first time skips nothing, whatever the view.
        EXPECT_EQ(c.run(2), (Headers{0, 1, 2}));
        EXPECT_EQ(c.run(1), k.lines);
        EXPECT_EQ(c.run(2), k.second);
        // A culled cell stays in the section cache.
        EXPECT_EQ(c.cell().frame, c.map.block->frame());
    }
}

TEST(GroupSectionsTest, HiddenObjectsAreReadOverUntilTheyCanBeSkipped) {
    CellRuns c;
    // An object's address combines the cell's offset in the bit stream with the object's index in
    // the cell, and objects are hidden by that address.
    const std::uint32_t second = objectAddress(c.map.cellOffset(0), 1);
    c.frame.hidden = {second};
    c.frame.pass = 1;
    Draw first;
    c.map.read(first);
    ASSERT_EQ(first.log.size(), 3u);
    // Read to its end, never handed on as geometry.
    EXPECT_EQ(first.log[1].shape, '-');
    EXPECT_EQ(first.log[2].points, (std::vector<os::Point>{{0, 8 * g}, {4 * g, 8 * g}}));
    // The hidden object was read to its end but not measured. A box made from the other two would
    // be too small, so the cell's box stays unknown.
    EXPECT_TRUE(c.cellBox().isUnknown());
    // Once its offset and its end are known, the hidden object is left out without even its header
    // being read. The line at index 2 ends the area pass as usual.
    EXPECT_EQ(c.run(2), (Headers{0, 2}));
}

TEST(GroupSectionsTest, HiddenObjectsGetNoLabel) {
    w::GroupObject named = area(1, square(0, 0, 4 * g));
    named.name = 5;
    CellRuns c({named, line(3, 1, {{0, 8 * g, 0}, {4 * g, 8 * g, 0}})});
    // The address can be formed before any reading, because the cell's offset comes from the
    // written map and not from the cell's record.
    c.frame.hidden = {objectAddress(c.map.cellOffset(0), 0)};
    c.frame.labels = true;
    Label first;
    c.map.read(first);
    // Named, but hidden: read over without its anchor.
    ASSERT_EQ(first.log.size(), 2u);
    EXPECT_EQ(first.log[0].shape, '-');
    EXPECT_TRUE(first.log[0].anchors.empty());
}

TEST(GroupSectionsTest, TheLabelPassLeavesUnnamedObjectsItCanSkip) {
    w::GroupObject named = area(1, square(0, 0, 4 * g));
    named.name = 5;
    CellRuns c({named, area(2, square(8 * g, 0, 4 * g)), line(3, 1, {{0, 8 * g, 0}, {4 * g, 8 * g, 0}})});
    c.frame.labels = true;
    Label first;
    c.map.read(first);
    // Not skippable the first time: read to its end, unnamed, as hidden.
    ASSERT_EQ(first.log.size(), 3u);
    EXPECT_EQ(first.log[1].shape, '-');
    Label second;
    c.map.read(second);
    // On the second reading the unnamed objects do not even show up as hidden entries, and the
    // header list confirms that their bits were not touched.
    ASSERT_EQ(second.log.size(), 1u);
    EXPECT_EQ(second.log[0].pos, 0u);
    EXPECT_EQ(second.headers, (Headers{0}));
}

TEST(GroupSectionsTest, EachObjectIsReadInItsRecordsStyle) {
    w::GroupSectionFormat f = format();
    f.styleIndexFlag = true;
    w::GroupCell cell;
    cell.styleHasKind = true;
    cell.objects = {area(1, square(0, 0, 4 * g)), line(3, 1, {{0, 8 * g, 0}, {4 * g, 8 * g, 0}})};
    // The marker is 3, and the record's style selector is 3 * 4 + 1 = 13, the value expected first
    // for each object below.
    GroupSectionMap map(f, {cell}, 256, std::uint8_t{3});
    GroupRenderContext frame;
    // A recognizable style that is active before the walk. It has to come back after each object,
    // or one object's style would leak into the next.
    frame.style = 0x40;
    map.params.ctx = &frame;
    Visit first;
    map.read(first);
    // The subtraction goes below zero: 3 - 99 is -96, which becomes 65440 as a 16-bit value before
    // the entry style is built from it.
    const std::uint16_t areaStyle = familyEntryStyle(0, static_cast<std::uint16_t>(3 - 99));
    // The record's own style (the group's marker) first, then the decoded
    // one; each switched back after the object.
    EXPECT_EQ(frame.styles,
              (std::vector<std::uint16_t>{13, areaStyle, 0x40, 13, familyDefaultStyle(0), 0x40}));
    EXPECT_EQ(frame.style, 0x40);
    // The frame appends every style switch to this list, so the first reading's switches have to
    // be removed before the second is compared.
    frame.styles.clear();
    Visit second;
    map.read(second);
    // The first reading has stored the decoded style, so the record's selector 13 no longer
    // appears: two switches per object instead of three.
    EXPECT_EQ(frame.styles, (std::vector<std::uint16_t>{areaStyle, 0x40, familyDefaultStyle(0), 0x40}));
}

// The multi-part area of everyShape, a line and a numbered thick segment
// after a plain area, closed by a trailer whose header gives the first two
// box values.
std::vector<w::GroupCell> locatable(bool trailer) {
    std::vector<w::GroupCell> cells = everyShape();
    w::GroupCell& c = cells[0];
    // The new order is 0 area, 1 two-part mesh, 2 line, 3 thick segment; the outline is dropped.
    // Assigning from the cell's own objects works because the braced list copies them before the
    // vector is overwritten.
    c.objects = {c.objects[0], c.objects[2], c.objects[3], c.objects[1]};
    if (trailer) {
        w::GroupTrailer t;
        // Supplies the first two box values for the records, so a record written with {0, 0, 9,
        // 10} reads back as {5, 6, 9, 10}.
        t.base = std::array<std::uint32_t, 2>{5, 6};
        // Records are matched to objects by position, so there is one for each of the four
        // objects, in the order set above.
        t.records.push_back({std::array<std::uint32_t, 4>{0, 0, 7, 8}, 3, {}});
        t.records.push_back(
            {std::array<std::uint32_t, 4>{0, 0, 9, 10}, 0, {{9u, {1, 2, 0}}, {{}, {3, 4, 0}}}});
        t.records.push_back({{}, 5, {}});
        t.records.push_back({{}, 0, {{2u, {0, 0, 0}}}});
        c.trailer = t;
    }
    return cells;
}

const std::vector<os::Point> kParts = {{32 * g, 0},     {40 * g, 0}, {40 * g, 8 * g}, {32 * g, 8 * g},
                                       {40 * g, 8 * g}, {40 * g, 0}, {48 * g, 0},     {48 * g, 8 * g}};

// Copies the points out because the locator only points into the shared buffer, which the next
// decode overwrites. With no vertices the pointer is never read.
std::vector<os::Point> pointsOf(const ObjectLocator& l) {
    std::vector<os::Point> out;
    for (std::uint32_t i = 0; i < l.vertexCount; ++i) out.push_back({l.points[2 * i], l.points[2 * i + 1]});
    return out;
}

TEST(GroupSectionsTest, TheLocatorReportsOnlyItsObjectAndItsTrailerRecord) {
    GroupSectionMap map(format(), locatable(true));
    // Scales heights into z for the anchor. It has no visible effect on flat objects, and raises
    // the area of height 12 to 120.
    map.params.heightUnit = 10;
    map.params.mergeRefinements = false;
    const std::uint32_t cell = map.cellOffset(0);
    ObjectLocator l;
    map.reader->locateObject(objectAddress(cell, 1), map.params, l, 13);
    ASSERT_TRUE(l.found);
    EXPECT_EQ(l.wanted, 1);
    EXPECT_EQ(l.object.typeCode, 4);
    EXPECT_FALSE(l.object.outline);
    EXPECT_EQ(pointsOf(l), kParts);
    ASSERT_EQ(l.indexCount, 12);
    // Indices count through the whole object and not per part: the second part's triangles are the
    // first part's plus 4.
    EXPECT_EQ(std::vector<std::uint16_t>(l.indices, l.indices + 12),
              (std::vector<std::uint16_t>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7}));
    EXPECT_EQ(l.box, (ObjectBox{32 * g, 0, 0, 48 * g, 8 * g, 0}));
    EXPECT_EQ(l.anchor, (os::Point3{40 * g, 4 * g, 0}));
    EXPECT_EQ(l.address, objectAddress(cell, 1));
    EXPECT_EQ(l.cellStyle, 13);
    ASSERT_TRUE(l.hasTrailer);
    // The first two values come from the trailer's header and the last two from record 1, which
    // shows that the record belongs to the wanted object and not to a neighbour.
    EXPECT_EQ(l.trailer.box, (std::array<std::int32_t, 4>{5, 6, 9, 10}));
    EXPECT_EQ(l.trailer.entryCount, 2u);
    // Built from the grid shift 4 and the count 2: 1 + 1024 + 131072 = 132097.
    EXPECT_EQ(l.entryWord, 1u | 4u << 8 | 2u << 16);
    EXPECT_EQ(l.firstPoint, (os::Point{32 * g, 0}));

    // The numbered thick segment, raised: its label is its number.
    map.reader->locateObject(objectAddress(cell, 3), map.params, l, 13);
    EXPECT_TRUE(l.object.numberFlag);
    EXPECT_EQ(l.object.nameIndex, 7);
    EXPECT_EQ(l.vertexCount, 4);
    EXPECT_EQ(l.indexCount, 6);
    EXPECT_EQ(l.trailer.entryCount, 1u);

    // The line with its refinement merged: an outline of five points.
    map.params.mergeRefinements = true;
    // The same locator is used again without clearing it here, so values of the thick segment must
    // not survive: the checks for numberFlag, indices and entryWord would show them.
    map.reader->locateObject(objectAddress(cell, 2), map.params, l, 13);
    EXPECT_TRUE(l.object.outline);
    EXPECT_FALSE(l.object.numberFlag);
    EXPECT_EQ(l.vertexCount, 5);
    EXPECT_EQ(l.indices, nullptr);
    EXPECT_EQ(l.trailer.textBits, 5u);
    // Zero because this record has no entries; the object located just before had one.
    EXPECT_EQ(l.entryWord, 0u);

    map.reader->locateObject(objectAddress(cell, 0), map.params, l, 13);
    EXPECT_EQ(l.object.height, 12);
    // The centre of the square from 0 to 8g, with z = 12 * 10 = 120.
    EXPECT_EQ(l.anchor, (os::Point3{4 * g, 4 * g, 120}));
    EXPECT_EQ(l.trailer.textBits, 3u);
}

TEST(GroupSectionsTest, ACellWithoutTrailerGivesTheLocatorNoTrailerData) {
    GroupSectionMap map(format(), locatable(false));
    ObjectLocator l;
    map.reader->locateObject(objectAddress(map.cellOffset(0), 1), map.params, l, 0);
    EXPECT_TRUE(l.found);
    // Finding the object and finding a trailer are separate results: found is true here, so
    // callers must test hasTrailer before using the trailer's fields.
    EXPECT_FALSE(l.hasTrailer);
    EXPECT_EQ(l.entryWord, 0u);
    EXPECT_EQ(l.address, objectAddress(map.cellOffset(0), 1));
}

TEST(GroupSectionsTest, WithoutAPointBufferTheLocatorStillReachesTheTrailer) {
    GroupSectionMap map(format(), locatable(true));
    // This reader has neither buffer nor capacity, so no geometry can be decoded. It shares the
    // context and the codes with the map's own reader.
    GroupSectionReader bare(map.ctx, map.codes, nullptr, 0, nullptr, nullptr);
    for (bool merge : {false, true})
        for (std::uint32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            map.params.mergeRefinements = merge;
            ObjectLocator l;
            bare.locateObject(objectAddress(map.cellOffset(0), i), map.params, l, 0);
            EXPECT_TRUE(l.found);
            // No points are delivered, yet the object counts as found. The trailer lies behind the
            // last object, so all four must be passed over to the exact bit to reach it.
            EXPECT_EQ(l.vertexCount, 0);
            ASSERT_TRUE(l.hasTrailer);
            EXPECT_EQ(l.trailer.entryCount, (std::vector<std::uint32_t>{0, 2, 0, 1})[i]);
        }
}

TEST(GroupSectionsTest, StandaloneReadingTouchesNoRecordOfTheWalk) {
    GroupSectionMap map(format(), locatable(true));
    // The group is on the walk's path while both standalone reads run, as it is when a locator or
    // extractor is used in the middle of a walk.
    TinsInnerNode& group = map.enterGroup();
    const std::uint32_t depth = map.block->path().size();
    ObjectLocator l;
    map.reader->locateObject(objectAddress(map.cellOffset(0), 2), map.params, l, 0);
    os::Vector<std::uint16_t> lengths;
    os::Point out[16];
    map.reader->extractObjectPoints(objectAddress(map.cellOffset(0), 1), map.params, out, 16, lengths, 0);
    // The cell's slot is still empty, so a later walk makes its own first reading and learns
    // everything itself.
    EXPECT_EQ(group.children[0], nullptr);
    EXPECT_TRUE(group.boxes[0].isUnknown());
    EXPECT_EQ(map.block->path().size(), depth);
    EXPECT_FALSE(map.ctx.standalone);
    EXPECT_EQ(map.ctx.cell, nullptr);
    EXPECT_EQ(map.ctx.points, nullptr);
}

TEST(GroupSectionsTest, TheExtractorGivesThePointsAndPartLengths) {
    struct Case {
        const char* what;
        std::uint32_t index;
        bool merge;
        // Limits what is copied to the caller's array, not what is decoded. It must not exceed the
        // 16 points of the array below.
        std::uint32_t room;
        std::vector<std::uint16_t> lengths;
        std::uint32_t copied;
    };
    const std::vector<Case> cases = {
        {"two parts", 1, false, 16, {4, 4}, 8},
        {"two parts, the first refined", 1, true, 16, {5, 4}, 9},
        {"a line has no parts", 2, false, 16, {}, 3},
        {"a thick segment", 3, false, 16, {4}, 4},
        {"no more than asked for", 1, false, 3, {4, 4}, 3},
    };
    GroupSectionMap map(format(), locatable(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map.params.mergeRefinements = c.merge;
        os::Vector<std::uint16_t> lengths;
        // A leftover value that the extractor has to remove. In the line case the expected list is
        // empty, so this would catch code that merely appends part lengths.
        ASSERT_TRUE(lengths.pushBack(99));
        os::Point out[16];
        const std::uint32_t n = map.reader->extractObjectPoints(objectAddress(map.cellOffset(0), c.index),
                                                                map.params, out, c.room, lengths, 0);
        // With room for 3 the result is 3, but the part lengths still add up to 8. Callers must
        // therefore go by the returned count and not by the sum of the lengths.
        EXPECT_EQ(n, c.copied);
        EXPECT_EQ(std::vector<std::uint16_t>(lengths.data(), lengths.data() + lengths.size()), c.lengths);
        if (c.index == 1 && !c.merge) {
            EXPECT_EQ(std::vector<os::Point>(out, out + n),
                      std::vector<os::Point>(kParts.begin(), kParts.begin() + n));
        }
        if (c.index == 1 && c.merge) {
            // The refinement point follows the first part's four corners, at position 4, which is
            // why that part's length is 5.
            EXPECT_EQ(out[4], (os::Point{31 * g, 4 * g}));
        }
    }
}

TEST(GroupSectionsTest, DamagedCellsEndInTheDataErrorWithTheWalkBalanced) {
    struct Case {
        const char* what;
        std::function<void(w::GroupSectionFormat&, w::GroupCell&)> damage;
        bool merge;
        // The damaged object, which the locator decodes.
        std::uint32_t object = 0;
    };
    const std::vector<Case> cases = {
        {"a cell of 33 objects", [](auto&, auto& c) { c.countOverride = 33; }, false},
        {"a name list of 256 further names",
         [](auto&, auto& c) {
             c.objects[0].name = 1;
             c.objects[0].furtherNames.assign(256, 2);
         },
         false},
        {"a part beyond the point buffer",
         [](auto&, auto& c) {
             std::vector<P> many;
             // Nine points, one more than the buffer set up for these cases can take.
             for (std::int32_t i = 0; i < 9; ++i) many.push_back({i * g, (i % 2) * g, 0});
             c.objects[0].parts[0].points = many;
         },
         false},
        {"refinements out of order",
         [](auto&, auto& c) {
             c.objects[1].parts[0].refinements = {refinement(0, {{g, -g, 0}}),
                                                  refinement(2, {{g, 5 * g, 0}})};
         },
         true, 1},
        {"an area of two points", [](auto&, auto& c) { c.objects[0].parts[0].points.resize(2); }, false},
        // Passed over by the locator, which wants the object after it.
        {"an object of more points than 16-bit vertex numbers reach",
         [](auto&, auto& c) {
             std::vector<P> many;
             for (std::int32_t i = 0; i < 40000; ++i) many.push_back({i * g, (i % 2) * g, 0});
             // Either part alone has 40000 points and fits in 16 bits; together they make 80000,
             // past 65535. The count must be kept across parts, even for an object that is merely
             // passed over.
             c.objects[0].parts = {ring(many), ring(many)};
         },
         false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        w::GroupSectionFormat f = format();
        w::GroupCell cell;
        // The line has four points so that damage can also be placed on its edges, and so that it
        // can be located after a damaged area.
        cell.objects = {area(1, square(0, 0, 4 * g)), line(3, 1, square(0, 8 * g, 4 * g))};
        k.damage(f, cell);
        // Room for 8 points.
        GroupSectionMap map(f, {cell}, 4);
        map.params.mergeRefinements = k.merge;
        Search consumer;
        expectDataError([&] { map.read(consumer); });
        // One entry is left on the path: whatever the cell's reading pushed has been taken off
        // again although it ended in an exception.
        EXPECT_EQ(map.block->path().size(), 1u);
        // The context is shared by later readings, so a failed one must leave no cell, object or
        // point buffer set in it.
        EXPECT_EQ(map.ctx.cell, nullptr);
        EXPECT_EQ(map.ctx.object, nullptr);
        EXPECT_EQ(map.ctx.points, nullptr);
        // The same damage is read again through the standalone path, on the same map and context
        // that the failed walk has just used.
        ObjectLocator l;
        expectDataError(
            [&] { map.reader->locateObject(objectAddress(map.cellOffset(0), k.object), map.params, l, 0); });
        EXPECT_FALSE(map.ctx.standalone);
        EXPECT_EQ(map.ctx.cell, nullptr);
    }
}

// drawGroupSection builds its consumer itself and does not hand it back, so the choice is recorded
// here by the consumer's constructor. The list outlives a case and has to be cleared before each
// one.
std::vector<GroupConsumerKind> chosen;

template <GroupConsumerKind K>
struct Spy : testing::RecordingConsumer<K> {
    // Has the signature with which the reader creates its consumers, and passes both arguments on,
    // so the group is really read and not just the choice noted.
    Spy(GroupSectionReader& reader, MapDrawParams& params) : testing::RecordingConsumer<K>(reader, params) {
        chosen.push_back(K);
    }
};

// Exists to make the visitor pointer non-null; it accepts nothing and discards what it is given.
struct NoVisitor : MapObjectVisitor {
    void addLine(std::uint16_t, std::uint8_t, bool, const os::Point*, std::uint32_t, std::uint32_t) override {
    }
    bool accepts(std::uint8_t) override { return false; }
    void addMesh(std::uint16_t, const os::Point*, std::uint32_t, const os::Rect&,
                 const TriangleRecord&) override {}
};

TEST(GroupSectionsTest, TheWalkChoosesItsConsumer) {
    using K = GroupConsumerKind;
    struct Case {
        const char* what;
        // False leaves the context null. Then a result list or a visitor is required, or the walk
        // returns without creating a consumer.
        bool frame;
        std::int32_t pass;
        bool labels;
        bool results;
        bool visitor;
        bool locator;
        std::vector<K> expected;
    };
    const std::vector<Case> cases = {
        {"nothing to do", false, 0, false, false, false, false, {}},
        {"a search", false, 0, false, true, true, false, {K::Search}},
        {"a visit", false, 0, false, false, true, false, {K::Visitor}},
        {"a locator reads nothing", true, 1, false, false, false, true, {}},
        {"the line pass", true, 1, false, false, false, false, {K::Draw}},
        {"the area pass", true, 2, false, false, false, false, {K::Draw}},
        {"no other pass", true, 0, false, false, false, false, {}},
        {"the label pass", true, 1, true, false, false, false, {K::Label}},
    };
    GroupSectionMap map(format(), everyShape());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupRenderContext frame;
        frame.pass = c.pass;
        frame.labels = c.labels;
        std::vector<std::uint32_t> results;
        NoVisitor visitor;
        ObjectLocator locator;
        // All four pointers are set in every round, null included. They refer to variables of this
        // round, and a value left from the round before would point at a destroyed object and
        // change the choice.
        map.params.ctx = c.frame ? &frame : nullptr;
        map.params.results = c.results ? &results : nullptr;
        map.params.visitor = c.visitor ? &visitor : nullptr;
        map.params.locator = c.locator ? &locator : nullptr;
        chosen.clear();
        // The section reader expects the group on top of the walk's path, so it is entered anew
        // before each call.
        TinsInnerNode& group = map.enterGroup();
        map.reader->drawGroupSection<Spy<K::Draw>, Spy<K::Label>, Spy<K::Search>, Spy<K::Visitor>>(
            group, map.params);
        EXPECT_EQ(chosen, c.expected);
        // Holds on both ways out: the early returns never install the buffer, and after a reading
        // the buffer scope has removed it from the context.
        EXPECT_EQ(map.ctx.points, nullptr);
    }
}

}  // namespace
}  // namespace map
