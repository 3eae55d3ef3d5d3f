/*
 * These tests write small geometry streams, decode them through the shape functions and the
 * search, visitor and label consumers, and check what was placed and where the reader stopped. The
 * table from shapes() drives the first two tests, which run each shape with and without a point
 * buffer and expect the same end position. The others check vertex numbering over stitched parts,
 * the box of a refined outline, and object texts. A new writer and context are made for each case,
 * so no reader position or running point carries over.
 */
#include "map/decode/ConsumerGeometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "map/decode/LabelConsumer.h"
#include "map/decode/SearchConsumer.h"
#include "map/decode/VisitorConsumer.h"
#include "map/testing/WrittenGeometry.h"

namespace map {
namespace {

using testing::GeometryPoint;
using testing::GroupGeometryWriter;
using testing::WrittenGeometry;
using P = GeometryPoint;

// The heights differ between the two horizontal edges, and the first point is the origin, which
// the running point checks below rely on.
const std::vector<P> kSquare = {{0, 0, 5}, {64, 0, 5}, {64, 64, 7}, {0, 64, 7}};
// Lies wholly to the right of the square, so a vertex of one can't be mistaken for a vertex of the
// other.
const std::vector<P> kTriangle = {{128, 0, 1}, {192, 0, 1}, {160, 48, 2}};

// One shape of each member group, with a refinement where it has any.
struct Shape {
    // Also the key by which runMember picks the consumer's method; a name it does not know ends up
    // as a refined outline.
    const char* name;
    // Writes the fields in the order in which decode reads them.
    std::function<void(GroupGeometryWriter&)> write;
    // The outline entries ignore heights, since outlines are decoded as x, y pairs.
    std::function<DecodedShape(GeometryCall&, bool heights)> decode;
};

std::vector<Shape> shapes() {
    return {
        {"thick segment",
         [](GroupGeometryWriter& w) {
             testing::writeThickSegment(w, {0, 0, 3}, {96, 32, 4}, 2, true);
         },
         [](GeometryCall& c, bool heights) { return decodeThickSegmentShape(c, heights); }},
        {"triangulated area",
         [](GroupGeometryWriter& w) {
             testing::writePart(w, kSquare, true);
             // One strip over four vertices makes the two triangles that a four-point area needs.
             w.strips({{0, 1, 3, 2}});
         },
         [](GeometryCall& c, bool heights) { return decodeAreaShape(c, heights); }},
        {"refined area",
         [](GroupGeometryWriter& w) {
             testing::writePart(w, kSquare, true);
             w.fan();
             // The refinements are written for edge 2 first and edge 0 second, with two points and
             // one, so the decoder can't rely on edge order or on equal lengths. Each is followed
             // by its own triangulation, one as a split and one as a fan.
             w.refinement(2, kSquare[2], kSquare[3], {{32, 80, 9}, {16, 80, 9}});
             w.refinementSplit(1);
             w.refinement(0, kSquare[0], kSquare[1], {{32, -16, 2}});
             w.refinementFan();
         },
         [](GeometryCall& c, bool heights) {
             DecodedShape s;
             // Three rings are the part itself and its two refinements.
             decodeStitchedPart(c, 3, heights, s);
             return s;
         }},
        {"outline", [](GroupGeometryWriter& w) { testing::writePart(w, kSquare, true); },
         [](GeometryCall& c, bool) { return decodeOutlineShape(c, 1); }},
        {"refined outline",
         [](GroupGeometryWriter& w) {
             testing::writePart(w, kSquare, true);
             // An outline's refinements carry points but no triangulation, and here again the
             // later edge comes first.
             w.refinement(3, kSquare[3], kSquare[0], {{-16, 32, 0}});
             w.refinement(1, kSquare[1], kSquare[2], {{80, 48, 0}, {80, 16, 0}});
         },
         [](GeometryCall& c, bool) { return decodeOutlineShape(c, 3); }},
    };
}

TEST(ConsumerGeometry, EveryShapeEndsWhereItsSkippingEnds) {
    // Five shapes with three two-way switches make 40 cases.
    for (const Shape& shape : shapes()) {
        for (bool heights : {false, true}) {
            for (bool merge : {false, true}) {
                for (bool buffer : {true, false}) {
                    SCOPED_TRACE(std::string(shape.name) + (heights ? " heights" : " planar") +
                                 (merge ? " merged" : " coarse") + (buffer ? " decoded" : " skipped"));
                    GroupGeometryWriter w(4, 0, 0, heights);
                    shape.write(w);
                    WrittenGeometry d(w, heights, 4);
                    // Without merging, the refinement records must still be read past, so the end
                    // position is checked for both settings.
                    d.ctx.mergeRefinements = merge;
                    if (!buffer) d.withoutPoints();
                    GeometryCall call = d.object(0);
                    const DecodedShape s = shape.decode(call, heights);
                    // A shape counts as placed exactly when there was a buffer to place it in.
                    EXPECT_EQ(s.placed, buffer);
                    EXPECT_TRUE(d.atEnd()) << d.at() << " of " << d.out.dataBits;
                    // Skipping still keeps the cell's running point.
                    EXPECT_EQ(d.cell.runningPoint().xy(), (os::Point{0, 0}));
                }
            }
        }
    }
}

// Each consumer's member of a group, called as the object decoder calls it
// (the refined area and outline with two refinements).
template <class Consumer>
void runMember(Consumer& consumer, GeometryCall& call, const char* shape) {
    const std::string name(shape);
    // wants comes before the geometry and finish after it, for every shape. The answer of wants is
    // ignored, so the geometry is read in any case; 640 and 0 are the object's cell offset and
    // position.
    consumer.wants(consumer.object(), 640, 0);
    // The last branch takes both outlines: the plain one has one ring, the refined one three.
    if (name == "thick segment")
        consumer.thickSegment(call);
    else if (name == "triangulated area")
        consumer.area(call);
    else if (name == "refined area")
        consumer.refinedPart(call, 3);
    else
        consumer.outline(call, name == "outline" ? 1 : 3);
    consumer.finish(call, 640, 0);
}

TEST(ConsumerGeometry, EveryConsumersMemberWithoutAPointBufferEndsWhereADecodeEnds) {
    for (const Shape& shape : shapes()) {
        for (bool buffer : {true, false}) {
            SCOPED_TRACE(std::string(shape.name) + (buffer ? " decoded" : " skipped"));
            // The stream is written anew for each of the three consumers, because reading uses it
            // up.
            for (int which = 0; which < 3; ++which) {
                GroupGeometryWriter w(4, 0, 0, true);
                shape.write(w);
                WrittenGeometry d(w, true, 4);
                d.ctx.mergeRefinements = true;
                d.names.texts = {{3, u"Mill Lane"}};
                if (!buffer) d.withoutPoints();
                testing::RecordingVisitor visitor;
                testing::LabelRecordingContext context;
                // Large enough to hold all the shapes, whose coordinates stay near the origin, so
                // that visibility does not decide the outcome.
                context.view.visible = os::Rect(-1000, -1000, 1000, 1000);
                std::vector<std::uint32_t> results;
                // All three outputs are connected in each run, though only the one of the chosen
                // consumer is checked.
                d.params.visitor = &visitor;
                d.params.results = &results;
                d.params.ctx = &context;
                GeometryCall call = d.object(0);
                if (which == 0) {
                    SearchConsumer consumer(d.params);
                    consumer.object().nameIndex = 3;
                    runMember(consumer, call, shape.name);
                    // An object that was passed over must not be reported, although its stream was
                    // read to the end.
                    EXPECT_EQ(results.size(), buffer ? 1u : 0u) << "search";
                } else if (which == 1) {
                    VisitorConsumer consumer(d.params);
                    runMember(consumer, call, shape.name);
                    // Lines and meshes are added up because the table holds outlines as well as
                    // areas; each shape must arrive once.
                    EXPECT_EQ(visitor.lines.size() + visitor.meshes.size(), buffer ? 1u : 0u) << "visitor";
                } else {
                    LabelConsumer consumer(d.params, nullptr);
                    consumer.object().nameIndex = 3;
                    consumer.object().geometryClass = 2;
                    runMember(consumer, call, shape.name);
                    // The name at index 3 gives the label its text; without placed geometry no
                    // label may appear.
                    EXPECT_EQ(context.labels.size(), buffer ? 1u : 0u) << "label";
                }
                EXPECT_TRUE(d.atEnd()) << "consumer " << which;
            }
        }
    }
}

TEST(ConsumerGeometry, StitchedPartsNumberTheirVerticesFromTheObjectsFirst) {
    for (bool heights : {false, true}) {
        SCOPED_TRACE(heights);
        GroupGeometryWriter w(4, 0, 0, heights);
        testing::writePart(w, kSquare, true);
        w.fan();
        // Splits the square's first edge at one point, which becomes vertex 4 behind the four
        // coarse ones.
        w.refinement(0, kSquare[0], kSquare[1], {{32, -16, 11}});
        w.refinementFan();
        // The second part starts from the first part's first point.
        testing::writePart(w, kTriangle, false, kSquare[0]);
        w.fan();
        WrittenGeometry d(w, heights, 4);
        d.ctx.mergeRefinements = true;
        // One shape serves both calls: part 0 resets it and part 1 extends its counts.
        DecodedShape s;
        GeometryCall call = d.object(0);
        decodeStitchedPart(call, 2, heights, s);
        // Left at 0, the second call would restart the totals and write the triangle over the
        // square.
        d.ctx.partIndex = 1;
        GeometryCall second = d.call(false);
        decodeStitchedPart(second, 1, heights, s);
        EXPECT_TRUE(d.atEnd());
        ASSERT_TRUE(s.placed);
        // Four square points, one refinement point and three triangle points make 8.
        ASSERT_EQ(s.count, 8u);
        // The square has 6 indices, the split edge adds 3 and the triangle 3 more, 12 in all.
        ASSERT_EQ(s.indexCount, 12u);
        // The square's fan, its edge 0 -> 1 split at the new vertex 4, then
        // the triangle numbered behind the square's five vertices.
        const std::vector<std::uint16_t> indices(d.ctx.indices.data(), d.ctx.indices.data() + 12);
        // The triangle 0, 1, 3 is changed in place to 0, 4, 3 and its other half 4, 1, 3 is
        // appended, while 1, 2, 3 stays as it was.
        EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 4, 3, 1, 2, 3, 4, 1, 3, 5, 6, 7}));
        // The buffer holds triples or pairs, so the lookup has to step by the same number of
        // values as the decoder wrote.
        const std::uint32_t stride = heights ? 3 : 2;
        auto vertex = [&](std::uint32_t i) {
            return P{d.buffer[i * stride], d.buffer[i * stride + 1], heights ? d.buffer[i * stride + 2] : 0};
        };
        EXPECT_EQ(vertex(4), (P{32, -16, heights ? 11 : 0}));
        // Vertex 5 is the triangle's first point, coded relative to the square's first point and
        // placed directly behind the refinement.
        EXPECT_EQ(vertex(5), (P{128, 0, heights ? 1 : 0}));
        EXPECT_EQ(vertex(7), (P{160, 48, heights ? 2 : 0}));
        // Planar again for the filter's tests.
        dropShapeHeights(d.ctx, s);
        // For the planar run the call changes nothing; for the other it must clear the flag.
        EXPECT_FALSE(s.heights);
        EXPECT_EQ(d.planar()[7], (os::Point{160, 48}));
        EXPECT_EQ(d.planar()[4], (os::Point{32, -16}));
    }
}

TEST(ConsumerGeometry, RefinedOutlinesWidenTheBoxByTheirInsertedPoints) {
    GroupGeometryWriter w(4, 0, 0, false);
    testing::writePart(w, kSquare, true);
    // The point lies outside the square, so a box made from the coarse points alone would end at x
    // 64.
    w.refinement(1, kSquare[1], kSquare[2], {{160, 32, 0}});
    WrittenGeometry d(w, false, 4);
    d.ctx.mergeRefinements = true;
    GeometryCall call = d.object(0);
    const DecodedShape s = decodeOutlineShape(call, 2);
    ASSERT_EQ(s.count, 5u);
    // The new point stands between the ends of edge 1, which moves the old points 2 and 3 to 3 and
    // 4.
    EXPECT_EQ(d.planar()[2], (os::Point{160, 32}));
    EXPECT_EQ(d.cell.boxes[0].x1, 160);
    // The box in the cell and a box made afresh from the buffer must agree.
    EXPECT_EQ(shapeBox(d.ctx, s).x1, 160);
}

TEST(ConsumerGeometry, TextsAreNumbersOrNamesFromTheNameTable) {
    // No geometry is written; the fixture only supplies the parameters and the name table.
    GroupGeometryWriter w(4, 0, 0, false);
    WrittenGeometry d(w, false, 4);
    d.names.texts = {{3, u"Mill Lane"}, {4, u""}};
    struct Case {
        const char* name;
        std::int32_t index;
        bool number;
        std::u16string text;
    };
    // An index of -1, an empty entry and an index that is not in the table all have to end in the
    // same empty text.
    const std::vector<Case> cases = {
        {"number", 7, true, u"7"},        {"large number", 64, true, u"64"},
        {"name", 3, false, u"Mill Lane"}, {"no name", -1, false, u""},
        {"empty name", 4, false, u""},    {"name not in the table", 9, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedObject object;
        object.nameIndex = c.index;
        object.numberFlag = c.number;
        // Starts with old content to show that a failed lookup clears it.
        os::String text(u"stale");
        EXPECT_EQ(objectText(d.params, object, text), !c.text.empty());
        EXPECT_EQ(testing::text16(text), c.text);
    }
    // Index 3 has a name in the table, but without map data the table can't be reached.
    d.params.data = nullptr;
    DecodedObject named;
    named.nameIndex = 3;
    os::String text;
    EXPECT_FALSE(objectText(d.params, named, text));
}

}  // namespace
}  // namespace map
