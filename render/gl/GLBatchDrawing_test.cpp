/*
 * Drives the renderer's batch drawing against a GL that records its calls, then checks which calls
 * came, in what order and with what arguments. One fixture tells buffers apart by the vertex
 * pointer in force at each draw, the other reads the glColor4x in force there. Tests open a frame,
 * fill a Batch3D with small triangles, clear the record and hand the batch to drawSets or
 * drawSeeThrough. The clearing comes last before drawing, so that setting up never counts. Some
 * tests skip the renderer and call BatchPass or the static colour functions directly.
 */
#include "render/gl/GLBatchDrawing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/GeometryBufferPool.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Geo.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/TextureCache.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/RecordingGL.h"
#include "map/formats/PackedStyle16.h"
#include "render/gl/GLES1MapRenderer.h"
#include "render/gl/GLPassState.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

// Packs a style of form 3, the form the colour tests below treat as full form. The index alone
// sets the styles of a test apart: areas are drawn in runs by it (2 before 3), and the see-through
// pass chooses by it (7 and 9 but not 2).
std::uint16_t drawFullFormStyle(std::uint32_t index, std::uint32_t layer) {
    map::PackedStyle16 s;
    s.set(3, index, 0, layer);
    return s.value();
}

// The members depend on each other in the order they are declared: the scene needs the recorder,
// the frame needs the skin data, and the renderer needs the scene's GL state. C++ builds them in
// that order and destroys them in reverse, so moving one above what it uses breaks the fixture.
class BatchDrawingTest : public ::testing::Test {
protected:
    BatchDrawingTest() : frame_(data_) {}

    // Must run before triangle(), which reads the frame's eye. The frame gets no draw state here,
    // so tests that need style textures or the distance ramp open frame_ themselves with one.
    void open(bool tilted) {
        MapViewport view = testing::SkinnedFrame::halfView();
        if (tilted) view.setTilt(testing::SkinnedFrame::kSize, 25);
        frame_.open(nullptr, view);
        gl_.clearCalls();
    }

    // A buffer of one triangle for the key in the batch; its positions are
    // how the draw calls tell buffers apart.
    Batch3DBuffer* triangle(Batch3D& batch, const Batch3DStyleKey& key) {
        // Tests that tell buffers apart give each triangle of a batch a key of its own, since
        // drawnBuffers can only name a buffer that shares its positions with no other.
        const std::int32_t index = batch.findOrAddBuffer(key, 3);
        EXPECT_GE(index, 0);
        if (index < 0) return nullptr;
        std::int32_t* v = batch.addVertices(index, 3);
        EXPECT_NE(v, nullptr);
        // Nine values are three vertices of x, y and z. All may be zero because the recorder draws
        // no pixels: only the array's address matters to these tests.
        if (v != nullptr) std::fill(v, v + 9, 0);
        std::int32_t first = 0;
        // The call hands back in first the vertex number the new indices count from. Adding it
        // keeps them pointing at this triangle: with first 0 they are 0, 1, 2, with first 3 they
        // would be 3, 4, 5.
        std::uint16_t* i = batch.addIndices(index, 3, 3, &first);
        EXPECT_NE(i, nullptr);
        if (i != nullptr) {
            for (std::uint16_t k = 0; k < 3; ++k) i[k] = static_cast<std::uint16_t>(first + k);
        }
        Batch3DBuffer* buffer = batch.buffer(static_cast<std::uint32_t>(index));
        // Lying at the eye, the buffer has no offset from it, so the expected calls do not depend
        // on a distance.
        buffer->origin = frame_.ctx.perspective().eye;
        return buffer;
    }

    // Fields not set here keep the key's defaults, among them the transform, which the last test
    // of the file sets by hand.
    static Batch3DStyleKey key(std::uint16_t style, std::uint16_t flags,
                               std::uint8_t kind = Batch3DStyleKey::kAreaStyle, std::uint16_t type = 10) {
        Batch3DStyleKey k;
        k.type = type;
        k.flags = flags;
        k.style = style;
        k.kind = kind;
        return k;
    }

    // Which buffer each draw call drew, by its positions; -1 for another.
    std::vector<int> drawnBuffers(const std::vector<Batch3DBuffer*>& buffers) const {
        std::vector<int> out;
        // Kept across calls, as GL itself keeps the vertex pointer: a draw without a new
        // glVertexPointer is counted for the buffer set before it.
        const void* positions = nullptr;
        for (const graphics::GLCall& c : gl_.calls()) {
            // Argument 3 is the address, after size, type and stride. It equals the start of a
            // buffer's positions only when the arrays are drawn from client memory.
            if (std::string(c.name()) == "glVertexPointer") positions = c.pointer(3);
            // Draws without indices go through glDrawArrays and do not show up here, so the
            // triangles of this fixture all carry indices.
            if (std::string(c.name()) != "glDrawElements") continue;
            int which = -1;
            for (std::size_t b = 0; b < buffers.size(); ++b) {
                if (buffers[b]->vertexData() != nullptr &&
                    buffers[b]->vertexData()->positions.begin() == positions)
                    which = static_cast<int>(b);
            }
            out.push_back(which);
        }
        return out;
    }

    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_{gl_};
    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_;
    GLES1MapRenderer renderer_{*scene_.glState()};
};

// Covers the order within a sorted kind: the outlined and the transparent buffer share style a and
// so fall into one run, although b was added between them.
TEST_F(BatchDrawingTest, AreasByStyleWithSeeThroughBackFacesFirstAndOutlinesAfterEachRun) {
    open(true);
    Batch3D batch;
    batch.init(2, nullptr, scene_.glState());
    const std::uint16_t a = drawFullFormStyle(2, 0);
    const std::uint16_t b = drawFullFormStyle(3, 0);
    std::vector<Batch3DBuffer*> buffers = {
        triangle(batch, key(a, Batch3DStyleKey::kOutlined)),
        triangle(batch, key(b, 0)),
        triangle(batch, key(a, Batch3DStyleKey::kTransparent)),
    };
    // The last field is the cached mark. With 0 the batch belongs to the set itself, which makes
    // the check on kept GL buffers at the end meaningful: kind 2 keeps them even so.
    const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 0};
    gl_.clearCalls();
    renderer_.drawSets(&item, 1, frame_.ctx);
    // The transparent buffer's back faces, then style a's run (its opaque
    // buffer, then the transparent one's front faces) and a's outline, then
    // style b.
    EXPECT_EQ(drawnBuffers(buffers), (std::vector<int>{2, 0, 2, 0, 1}));
    // The trace keeps just these three calls with their arguments, so entry 1 is the back-face
    // draw of the transparent buffer and entries 0 and 2 are the winding set around it.
    const std::vector<std::string> winding = gl_.trace({"glFrontFace", "glDrawElements", "glDepthMask"});
    // 2305 is GL_CCW and 2304 is GL_CW. Turning the winding over makes the back faces count as
    // front faces for one draw; it must be turned back before the runs, or they would show the
    // wrong side.
    EXPECT_EQ(winding.front(), "glFrontFace(2305)");
    EXPECT_EQ(winding[2], "glFrontFace(2304)");
    // Each run's outline pass writes no depth.
    EXPECT_EQ(gl_.count("glDepthMask"), 4u);
    // The pass bracket: blending on, then off.
    EXPECT_EQ(gl_.trace().front(), "glEnable(3042)");
    // Buffers of the kinds the see-through pass draws again keep their GL
    // buffers until then.
    for (const Batch3DBuffer* buffer : buffers) EXPECT_TRUE(buffer->hasGLBuffer());
}

// The same one-triangle batch gives two draw calls under the tilt and one without it, so a count
// of draws is enough to see the second pass.
TEST_F(BatchDrawingTest, ModelsTwiceInTheTiltedViewOnceFromAbove) {
    for (const bool tilted : {true, false}) {
        open(tilted);
        Batch3D batch;
        batch.init(4, nullptr, scene_.glState());
        triangle(batch, key(0, 0, Batch3DStyleKey::kModel));
        const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 1};
        gl_.clearCalls();
        renderer_.drawSets(&item, 1, frame_.ctx);
        EXPECT_EQ(gl_.count("glDrawElements"), tilted ? 2u : 1u) << tilted;
        // Closes the frame so that the next turn of the loop can open it again with the other
        // view.
        frame_.close();
    }
}

// Kind 3 is not drawn again by the see-through pass, so a set's own batch can give its GL buffers
// back at once. Kind 2 in the first test holds them longer under the same mark of 0.
TEST_F(BatchDrawingTest, BuffersOfTheSetsOwnBatchesGoBackAfterTheirPassAndInstancesKeepTheirs) {
    open(true);
    Batch3D own;
    Batch3D instance;
    own.init(3, nullptr, scene_.glState());
    instance.init(3, nullptr, scene_.glState());
    Batch3DBuffer* ownBuffer = triangle(own, key(0, 0));
    Batch3DBuffer* instanceBuffer = triangle(instance, key(0, 0));
    const os::Point3 at = frame_.ctx.perspective().eye;
    // Both batches are alike and lie at the same place; only the last field differs, 0 for the
    // set's own batch and 1 for the instance, so it alone explains the different outcome.
    const Batch3DDrawItem items[2] = {{&own, &at, 0}, {&instance, &at, 1}};
    renderer_.drawSets(items, 2, frame_.ctx);
    EXPECT_EQ(gl_.count("glDrawElements"), 2u);
    EXPECT_FALSE(ownBuffer->hasGLBuffer());
    EXPECT_TRUE(instanceBuffer->hasGLBuffer());
}

TEST_F(BatchDrawingTest, AnIndexPastTheVerticesKeepsTheBufferFromGL) {
    open(true);
    Batch3D batch;
    batch.init(3, nullptr, scene_.glState());
    Batch3DBuffer* sound = triangle(batch, key(drawFullFormStyle(2, 0), 0));
    Batch3DBuffer* damaged = triangle(batch, key(drawFullFormStyle(3, 0), 0));
    // With three vertices the valid indices are 0 to 2, so 3 is the smallest one past the end and
    // tests the limit exactly.
    damaged->vertexData()->shortTriples[2] = 3;
    BatchArrays arrays;
    // The same pair is tried twice, first through batchArraysOf and then through a whole drawing,
    // where the damaged buffer must be left out without stopping the sound one.
    EXPECT_TRUE(batchArraysOf(*sound, arrays));
    EXPECT_FALSE(batchArraysOf(*damaged, arrays));
    const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 1};
    gl_.clearCalls();
    renderer_.drawSets(&item, 1, frame_.ctx);
    EXPECT_EQ(drawnBuffers({sound, damaged}), (std::vector<int>{0}));
}

TEST_F(BatchDrawingTest, OriginsAcrossTheAntimeridianAreMovedNextToTheView) {
    // A view just west of the antimeridian, its clip rectangle across it.
    MapViewport view = testing::SkinnedFrame::halfView();
    // The centre lies 200 units short of 180 degrees, so the right side of the view reaches past
    // it. The assertion on the clip rectangle makes sure of that, as no origin would be moved
    // otherwise.
    view.setCenter(nullptr, os::Point{os::geo::degreesToUnits(180) - 200, view.center.y});
    view.setTilt(testing::SkinnedFrame::kSize, 25);
    frame_.open(nullptr, view);
    ASSERT_GT(frame_.ctx.clipRect().x1, os::geo::degreesToUnits(180));
    std::vector<std::vector<std::int32_t>> loaded;
    gl_.onCall("glLoadMatrixx", [&loaded](const graphics::GLCall& c) {
        // The sixteen values are copied during the call, because the pointer leads to a matrix the
        // pass may overwrite for its next load.
        const auto* m = static_cast<const std::int32_t*>(c.pointer(0));
        loaded.emplace_back(m, m + 16);
        return 0;
    });
    BatchPass pass(renderer_, frame_.ctx, 3, false, false);
    // The same place, once given east of the antimeridian (a turn less).
    const os::Point3 east{view.center.x + 400, view.center.y, 0};
    // Adding 0x80000000 modulo 2^32 takes off one turn of 2^31 units. With 180 degrees at
    // 1073741824, east.x is 1073742024 and the result is -1073741624. The sum is made unsigned
    // because it would overflow a signed 32-bit value.
    const os::Point3 wrapped{static_cast<std::int32_t>(static_cast<std::uint32_t>(east.x) + 0x80000000u),
                             east.y, 0};
    ASSERT_LT(wrapped.x, 0);
    pass.setOrigin(east, BatchPass::Origin::kUntextured);
    // Loads the unmoved matrix as the second of the three loads and drops the cached origin, so
    // that the next setOrigin has to work out its matrix afresh.
    pass.resetOrigin();
    pass.setOrigin(wrapped, BatchPass::Origin::kUntextured);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[2], loaded[0]);
    // Without this check the equality above would also hold if setOrigin ignored the origin
    // altogether.
    EXPECT_NE(loaded[1], loaded[0]);
}

// Styles 7 and 9 are the ones the pass takes up, and 2 stands for everything it must leave out.
TEST_F(BatchDrawingTest, SeeThroughPassDrawsOnlyRoutesBehindWhatIsThereWithoutDepthWrites) {
    open(true);
    Batch3D batch;
    batch.init(2, nullptr, scene_.glState());
    std::vector<Batch3DBuffer*> buffers = {triangle(batch, key(drawFullFormStyle(2, 0), 0)),
                                           triangle(batch, key(drawFullFormStyle(7, 0), 0)),
                                           triangle(batch, key(drawFullFormStyle(9, 0), 0))};
    const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 0};
    gl_.clearCalls();
    renderer_.drawSeeThrough(&item, 1, frame_.ctx);
    EXPECT_EQ(drawnBuffers(buffers), (std::vector<int>{1, 2}));
    // 5889 is GL_PROJECTION, 3042 GL_BLEND and 516 GL_GREATER, which lets a fragment through only
    // where something nearer is already in the depth buffer. The pass works under a projection of
    // its own, so the ending must pop it and allow depth writes again, or later drawing would
    // inherit both.
    const std::vector<std::string> trace = gl_.trace();
    EXPECT_THAT(std::vector<std::string>(trace.begin(), trace.begin() + 6),
                ::testing::ElementsAre("glDepthMask(0)", "glMatrixMode(5889)", "glPushMatrix()",
                                       "glLoadMatrixx(ptr)", "glEnable(3042)", "glDepthFunc(516)"));
    EXPECT_THAT(std::vector<std::string>(trace.end() - 3, trace.end()),
                ::testing::ElementsAre("glMatrixMode(5889)", "glPopMatrix()", "glDepthMask(1)"));
}

// Colours of the colour tests, as the skin stores them (red in the low
// byte): a grey area whose shades are easy to work out, its outline and
// wall colours, an area without either, a line and a 3D model style.
constexpr std::uint32_t kColourGrey = 0xFF808080u;
// With red in the low byte, 0xC0 is the blue channel here and 0xA0 the green one below. The
// colours all differ, so an expectation names exactly one source.
constexpr std::uint32_t kColourOutline = 0xFFC00000u;
constexpr std::uint32_t kColourWall = 0xFF00A000u;
constexpr std::uint32_t kColourPlain = 0xFF604020u;
constexpr std::uint32_t kColourLine = 0xFF30A0F0u;
// The alpha of 0x80 shows whether a model's opacity survives the lookup, which an opaque colour
// could not.
constexpr std::uint32_t kColourModel = 0x80336699u;
constexpr std::uint32_t kColourOther3D = 0x11223344u;
constexpr std::uint32_t kColourScreen1030 = 0xFF0A0B0Cu;
constexpr std::uint16_t kColourGreyType = 20;
constexpr std::uint16_t kColourPlainType = 21;
constexpr std::uint16_t kColourLineType = 40;
constexpr std::uint16_t kColourModelType = 5;
// The default colours of the test skin: colour i is 0xFF000000 + i.
constexpr std::uint32_t kColourSkinOutline = 0xFF000007u;
// By the rule above, 0x1D means colour 29 of the skin, 0x42 colour 66, and the 0x07 of the outline
// colour 7.
constexpr std::uint32_t kColourHouseEdge = 0xFF00001Du;
constexpr std::uint32_t kColourDefaultModels = 0xFF000042u;
constexpr std::uint32_t kColourWhite = 0xFFFFFFFFu;

// Each record covers a single type, its first and last type being the same, so a type outside the
// list (99 in the tests) finds no style at all.
testing::SkinDataBuilder colourSkin() {
    testing::SkinDataBuilder data;
    graphics::PolygonStyle grey = testing::areaRecord(kColourGreyType, kColourGreyType, 30, kColourGrey);
    // Here c2 is the outline colour and c6 the wall colour. The plain area leaves both unset,
    // which is what sends outlines to the skin's colour and walls back to the area's.
    grey.c2 = kColourOutline;
    grey.c6 = kColourWall;
    data.add(grey);
    data.add(testing::areaRecord(kColourPlainType, kColourPlainType, 30, kColourPlain));
    data.add(testing::areaRecord(1030, 1030, 30, kColourPlain));
    data.add(testing::lineRecord(kColourLineType, kColourLineType, 30, kColourLine));
    graphics::Image3dStyle model;
    model.typeBegin = kColourModelType;
    model.typeEnd = kColourModelType;
    model.n2 = 30;
    model.n1 = 1;
    model.colour = kColourModel;
    data.add(model);
    // Serves point types without a 3D model style, such as type 6 in the table below.
    data.data().default3dColour = kColourOther3D;
    return data;
}

// glColor4x's arguments for a colour (red in the low byte).
std::string colourCall(std::uint32_t c) {
    // Each byte is shifted by 8 into 16.16 fixed point, so 255 becomes 65280, a little under 1.0
    // (65536). The shadow colour 0x7F000000 gives glColor4x(0, 0, 0, 32512).
    return "glColor4x(" + std::to_string((c & 0xFF) << 8) + ", " + std::to_string(((c >> 8) & 0xFF) << 8) +
           ", " + std::to_string(((c >> 16) & 0xFF) << 8) + ", " + std::to_string((c >> 24) << 8) + ")";
}

// As in the other fixture, members are declared in the order they need each other. The skin data
// come from colourSkin(), so every expected colour can be found among the constants above.
class BatchColourTest : public ::testing::Test {
protected:
    BatchColourTest() : data_(colourSkin()), frame_(data_) {}

    // Leaves the recorded calls alone, so a test that draws clears them itself before drawing.
    void open(bool tilted) {
        MapViewport view = testing::SkinnedFrame::halfView();
        if (tilted) view.setTilt(testing::SkinnedFrame::kSize, 25);
        frame_.open(nullptr, view);
    }

    // A bare buffer outside a batch is enough for the static colour functions, which look at its
    // key and the frame and make no draw call.
    static Batch3DBuffer buffer(std::uint8_t kind, std::uint16_t type, std::uint16_t flags = 0,
                                std::uint16_t style = 0) {
        Batch3DStyleKey k;
        k.kind = kind;
        k.type = type;
        k.flags = flags;
        k.style = style;
        return Batch3DBuffer(k);
    }

    // One triangle of the key in the batch.
    Batch3DBuffer* triangle(Batch3D& batch, std::uint8_t kind, std::uint16_t type, std::uint16_t flags,
                            std::uint16_t style = 0) {
        Batch3DStyleKey k;
        k.kind = kind;
        k.type = type;
        k.flags = flags;
        k.style = style;
        // The origin is left as the batch made it, so this helper, unlike the other fixture's,
        // does not need an open frame.
        const std::int32_t index = batch.findOrAddBuffer(k, 3);
        EXPECT_GE(index, 0);
        if (index < 0) return nullptr;
        std::int32_t* v = batch.addVertices(index, 3);
        if (v != nullptr) std::fill(v, v + 9, 0);
        // Arrays are added to match the flags: two texture coordinates for each of the three
        // vertices here, and one opaque white colour for each below.
        if ((flags & Batch3DStyleKey::kTextured) != 0) {
            std::int32_t* t = batch.addTexCoords(index, 3);
            if (t != nullptr) std::fill(t, t + 6, 0);
        }
        if ((flags & Batch3DStyleKey::kColours) != 0) {
            std::uint32_t* c = batch.addColours(index, 3);
            if (c != nullptr) std::fill(c, c + 3, 0xFFFFFFFFu);
        }
        std::int32_t first = 0;
        std::uint16_t* i = batch.addIndices(index, 3, 3, &first);
        if (i != nullptr) {
            for (std::uint16_t n = 0; n < 3; ++n) i[n] = static_cast<std::uint16_t>(first + n);
        }
        return batch.buffer(static_cast<std::uint32_t>(index));
    }

    // The texture bound last before the last drawing's first draw call
    // (uploads bind too); empty when none was.
    std::string boundAtDraw() const {
        std::string bound;
        for (const std::string& call : gl_.trace({"glBindTexture", "glDrawElements"})) {
            if (call.rfind("glDrawElements", 0) == 0) return bound;
            bound = call;
        }
        // Reached only when nothing was drawn; the result is then the last bind of all, if there
        // was one.
        return bound;
    }

    // The colour each draw call of the last drawing was made in.
    std::vector<std::string> drawColours() const {
        std::vector<std::string> out;
        // GL keeps the current colour between draws, so it is carried over: one glColor4x followed
        // by two draws gives two equal entries. A draw before any colour gives an empty string.
        std::string colour;
        for (const std::string& call : gl_.trace({"glColor4x", "glDrawElements"})) {
            if (call.rfind("glColor4x", 0) == 0) {
                colour = call;
            } else {
                out.push_back(colour);
            }
        }
        return out;
    }

    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_{gl_};
    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_;
    GLES1MapRenderer renderer_{*scene_.glState()};
};

std::uint16_t colourFullForm(std::uint32_t index, std::uint32_t layer, bool flag14 = false) {
    map::PackedStyle16 s;
    s.set(3, index, 0, layer);
    return static_cast<std::uint16_t>(s.value() | (flag14 ? 0x4000 : 0));
}

// Gives the same colour for every view, and one that differs from type 1030's own area style, so
// the test can see which of the two was used.
class ColourSource1030 final : public Area1030ColourSource {
public:
    std::uint32_t colourFor(const MapViewport&) override { return kColourScreen1030; }
};

TEST_F(BatchColourTest, StyleOutlineAndModelColoursComeFromTheSkinByKindClassAndLayer) {
    open(true);
    // Chooses the function under test for a row: the style colour, the outline colour in mode 0 or
    // mode 1, or the model colour.
    enum Which { kStyle, kOutline0, kOutline1, kModel };
    struct Case {
        const char* what;
        Which which;
        std::uint8_t kind;
        std::uint16_t type;
        std::uint16_t flags;
        std::uint16_t style;
        std::uint32_t colour;
    };
    constexpr std::uint8_t kPoint = Batch3DStyleKey::kPointStyle;
    constexpr std::uint8_t kArea = Batch3DStyleKey::kAreaStyle;
    constexpr std::uint8_t kModelKind = Batch3DStyleKey::kModel;
    constexpr std::uint8_t kGeneral = Batch3DStyleKey::kGeneral;
    constexpr std::uint16_t kSeeThrough = Batch3DStyleKey::kTransparent;
    // For general buffers the class is the high byte of the flags: 0x0300 is class 3, walls, and
    // 0x0A00 class 10, edge lines. An upright edge also carries the transparent flag, which halves
    // its alpha from 0xFF to 0x7F and leaves the colour alone.
    const Case cases[] = {
        {"point: its 3D model style", kStyle, kPoint, kColourModelType, 0, 0, kColourModel},
        {"point without one: the default 3D colour", kStyle, kPoint, 6, 0, 0, kColourOther3D},
        {"area", kStyle, kArea, kColourGreyType, 0, 0, kColourGrey},
        {"line: pen 1", kStyle, kArea, kColourLineType, 0, 0, kColourLine},
        {"no style at all", kStyle, kArea, 99, 0, 0, kColourWhite},
        {"1030 without a screen source: its area style", kStyle, kArea, 1030, 0, 0, kColourPlain},
        {"model", kStyle, kModelKind, kColourGreyType, 0, 0, kColourDefaultModels},
        {"walls: the area's wall colour", kStyle, kGeneral, kColourGreyType, 0x0300, 0, kColourWall},
        {"walls without one: the area", kStyle, kGeneral, kColourPlainType, 0x0300, 0, kColourPlain},
        {"top edge lines", kStyle, kGeneral, kColourGreyType, 0x0A00, 0, kColourHouseEdge},
        {"upright edge lines: half as opaque", kStyle, kGeneral, kColourGreyType, 0x0A00 | kSeeThrough, 0,
         0x7F00001Du},
        {"other classes: the area", kStyle, kGeneral, kColourGreyType, 0x0100, 0, kColourGrey},
        {"class 13 and above count as 0", kStyle, kGeneral, kColourGreyType, 0x0D00, 0, kColourGrey},
        {"outline mode 0: the area's outline", kOutline0, kArea, kColourGreyType, 0, 0, kColourOutline},
        {"outline mode 0 without one: the skin's", kOutline0, kArea, kColourPlainType, 0, 0,
         kColourSkinOutline},
        // Grey 128 darkened by 720, 796, 872 and 948 in 1024: values 90, 99,
        // 109 and 118 (the other channels come back one lower, 1 being
        // 0xFFFF in the HSV conversion).
        {"outline mode 1, layer 0", kOutline1, kArea, kColourGreyType, 0, colourFullForm(2, 0), 0xFF59595Au},
        {"outline mode 1, layer 0 transparent", kOutline1, kArea, kColourGreyType, kSeeThrough,
         colourFullForm(2, 0), 0xFF626263u},
        {"outline mode 1, layer 1", kOutline1, kArea, kColourGreyType, 0, colourFullForm(2, 1), 0xFF6C6C6Du},
        {"outline mode 1, layer 1 transparent", kOutline1, kArea, kColourGreyType, kSeeThrough,
         colourFullForm(2, 1), 0xFF757576u},
        {"outline mode 1, layer 2: not darkened", kOutline1, kArea, kColourGreyType, 0, colourFullForm(2, 2),
         kColourGrey},
        {"outline mode 1, not full form", kOutline1, kArea, kColourGreyType, 0, 0, kColourGrey},
        {"model colour", kModel, kArea, kColourModelType, 0, 0, kColourModel},
    };
    for (const Case& c : cases) {
        const Batch3DBuffer b = buffer(c.kind, c.type, c.flags, c.style);
        std::uint32_t got = 0;
        switch (c.which) {
        case kStyle:
            got = GLBatchDrawing::styleColour(b, frame_.ctx);
            break;
        case kOutline0:
            got = GLBatchDrawing::outlineColour(b, frame_.ctx, GLBatchDrawing::kRunMode);
            break;
        case kOutline1:
            got = GLBatchDrawing::outlineColour(b, frame_.ctx, GLBatchDrawing::kOutlineMode);
            break;
        case kModel:
            got = GLBatchDrawing::modelColour(b, frame_.ctx);
            break;
        }
        // A failure prints the row's name and the colour in hex, and the loop goes on to the
        // remaining rows.
        EXPECT_EQ(got, c.colour) << c.what << std::hex << " got " << got;
    }

    // The screen's colour source gives type 1030 its colour, and only it.
    ColourSource1030 source;
    // The installed source is shared by all frames and is not owned, while this one lives on the
    // test's stack.
    Area1030ColourSource::install(&source);
    EXPECT_EQ(GLBatchDrawing::styleColour(buffer(kArea, 1030), frame_.ctx), kColourScreen1030);
    EXPECT_EQ(GLBatchDrawing::styleColour(buffer(kArea, kColourPlainType), frame_.ctx), kColourPlain);
    // Must happen before source goes out of scope, or later drawing would call a destroyed object.
    // The checks in between use EXPECT, which does not leave the test, so this line is reached
    // even when they fail.
    Area1030ColourSource::install(nullptr);
}

TEST_F(BatchColourTest, EachBufferIsDrawnInTheColourOfItsKindFlagsAndPass) {
    open(true);
    struct Case {
        const char* what;
        std::int32_t batchKind;
        std::uint8_t kind;
        std::uint16_t type;
        std::uint16_t flags;
        std::uint32_t colour;
    };
    constexpr std::uint8_t kArea = Batch3DStyleKey::kAreaStyle;
    constexpr std::uint8_t kModelKind = Batch3DStyleKey::kModel;
    constexpr std::uint8_t kGeneral = Batch3DStyleKey::kGeneral;
    // The frame has no draw state, so no area can find a style texture here. That is how the
    // textured row loses its flag and is drawn in plain grey.
    const Case cases[] = {
        {"untextured area", 3, kArea, kColourGreyType, 0, kColourGrey},
        {"colours of its own: white under them", 3, kArea, kColourGreyType, Batch3DStyleKey::kColours,
         kColourWhite},
        {"edge lines with colours still take the style's", 3, kGeneral, kColourGreyType,
         0x0A00 | Batch3DStyleKey::kColours, kColourHouseEdge},
        // Without a texture found, the textured flag goes and the area takes
        // its colour.
        {"textured area without a texture", 3, kArea, kColourGreyType, Batch3DStyleKey::kTextured,
         kColourGrey},
        {"model without a texture: the skin's model colour", 4, kModelKind, kColourGreyType, 0,
         kColourDefaultModels},
    };
    for (const Case& c : cases) {
        // Each row gets a new batch, because drawing can change a buffer for good: a texture that
        // is not found takes the textured flag and the coordinates with it.
        Batch3D batch;
        batch.init(static_cast<std::uint32_t>(c.batchKind), nullptr, scene_.glState());
        Batch3DBuffer* b = triangle(batch, c.kind, c.type, c.flags);
        ASSERT_NE(b, nullptr);
        const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 1};
        gl_.clearCalls();
        renderer_.drawSets(&item, 1, frame_.ctx);
        const std::vector<std::string> colours = drawColours();
        // The loop over the colours would pass on an empty list, so at least one draw has to be
        // there first.
        ASSERT_FALSE(colours.empty()) << c.what;
        // Models are drawn twice in the tilted view, both times alike.
        for (const std::string& drawn : colours) EXPECT_EQ(drawn, colourCall(c.colour)) << c.what;
        EXPECT_FALSE(b->textured()) << c.what;
        // The coordinates of a texture that was not there are gone with it.
        EXPECT_TRUE(b->vertexData()->wordPairs.isEmpty()) << c.what;
    }
}

TEST_F(BatchColourTest, ShadowsAreHalfBlackWhateverTheirStyle) {
    // The frame's level is fine enough for the buildings' kind to cast
    // shadows.
    open(true);
    // A precondition of the test: at a coarser level no shadow would be cast and the first of the
    // two expected draws would be missing.
    ASSERT_LE(frame_.ctx.view().level, 5u);
    Batch3D batch;
    batch.init(8, nullptr, scene_.glState());
    triangle(batch, Batch3DStyleKey::kAreaStyle, kColourGreyType, 0, colourFullForm(2, 0));
    const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 1};
    gl_.clearCalls();
    renderer_.drawSets(&item, 1, frame_.ctx);
    // The flattened shadow comes first, in black with alpha 0x7F, then the building itself in its
    // grey. The order shows that the shadow lies under the building.
    EXPECT_EQ(drawColours(), (std::vector<std::string>{colourCall(0x7F000000u), colourCall(kColourGrey)}));
}

// A source of one image: a 4 x 4 opaque PNG.
class ModelTextureSource final : public graphics::TextureImageSource {
public:
    // One row holds four pixels of four bytes, the last byte 0xFF making them opaque, and the same
    // row is used four times.
    ModelTextureSource() {
        graphics::testing::PngPicture picture;
        picture.width = 4;
        picture.height = 4;
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 4; ++x) row.insert(row.end(), {0x20, 0x80, 0xE0, 0xFF});
        picture.rows = {row, row, row, row};
        bytes_ = graphics::testing::writePng(picture);
    }
    // Every call makes a new stream, so the picture can be read from its start more than once.
    os::InputStream* openStream() override {
        return new os::CMemoryInputStream(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }
    os::String name() const override { return u"model textures"; }
    std::uint64_t dataIdentity() const override { return 1; }

private:
    std::vector<std::uint8_t> bytes_;
};

TEST_F(BatchColourTest, ModelsTakeTheirTextureFromTheTextureCacheByType) {
    // Seen from above a model is drawn once, which is why the expected colour lists below have a
    // single entry.
    open(false);
    graphics::TextureCache* cache = scene_.glState()->textureRegistry();
    ASSERT_NE(cache, nullptr);
    ModelTextureSource source;
    // The id the cache hands out serves as the type of the model buffers below; that equality is
    // the whole link between a model and its texture.
    const std::uint16_t id = cache->add(source, 0, 0, 0, 4, 4, 1);
    ASSERT_NE(id, graphics::TextureCache::kNoId);
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint16_t flags;
        bool bound;
    };
    const Case cases[] = {
        {"the cache's texture of its type", id, Batch3DStyleKey::kTextured, true},
        {"an id the cache does not know", static_cast<std::uint16_t>(id + 1), Batch3DStyleKey::kTextured,
         false},
        // Models with colours of their own are not the cache's: they ask the
        // draw state (there is none here).
        {"a model with colours", id, Batch3DStyleKey::kTextured | Batch3DStyleKey::kColours, false},
    };
    for (const Case& c : cases) {
        Batch3D batch;
        batch.init(4, nullptr, scene_.glState());
        Batch3DBuffer* b = triangle(batch, Batch3DStyleKey::kModel, c.type, c.flags);
        ASSERT_NE(b, nullptr);
        const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 1};
        gl_.clearCalls();
        renderer_.drawSets(&item, 1, frame_.ctx);
        const std::string bound = boundAtDraw();
        if (c.bound) {
            // The recorded bind was read into bound before this call, so a bind made by use()
            // itself cannot be taken for the drawing's.
            const std::int32_t name = cache->use(id);
            ASSERT_NE(name, -1);
            EXPECT_EQ(bound, "glBindTexture(3553, " + std::to_string(name) + ")") << c.what;
            // The texture gives the colours; the coordinates go with it.
            EXPECT_EQ(drawColours(), (std::vector<std::string>{colourCall(kColourWhite)})) << c.what;
            EXPECT_EQ(gl_.count("glTexCoordPointer"), 1u) << c.what;
        } else {
            // Without a texture the model falls back to the skin's model colour, whether its id
            // was unknown or its own colours sent it to the draw state.
            EXPECT_EQ(bound, "") << c.what;
            EXPECT_EQ(drawColours(), (std::vector<std::string>{colourCall(kColourDefaultModels)})) << c.what;
        }
        EXPECT_EQ(b->textured(), c.bound) << c.what;
    }
}

TEST_F(BatchDrawingTest, TexturedOriginsLoadTheFramesDistanceRampIntoTheTextureMatrix) {
    // The frame's ramp needs a draw state that draws in 3D.
    MapDrawStateGL state(scene_.glState(), MapDrawStateGL::kNoGeneratedTexture, nullptr);
    MapViewport view = testing::SkinnedFrame::halfView();
    view.setTilt(testing::SkinnedFrame::kSize, 25);
    frame_.open(&state, view);
    const FramePerspective& p = frame_.ctx.perspective();
    // The ramp of a tilted view is not the identity.
    ASSERT_NE(p.rampMatrix[5], 0x10000);
    std::vector<std::vector<std::int32_t>> loaded;
    gl_.onCall("glLoadMatrixx", [&loaded](const graphics::GLCall& c) {
        const auto* m = static_cast<const std::int32_t*>(c.pointer(0));
        loaded.emplace_back(m, m + 16);
        return 0;
    });
    // Offsets of 1000 and -300 with none in height give each axis its own value, so mixed-up axes
    // or a wrong sign would show.
    const os::Point3 origin{p.eye.x + 1000, p.eye.y - 300, p.eye.z};
    struct Case {
        BatchPass::Origin variant;
        bool ramp;
    };
    for (const Case& c :
         {Case{BatchPass::Origin::kUntextured, false}, Case{BatchPass::Origin::kTextured, true},
          Case{BatchPass::Origin::kFlattened, false}}) {
        // A model kind, whose x is scaled by the frame's x scale.
        BatchPass pass(renderer_, frame_.ctx, 4, true, false);
        // The record is cleared after the pass is built, so the calls left are those of setOrigin
        // alone.
        gl_.clearCalls();
        loaded.clear();
        pass.setOrigin(origin, c.variant);
        const std::vector<std::string> trace = gl_.trace();
        // Rounds the scaled offset to the nearest unit by adding half of 0x10000 before the shift.
        // With an x scale of 0x18000 (1.5) the offset 1000 becomes 1500. The product is taken in
        // 64 bits so that it cannot overflow.
        const std::int32_t tx = static_cast<std::int32_t>((std::int64_t{p.xScale} * 1000 + 0x8000) >> 16);
        std::vector<std::string> texture = {"glMatrixMode(5890)"};
        // 5890 is GL_TEXTURE. The variants without the ramp load the identity, so a ramp left by
        // an earlier textured buffer does not carry over to them.
        texture.push_back(c.ramp ? "glLoadMatrixx(ptr)" : "glLoadIdentity()");
        if (c.ramp) texture.push_back("glTranslatex(" + std::to_string(tx) + ", -300, 0)");
        // 5888 is GL_MODELVIEW: the mode has to be set back, or the matrix calls that follow would
        // change the texture matrix.
        texture.push_back("glMatrixMode(5888)");
        ASSERT_GE(trace.size(), texture.size() + 2);
        // The first two calls set up the model-view and are skipped. Its matrix is the first one
        // loaded, so the ramp, where there is one, is the second.
        EXPECT_EQ(std::vector<std::string>(trace.begin() + 2, trace.end()), texture);
        ASSERT_EQ(loaded.size(), c.ramp ? 2u : 1u);
        if (c.ramp) {
            EXPECT_EQ(loaded[1], std::vector<std::int32_t>(p.rampMatrix, p.rampMatrix + 16));
        }
    }
    // The frame was opened on the local draw state but outlives it as a member of the fixture, so
    // it is closed while the state still exists.
    frame_.close();
}

constexpr std::uint16_t kColourPatternType = 22;

TEST_F(BatchColourTest, FoggedKindsDrawShadedBuffersInTheirStyleColourWithTheTextureAsAlphaOnly) {
    // A skin whose area type has a brush: the draw state's texture for it.
    testing::SkinDataBuilder data = colourSkin();
    // The last argument is the brush number: 0, the only brush of the strip made below.
    data.add(testing::areaRecord(kColourPatternType, kColourPatternType, 30, kColourGrey, 0));
    frame_.package.brushes(testing::brushStripPng(4, {0xFF0000FFu}));
    // The fixture built its skin without brushes, so it is replaced here, before any frame is
    // opened with it.
    frame_.skin = os::RefPtr<Skin>::adopt(new Skin(frame_.package, data.data()));
    // The arguments are GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE and GL_COMBINE, the mode that lets
    // colour and alpha come from different sources.
    const std::string combine = "glTexEnvx(8960, 8704, 34160)";
    struct Case {
        const char* what;
        std::uint32_t stateFlags;
        std::uint32_t batchKind;
        std::uint16_t bufferFlags;
        bool shaded;
    };
    constexpr std::uint16_t kTextured = Batch3DStyleKey::kTextured;
    // Shading needs three things at once: a draw state with its generated texture, a fogged kind
    // (3 or 9 here) and a buffer without its own colours. Each of the last three rows takes away
    // just one of them.
    const Case cases[] = {
        {"fogged kind 3, generated texture made", 0, 3, kTextured, true},
        {"fogged kind 9", 0, 9, kTextured, true},
        {"no generated texture: plain texturing", MapDrawStateGL::kNoGeneratedTexture, 3, kTextured, false},
        {"kind 2 does not shade", 0, 2, kTextured, false},
        {"colours of its own are never shaded", 0, 3, kTextured | Batch3DStyleKey::kColours, false},
    };
    for (const Case& c : cases) {
        // The state is made anew for every row because its flags are fixed when it is built; batch
        // and frame are then set up on it.
        MapDrawStateGL state(scene_.glState(), c.stateFlags, nullptr);
        frame_.open(&state, testing::SkinnedFrame::halfView());
        Batch3D batch;
        batch.init(c.batchKind, &state, scene_.glState());
        Batch3DBuffer* b = triangle(batch, Batch3DStyleKey::kAreaStyle, kColourPatternType, c.bufferFlags);
        ASSERT_NE(b, nullptr);
        const Batch3DDrawItem item{&batch, &frame_.ctx.perspective().eye, 1};
        gl_.clearCalls();
        renderer_.drawSets(&item, 1, frame_.ctx);
        // The brush's texture is bound either way.
        EXPECT_TRUE(b->textured()) << c.what;
        EXPECT_NE(boundAtDraw(), "") << c.what;
        EXPECT_NE(boundAtDraw(), "glBindTexture(3553, 0)") << c.what;
        EXPECT_EQ(drawColours(),
                  (std::vector<std::string>{colourCall(c.shaded ? kColourGrey : kColourWhite)}))
            << c.what;
        const std::vector<std::string> trace = gl_.trace();
        EXPECT_EQ(std::count(trace.begin(), trace.end(), combine), c.shaded ? 1 : 0) << c.what;
        frame_.close();
    }
}

TEST_F(BatchColourTest, ABufferWithATransformIsDrawnInsideItInsteadOfAtItsOrigin) {
    struct Case {
        std::uint32_t batchKind;
        std::uint16_t transform;
    };
    // Kinds 3 and 2 are tried with and without a transform, since one is drawn buffer by buffer
    // and the other through the sorted list; both ways have to honour it.
    for (const Case& c : {Case{3, 0}, Case{3, 3}, Case{2, 0}, Case{2, 3}, Case{9, 3}}) {
        MapDrawStateGL state(scene_.glState(), MapDrawStateGL::kNoGeneratedTexture, nullptr);
        MapViewport view = testing::SkinnedFrame::halfView();
        view.setTilt(testing::SkinnedFrame::kSize, 25);
        frame_.open(&state, view);
        const os::Point3 eye = frame_.ctx.perspective().eye;
        Batch3D batch;
        batch.init(c.batchKind, &state, scene_.glState());
        Batch3DStyleKey k;
        k.type = kColourGreyType;
        // Without indices the buffer is drawn by glDrawArrays, and no index array has to be
        // filled.
        k.flags = Batch3DStyleKey::kNoIndices;
        k.transform = c.transform;
        const std::int32_t index = batch.findOrAddBuffer(k, 3);
        ASSERT_GE(index, 0);
        std::int32_t* v = batch.addVertices(index, 3);
        ASSERT_NE(v, nullptr);
        std::fill(v, v + 9, 0);
        const Batch3DDrawItem item{&batch, &eye, 1};
        gl_.clearCalls();
        renderer_.drawSets(&item, 1, frame_.ctx);
        const std::vector<std::string> trace = gl_.trace(
            {"glPushMatrix", "glPopMatrix", "glTranslatex", "glLoadMatrixx", "glColor4x", "glDrawArrays"});
        // Inside its transform a buffer is moved by the negated eye position, where otherwise the
        // offset of its origin goes into the loaded matrix.
        const std::string moved = "glTranslatex(" + std::to_string(-eye.x) + ", " + std::to_string(-eye.y) +
                                  ", " + std::to_string(-eye.z) + ")";
        const auto at = [&](const std::string& call) {
            // A call that is not in the trace gives the trace's length, which is past every real
            // position.
            return std::find(trace.begin(), trace.end(), call) - trace.begin();
        };
        const auto loads = std::count(trace.begin(), trace.end(), "glLoadMatrixx(ptr)");
        if (c.transform == 0) {
            // The origin goes into the model-view; no transform of its own.
            EXPECT_EQ(std::count(trace.begin(), trace.end(), moved), 0) << c.batchKind;
            // The single load is the model-view at the buffer's origin. The buffer is untextured,
            // so no ramp adds a second one.
            EXPECT_EQ(loads, 1) << c.batchKind;
        } else {
            // Pushed (after the pass's own push), moved, drawn, popped; the
            // pass never moves the model-view to an origin.
            const auto push = at(moved) - 1;
            // Position 0 would be the push the pass makes for itself, so the buffer's own push has
            // to come later.
            ASSERT_GT(push, 0) << c.batchKind;
            EXPECT_EQ(trace[static_cast<std::size_t>(push)], "glPushMatrix()") << c.batchKind;
            // The draw is GL_TRIANGLES (4) from vertex 0 with three vertices, and it has to follow
            // the move to be affected by it.
            EXPECT_LT(at(moved), at("glDrawArrays(4, 0, 3)")) << c.batchKind;
            EXPECT_EQ(trace[static_cast<std::size_t>(at("glDrawArrays(4, 0, 3)")) + 1], "glPopMatrix()")
                << c.batchKind;
            EXPECT_EQ(loads, 0) << c.batchKind;
        }
        // Whatever the case, every push is matched by a pop; one left over would shift the
        // matrices of all later drawing.
        EXPECT_EQ(gl_.count("glPushMatrix"), gl_.count("glPopMatrix")) << c.batchKind;
        frame_.close();
    }
}

}  // namespace

}  // namespace render
