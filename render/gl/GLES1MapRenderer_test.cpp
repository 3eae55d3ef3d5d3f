/*
 * Checks the renderer by the GL calls it makes: a recording GL stands under a scene context, the
 * renderer draws over that context's state, and the tests compare the recorded trace, with GL's
 * enum values in decimal. Pointer arguments show only as ptr in the trace, so a capture copies the
 * vectors as the calls are made. The fixture builds its renderer directly and pairs it with a
 * frame made from skin data; the last test goes through create() and destroyInstance() instead and
 * needs no instance installed before it.
 */
#include "render/gl/GLES1MapRenderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/testing/RecordingGL.h"
#include "render/context/FrameProjection.h"
#include "render/gl/GLPassState.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::uint32_t kSceneAmbient = 0xFF403020;  // red 0x20, green 0x30, blue 0x40
constexpr std::uint32_t kSceneDiffuse = 0xFFC0B0A0;
constexpr std::uint32_t kSceneFogColour = 0xFF336699;

// The vectors GL was handed, read while the call is made (the callers'
// arrays are gone afterwards): four values for the light and fog vectors,
// sixteen for matrices.
class SceneVectorCapture {
public:
    // The handlers keep this, so the capture has to live for as long as GL calls are made.
    explicit SceneVectorCapture(graphics::RecordingGL& gl) {
        // Each with the position of its vector among the arguments.
        const std::pair<const char*, std::size_t> vectors[] = {{"glLightModelxv", 1},
                                                               {"glLightxv", 2},
                                                               {"glFogxv", 1}};
        for (const auto& [name, at] : vectors) {
            // The init captures are needed because a C++17 lambda cannot capture a structured
            // binding directly.
            gl.onCall(name, [this, name = name, at = at](const graphics::GLCall& c) {
                const auto* v = static_cast<const graphics::GLfixed*>(c.pointer(at));
                values[name].push_back({v[0], v[1], v[2], v[3]});
                return 0;
            });
        }
        gl.onCall("glLoadMatrixx", [this](const graphics::GLCall& c) {
            const auto* m = static_cast<const graphics::GLfixed*>(c.pointer(0));
            values["glLoadMatrixx"].push_back(std::vector<std::int32_t>(m, m + 16));
            return 0;
        });
    }
    // By GL call name, one entry for each call in order. Clearing the recorder's calls does not
    // empty it, and looking up a name never called gives an empty list.
    std::map<std::string, std::vector<std::vector<std::int32_t>>> values;
};

testing::SkinDataBuilder sceneLitSkin() {
    testing::SkinDataBuilder data;
    data.colour(67, kSceneAmbient);
    data.colour(68, kSceneDiffuse);
    // The last two values are the near and far percentages, which come back as fog start and end.
    data.fogs({graphics::FogRecord{10, 5, kSceneFogColour, 40, 80}});
    return data;
}

class RendererTest : public ::testing::Test {
protected:
    // The default argument serves the plain tests; FogStepsTest passes its own skin. frame_ is
    // built from data_, so data_ has to stay declared before it.
    explicit RendererTest(testing::SkinDataBuilder data = sceneLitSkin())
        : data_(std::move(data)), frame_(data_) {}

    // Any tilt but 90 lets prepare() reach the skin's fog. The recorder is cleared at the end so
    // that traces begin with the test's own calls.
    void openTilted() {
        MapViewport view = testing::SkinnedFrame::halfView();
        view.setTilt(testing::SkinnedFrame::kSize, 25);
        frame_.open(nullptr, view);
        gl_.clearCalls();
    }

    // Declared in order of dependence: the scene needs gl_ and the renderer needs the scene's
    // state. Destruction runs backwards, so the renderer goes before both.
    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_{gl_};
    SceneVectorCapture vectors_{gl_};
    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_;
    GLES1MapRenderer renderer_{*scene_.glState()};
};

// A 16.16 fog distance: D x percent / 100.
std::int32_t sceneFogQ16(float distance, std::int32_t percent) {
    // Repeats the renderer's arithmetic in the same order so that truncation agrees to the last
    // bit. It has no clamp, so the distances must fit: below 32768 units after the percentage.
    return static_cast<std::int32_t>(static_cast<double>(distance) * percent * 0.01 * 65536.0);
}

TEST_F(RendererTest, SceneStateOfATiltedFrameWithFogInItsThirteenSteps) {
    openTilted();
    renderer_.setupSceneState(frame_.ctx, 0);
    const FramePerspective& p = frame_.ctx.perspective();
    EXPECT_THAT(gl_.trace(),
                ElementsAre("glMatrixMode(5889)", "glLoadMatrixx(ptr)", "glMatrixMode(5888)",
                            "glLoadMatrixx(ptr)", "glDisable(3042)", "glEnable(2884)", "glFrontFace(2304)",
                            "glLightModelxv(2899, ptr)", "glDisable(2896)", "glEnable(16384)",
                            "glLightxv(16384, 4609, ptr)", "glEnable(2903)", "glEnable(2929)",
                            "glTexEnvx(8960, 8704, 8448)", "glFogx(2917, 9729)", "glFogxv(2918, ptr)",
                            "glFogx(2915, " + std::to_string(sceneFogQ16(p.farDistance, 40)) + ")",
                            "glFogx(2916, " + std::to_string(sceneFogQ16(p.farDistance, 80)) + ")"));
    EXPECT_TRUE(renderer_.fogEnabled());
    // The frame's projection, then its model-view, as they are.
    ASSERT_EQ(vectors_.values["glLoadMatrixx"].size(), 2u);
    EXPECT_THAT(vectors_.values["glLoadMatrixx"][0], ElementsAreArray(p.projection));
    EXPECT_THAT(vectors_.values["glLoadMatrixx"][1], ElementsAreArray(p.modelView));
    // Light colours byte x 256, fog colour byte / 255, alpha 1.0.
    EXPECT_THAT(vectors_.values["glLightModelxv"], ElementsAre(ElementsAre(0x2000, 0x3000, 0x4000, 0x10000)));
    EXPECT_THAT(vectors_.values["glLightxv"], ElementsAre(ElementsAre(0xA000, 0xB000, 0xC000, 0x10000)));
    // Red is the low byte, 0x99 or 153, which gives 39321 of 65536, about 0.6.
    EXPECT_THAT(vectors_.values["glFogxv"], ElementsAre(ElementsAre(0x99 * 65536 / 255, 0x66 * 65536 / 255,
                                                                    0x33 * 65536 / 255, 0x10000)));
    // A far distance of some hundred metres: the fog ends beyond its start.
    EXPECT_GT(sceneFogQ16(p.farDistance, 80), sceneFogQ16(p.farDistance, 40));
    EXPECT_GT(sceneFogQ16(p.farDistance, 40), 0);
}

TEST_F(RendererTest, NoFogFromTheTopDownViewNorWithTheNoFogFlag) {
    // Top-down: the skin's fog is not even read.
    frame_.open();
    gl_.clearCalls();
    renderer_.setupSceneState(frame_.ctx, 0);
    EXPECT_FALSE(renderer_.fogEnabled());
    EXPECT_EQ(gl_.count("glFogx") + gl_.count("glFogxv"), 0u);
    // The texture environment is the last call before the fog block, so ending here shows that the
    // setup returned early.
    EXPECT_EQ(gl_.trace().back(), "glTexEnvx(8960, 8704, 8448)");
    frame_.close();

    openTilted();
    renderer_.setupSceneState(frame_.ctx, GLMapRenderer::kNoFog);
    EXPECT_FALSE(renderer_.fogEnabled());
    EXPECT_EQ(gl_.count("glFogx") + gl_.count("glFogxv"), 0u);
    // The light is set up all the same.
    EXPECT_EQ(gl_.count("glLightxv"), 1u);
    // The next frame with fog allowed has it again.
    renderer_.setupSceneState(frame_.ctx, 0);
    // Fog is worked out afresh on each setup, so the flag does not carry over.
    EXPECT_TRUE(renderer_.fogEnabled());
}

class FogStepsTest : public RendererTest,
                     public ::testing::WithParamInterface<std::vector<graphics::FogRecord>> {
protected:
    // withFogs() is static because it runs before the base fixture exists.
    FogStepsTest() : RendererTest(withFogs(GetParam())) {}
    static testing::SkinDataBuilder withFogs(const std::vector<graphics::FogRecord>& steps) {
        testing::SkinDataBuilder data = sceneLitSkin();
        data.fogs(steps);
        return data;
    }
};

TEST_P(FogStepsTest, ASkinWithoutFogForTheScaleLeavesFogOff) {
    openTilted();
    renderer_.setupSceneState(frame_.ctx, 0);
    EXPECT_FALSE(renderer_.fogEnabled());
    EXPECT_EQ(gl_.count("glFogx") + gl_.count("glFogxv"), 0u);
}

// The empty list leaves prepare() before the lookup; the other two go through fogAt() and fail one
// half each of the final test, near -1 with far 80 and near 40 with far -1.
INSTANTIATE_TEST_SUITE_P(NoFog, FogStepsTest,
                         ::testing::Values(
                             // No steps at all.
                             std::vector<graphics::FogRecord>{},
                             // Near or far of -1 at the view's scale.
                             std::vector<graphics::FogRecord>{{10, 5, kSceneFogColour, -1, 80}},
                             std::vector<graphics::FogRecord>{{10, 5, kSceneFogColour, 40, -1}}));

TEST_F(RendererTest, ResetMatricesWindingAndTwoDimensionalBrackets) {
    renderer_.resetSceneState();
    EXPECT_THAT(gl_.trace(), ElementsAre("glDisable(2896)", "glDisable(16384)", "glDisable(2884)",
                                         "glDisable(2903)", "glDisable(2929)"));

    gl_.clearCalls();
    const std::int32_t m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Kinds 3 and -1 are outside the named ones and fall back to model-view.
    for (const std::int32_t kind : {0, 1, 2, 3, -1}) renderer_.matrixMode(kind);
    renderer_.loadMatrix(nullptr);
    renderer_.loadMatrix(m);
    renderer_.pushAndLoadMatrix(nullptr);
    renderer_.pushMatrix();
    renderer_.popMatrix();
    renderer_.translate(1, -2, 3);
    renderer_.rotate(90 << 16, 0, 0, 0x10000);
    renderer_.scale(0x20000, 0x10000, 0x8000);
    renderer_.orthoFloat(0.5f, 2.0f, -1.0f, 1.0f, 0.0f, 1.0f);
    renderer_.orthoFixed(0, 100, -50, 0, 0, 0x10000);
    renderer_.setReversedWinding();
    renderer_.setNormalWinding();
    EXPECT_THAT(gl_.trace(),
                ElementsAre("glMatrixMode(5889)", "glMatrixMode(5888)", "glMatrixMode(5890)",
                            "glMatrixMode(5888)", "glMatrixMode(5888)", "glLoadIdentity()",
                            "glLoadMatrixx(ptr)", "glPushMatrix()", "glLoadIdentity()", "glPushMatrix()",
                            "glPopMatrix()", "glTranslatex(1, -2, 3)", "glRotatex(5898240, 0, 0, 65536)",
                            "glScalex(131072, 65536, 32768)", "glOrthof(0.5, 2, -1, 1, 0, 1)",
                            "glOrthox(0, 100, -50, 0, 0, 65536)", "glFrontFace(2305)", "glFrontFace(2304)"));
    // A single matrix was captured although three loads ran, since the two null ones became
    // glLoadIdentity.
    EXPECT_THAT(vectors_.values["glLoadMatrixx"], ElementsAre(ElementsAreArray(m)));

    gl_.clearCalls();
    // The size becomes 16.16: 240 gives 15728640 and 136 gives -8912896 as the bottom, so y runs
    // from 0 at the top down to -136. Both stacks are pushed, and end2D() pops each after
    // selecting its mode, leaving model-view current.
    renderer_.begin2D(240, 136);
    renderer_.end2D();
    EXPECT_THAT(gl_.trace(),
                ElementsAre("glMatrixMode(5889)", "glPushMatrix()", "glLoadIdentity()", "glMatrixMode(5889)",
                            "glOrthox(0, 15728640, -8912896, 0, 0, 65536)", "glMatrixMode(5888)",
                            "glPushMatrix()", "glLoadIdentity()", "glMatrixMode(5889)", "glPopMatrix()",
                            "glMatrixMode(5888)", "glPopMatrix()"));
}

TEST_F(RendererTest, DepthOffsetLoadsTheFrameProjectionWithItsDepthTermMoved) {
    openTilted();
    const FramePerspective& p = frame_.ctx.perspective();
    // The offset is added raw to a 16.16 term, so 4 means 4/65536.
    renderer_.beginDepthOffset(frame_.ctx, 4);
    renderer_.endDepthOffset();
    EXPECT_THAT(gl_.trace(), ElementsAre("glMatrixMode(5889)", "glPushMatrix()", "glLoadMatrixx(ptr)",
                                         "glMatrixMode(5889)", "glPopMatrix()"));
    // Built like the renderer's matrix: fifteen terms from projectionCopy and the depth term from
    // projection.
    std::vector<std::int32_t> expected(p.projectionCopy, p.projectionCopy + 16);
    expected[10] = p.projection[10] + 4;
    EXPECT_THAT(vectors_.values["glLoadMatrixx"], ElementsAre(expected));
    // The frame's own matrices are left as they were.
    EXPECT_EQ(p.projectionCopy[10], p.projection[10]);
}

TEST_F(RendererTest, ClearTakesTheStencilOnlyWithDepthAndWhenTheSurfaceHasOne) {
    struct Case {
        bool stencil, withDepth;
        const char* clear;
    };
    // The masks add up: 16384 for colour, 256 for depth and 1024 for stencil, so 17664 is all
    // three. Without depth clearing the stencil is left alone.
    const Case cases[] = {
        {false, false, "glClear(16384)"},
        {true, false, "glClear(16384)"},
        {false, true, "glClear(16640)"},
        {true, true, "glClear(17664)"},
    };
    for (const Case& c : cases) {
        scene_.glState()->setFlags(c.stencil ? graphics::GLState::kHasStencil : 0);
        gl_.clearCalls();
        // Red and alpha are 0xFF, which gives a full 65536 here: this is the byte / 255 scale, not
        // the light's byte / 256.
        renderer_.clear(0xFF0000FFu, c.withDepth);
        EXPECT_THAT(gl_.trace(), ElementsAre("glClearColorx(65536, 0, 0, 65536)", c.clear))
            << c.stencil << c.withDepth;
    }
}

TEST_F(RendererTest, ThirteenPassStatesOneForEachKind) {
    for (std::int32_t kind = 0; kind < GLMapRenderer::kBatchKinds; ++kind) {
        ASSERT_NE(renderer_.batchKind(kind), nullptr) << kind;
        EXPECT_EQ(renderer_.batchKind(kind)->kind(), kind);
    }
    EXPECT_EQ(renderer_.batchKind(-1), nullptr);
    EXPECT_EQ(renderer_.batchKind(13), nullptr);
    // Making them calls no GL.
    EXPECT_TRUE(gl_.calls().empty());
}

TEST(GLMapRendererStartUp, MadeOverACompleteTableOnlyAndGoneWithDestroy) {
    // The instance is shared by the whole program, so one left behind by another test would make
    // create() return it.
    ASSERT_EQ(GLMapRenderer::instance(), nullptr);
    {
        graphics::RecordingGL gl;
        // A single absent function is enough for entryPointsComplete() to fail, and create() then
        // installs nothing.
        gl.leaveOut("glFogx");
        graphics::GLSceneContext scene(gl);
        EXPECT_EQ(GLMapRenderer::create(), nullptr);
        EXPECT_EQ(GLMapRenderer::instance(), nullptr);
    }
    {
        graphics::RecordingGL gl;
        graphics::GLSceneContext scene(gl);
        GLMapRenderer* made = GLMapRenderer::create();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(GLMapRenderer::instance(), made);
        // A second call keeps the one there is.
        EXPECT_EQ(GLMapRenderer::create(), made);
        // It draws through the scene's table.
        gl.clearCalls();
        made->setNormalWinding();
        EXPECT_THAT(gl.trace(), ElementsAre("glFrontFace(2304)"));
        // Destroyed while its scene still lives, because the renderer holds a reference to the
        // scene's GL state.
        GLMapRenderer::destroyInstance();
        EXPECT_EQ(GLMapRenderer::instance(), nullptr);
        GLMapRenderer::destroyInstance();
    }
}

}  // namespace

}  // namespace render
