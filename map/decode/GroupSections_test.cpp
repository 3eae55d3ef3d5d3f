// Group sections written by the map writer and read back through the cell
// and object readers: every object record variant into a recording
// consumer, what a cell learns on its first reading and how later frames use
// it, the locator with its trailer, the point extractor, and damaged cells.
#include "map/decode/GroupSections.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
}  // namespace map
