#include "render/gl/MapDrawStateGL.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/GeometryBufferPool.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/RecordingGL.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/formats/PackedStyle16.h"
#include "render/context/FrameProjection.h"
#include "render/context/PolygonBatches.h"
#include "render/gl/Batch3DMeshStore.h"
#include "render/gl/Batch3DSets.h"
#include "render/gl/MapDrawStateTextures.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

// The default draw-order key of the decoders: kind 3, code 26, level 2.
std::uint16_t drawStateKeyOfKind3(std::uint32_t index = 0) {
    map::PackedStyle16 key;
    key.set(26, index, 0, 2);
    return key.value();
}

// What the GL renderer was asked to draw, kind by kind.
class RecordingBatchRenderer final : public Batch3DRenderer {
public:
    void setupSceneState(MapRenderContext&, const std::uint32_t* flags) override { setupFlags = flags[0]; }
    void resetSceneState(std::int32_t arg) override { resets.push_back(arg); }
    void drawSets(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext&) override {
        kinds.push_back(items[0].batch->kind());
        for (std::uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(items[i].batch->kind(), items[0].batch->kind());
            cached.push_back(items[i].cached);
        }
    }
    void drawSeeThrough(const Batch3DDrawItem* items, std::uint32_t count, MapRenderContext&) override {
        for (std::uint32_t i = 0; i < count; ++i) seeThrough.push_back(items[i].batch->kind());
    }

    std::uint32_t setupFlags = 0;
    std::vector<std::int32_t> resets;
    std::vector<std::uint32_t> kinds;
    std::vector<std::uint8_t> cached;
    std::vector<std::uint32_t> seeThrough;
};

class MapDrawStateGLTest : public ::testing::Test {
protected:
    graphics::RecordingGL gl_;
    graphics::GLState glState_{gl_};
    RecordingBatchRenderer renderer_;
    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_{data_};
    // Flags 0: sets below index 100 take 3D objects too.
    MapDrawStateGL state_{&glState_, 0, &renderer_};

    // One mesh of n vertices of class 1 (always 3D) in the batch of kind.
    void addObject(std::uint32_t kind, std::int32_t n = 3) {
        Object3D object;
        object.code = 1;
        object.objectClass = 1;
        object.flags = static_cast<std::uint16_t>(kind << 8);
        ASSERT_GE(state_.beginObject(object, n), 0);
        ASSERT_NE(state_.addVertices(n), nullptr);
    }
};

TEST(MapDrawStateFlags, TheScreenBuildsTheWordFromQualityViewAndMemory) {
    static std::int32_t reads = 0;
    static std::size_t available = 0;
    MapDrawStateGL::setAvailableBytesFunction([]() -> std::size_t {
        ++reads;
        return available;
    });
    available = 31u << 20;
    struct Case {
        std::int32_t quality;
        bool flat;
        std::int32_t level;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {3, false, 2, 0x25},  // setting 3 has the limit 2: at it, 3D
        {3, false, 3, 0x27},  // above it: flat
        {3, true, 0, 0x27},   // the flat view
        {0, false, 0, 0x27},  // limit -1: always flat
        {1, false, 0, 0x25}, {6, false, 5, 0x25},
        {6, false, 6, 0x27}, {9, false, 2, 0x25},  // a stored value past 6 counts as 3
        {9, false, 3, 0x27}, {-1, false, 3, 0x27},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapDrawStateGL::screenFlags(c.quality, c.flat, c.level), c.flags) << c.quality << c.level;
    // Free memory is read once.
    EXPECT_EQ(reads, 1);
    available = 29u << 20;
    EXPECT_EQ(MapDrawStateGL::screenFlags(3, false, 2), 0x25u);
    MapDrawStateGL::setAvailableBytesFunction([]() -> std::size_t { return 29u << 20; });
    EXPECT_EQ(MapDrawStateGL::screenFlags(3, false, 2), 0x65u);
    EXPECT_EQ(MapDrawStateGL::screenFlags(3, false, 3), 0x67u);
    MapDrawStateGL::setAvailableBytesFunction(nullptr);
}

TEST_F(MapDrawStateGLTest, FlagsSetTheBatchSwitchesAndOnlyAChangeEmptiesInstances) {
    EXPECT_TRUE(state_.batchSwitch(1));
    EXPECT_FALSE(state_.batchSwitch(2));
    state_.selectKey(drawStateKeyOfKind3());
    state_.setQuantizationShift(3);
    ASSERT_TRUE(state_.addInstance(5, 0, os::Point3{100, 100, 0}, 0));
    state_.setFlags(0);
    EXPECT_EQ(state_.currentSet()->instanceCount(), 1u);
    state_.setFlags(MapDrawStateGL::kLowMemory);
    EXPECT_EQ(state_.currentSet()->instanceCount(), 0u);
    EXPECT_TRUE(state_.batchSwitch(1));
    EXPECT_TRUE(state_.batchSwitch(2));
    state_.setFlags(MapDrawState::kFlatOnly);
    EXPECT_FALSE(state_.batchSwitch(1));
    EXPECT_TRUE(state_.batchSwitch(2));
}

TEST_F(MapDrawStateGLTest, QuantizeRoundsToTheGridOfTheShift) {
    struct Case {
        std::int32_t shift;
        std::int32_t in;
        std::int32_t out;
    };
    const Case cases[] = {
        {3, 12, 16},
        {3, 11, 8},
        {3, 4, 8},
        {3, -12, -8},
        {3, -13, -16},
        {0, 11, 11},
        {32, 0x7FFF, 0},
        {40, -5, 0},
        {1, 3, 4},
        // Rounding up past the largest value wraps as 32-bit arithmetic does.
        {31, 0x40000000, INT32_MIN},
        {30, 0x7FFFFFFF, INT32_MIN},
    };
    for (const Case& c : cases) {
        state_.setQuantizationShift(c.shift);
        const os::Point3 q = state_.quantize(os::Point3{c.in, c.in, c.in});
        EXPECT_EQ(q, (os::Point3{c.out, c.out, c.out})) << c.shift << " " << c.in;
    }
}

TEST_F(MapDrawStateGLTest, SelectingKeysKeepsTheSetsInDrawOrder) {
    EXPECT_EQ(state_.setCount(), 1u);
    EXPECT_EQ(state_.currentKey(), 0u);
    const std::uint16_t keys[] = {drawStateKeyOfKind3(5), drawStateKeyOfKind3(1), drawStateKeyOfKind3(3),
                                  100 * 4 + 1, drawStateKeyOfKind3(1)};
    for (std::uint16_t key : keys) {
        state_.selectKey(key);
        EXPECT_EQ(state_.currentKey(), key);
    }
    EXPECT_EQ(state_.setCount(), 5u);
    Batch3DSet* current = state_.currentSet();
    state_.selectKey(drawStateKeyOfKind3(1));
    EXPECT_EQ(state_.currentSet(), current);
    for (std::uint32_t i = 1; i < state_.setCount(); ++i)
        EXPECT_LT(drawOrderLess(state_.setAt(i - 1)->key(), state_.setAt(i)->key()), 0) << i;
}

TEST_F(MapDrawStateGLTest, InstancesHoldObjectKeysAtQuantizedPositions) {
    state_.setQuantizationShift(3);
    // Sets of key kind 0 or 1 keep no instances.
    state_.selectKey(100 * 4 + 1);
    EXPECT_FALSE(state_.addInstance(7, 1, os::Point3{}, 0));
    EXPECT_FALSE(state_.currentSet()->hasObjectKey());
    state_.selectKey(drawStateKeyOfKind3());
    EXPECT_FALSE(state_.addInstance(0, 0, os::Point3{}, 0));
    ASSERT_TRUE(state_.addInstance(7, 1, os::Point3{12, 20, 0}, 0));
    Batch3DSet& set = *state_.currentSet();
    EXPECT_EQ(set.instanceAt(0)->position(), (os::Point3{16, 24, 0}));
    // Within the same cell: the same instance, found by key.
    EXPECT_TRUE(state_.findInstance(7, 1, os::Point3{13, 21, 3}, 0));
    EXPECT_FALSE(state_.findInstance(7, 2, os::Point3{13, 21, 3}, 0));
    EXPECT_FALSE(state_.findInstance(7, 1, os::Point3{11, 21, 3}, 0));
    // Another key in the same cell joins the instance; another cell makes one.
    EXPECT_TRUE(state_.addInstance(8, 1, os::Point3{17, 23, 0}, 0));
    EXPECT_TRUE(state_.addInstance(9, 1, os::Point3{40, 23, 0}, 0));
    EXPECT_EQ(set.instanceCount(), 2u);
    EXPECT_TRUE(state_.findInstance(8, 1, os::Point3{16, 24, 0}, 0));
    // Forgetting keeps the record unless asked to erase it.
    state_.addInstance(8, 1, os::Point3{16, 24, 0}, 0);
    state_.clearObjectKey(false);
    EXPECT_TRUE(state_.findInstance(8, 1, os::Point3{16, 24, 0}, 0));
    state_.addInstance(8, 1, os::Point3{16, 24, 0}, 0);
    state_.clearObjectKey(true);
    EXPECT_FALSE(state_.findInstance(8, 1, os::Point3{16, 24, 0}, 0));
    EXPECT_TRUE(state_.findInstance(7, 1, os::Point3{16, 24, 0}, 0));
}

TEST_F(MapDrawStateGLTest, TheSectionWalkSeesTheInstancesAsItsDrawnObjectRegistry) {
    map::DrawnObjectRegistry& registry = state_;
    state_.setQuantizationShift(3);
    state_.selectKey(drawStateKeyOfKind3());
    EXPECT_EQ(registry.gridShift(), 3u);
    EXPECT_FALSE(registry.isDrawn(21, os::Point3{12, 12, 0}));
    EXPECT_EQ(registry.registerObject(21, os::Point3{12, 12, 0}), 1);
    // Objects drawn while the key is current go into its instance.
    EXPECT_TRUE(state_.currentSet()->hasObjectKey());
    registry.forgetCurrent(false);
    EXPECT_FALSE(state_.currentSet()->hasObjectKey());
    // Another section meets the object near the same point.
    EXPECT_TRUE(registry.isDrawn(21, os::Point3{14, 13, 1}));
    EXPECT_FALSE(registry.isDrawn(22, os::Point3{14, 13, 1}));
    registry.registerObject(21, os::Point3{12, 12, 0});
    registry.forgetCurrent(true);
    EXPECT_FALSE(registry.isDrawn(21, os::Point3{12, 12, 0}));
    // Key 0 is no object; draw-order keys of kind 1 keep no record.
    EXPECT_EQ(registry.registerObject(0, os::Point3{}), 0);
    state_.selectKey(100 * 4 + 1);
    EXPECT_EQ(registry.registerObject(21, os::Point3{}), 0);
    // Shifts past the word snap everything to one cell.
    state_.setQuantizationShift(40);
    EXPECT_EQ(registry.gridShift(), 32u);
}

TEST_F(MapDrawStateGLTest, AnInstanceUnusedForAFrameIsDroppedAtTheNextDraw) {
    state_.selectKey(drawStateKeyOfKind3());
    // The first frame makes the GL buffer handle; instances live from then on.
    frame_.open(&state_);
    const os::Point3 a{1000, 1000, 0};
    const os::Point3 b{0x20000000, 0x20000000, 0};
    ASSERT_TRUE(state_.addInstance(1, 0, a, 0));
    ASSERT_TRUE(state_.addInstance(2, 0, b, 0));
    state_.clearObjectKey(false);
    state_.drawBatches(1);
    frame_.close();
    Batch3DSet& set = *state_.currentSet();
    EXPECT_EQ(set.instanceCount(), 2u);

    // Frame 2 meets only the first object again.
    frame_.open(&state_);
    EXPECT_TRUE(state_.isDrawn(1, a));
    state_.drawBatches(1);
    frame_.close();
    ASSERT_EQ(set.instanceCount(), 1u);
    EXPECT_EQ(set.instanceAt(0)->position(), state_.quantize(a));

    // Frame 3 meets nothing: it is gone after the draw.
    frame_.open(&state_);
    EXPECT_EQ(set.instanceCount(), 1u);
    state_.drawBatches(1);
    frame_.close();
    EXPECT_EQ(set.instanceCount(), 0u);
}

TEST_F(MapDrawStateGLTest, TheFrameSetsTheQuantizationShiftAndTheRegistryOfTheContext) {
    frame_.open(&state_);
    const MapViewport& view = frame_.ctx.view();
    EXPECT_EQ(state_.quantizationShift(), 40 - MapViewport::levelZoom(static_cast<std::int32_t>(view.level)));
    EXPECT_EQ(state_.gridShift(), static_cast<std::uint32_t>(state_.quantizationShift()));
    EXPECT_EQ(frame_.ctx.drawnObjects(), static_cast<map::DrawnObjectRegistry*>(&state_));
    EXPECT_EQ(frame_.ctx.meshStore(), state_.meshStore());
    EXPECT_EQ(state_.context(), &frame_.ctx);
    frame_.close();
    EXPECT_EQ(state_.context(), nullptr);
}

TEST_F(MapDrawStateGLTest, BatchesAreDrawnKindByKindInTheirOrderWithTheSeeThroughPassAfter) {
    state_.selectKey(drawStateKeyOfKind3());
    frame_.open(&state_);
    for (std::uint32_t kind = 0; kind < Batch3D::kKindCount; ++kind) addObject(kind);
    // An instance's batch of kind 2 joins the set's own.
    state_.setQuantizationShift(3);
    ASSERT_TRUE(state_.addInstance(4, 0, os::Point3{8, 8, 0}, 0));
    addObject(2);
    state_.clearObjectKey(false);
    state_.resetBatch();

    EXPECT_EQ(state_.drawBatches(0), 0);
    const std::vector<std::uint32_t> order{0, 1, 7, 6, 2, 8, 3, 9, 10, 4, 5, 11, 12};
    EXPECT_EQ(renderer_.kinds, order);
    EXPECT_EQ(renderer_.seeThrough, (std::vector<std::uint32_t>{7, 2, 8, 4}));
    // The instance's batch (the one cached entry) comes after the set's own.
    std::vector<std::uint8_t> cached(14, 0);
    cached[5] = 1;
    EXPECT_EQ(renderer_.cached, cached);
    // The set's own buffers went back to the pool; the instance keeps its.
    Batch3DSet& set = *state_.currentSet();
    for (std::uint32_t kind = 0; kind < Batch3D::kKindCount; ++kind) {
        EXPECT_FALSE(set.batch(kind).hasItems()) << kind;
        EXPECT_FALSE(set.batch(kind).buffer(0)->hasGLBuffer()) << kind;
    }
    EXPECT_TRUE(set.instanceAt(0)->batch(2).hasItems());
    EXPECT_FALSE(state_.changedThisFrame());

    // Skipping draws nothing but still empties the set's own batches.
    renderer_.kinds.clear();
    addObject(3);
    state_.drawBatches(1);
    EXPECT_TRUE(renderer_.kinds.empty());
    EXPECT_FALSE(set.batch(3).hasItems());
    frame_.close();
}

TEST_F(MapDrawStateGLTest, ObjectsOfSetsBelowIndex100TakeNoBuffersWithoutAGeneratedTexture) {
    Object3D object;
    object.code = 1;
    object.objectClass = 1;
    state_.setFlags(MapDrawStateGL::kNoGeneratedTexture);
    state_.selectKey(40 * 4 + 1);
    EXPECT_EQ(state_.beginObject(object, 3), -1);
    EXPECT_EQ(state_.addVertices(3), nullptr);
    state_.selectKey(drawStateKeyOfKind3());
    EXPECT_EQ(state_.beginObject(object, 3), 0);
    EXPECT_TRUE(state_.changedThisFrame());
    // Kinds past 12 go into batch 0; the day/night areas never take one.
    object.flags = 0x2000;
    EXPECT_EQ(state_.beginObject(object, 3), 1);
    EXPECT_EQ(state_.currentBatch(), &state_.currentSet()->batch(0));
    // A point type the skin has no 3D model style for.
    frame_.open(&state_);
    Object3D point;
    point.code = 44;
    EXPECT_EQ(state_.beginObject(point, 3), -1);
    frame_.close();
    Object3D dayNight;
    dayNight.objectClass = 2;
    for (std::uint16_t code : {1025, 1026, 1027, 1028, 1030, 1032, 1035}) {
        dayNight.code = code;
        EXPECT_EQ(state_.beginObject(dayNight, 3), -1) << code;
    }
}

TEST_F(MapDrawStateGLTest, TheObjectTestsFollowTheFlags) {
    struct Case {
        std::uint32_t flags;
        std::uint8_t objectClass;
        std::uint16_t code;
        std::uint16_t objectFlags;
        std::uint8_t height;
        bool drawn;
    };
    const Case cases[] = {
        {0, 1, 5, 0, 0, true},      {0x02 | 0x20, 0, 19, 0, 4, false},  // a special point in the flat view
        {0x10, 0, 19, 0, 4, false}, {0, 0, 19, 0, 0, false},            // no height and not kind 10
        {0, 4, 5, 0, 0, true},      {0, 4, 5, Object3D::kNoHeightByte, 0, false},
        {0x10, 4, 5, 0, 0, false},  {0x08, 0, 5, 0, 0, false},
        {0, 3, 5, 0, 0, false},  // no texture for other classes
    };
    for (const Case& c : cases) {
        state_.setFlags(c.flags);
        Object3D object;
        object.objectClass = c.objectClass;
        object.code = c.code;
        object.flags = c.objectFlags;
        object.height = c.height;
        EXPECT_EQ(state_.isDrawnAs3D(object), c.drawn)
            << c.flags << " " << int(c.objectClass) << " " << c.code;
    }
}

TEST_F(MapDrawStateGLTest, ClassifyingGivesRaisedObjectsBatchKind9) {
    struct Case {
        std::uint32_t flags;
        std::uint8_t objectClass;
        std::uint16_t objectFlags;
        std::uint8_t height;
        std::uint16_t after;
    };
    const Case cases[] = {
        {0, 4, 0x0300, 5, 0x0900},                          // raised: kind 9, not marked
        {0x22, 4, 0x0300, 5, 0x0300},                       // flat and no ramp: kind kept
        {0, 4, 0x0308, 5, 0x0308},                          // flag 0x08 keeps its kind
        {0, 4, 0x0300 | Object3D::kDrawn3D, 0, 0x0310},     // a passing mark stays
        {0x10, 4, 0x0300 | Object3D::kDrawn3D, 0, 0x0300},  // a failing one goes
    };
    for (const Case& c : cases) {
        state_.setFlags(c.flags);
        Object3D object;
        object.objectClass = c.objectClass;
        object.code = 5;
        object.flags = c.objectFlags;
        object.height = c.height;
        state_.classifyObject(object);
        EXPECT_EQ(object.flags, c.after) << std::hex << c.objectFlags << " " << c.flags;
    }
}

TEST(GeneratedTexture, FourWhiteTexelsTheLastOneTransparentRepaintedForANewVariant) {
    GeneratedTexture texture;
    // Until it is uploaded for another, the texture is wanted for variant 0.
    EXPECT_TRUE(texture.refresh(0));
    const std::uint32_t expected[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x00FFFFFFu};
    for (std::int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(graphics::testing::nativeAt(texture.painter(), 0, y), expected[y]) << y;
    EXPECT_FALSE(texture.refresh(0));
    graphics::TextureRect region;
    EXPECT_EQ(texture.dirtyRegion(region), nullptr);
    EXPECT_TRUE(texture.refresh(1));
    EXPECT_FALSE(texture.refresh(1));
    texture.setTransparentLastRow(false);
    EXPECT_EQ(texture.dirtyRegion(region), &texture.painter());
    EXPECT_EQ(region.right, 0x10000);
    EXPECT_EQ(region.bottom, 0x10000);
    EXPECT_EQ(graphics::testing::nativeAt(texture.painter(), 0, 3), 0xFFFFFFFFu);
}

TEST_F(MapDrawStateGLTest, TheGeneratedTextureIsMadeOnlyWithoutFlag1) {
    // The fixture's state has flags 0: its texture was made at construction.
    EXPECT_GE(state_.generatedTexture(), 1);
    const std::size_t made = gl_.count("glGenTextures");
    EXPECT_GE(made, 1u);
    MapDrawStateGL screen(&glState_, MapDrawStateGL::kNoGeneratedTexture, &renderer_);
    EXPECT_EQ(screen.generatedTexture(), -1);
    screen.setFlags(0);
    EXPECT_GE(screen.generatedTexture(), 1);
    MapDrawStateGL noGL(nullptr, 0, &renderer_);
    EXPECT_EQ(noGL.generatedTexture(), -1);
    // The GL state's own word (the surface's stencil) is left alone.
    EXPECT_EQ(glState_.flags(), 0u);
}

// A holder whose style image the test chooses.
class ChosenImageHolder final : public SkinTextureHolder {
public:
    std::int32_t id = -1;

protected:
    std::int32_t imageIdFor(MapRenderContext&, std::uint16_t,
                            std::shared_ptr<graphics::Painter>* image) override {
        if (id >= 0 && image) *image = std::make_shared<graphics::Painter>(graphics::Argb32, 4, 4);
        return id;
    }
};

TEST_F(MapDrawStateGLTest, AHolderKeepsItsTextureUntilTheStyleImageChanges) {
    const std::size_t before = gl_.count("glGenTextures");
    {
        ChosenImageHolder holder;
        EXPECT_EQ(holder.bind(glState_, frame_.ctx, 3), -1);
        EXPECT_EQ(gl_.count("glGenTextures"), before);
        holder.id = 5;
        const std::int32_t first = holder.bind(glState_, frame_.ctx, 3);
        EXPECT_GE(first, 1);
        EXPECT_EQ(holder.imageId(), 5);
        const std::size_t made = gl_.count("glGenTextures");
        EXPECT_EQ(holder.bind(glState_, frame_.ctx, 3), first);
        EXPECT_EQ(gl_.count("glGenTextures"), made);
        // A new image: the old texture goes back, a new one is made.
        holder.id = 6;
        EXPECT_GE(holder.bind(glState_, frame_.ctx, 3), 1);
        EXPECT_GT(gl_.count("glGenTextures"), made);
        holder.id = -1;
        EXPECT_EQ(holder.bind(glState_, frame_.ctx, 3), -1);
        EXPECT_EQ(holder.imageId(), -1);
    }
    EXPECT_GE(gl_.count("glDeleteTextures"), 1u);
}

TEST(MapDrawStateTransform, TheExtraScaleOfTheEyeModelNeedsADistance) {
    // With the eye's foot on the target there is nothing to divide by.
    EXPECT_EQ(MapDrawStateGL::extraScale(0x100000, 100.0f, 0), 0);
    EXPECT_EQ(MapDrawStateGL::extraScale(0x100000, 100.0f, 0x200000), (6553600 - 0x100000) / 2);
    EXPECT_EQ(MapDrawStateGL::extraScale(0x10000, 2.0f, 0x20000), (131072 - 65536) / 2);
}

TEST_F(MapDrawStateGLTest, TransformsPushAndPopTheModelViewMatrix) {
    frame_.open(&state_);
    const os::Point3 eye = frame_.ctx.cameraPosition();
    gl_.clearCalls();
    state_.beginTransform(3);
    state_.endTransform(3);
    state_.beginTransform(1);
    state_.endTransform(1);
    const std::vector<std::string> trace = gl_.trace();
    ASSERT_GE(trace.size(), 6u);
    EXPECT_EQ(trace[0], "glMatrixMode(5888)");
    EXPECT_EQ(trace[1], "glPushMatrix()");
    EXPECT_EQ(trace[2], "glTranslatex(" + std::to_string(-eye.x) + ", " + std::to_string(-eye.y) + ", " +
                            std::to_string(-eye.z) + ")");
    EXPECT_EQ(trace[3], "glMatrixMode(5888)");
    EXPECT_EQ(trace[4], "glPopMatrix()");
    // Kind 1 lights the model off while normals are rescaled, and back.
    EXPECT_EQ(gl_.trace({"glEnable", "glDisable"}),
              (std::vector<std::string>{"glEnable(32826)", "glDisable(2896)", "glDisable(32826)",
                                        "glEnable(2896)"}));
    // Kind 4 half way along the view axis, turned to the view's centre.
    gl_.clearCalls();
    state_.beginTransform(4);
    const FramePerspective& p = frame_.ctx.perspective();
    const std::int64_t half = p.cameraDistance / 2;
    const os::Point c = frame_.ctx.view().center;
    const std::vector<std::string> kind4{
        "glMatrixMode(5888)",
        "glPushMatrix()",
        "glTranslatex(" + std::to_string((p.axisForward.x * half) >> 16) + ", " +
            std::to_string((p.axisForward.y * half) >> 16) + ", " +
            std::to_string((p.axisForward.z * half) >> 16) + ")",
        "glRotatex(" + std::to_string((c.x >> 14) * 180) + ", 0, 0, 65536)",
        "glRotatex(" + std::to_string((270 << 16) - (c.y >> 14) * 180) + ", 0, 65536, 0)",
    };
    EXPECT_EQ(gl_.trace(), kind4);
    state_.endTransform(4);
    // Kind 2 leaves every matrix stack as it found it.
    gl_.clearCalls();
    state_.beginTransform(2);
    state_.endTransform(2);
    EXPECT_EQ(gl_.count("glPushMatrix"), 3u);
    EXPECT_EQ(gl_.count("glPopMatrix"), 3u);
    EXPECT_EQ(gl_.trace({"glDepthMask"}), (std::vector<std::string>{"glDepthMask(0)", "glDepthMask(1)"}));
    // Top down the eye stands over the target: the model gets no size
    // rather than the scale of a division by zero.
    EXPECT_EQ(gl_.trace({"glScalex"}), (std::vector<std::string>{"glScalex(0, 0, 0)"}));
    frame_.close();
    // Outside a frame nothing is called.
    gl_.clearCalls();
    state_.beginTransform(3);
    EXPECT_TRUE(gl_.calls().empty());
}

TEST(MapDrawStateTransform, TheAnchoredModelAndTheEyeModelInQ16) {
    graphics::RecordingGL gl;
    graphics::GLState glState(gl);
    testing::SkinDataBuilder data;
    // "PosCursor": 12 pixels wide.
    data.pen(2, 0xFF0000FFu, 12);
    testing::SkinnedFrame frame(data);
    RecordingBatchRenderer renderer;
    MapDrawStateGL state(&glState, MapDrawStateGL::kNoGeneratedTexture, &renderer);
    MapViewport view = testing::SkinnedFrame::halfView();
    view.setTilt(testing::SkinnedFrame::kSize, 25);
    frame.open(&state, view);
    const FramePerspective& p = frame.ctx.perspective();
    const MapViewport& v = frame.ctx.view();
    const auto names = [&gl] {
        std::vector<std::string> out;
        for (const graphics::GLCall& c : gl.calls()) out.emplace_back(c.name());
        return out;
    };

    // Kind 1: at the anchor (its height halved into the frame's space),
    // sized by the cursor pen, x widened by the latitude, turned by the
    // heading; unlit while its normals are rescaled.
    const os::Point3 anchor{v.center.x + 500, v.center.y - 300, 80};
    state.setAnchor(anchor, 30);
    gl.clearCalls();
    state.beginTransform(1);
    ASSERT_EQ(names(), (std::vector<std::string>{"glMatrixMode", "glPushMatrix", "glTranslatex", "glScalex",
                                                 "glRotatex", "glEnable", "glDisable"}));
    const std::vector<graphics::GLCall>& one = gl.calls();
    EXPECT_EQ(one[2].integer(0), anchor.x - p.eye.x);
    EXPECT_EQ(one[2].integer(1), anchor.y - p.eye.y);
    EXPECT_EQ(one[2].integer(2), anchor.z / 2 - p.eye.z);
    const std::int32_t size = v.pixelsToMap(12, 0);
    ASSERT_GT(size, 0);
    const double latitude = v.center.y * M_PI / 1073741824.0;
    EXPECT_NEAR(static_cast<double>(one[3].integer(0)), size / std::cos(latitude), size * 0.002 + 1);
    EXPECT_EQ(one[3].integer(1), size);
    EXPECT_EQ(one[3].integer(2), size);
    EXPECT_EQ(one[4].text(), "glRotatex(" + std::to_string(-(120 << 16)) + ", 0, 0, 65536)");
    EXPECT_EQ(one[5].text(), "glEnable(32826)");
    EXPECT_EQ(one[6].text(), "glDisable(2896)");
    state.endTransform(1);

    // Kind 2: from the plain model-view, moved to the eye's foot on the
    // ground and grown by its distance to the target and the far reach;
    // a projection reaching ten times as far, the texture moved with the
    // target.
    std::vector<std::vector<std::int32_t>> loaded;
    gl.onCall("glLoadMatrixx", [&loaded](const graphics::GLCall& c) {
        const auto* m = static_cast<const std::int32_t*>(c.pointer(0));
        loaded.emplace_back(m, m + 16);
        return 0;
    });
    gl.clearCalls();
    state.beginTransform(2);
    ASSERT_EQ(names(),
              (std::vector<std::string>{"glMatrixMode", "glPushMatrix", "glLoadMatrixx", "glTranslatex",
                                        "glScalex", "glDepthMask", "glMatrixMode", "glPushMatrix",
                                        "glLoadMatrixx", "glMatrixMode", "glPushMatrix", "glLoadIdentity",
                                        "glTranslatex", "glMatrixMode"}));
    const std::vector<graphics::GLCall>& two = gl.calls();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], std::vector<std::int32_t>(p.modelViewPlain, p.modelViewPlain + 16));
    // The flat ground: the foot lies straight below the eye.
    EXPECT_NEAR(static_cast<double>(two[3].integer(0)), 0.0, 1.0);
    EXPECT_NEAR(static_cast<double>(two[3].integer(1)), 0.0, 1.0);
    EXPECT_NEAR(static_cast<double>(two[3].integer(2)), static_cast<double>(p.target.z) - p.eye.z, 2.0);
    const double c =
        std::hypot(static_cast<double>(p.eye.x) - p.target.x, static_cast<double>(p.eye.y) - p.target.y);
    ASSERT_GT(c, 1.0);
    const double grown = c + p.cameraDistance * (p.farByMinFov * 65536.0 - p.cameraDistance) / c;
    EXPECT_NEAR(static_cast<double>(two[4].integer(0)), grown, grown * 0.001 + 2);
    EXPECT_EQ(two[4].integer(1), two[4].integer(0));
    EXPECT_EQ(two[4].integer(2), two[4].integer(0));
    EXPECT_EQ(two[5].text(), "glDepthMask(0)");
    EXPECT_EQ(two[6].text(), "glMatrixMode(5889)");
    const double f = 10.0 * p.farDistance;
    const double n = p.nearDistance;
    for (int i = 0; i < 16; ++i) {
        if (i == 10) {
            EXPECT_NEAR(loaded[1][10], -(f + n) / (f - n) * 65536.0, 8.0);
        } else if (i == 14) {
            EXPECT_NEAR(loaded[1][14], -2.0 * f * n / (f - n) * 65536.0,
                        std::fabs(2.0 * f * n / (f - n)) * 8.0 + 8.0);
        } else {
            EXPECT_EQ(loaded[1][i], p.projection[i]) << i;
        }
    }
    EXPECT_EQ(two[9].text(), "glMatrixMode(5890)");
    EXPECT_EQ(two[12].text(), "glTranslatex(" + std::to_string((p.target.x >> 3) & 0xFFFFF) + ", " +
                                  std::to_string((-(p.target.y >> 3)) & 0xFFFFF) + ", 0)");
    EXPECT_EQ(two[13].text(), "glMatrixMode(5888)");
    state.endTransform(2);
    frame.close();
}

TEST_F(MapDrawStateGLTest, TheMeshStoreMovesIndicesToTheirVerticesAndTakesBackDamagedMeshes) {
    state_.selectKey(drawStateKeyOfKind3());
    frame_.open(&state_);
    map::MapMeshStore& store = *state_.meshStore();
    const os::Point3 eye = frame_.ctx.cameraPosition();
    map::MeshTypeRecord type;
    type.code = 5;
    type.objectClass = 1;
    type.language = 1;  // absolute vertices: not moved to the eye
    for (std::int32_t mesh = 0; mesh < 2; ++mesh) {
        ASSERT_TRUE(store.begin(type));
        os::Point3* v = store.vertices(3);
        ASSERT_NE(v, nullptr);
        for (std::int32_t i = 0; i < 3; ++i) v[i] = os::Point3{i, mesh, 0};
        std::uint16_t* idx = store.indices(3);
        ASSERT_NE(idx, nullptr);
        idx[0] = 0;
        idx[1] = 1;
        idx[2] = 2;
        store.finish(3);
    }
    Batch3DBuffer& buffer = *state_.currentBatch()->buffer(0);
    const os::GeometryBuffer& data = *buffer.vertexData();
    ASSERT_EQ(buffer.count(), 6);
    EXPECT_EQ(std::vector<std::uint16_t>(data.shortTriples.begin(), data.shortTriples.end()),
              (std::vector<std::uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(data.positions[3 * 4 + 1], 1);

    // A triangle naming a fourth vertex of a three-vertex mesh: all of it
    // goes.
    ASSERT_TRUE(store.begin(type));
    ASSERT_NE(store.vertices(3), nullptr);
    ASSERT_NE(store.normals(3), nullptr);
    std::uint16_t* bad = store.indices(3);
    bad[0] = 0;
    bad[1] = 1;
    bad[2] = 3;
    store.finish(3);
    EXPECT_EQ(buffer.count(), 6);
    EXPECT_EQ(buffer.indexCount(), 6);
    EXPECT_EQ(buffer.vertexData()->byteTriples.size(), 0u);
    // Arrays of another length than the vertices are refused.
    ASSERT_TRUE(store.begin(type));
    ASSERT_NE(store.vertices(3), nullptr);
    EXPECT_EQ(store.normals(4), nullptr);
    EXPECT_EQ(store.colours(2), nullptr);
    store.abort();
    EXPECT_EQ(buffer.count(), 6);

    // A mesh with a second code of 0 is kept relative to the eye.
    type.language = 0;
    ASSERT_TRUE(store.begin(type));
    os::Point3* v = store.vertices(3);
    for (std::int32_t i = 0; i < 3; ++i) v[i] = os::Point3{eye.x + i, eye.y, eye.z};
    std::uint16_t* idx = store.indices(3);
    idx[0] = 0;
    idx[1] = 1;
    idx[2] = 2;
    store.finish(3);
    EXPECT_EQ(buffer.vertexData()->positions[3 * 7], 1);
    EXPECT_EQ(buffer.vertexData()->positions[3 * 7 + 1], 0);
    frame_.close();
}

}  // namespace

}  // namespace render
