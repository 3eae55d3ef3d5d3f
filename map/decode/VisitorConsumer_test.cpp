/*
 * Writes small group objects, decodes them through the visitor consumer and compares what a
 * recording visitor received with literal points, indices, boxes and keys. One helper writes the
 * geometry of a form and another runs the matching consumer calls in order, so both must treat a
 * form alike. The cases cover the shapes, the kinds a visitor refuses and the roads that need a
 * key.
 */
#include "map/decode/VisitorConsumer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "map/testing/WrittenGeometry.h"

namespace map {
namespace {

using testing::GeometryPoint;
using testing::GroupGeometryWriter;
using testing::RecordingVisitor;
using testing::WrittenGeometry;
using P = GeometryPoint;

// Shared by the area, refined and outline forms; the refinement hangs on its right edge, from
// corner 1 to corner 2.
const std::vector<P> kSquare = {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}};

enum class Form { Thick, Area, Refined, Outline };

void write(GroupGeometryWriter& w, Form form) {
    switch (form) {
    case Form::Thick:
        testing::writeThickSegment(w, {16, 16, 0}, {112, 16, 0}, 2, true);
        break;
    case Form::Area:
        testing::writePart(w, kSquare, true);
        w.fan();
        break;
    case Form::Refined:
        testing::writePart(w, kSquare, true);
        w.fan();
        // One extra point at (96, 32) bends the right edge outwards, 32 units past x = 64.
        w.refinement(1, kSquare[1], kSquare[2], {{96, 32, 0}});
        w.refinementFan();
        break;
    case Form::Outline:
        testing::writePart(w, kSquare, true);
        break;
    }
}

// Decodes one object of the form through the consumer as the object
// decoder does: its wish, its member, its end.
void visit(WrittenGeometry& d, VisitorConsumer& consumer, Form form, std::uint32_t cellOffset = 640) {
    // Each call writes one object and decodes it as object 0, at index 0 in its cell, so the key
    // equals the cell offset.
    GeometryCall call = d.object(0);
    ASSERT_TRUE(consumer.wants(consumer.object(), cellOffset, 0));
    switch (form) {
    case Form::Thick:
        consumer.thickSegment(call);
        break;
    case Form::Area:
        consumer.area(call);
        break;
    case Form::Refined:
        // The 2 counts the outer ring and its one refinement, as written by the refined form.
        consumer.refinedPart(call, 2);
        break;
    case Form::Outline:
        consumer.outline(call, 1);
        break;
    }
    // Needed for every form: a refined area reaches the visitor only here, while the others have
    // already been handed on and must not come twice.
    consumer.finish(call, cellOffset, 0);
    // The decoder must have used up exactly what was written, whichever member read it.
    EXPECT_TRUE(d.atEnd());
}

// Works out the expected box from the expected points, independently of the consumer's own box.
os::Rect bounds(const std::vector<os::Point>& points) {
    os::Rect r;
    for (const os::Point& p : points) r.extendByPoint(p);
    return r;
}

TEST(VisitorConsumer, HandsEveryShapeOnOnceWithABoxOfItsPoints) {
    struct Case {
        const char* name;
        Form form;
        std::vector<os::Point> points;
        std::vector<std::uint16_t> indices;
    };
    // In the refined case the plain area's second triangle 1, 2, 3 is split at the new vertex into
    // 1, 4, 3 and 4, 2, 3, while 0, 1, 3 stays as it was.
    const std::vector<Case> cases = {
        {"thick segment", Form::Thick, {{16, 16}, {112, 16}, {112, -16}, {16, -16}}, {0, 1, 2, 0, 2, 3}},
        {"area", Form::Area, {{0, 0}, {64, 0}, {64, 64}, {0, 64}}, {0, 1, 3, 1, 2, 3}},
        // The edge 1 -> 2 gets vertex 4 behind the ring, stitched in.
        {"refined area",
         Form::Refined,
         {{0, 0}, {64, 0}, {64, 64}, {0, 64}, {96, 32}},
         {0, 1, 3, 1, 4, 3, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupGeometryWriter w(4, 0, 0, false);
        write(w, c.form);
        WrittenGeometry d(w, false, 4);
        // Set because the refined case expects the bend point and its triangles within the one
        // mesh.
        d.ctx.mergeRefinements = true;
        RecordingVisitor visitor;
        d.params.visitor = &visitor;
        VisitorConsumer consumer(d.params);
        consumer.object().typeCode = 40;
        visit(d, consumer, c.form);
        ASSERT_EQ(visitor.meshes.size(), 1u);
        EXPECT_TRUE(visitor.lines.empty());
        const RecordingVisitor::Mesh& mesh = visitor.meshes[0];
        EXPECT_EQ(mesh.type, 40);
        EXPECT_EQ(mesh.points, c.points);
        EXPECT_EQ(mesh.indices, c.indices);
        // The bend point counts too: the refined area's box reaches x = 96, where the plain square
        // ends at 64.
        EXPECT_EQ(mesh.box, bounds(c.points));
        // The cell learns the object's box as well.
        EXPECT_EQ(d.cell.boxes[0].x1, bounds(c.points).x1);
    }
}

TEST(VisitorConsumer, HandsOutlinesOnAsLinesWithTheirKey) {
    GroupGeometryWriter w(4, 0, 0, false);
    write(w, Form::Outline);
    WrittenGeometry d(w, false, 4);
    RecordingVisitor visitor;
    d.params.visitor = &visitor;
    VisitorConsumer consumer(d.params);
    consumer.object().typeCode = 40;
    consumer.object().zRow = 3;
    consumer.object().oneWay = true;
    visit(d, consumer, Form::Outline, 640);
    ASSERT_EQ(visitor.lines.size(), 1u);
    const RecordingVisitor::Line& line = visitor.lines[0];
    EXPECT_EQ(line.type, 40);
    EXPECT_EQ(line.zRow, 3);
    EXPECT_TRUE(line.oneWay);
    // The ring comes as its four corners, without the first one repeated at the end.
    EXPECT_EQ(line.points, (std::vector<os::Point>{{0, 0}, {64, 0}, {64, 64}, {0, 64}}));
    // The cell offset 640 plus the object's index 0.
    EXPECT_EQ(line.meshKey, 640u);
}

TEST(VisitorConsumer, NeverHandsOnAKindItRefuses) {
    struct Case {
        const char* name;
        Form form;
        std::set<std::uint8_t> accepted;
        std::vector<std::uint8_t> asked;
        std::size_t meshes, lines;
    };
    // The asked lists pin down the order of the questions: a mesh asks for 160 and goes on to 164
    // only when that is refused, and an outline asks for 162 alone. The refined mesh asks once for
    // the whole batch, not once for each part.
    const std::vector<Case> cases = {
        {"mesh as an area", Form::Area, {160}, {160}, 1, 0},
        {"mesh as a 3D object", Form::Thick, {164}, {160, 164}, 1, 0},
        {"refined mesh as a 3D object", Form::Refined, {164}, {160, 164}, 1, 0},
        {"mesh refused", Form::Area, {162}, {160, 164}, 0, 0},
        {"line", Form::Outline, {162}, {162}, 0, 1},
        {"line refused", Form::Outline, {160, 164}, {162}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupGeometryWriter w(4, 0, 0, false);
        write(w, c.form);
        WrittenGeometry d(w, false, 4);
        RecordingVisitor visitor;
        visitor.accepted = c.accepted;
        d.params.visitor = &visitor;
        VisitorConsumer consumer(d.params);
        GeometryCall call = d.object(0);
        // The calls are spelled out here instead of using the helper, because the result of
        // outline is checked as well.
        consumer.wants(consumer.object(), 640, 0);
        switch (c.form) {
        case Form::Thick:
            consumer.thickSegment(call);
            break;
        case Form::Area:
            consumer.area(call);
            break;
        case Form::Refined:
            consumer.refinedPart(call, 2);
            break;
        case Form::Outline:
            // True is returned just when the line was handed on.
            EXPECT_EQ(consumer.outline(call, 1), c.lines == 1);
            break;
        }
        consumer.finish(call, 640, 0);
        // Refused geometry must still be read to its end, or whatever follows it would be decoded
        // from the wrong position.
        EXPECT_TRUE(d.atEnd());
        EXPECT_EQ(visitor.asked, c.asked);
        EXPECT_EQ(visitor.meshes.size(), c.meshes);
        EXPECT_EQ(visitor.lines.size(), c.lines);
    }
}

// Types 3 and 73 have side lines, so a zero key holds them back; with the cell at 320 the key is
// 320 and type 3 goes through. Types 7 and 40 have none and are handed on even with key 0.
TEST(VisitorConsumer, RoadsWithSideLinesGoOnlyWithAMeshKey) {
    struct Case {
        std::uint16_t type;
        std::uint32_t cellOffset;
        bool handed;
    };
    // Key 0 is the first object of a cell at bit 0.
    const std::vector<Case> cases = {
        {3, 0, false}, {3, 320, true}, {73, 0, false}, {7, 0, true}, {40, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " cell " << c.cellOffset);
        GroupGeometryWriter w(4, 0, 0, false);
        write(w, Form::Outline);
        WrittenGeometry d(w, false, 4);
        RecordingVisitor visitor;
        d.params.visitor = &visitor;
        VisitorConsumer consumer(d.params);
        consumer.object().typeCode = c.type;
        // The offset alone decides the key here, as the helper passes index 0.
        visit(d, consumer, Form::Outline, c.cellOffset);
        EXPECT_EQ(visitor.lines.size(), c.handed ? 1u : 0u);
    }
}

}  // namespace
}  // namespace map
