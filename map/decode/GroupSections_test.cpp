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

constexpr std::int32_t g = 16;

w::GroupSectionFormat format() {
    w::GroupSectionFormat f;
    f.shift = 4;
    f.nameWidth = 8;
    f.multipleNames = true;
    return f;
}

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

w::GroupObject area(std::uint16_t type, std::vector<P> points) {
    w::GroupObject o;
    o.type = type;
    o.parts = {ring(std::move(points))};
    return o;
}

w::GroupObject line(std::uint16_t type, std::uint8_t cls, std::vector<P> points) {
    w::GroupObject o = area(type, std::move(points));
    o.geometryClass = cls;
    return o;
}

w::GroupObject thick(std::uint16_t type, P from, P to, std::int16_t width) {
    w::GroupObject o;
    o.type = type;
    o.geometryClass = 5;
    o.segment = {from, to};
    o.width = width;
    return o;
}

w::GroupRefinement refinement(std::uint16_t edge, std::vector<P> points) {
    w::GroupRefinement r;
    r.edge = edge;
    r.points = std::move(points);
    return r;
}

std::vector<P> square(std::int32_t x, std::int32_t y, std::int32_t side) {
    return {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
}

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
    w::GroupCell c;
    c.styleBits = true;
    w::GroupObject a = area(3, square(0, 0, 8 * g));
    a.name = 7;
    a.styleBit = true;
    a.height = 12;
    w::GroupObject t = thick(40, {16 * g, 0, 0}, {24 * g, 0, 0}, 2);
    t.number = 7;
    w::GroupObject m;
    m.type = 4;
    m.name = 2;
    w::GroupPart first = ring(square(32 * g, 0, 8 * g));
    first.sharedEdge = std::array<std::int16_t, 2>{1, 0};
    first.refinements = {refinement(3, {{31 * g, 4 * g, 0}})};
    w::GroupPart second = ring({{48 * g, 0, 0}, {48 * g, 8 * g, 0}});
    m.parts = {first, second};
    w::GroupObject l = line(100, 1, {{0, 16 * g, 0}, {8 * g, 16 * g, 0}, {8 * g, 24 * g, 0}});
    l.zRow = 3;
    l.oneWay = true;
    l.name = 9;
    l.furtherNames = {10, 11};
    l.parts[0].refinements = {refinement(0, {{4 * g, 15 * g, 0}, {6 * g, 15 * g, 0}})};
    w::GroupObject o = line(101, 2, {{16 * g, 16 * g, 0}, {20 * g, 20 * g, 0}});
    c.objects = {a, t, m, l, o};
    return {c};
}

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
        EXPECT_NE(log[3].object.nameListPosition, 0u);
        EXPECT_EQ(log[3].object.style, familyDefaultStyle(0));
        std::vector<os::Point> outline = {{0, 16 * g}, {8 * g, 16 * g}, {8 * g, 24 * g}};
        if (merge) outline.insert(outline.begin() + 1, {{4 * g, 15 * g}, {6 * g, 15 * g}});
        EXPECT_EQ(log[3].points, outline);

        EXPECT_EQ(log[4].shape, 'o');
        EXPECT_EQ(log[4].object.nameIndex, -1);
        EXPECT_EQ(log[4].points, (std::vector<os::Point>{{16 * g, 16 * g}, {20 * g, 20 * g}}));
    }
}

// One cell per case: the object under test, then a plain area that shows the
// reader stands where the first object ends.
TEST(GroupSectionsTest, HeaderFieldsAsTheMapAndTheFrameSayThem) {
    struct Case {
        const char* what;
        std::function<void(w::GroupSectionFormat&, w::GroupCell&, w::GroupObject&)> write;
        std::optional<std::uint8_t> groupStyle;
        std::function<void(GroupRenderContext&)> frame;
        std::function<void(const DecodedObject&)> check;
    };
    const std::vector<Case> cases = {
        {"a width of 1 stores a zero-bit index",
         [](auto& f, auto&, auto& o) {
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
             f.styleIndexFlag = true;
             o.styleIndex = 100;
         },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(d.style, familyEntryStyle(0, 1)); }},
        {"a style byte below 99 wraps",
         [](auto& f, auto&, auto& o) {
             f.styleIndexFlag = true;
             o.styleIndex = 98;
         },
         {},
         nullptr,
         [](const DecodedObject& d) { EXPECT_EQ(styleIndexOf(d.style), 63u); }},
        {"a cell style with a kind replaces the byte",
         [](auto& f, auto& c, auto&) {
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
             c.flags = 0x22;
             c.labels = true;
         },
         [](const DecodedObject& d) {
             EXPECT_EQ(d.height, 0);
             EXPECT_EQ(d.style, familyEntryStyle(0, 1));
         }},
        {"type word fields",
         [](auto&, auto&, auto& o) {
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
             EXPECT_EQ(d.consumerTag, 77);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::GroupSectionFormat f = format();
        w::GroupCell cell;
        w::GroupObject o = area(1, square(0, 0, 4 * g));
        c.write(f, cell, o);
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
        ASSERT_EQ(consumer.log.size(), 2u);
        c.check(consumer.log[0].object);
        EXPECT_EQ(consumer.log[1].object.typeCode, 2);
        EXPECT_EQ(consumer.log[1].points, planar(square(8 * g, 0, 4 * g)));
    }
}

// Two areas and a line: what the first reading learns and how later frames
// cull, skip and reach objects by their recorded offsets.
struct CellRuns {
    explicit CellRuns(std::vector<w::GroupObject> objects = {area(1, square(0, 0, 4 * g)),
                                                             area(2, square(100 * g, 0, 4 * g)),
                                                             line(3, 1, {{0, 8 * g, 0}, {4 * g, 8 * g, 0}})})
        : map(format(), cells(std::move(objects))) {
        map.params.ctx = &frame;
    }
    static std::vector<w::GroupCell> cells(std::vector<w::GroupObject> objects) {
        w::GroupCell c;
        c.objects = std::move(objects);
        return {c};
    }
    // The headers the draw consumer read in one frame's pass.
    std::vector<std::uint32_t> run(std::int32_t pass) {
        frame.pass = pass;
        Draw consumer;
        map.read(consumer);
        return consumer.headers;
    }
    ObjectBox cellBox() { return static_cast<TinsInnerNode*>(map.block->cachedRoot(false))->boxes[0]; }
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
    EXPECT_EQ(c.run(2), (Headers{0, 1}));
    EXPECT_TRUE(c.cellBox().isUnknown());
    EXPECT_EQ(c.cell().kind, 9);
    // Object 2 has no offset yet: the line pass reads on from object 1.
    EXPECT_EQ(c.run(1), (Headers{1, 2}));
    EXPECT_FALSE(c.cellBox().isUnknown());
}

TEST(GroupSectionsTest, LaterFramesCullByTheLearnedBoxes) {
    struct Case {
        const char* what;
        os::Rect view;
        std::int32_t mode;
        Headers lines;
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
        const RectRegion region(k.view);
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
    const std::uint32_t second = objectAddress(c.map.cellOffset(0), 1);
    c.frame.hidden = {second};
    c.frame.pass = 1;
    Draw first;
    c.map.read(first);
    ASSERT_EQ(first.log.size(), 3u);
    // Read to its end, never handed on as geometry.
    EXPECT_EQ(first.log[1].shape, '-');
    EXPECT_EQ(first.log[2].points, (std::vector<os::Point>{{0, 8 * g}, {4 * g, 8 * g}}));
    EXPECT_TRUE(c.cellBox().isUnknown());
    EXPECT_EQ(c.run(2), (Headers{0, 2}));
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
    GroupSectionMap map(f, {cell}, 256, std::uint8_t{3});
    GroupRenderContext frame;
    frame.style = 0x40;
    map.params.ctx = &frame;
    Visit first;
    map.read(first);
    const std::uint16_t areaStyle = familyEntryStyle(0, static_cast<std::uint16_t>(3 - 99));
    // The record's own style (the group's marker) first, then the decoded
    // one; each switched back after the object.
    EXPECT_EQ(frame.styles,
              (std::vector<std::uint16_t>{13, areaStyle, 0x40, 13, familyDefaultStyle(0), 0x40}));
    EXPECT_EQ(frame.style, 0x40);
    frame.styles.clear();
    Visit second;
    map.read(second);
    EXPECT_EQ(frame.styles, (std::vector<std::uint16_t>{areaStyle, 0x40, familyDefaultStyle(0), 0x40}));
}

}  // namespace
}  // namespace map
