/*
 * Checks GLPassState by comparing the GL calls it makes with expected call texts. A recording GL
 * stands beneath a real scene context and renderer, the fixture opens a tilted or top-down frame,
 * and traceOf cuts out the calls of one operation. The texts carry GL enumerants in decimal, so
 * the order and the arguments of the calls are both pinned, and reordering state changes in the
 * pass states can fail a test even where the picture would be the same. Calls made while a frame
 * opens are discarded.
 */
#include "render/gl/GLPassState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/testing/RecordingGL.h"
#include "render/gl/GLES1MapRenderer.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

using ::testing::ElementsAre;
using PassTrace = std::vector<std::string>;

// Differs from 1, the width beginPass uses when there is no skin, so the kind 10 case proves that
// the skin's value is read.
constexpr std::uint32_t kPassOutlineWidth = 3;

// The width goes into general entry 12, which has to be the one beginPass reads for the kind 10
// trace to match.
testing::SkinDataBuilder passPassSkin() {
    testing::SkinDataBuilder data;
    data.general(12, kPassOutlineWidth);
    return data;
}

// The members are built in the order they are declared: the recorder before the scene context,
// that before the renderer, and the skin data before the frame that takes it.
class PassStateTest : public ::testing::Test {
protected:
    PassStateTest() : data_(passPassSkin()), frame_(data_) {}

    void open(bool tilted) {
        MapViewport view = testing::SkinnedFrame::halfView();
        // Without this call the view keeps its top-down tilt, which makes beginStyle choose the
        // alpha combiner that ignores the texture.
        if (tilted) view.setTilt(testing::SkinnedFrame::kSize, 25);
        frame_.open(nullptr, view);
        // Opening a frame may call GL itself; clearing here keeps those calls out of what a test
        // looks at next.
        gl_.clearCalls();
    }

    // The pointer is dereferenced at once, so k has to be a kind that the renderer's table holds.
    GLPassState& kind(std::int32_t k) { return *renderer_.batchKind(k); }

    // The calls one operation makes.
    template <typename F>
    PassTrace traceOf(F&& f) {
        // Earlier calls are dropped first, so state left by a previous operation does not show up
        // in this trace.
        gl_.clearCalls();
        f();
        return gl_.trace();
    }

    // The defaults of type and category 0 match neither the road sheet nor the premultiplied test,
    // so a style built from flags alone takes the plain paths.
    static MapDrawingStyle style(std::uint16_t flags, std::uint8_t blendKind = 0, std::int16_t type = 0,
                                 std::uint8_t category = 0, std::uint16_t packed = 0) {
        MapDrawingStyle s;
        s.typeCode = type;
        s.flags = flags;
        s.blendKind = blendKind;
        s.packedTexture = packed;
        s.category = category;
        return s;
    }

    graphics::RecordingGL gl_;
    graphics::GLSceneContext scene_{gl_};
    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_;
    GLES1MapRenderer renderer_{*scene_.glState()};
};

// A style flag, not the stencil operation of the same name in the code under test. Styles that
// carry it leave culling alone, which keeps glDisable(2884) and its counterpart out of their
// traces.
constexpr std::uint16_t kPassKeep = MapDrawingStyle::kKeepCulling;
constexpr std::uint16_t kPassLit = MapDrawingStyle::kLit;

TEST_F(PassStateTest, EachKindSwitchesItsOwnStateAroundItsPass) {
    // No model matrix is given to the context in this test, so the kinds that would push one, such
    // as kind 6, show no matrix calls here.
    open(true);
    const std::string width = "glLineWidthx(" + std::to_string(kPassOutlineWidth << 16) + ")";
    // 3042 is blending; 519, 513 and 516 are the depth functions always, less and greater. The
    // first four calls are the pass without the depth test, the last four the pass with it.
    const PassTrace blendPass = {"glEnable(3042)", "glDepthFunc(519)", "glDisable(3042)", "glDepthFunc(513)",
                                 "glEnable(3042)", "glDepthFunc(516)", "glDisable(3042)", "glDepthFunc(513)"};
    struct Case {
        std::int32_t kind;
        // beginPass and endPass, first without, then with the depth test.
        PassTrace calls;
    };
    // Kind 4 shows the difference depthTested makes: its first pair has six calls and leaves the
    // depth function alone, its second has eight because greater and less are added.
    const Case cases[] = {
        {0,
         {"glDepthMask(0)", "glDepthFunc(519)", "glDepthMask(1)", "glDepthFunc(513)", "glDepthMask(0)",
          "glDepthFunc(519)", "glDepthMask(1)", "glDepthFunc(513)"}},
        {1, {}},
        {2, blendPass},
        {3, {}},
        {4,
         {"glDisable(2884)", "glEnable(3042)", "glDepthMask(0)", "glEnable(2884)", "glDisable(3042)",
          "glDepthMask(1)", "glDisable(2884)", "glEnable(3042)", "glDepthMask(0)", "glDepthFunc(516)",
          "glEnable(2884)", "glDisable(3042)", "glDepthMask(1)", "glDepthFunc(513)"}},
        {5,
         {"glEnable(3042)", "glDepthFunc(516)", "glDisable(3042)", "glDepthFunc(513)", "glEnable(3042)",
          "glDepthFunc(516)", "glDisable(3042)", "glDepthFunc(513)"}},
        {6, {}},
        {7, blendPass},
        {8, blendPass},
        {9, {}},
        // The skin's outline width, and the frame's projection with a depth
        // bias pushed for the lines.
        {10,
         {width, "glMatrixMode(5889)", "glPushMatrix()", "glLoadMatrixx(ptr)", "glLineWidthx(131072)",
          "glMatrixMode(5889)", "glPopMatrix()", width, "glMatrixMode(5889)", "glPushMatrix()",
          "glLoadMatrixx(ptr)", "glLineWidthx(131072)", "glMatrixMode(5889)", "glPopMatrix()"}},
        {11, {}},
        {12, {}},
    };
    for (const Case& c : cases) {
        GLPassState& pass = kind(c.kind);
        // Both variants run back to back in one trace, so a call left out of the first endPass or
        // made twice shifts everything after it.
        const PassTrace calls = traceOf([&] {
            pass.beginPass(frame_.ctx, false);
            pass.endPass(frame_.ctx, false);
            pass.beginPass(frame_.ctx, true);
            pass.endPass(frame_.ctx, true);
        });
        EXPECT_EQ(calls, c.calls) << "kind " << c.kind;
        // Only the outlines and see-through faces of the blended area kinds
        // stop depth writes.
        const bool translucent = c.kind == 2 || c.kind == 7 || c.kind == 8;
        // Kind 4 belongs to the empty group although it blends, because beginPass has already
        // turned its depth writes off.
        const PassTrace depthWrites =
            translucent ? PassTrace({"glDepthMask(0)", "glDepthMask(1)"}) : PassTrace();
        const PassTrace around = traceOf([&] {
            pass.beforeTranslucent();
            pass.afterTranslucent();
        });
        EXPECT_EQ(around, depthWrites) << "kind " << c.kind;
    }
}

TEST_F(PassStateTest, TheContextsModelMatrixIsLoadedOverTheModelViewByTheKindsThatTakeIt) {
    open(true);
    std::int32_t model[16] = {};
    // Each entry is different and has low bits set, from 65543 for the first to 1048583 for the
    // last. A swapped entry or a lost fraction would therefore show.
    for (std::int32_t i = 0; i < 16; ++i) model[i] = 0x10000 * (i + 1) + 7;
    std::vector<std::vector<std::int32_t>> loaded;
    // The trace shows a pointer argument merely as ptr. The sixteen values are copied during the
    // call, so the comparison does not depend on the memory staying unchanged afterwards.
    gl_.onCall("glLoadMatrixx", [&loaded](const graphics::GLCall& c) {
        const auto* m = static_cast<const std::int32_t*>(c.pointer(0));
        loaded.emplace_back(m, m + 16);
        return 0;
    });
    // 5888 selects the model-view stack. The projection that kind 10 pushes uses 5889 and so is
    // told apart from it.
    const PassTrace push = {"glMatrixMode(5888)", "glPushMatrix()", "glLoadMatrixx(ptr)"};
    const PassTrace pop = {"glMatrixMode(5888)", "glPopMatrix()"};
    // Picks out each selection of the model-view together with up to two calls that follow it. A
    // push gives three entries and a pop two, while blend, depth and projection calls are left
    // behind.
    const auto modelCalls = [&](const PassTrace& trace) {
        PassTrace out;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            if (trace[i] != "glMatrixMode(5888)") continue;
            out.push_back(trace[i]);
            // The window stops early at the end of the trace, as with a pop, or at another
            // selection of the model-view, which the outer loop then takes as a new start.
            for (std::size_t j = i + 1; j < trace.size() && j <= i + 2 && trace[j] != "glMatrixMode(5888)";
                 ++j)
                out.push_back(trace[j]);
        }
        return out;
    };
    for (std::int32_t k = 0; k < GLMapRenderer::kBatchKinds; ++k) {
        const bool takes = k == 2 || k == 4 || k == 6 || k == 7 || k == 8;
        GLPassState& pass = kind(k);
        // The matrix must not depend on depthTested, although the depth function of these kinds
        // does.
        for (const bool depthTested : {false, true}) {
            // Set again in every round because the plain run below takes the matrix away.
            frame_.ctx.setModelMatrix(model);
            loaded.clear();
            // Begin and end are traced apart, so a pop that came too early or a second push would
            // land in the wrong half.
            const PassTrace begin = traceOf([&] { pass.beginPass(frame_.ctx, depthTested); });
            const PassTrace end = traceOf([&] { pass.endPass(frame_.ctx, depthTested); });
            EXPECT_EQ(modelCalls(begin), takes ? push : PassTrace()) << "kind " << k;
            EXPECT_EQ(modelCalls(end), takes ? pop : PassTrace()) << "kind " << k;
            // The model matrix goes in after the pass's other state; kind 10
            // loads only its own projection.
            if (takes) {
                // The last three calls of beginPass are the push, which pins it behind the blend
                // and depth changes.
                EXPECT_EQ(PassTrace(begin.end() - 3, begin.end()), push) << "kind " << k;
                // Fatal on purpose: loaded[0] on the next line would be out of range if nothing
                // had been loaded.
                ASSERT_EQ(loaded.size(), 1u) << "kind " << k;
                EXPECT_EQ(loaded[0], std::vector<std::int32_t>(model, model + 16)) << "kind " << k;
            }
            // Without one the pass is as it always was.
            frame_.ctx.setModelMatrix(nullptr);
            const PassTrace plain = traceOf([&] {
                pass.beginPass(frame_.ctx, depthTested);
                pass.endPass(frame_.ctx, depthTested);
            });
            EXPECT_EQ(modelCalls(plain), PassTrace()) << "kind " << k;
        }
    }
    // A matrix given while a pass runs is not popped off what lay below.
    frame_.ctx.setModelMatrix(nullptr);
    // beginPass sees no matrix and pushes nothing. endPass has to go by what was pushed, not by
    // the matrix now in the context, or it would take an entry that belongs to someone else.
    kind(6).beginPass(frame_.ctx, false);
    frame_.ctx.setModelMatrix(model);
    EXPECT_TRUE(traceOf([&] { kind(6).endPass(frame_.ctx, false); }).empty());
    frame_.ctx.setModelMatrix(nullptr);
}

TEST_F(PassStateTest, StyleColourCullingLightingAndBlendKind) {
    open(true);
    // Kind 1 is neither blended nor fogged and has no pass state of its own, so the traces show
    // the effect of the style alone.
    GLPassState& pass = kind(1);
    struct Case {
        MapDrawingStyle style;
        PassTrace begin, end;
    };
    // From 0x80FF4020 read from the low byte up: 0x20 is 32 << 8 = 8192, 0x40 gives 16384, 0xFF
    // gives 65280 and 0x80 gives 32768.
    const std::string colour = "glColor4x(8192, 16384, 65280, 32768)";
    const Case cases[] = {
        // Culling off unless kept.
        {style(0), {colour, "glDisable(2884)"}, {"glEnable(2884)"}},
        {style(kPassKeep), {colour}, {}},
        {style(kPassKeep | kPassLit), {colour, "glEnable(2896)"}, {"glDisable(2896)"}},
        // Blend kind 10 blends; kinds of 13 and above count as 0.
        {style(kPassKeep, 10), {colour, "glEnable(3042)"}, {"glDisable(3042)"}},
        {style(kPassKeep, 23), {colour}, {}},
    };
    for (const Case& c : cases) {
        // Texture -1 means none, so whether blending goes on rests on the style's blend kind
        // alone.
        EXPECT_EQ(traceOf([&] { pass.beginStyle(frame_.ctx, c.style, false, 0x80FF4020u, -1); }), c.begin)
            << c.style.flags << " " << int{c.style.blendKind};
        EXPECT_EQ(traceOf([&] { pass.endStyle(frame_.ctx, c.style); }), c.end)
            << c.style.flags << " " << int{c.style.blendKind};
    }
}

TEST_F(PassStateTest, PremultipliedTextureOfAFoggedKindTestsAlphaAndRestoresTheBlendFunction) {
    open(true);
    // Kind 3 is fogged, which brings in the alpha test (3008). The scene's fog has not been set up
    // here, so the expected calls contain none for fog.
    GLPassState& pass = kind(3);
    const MapDrawingStyle premultiplied = style(kPassKeep, 0, 1025, 2);
    // The style's blend kind is 0, yet blending is switched on: for this type the premultiplied
    // branch decides it. 771 is one minus source alpha, paired here with a source factor of one.
    EXPECT_THAT(traceOf([&] { pass.beginStyle(frame_.ctx, premultiplied, false, 0xFFFFFFFFu, 7); }),
                ElementsAre("glColor4x(65280, 65280, 65280, 65280)", "glTexParameterx(3553, 10241, 9728)",
                            "glTexParameterx(3553, 10240, 9728)", "glEnable(3553)", "glBindTexture(3553, 7)",
                            "glBlendFunc(1, 771)", "glEnable(3008)", "glAlphaFuncx(516, 27852)",
                            "glEnable(3042)"));
    EXPECT_THAT(traceOf([&] { pass.endStyle(frame_.ctx, premultiplied); }),
                ElementsAre("glBlendFunc(770, 771)", "glDisable(3553)", "glDisable(3008)",
                            "glDisable(3042)"));

    // Textured (the texture gives alpha only): no alpha test, and the
    // combiner modulates alpha in the tilted view.
    const PassTrace textured =
        traceOf([&] { pass.beginStyle(frame_.ctx, premultiplied, true, 0xFFFFFFFFu, 7); });
    // With textured set the alpha test is left out, although the kind and the texture are the same
    // as before.
    EXPECT_EQ(std::count(textured.begin(), textured.end(), "glEnable(3008)"), 0);
    // The last nine calls are the combiner's: one enable, two wrap modes and six environment
    // settings. 8448 for 34162 is modulate on alpha.
    EXPECT_THAT(PassTrace(textured.end() - 9, textured.end()),
                ElementsAre("glEnable(3553)", "glTexParameterx(3553, 10242, 33071)",
                            "glTexParameterx(3553, 10243, 33071)", "glTexEnvx(8960, 8704, 34160)",
                            "glTexEnvx(8960, 34161, 7681)", "glTexEnvx(8960, 34162, 8448)",
                            "glTexEnvx(8960, 34176, 34167)", "glTexEnvx(8960, 34184, 34167)",
                            "glTexEnvx(8960, 34185, 5890)"));
    // The combiner is undone first and the shared path follows, so blend function, texture and
    // blending are restored as well. No glDisable(3008) appears because the test was not enabled.
    EXPECT_THAT(traceOf([&] { pass.endStyle(frame_.ctx, premultiplied); }),
                ElementsAre("glTexParameterx(3553, 10242, 10497)", "glTexParameterx(3553, 10243, 10497)",
                            "glTexEnvx(8960, 8704, 8448)", "glTexEnvx(8960, 34161, 8448)",
                            "glTexEnvx(8960, 34162, 7681)", "glTexEnvx(8960, 34176, 34167)",
                            "glBlendFunc(770, 771)", "glDisable(3553)", "glDisable(3042)"));
    // The first frame is closed before the fixture's single frame object is opened again with
    // another view.
    frame_.close();

    // Top down the texture's alpha is replaced by the colour's.
    open(false);
    const PassTrace flat = traceOf([&] { pass.beginStyle(frame_.ctx, premultiplied, true, 0xFFFFFFFFu, 7); });
    // 34162 is the alpha combine and 7681 is replace, where the tilted view had 8448, modulate.
    EXPECT_EQ(std::count(flat.begin(), flat.end(), "glTexEnvx(8960, 34162, 7681)"), 1);
    // Keeps the pair complete, so the combiner and blend state do not stay switched on in the
    // recorder.
    pass.endStyle(frame_.ctx, premultiplied);
}

TEST_F(PassStateTest, TexturesOfBlendedKindsAreClampedExceptTheRepeatingSides) {
    open(true);
    // Blending is missing from both traces below because kind 2 switches it in beginPass, which
    // this test does not call.
    GLPassState& pass = kind(2);
    // Packed kind 3 with sub-value 1 repeats along S.
    const MapDrawingStyle repeatingS = style(kPassKeep, 0, 7, 2, 3 | (1 << 7));
    // 3 | (4 << 7) is 515: sub-value 4 is not one of the repeating ones and bit 14 is clear, so S
    // is clamped too.
    const MapDrawingStyle clamped = style(kPassKeep, 0, 7, 2, 3 | (4 << 7));
    for (const bool clampS : {false, true}) {
        const MapDrawingStyle& s = clampS ? clamped : repeatingS;
        PassTrace begin = {"glColor4x(0, 0, 0, 65280)", "glTexParameterx(3553, 10241, 9728)",
                           "glTexParameterx(3553, 10240, 9728)", "glEnable(3553)", "glBindTexture(3553, 3)"};
        // 10242 is the wrap mode of S and 10243 that of T; 33071 clamps to the edge. The T call is
        // expected in both rounds.
        if (clampS) begin.push_back("glTexParameterx(3553, 10242, 33071)");
        begin.push_back("glTexParameterx(3553, 10243, 33071)");
        EXPECT_EQ(traceOf([&] { pass.beginStyle(frame_.ctx, s, false, 0xFF000000u, 3); }), begin) << clampS;
        PassTrace end;
        // 10497 is repeat. It is expected just where S was clamped, so endStyle has to repeat the
        // packed-texture test that beginStyle made.
        if (clampS) end.push_back("glTexParameterx(3553, 10242, 10497)");
        end.push_back("glTexParameterx(3553, 10243, 10497)");
        end.push_back("glDisable(3553)");
        EXPECT_EQ(traceOf([&] { pass.endStyle(frame_.ctx, s); }), end) << clampS;
    }
    EXPECT_TRUE(passstyle::clamplessS(3 | (9 << 7)));
    // Bit 14 is enough by itself: the sub-value of this number is 0.
    EXPECT_TRUE(passstyle::clamplessS(3 | 0x4000));
    // The sub-value is a repeating one, but the packed kind is 2, and the rule holds for kind 3
    // alone.
    EXPECT_FALSE(passstyle::clamplessS(2 | (1 << 7)));
}

TEST_F(PassStateTest, ShadowKindUsesTheStencilOrFallsBackToTheFarDepth) {
    open(true);
    GLPassState& pass = kind(12);
    const MapDrawingStyle shadow = style(kPassKeep);
    // These calls are the same with and without a stencil. Alpha 0x7F is 127 << 8 = 32512, and the
    // combiner takes the colour from the primary colour and multiplies the two alphas.
    const PassTrace combine = {"glColor4x(0, 0, 0, 32512)",     "glTexEnvx(8960, 8704, 34160)",
                               "glTexEnvx(8960, 34161, 7681)",  "glTexEnvx(8960, 34176, 34167)",
                               "glTexEnvx(8960, 34192, 768)",   "glTexEnvx(8960, 34162, 8448)",
                               "glTexEnvx(8960, 34184, 5890)",  "glTexEnvx(8960, 34200, 770)",
                               "glTexEnvx(8960, 34185, 34167)", "glTexEnvx(8960, 34201, 770)"};
    struct Case {
        bool stencil;
        PassTrace begin, end;
    };
    // 517 is not-equal, used on the stencil in one case and on the depth in the other. Either way
    // the first layer at a pixel passes and the following ones fail.
    const Case cases[] = {
        {true,
         {"glEnable(2960)", "glDisable(2929)", "glStencilFunc(517, 1, 255)", "glStencilOp(7680, 7680, 7681)"},
         {"glTexEnvx(8960, 8704, 8448)", "glDisable(2960)", "glEnable(2929)", "glDisable(3008)"}},
        {false,
         {"glDepthFunc(517)", "glDepthRangex(65535, 65535)"},
         {"glTexEnvx(8960, 8704, 8448)", "glDepthFunc(519)", "glDepthRangex(0, 65535)", "glDisable(3008)"}},
    };
    for (const Case& c : cases) {
        // One pass state serves both cases because it reads the flags at each style. They stay
        // unchanged until endStyle, which has to take the same branch.
        scene_.glState()->setFlags(c.stencil ? graphics::GLState::kHasStencil : 0);
        PassTrace begin = combine;
        begin.insert(begin.end(), c.begin.begin(), c.begin.end());
        // The alpha test is expected last in both cases, after the branch on the stencil.
        begin.push_back("glEnable(3008)");
        begin.push_back("glAlphaFuncx(516, 27852)");
        EXPECT_EQ(traceOf([&] { pass.beginStyle(frame_.ctx, shadow, false, 0x7F000000u, -1); }), begin)
            << c.stencil;
        EXPECT_EQ(traceOf([&] { pass.endStyle(frame_.ctx, shadow); }), c.end) << c.stencil;
    }
}

TEST_F(PassStateTest, UntexturedSeeThroughModelRestoresOnlyTheTextureMode) {
    open(true);
    GLPassState& pass = kind(11);
    // Blend kind 10 would blend without a texture. With one, kind 11 takes the clamping branch
    // before the blend kind is looked at, so no glEnable(3042) is expected.
    const MapDrawingStyle lit = style(kPassLit, 10);
    const PassTrace begin = traceOf([&] { pass.beginStyle(frame_.ctx, lit, false, 0xFF000000u, 5); });
    // Culling off, lighting on, the texture bound; no blending for a
    // texture outside the blended kinds without a blending style.
    EXPECT_EQ(begin[1], "glDisable(2884)");
    EXPECT_EQ(begin[2], "glEnable(2896)");
    EXPECT_EQ(std::count(begin.begin(), begin.end(), "glBindTexture(3553, 5)"), 1);
    EXPECT_EQ(std::count(begin.begin(), begin.end(), "glEnable(3042)"), 0);
    // The last combiner setting ends the trace: the stencil, depth and alpha-test steps after it
    // belong to kind 12.
    EXPECT_EQ(begin.back(), "glTexEnvx(8960, 34201, 770)");
    EXPECT_THAT(traceOf([&] { pass.endStyle(frame_.ctx, lit); }), ElementsAre("glTexEnvx(8960, 8704, 8448)"));
}

TEST_F(PassStateTest, FoggedKindsSwitchFogOnOnlyWhenTheSceneHasFog) {
    open(true);
    const MapDrawingStyle plain = style(kPassKeep);
    // The default test skin has fog at every scale.
    renderer_.setupSceneState(frame_.ctx, 0);
    // Stops the test if the skin gave no fog; the fogged kinds would otherwise all fail for a
    // reason outside the pass states.
    ASSERT_TRUE(renderer_.fogEnabled());
    for (std::int32_t k = 0; k < GLMapRenderer::kBatchKinds; ++k) {
        GLPassState& pass = kind(k);
        const bool fogged = k == 3 || k == 9 || k == 10;
        // No texture and culling kept, so for the fogged kinds the fog calls stand beside little
        // else. 2912 is fog, 7424 flat and 7425 smooth shading.
        const PassTrace begin = traceOf([&] { pass.beginStyle(frame_.ctx, plain, false, 0, -1); });
        const PassTrace end = traceOf([&] { pass.endStyle(frame_.ctx, plain); });
        EXPECT_EQ(std::count(begin.begin(), begin.end(), "glEnable(2912)"), fogged ? 1 : 0) << k;
        EXPECT_EQ(std::count(begin.begin(), begin.end(), "glShadeModel(7424)"), fogged ? 1 : 0) << k;
        EXPECT_EQ(std::count(end.begin(), end.end(), "glDisable(2912)"), fogged ? 1 : 0) << k;
        EXPECT_EQ(std::count(end.begin(), end.end(), "glShadeModel(7425)"), fogged ? 1 : 0) << k;
    }
    renderer_.setupSceneState(frame_.ctx, GLMapRenderer::kNoFog);
    const PassTrace begin = traceOf([&] { kind(3).beginStyle(frame_.ctx, plain, false, 0, -1); });
    EXPECT_EQ(std::count(begin.begin(), begin.end(), "glEnable(2912)"), 0);
    const PassTrace end = traceOf([&] { kind(3).endStyle(frame_.ctx, plain); });
    // Nothing at all is undone: culling was kept and there was no light, texture, blending or fog,
    // so endStyle makes no call.
    EXPECT_TRUE(end.empty());
}

TEST_F(PassStateTest, DrawEnablesAnArrayForEachFormatBitAndDisablesItAfter) {
    // No frame is opened here because draw works from the arrays and the kind alone, without a
    // context.
    const std::int32_t positions[12] = {};
    const std::int8_t normals[12] = {};
    const std::int32_t texCoords[8] = {};
    const std::uint32_t colours[4] = {};
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    BatchArrays all;
    all.vertexFormat =
        BatchArrays::kPositions | BatchArrays::kNormals | BatchArrays::kTexCoords | BatchArrays::kColours;
    all.positions = positions;
    all.normals = normals;
    all.texCoords = texCoords;
    all.colours = colours;
    all.indices = indices;
    all.indexCount = 6;
    std::int32_t drawn = 0;
    // The arrays are disabled in the reverse order of enabling. No glBindBuffer appears since both
    // buffer names are 0 and the pointers lead to client memory.
    EXPECT_THAT(traceOf([&] { drawn = kind(3).draw(all); }),
                ElementsAre("glEnableClientState(32884)", "glVertexPointer(3, 5132, 0, ptr)",
                            "glEnableClientState(32885)", "glNormalPointer(5120, 0, ptr)",
                            "glEnableClientState(32888)", "glTexCoordPointer(2, 5132, 0, ptr)",
                            "glEnableClientState(32886)", "glColorPointer(4, 5121, 0, ptr)",
                            "glDrawElements(4, 6, 5123, ptr)", "glDisableClientState(32886)",
                            "glDisableClientState(32888)", "glDisableClientState(32885)",
                            "glDisableClientState(32884)"));
    // Six indices at three per triangle.
    EXPECT_EQ(drawn, 2);
    // The trace hides addresses, so they are checked by position: call 1 is glVertexPointer and
    // call 8 glDrawElements, each with the pointer as its fourth argument.
    EXPECT_EQ(gl_.calls()[1].pointer(3), positions);
    EXPECT_EQ(gl_.calls()[8].pointer(3), indices);

    // From buffer objects, offsets 0; kind 10 draws lines.
    BatchArrays lines;
    lines.vertexFormat = BatchArrays::kPositions;
    lines.arrayBuffer = 5;
    lines.indexBuffer = 6;
    lines.indexCount = 4;
    // The index pointer is null and the draw is still indexed, because buffer 6 makes null mean
    // offset 0. Mode 1 is lines, so 4 indices count as 2. Both buffers are released at the end.
    EXPECT_THAT(traceOf([&] { drawn = kind(10).draw(lines); }),
                ElementsAre("glBindBuffer(34962, 5)", "glBindBuffer(34963, 6)", "glEnableClientState(32884)",
                            "glVertexPointer(3, 5132, 0, null)", "glDrawElements(1, 4, 5123, null)",
                            "glDisableClientState(32884)", "glBindBuffer(34963, 0)",
                            "glBindBuffer(34962, 0)"));
    EXPECT_EQ(drawn, 2);

    // Without indices the vertices in their order.
    BatchArrays unindexed = all;
    // The copied pointers for normals, texture coordinates and colours are still set; the format
    // bits decide, so no calls for them are expected.
    unindexed.vertexFormat = BatchArrays::kPositions;
    unindexed.indices = nullptr;
    unindexed.indexCount = 0;
    unindexed.vertexCount = 3;
    EXPECT_THAT(traceOf([&] { drawn = kind(3).draw(unindexed); }),
                ElementsAre("glEnableClientState(32884)", "glVertexPointer(3, 5132, 0, ptr)",
                            "glDrawArrays(4, 0, 3)", "glDisableClientState(32884)"));
    EXPECT_EQ(drawn, 1);

    // Nothing to draw without positions or a count.
    BatchArrays none = all;
    none.vertexFormat = BatchArrays::kNormals;
    BatchArrays noIndices = all;
    // indexCount is still 6, but with neither a pointer nor an index buffer the draw falls back to
    // vertexCount, which is 0.
    noIndices.indices = nullptr;
    BatchArrays empty = all;
    empty.indexCount = 0;
    for (const BatchArrays& a : {none, noIndices, empty}) {
        // An empty trace shows that draw gives up before binding or enabling anything. drawn still
        // held 1 from the draw above, so the 0 checked next comes from this call.
        EXPECT_TRUE(traceOf([&] { drawn = kind(3).draw(a); }).empty());
        EXPECT_EQ(drawn, 0);
    }
}

}  // namespace

}  // namespace render
