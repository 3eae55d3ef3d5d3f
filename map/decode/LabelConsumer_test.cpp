/*
 * Drives the label consumer by hand over geometry the tests write themselves, making the calls a
 * decoder would make. The tests that read geometry set the object's fields, open a geometry call,
 * ask wants, pass the geometry through the path that answer selects and close with finish. The
 * recording context keeps the labels for comparison, and atEnd checks that the reader used up what
 * was written. Cached rows skip all of this and go straight to labelRow.
 */
#include "map/decode/LabelConsumer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/testing/WrittenGeometry.h"

namespace map {
namespace {

using testing::GeometryPoint;
using testing::GroupGeometryWriter;
using testing::LabelRecordingContext;
using testing::WrittenGeometry;
using P = GeometryPoint;
using Label = LabelRecordingContext::Label;

// The ring does not repeat its first corner. Its box runs from 0 to 64 both ways, which gives the
// center (32, 32) the tests below expect.
const std::vector<P> kSquare = {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}};

// The consumer keeps a reference to d.params, so d has to be declared before it, and settings made
// in the constructor body or later in a test still reach it. The context's address goes into those
// same params.
struct LabelPass {
    explicit LabelPass(const GroupGeometryWriter& w, bool heights = true)
        : d(w, heights, 4), consumer(d.params, nullptr) {
        context.view.visible = os::Rect(-1000, -1000, 1000, 1000);
        d.params.ctx = &context;
        // One height step is 10 units, so an object of height 2 gets its label at z 20.
        d.params.heightUnit = 10;
        // Index 3 has a name and index 4 has an empty one, which must count as no label. Index 7
        // is left out, so the numbered case can only get its text from the number itself.
        d.names.texts = {{3, u"Mill Lane"}, {4, u""}};
    }
    WrittenGeometry d;
    LabelRecordingContext context;
    LabelConsumer consumer;
};

TEST(LabelConsumer, AreasAndThickSegmentsAreLabelledAtTheSkippingAnchor) {
    struct Case {
        const char* name;
        bool thick;
        std::int32_t nameIndex;
        bool number;
        std::uint8_t height;
        os::Rect visible;
        std::u16string text;  // empty: no label
        os::Point3 anchor;
    };
    const os::Rect all(-1000, -1000, 1000, 1000);
    // The expected anchors follow from the geometry: the thick segment runs from x 16 to 112, so
    // its middle is 64, and the raised area sits at the square's center with z 2 * 10 = 20.
    const std::vector<Case> cases = {
        {"thick segment numbered 7", true, 7, true, 0, all, u"7", {64, 0, 0}},
        {"named area raised two steps", false, 3, false, 2, all, u"Mill Lane", {32, 32, 20}},
        {"name index -1", false, -1, false, 0, all, u"", {}},
        {"empty name", true, 4, false, 0, all, u"", {}},
        {"anchor out of view", false, 3, false, 0, os::Rect(100, 100, 200, 200), u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupGeometryWriter w(4, 0, 0, true);
        if (c.thick) {
            testing::writeThickSegment(w, {16, 16, 0}, {112, 16, 0}, 2, true);
        } else {
            testing::writePart(w, kSquare, true);
            w.fan();
        }
        LabelPass pass(w);
        pass.context.view.visible = c.visible;
        DecodedObject& object = pass.consumer.object();
        object.geometryClass = 0;
        object.nameIndex = c.nameIndex;
        object.numberFlag = c.number;
        object.height = c.height;
        GeometryCall call = pass.d.object(0);
        // Class 0 is refused, so the test plays the decoder's part and reads the geometry with the
        // skipping functions.
        EXPECT_FALSE(pass.consumer.wants(object, 640, 0));
        // The object decoder's skipping form, with the anchor computed.
        os::Point3 anchor;
        if (c.thick) {
            anchor = thickSegmentAnchor(call.ctx, call.coders, call.bits, true, true);
        } else {
            measurePart(call.ctx, call.coders, call.bits, {1, true, true, 0, false}, anchor);
        }
        pass.consumer.anchor(call, anchor);
        pass.consumer.finish(call, 640, 0);
        // Checked before the cases without a label leave the loop, since an unlabelled object must
        // also be read to its end or the next one would start at the wrong bit.
        EXPECT_TRUE(pass.d.atEnd());
        if (c.text.empty()) {
            EXPECT_TRUE(pass.context.labels.empty());
            continue;
        }
        ASSERT_EQ(pass.context.labels.size(), 1u);
        const Label& label = pass.context.labels[0];
        EXPECT_EQ(label.kind, Label::Point);
        EXPECT_EQ(label.text, c.text);
        EXPECT_EQ(label.anchor, c.anchor);
    }
}

TEST(LabelConsumer, LinesAreLabelledAlongTheirPointsWhileInView) {
    struct Case {
        const char* name;
        os::Rect visible;
        bool labelled;
    };
    const std::vector<Case> cases = {
        {"line in view", os::Rect(-1000, -1000, 1000, 1000), true},
        {"line crossing the view's edge", os::Rect(32, 32, 1000, 1000), true},
        {"line out of view", os::Rect(100, 100, 200, 200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupGeometryWriter w(4, 0, 0, true);
        testing::writePart(w, kSquare, true);
        // One point goes between the first two corners, so the merged outline has five points with
        // (32, -16) second.
        w.refinement(0, kSquare[0], kSquare[1], {{32, -16, 0}});
        LabelPass pass(w);
        pass.d.ctx.mergeRefinements = true;
        pass.context.view.visible = c.visible;
        DecodedObject& object = pass.consumer.object();
        object.geometryClass = 1;
        object.typeCode = 30;
        object.nameIndex = 3;
        GeometryCall call = pass.d.object(0);
        ASSERT_TRUE(pass.consumer.wants(object, 640, 2));
        // The result tells whether the box met the view. The case crossing the edge expects all
        // five points, so the outline is not clipped to the view.
        EXPECT_EQ(pass.consumer.outline(call, 2), c.labelled);
        pass.consumer.finish(call, 640, 2);
        EXPECT_TRUE(pass.d.atEnd());
        if (!c.labelled) {
            EXPECT_TRUE(pass.context.labels.empty());
            continue;
        }
        ASSERT_EQ(pass.context.labels.size(), 1u);
        const Label& label = pass.context.labels[0];
        EXPECT_EQ(label.kind, Label::Line);
        EXPECT_EQ(label.type, 30);
        EXPECT_EQ(label.text, u"Mill Lane");
        // The key is the cell offset plus the object's position: 640 + 2.
        EXPECT_EQ(label.key, 642u);
        EXPECT_EQ(label.points, (std::vector<os::Point>{{0, 0}, {32, -16}, {64, 0}, {64, 64}, {0, 64}}));
    }
}

TEST(LabelConsumer, OtherMeshesAreLabelledAtTheirBoxCenter) {
    GroupGeometryWriter w(4, 0, 0, true);
    testing::writePart(w, kSquare, true);
    w.fan();
    // The added point pushes the right edge out to x 128, so the box becomes 0 to 128 by 0 to 64
    // and its center moves from (32, 32) to (64, 32).
    w.refinement(1, kSquare[1], kSquare[2], {{128, 32, 0}});
    w.refinementFan();
    LabelPass pass(w);
    pass.d.ctx.mergeRefinements = true;
    DecodedObject& object = pass.consumer.object();
    object.geometryClass = 2;
    object.typeCode = 50;
    object.nameIndex = 3;
    GeometryCall call = pass.d.object(0);
    ASSERT_TRUE(pass.consumer.wants(object, 640, 0));
    pass.consumer.refinedPart(call, 2);
    pass.consumer.finish(call, 640, 0);
    EXPECT_TRUE(pass.d.atEnd());
    ASSERT_EQ(pass.context.labels.size(), 1u);
    EXPECT_EQ(pass.context.labels[0].kind, Label::Point);
    EXPECT_EQ(pass.context.labels[0].anchor, (os::Point3{64, 32, 0}));
    // The parts left the object's box to the end of the object.
    EXPECT_EQ(pass.d.cell.boxes[0].x1, 128);
}

TEST(LabelConsumer, CachedRowsAreLabelledByTheirKind) {
    GroupGeometryWriter w(4, 0, 0, true);
    LabelPass pass(w);
    std::vector<os::Point> points = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint8_t geometryClass;
        std::uint8_t height;
        Label::Kind kind;
        os::Point3 anchor;
    };
    // Type and class decide together: type 6 is labelled at its center in class 0 but over its
    // ring in class 2. Class 1 alone does not make a line label either, as the type 110 row shows.
    // The height of 3 steps gives z 30.
    const std::vector<Case> cases = {
        {"line row", 30, 1, DecodedObjectCache::kLineRowHeight, Label::Line, {}},
        {"type 19 at its center, raised", 19, 0, 3, Label::Point, {32, 32, 30}},
        {"type 110 line at its center", 110, 1, 0, Label::Point, {32, 32, 0}},
        {"type 6 area at its center", 6, 0, 0, Label::Point, {32, 32, 0}},
        {"type 6 of another class over its ring", 6, 2, 0, Label::Area, {}},
        {"raised area over its ring", 40, 0, 1, Label::Area, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One pass serves all cases, so labels of the case before have to go first.
        pass.context.labels.clear();
        DecodedObject row;
        row.typeCode = c.type;
        row.geometryClass = c.geometryClass;
        row.height = c.height;
        row.nameIndex = 3;
        // The row only points at the vector, which therefore has to outlive the call.
        row.points = points.data();
        row.pointCount = 4;
        row.box = os::Rect(0, 0, 64, 64);
        pass.consumer.labelRow(row, 77);
        ASSERT_EQ(pass.context.labels.size(), 1u);
        const Label& label = pass.context.labels[0];
        EXPECT_EQ(label.kind, c.kind);
        EXPECT_EQ(label.text, u"Mill Lane");
        if (c.kind == Label::Point) {
            EXPECT_EQ(label.anchor, c.anchor);
        }
        if (c.kind != Label::Point) {
            EXPECT_EQ(label.points, points);
        }
        if (c.kind == Label::Line) {
            EXPECT_EQ(label.key, 77u);
        }
    }
    // Without a name index set the row must stay unlabelled, even though its ring is there.
    DecodedObject unnamed;
    unnamed.points = points.data();
    unnamed.pointCount = 4;
    pass.context.labels.clear();
    pass.consumer.labelRow(unnamed, 77);
    EXPECT_TRUE(pass.context.labels.empty());
}

}  // namespace
}  // namespace map
