// The default skin's three 3D objects (the halo ring, the cursor arrow and
// the sky dome) loaded with the skin as the program loads it, walked as a
// map's mesh leaves into the GL draw state's mesh store and drawn by its
// batch pass through the system's Mesa (llvmpipe, headless) in a tilted
// view.  A model is two map units across and even the coarsest tilted level
// shows about two units on the page, so each model gets a picture of its
// own.  The setup script installs Mesa; without it this fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/decode/MapPainter.h"
#include "mapwriter/SkinModelWriter.h"
#include "render/context/MapRenderContext.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/GLFrameScene.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render {
namespace {

constexpr const char* kModelsMissingMesa =
    "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
constexpr os::Point kModelsSize{320, 240};
constexpr graphics::Color kModelsGround = graphics::color::make(0xE8, 0xE4, 0xD8);
// The coarsest level that still tilts, as far as it tilts there.
constexpr float kModelsLevel = 9;
constexpr std::int32_t kModelsTilt = 65;
constexpr std::uint32_t kModelsChannelTolerance = 2;
constexpr std::uint32_t kModelsMismatchBudget = 40;

std::int32_t modelsDistance(graphics::Color a, graphics::Color b) {
    std::int32_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t x =
            static_cast<std::int32_t>((a >> shift) & 0xFF) - static_cast<std::int32_t>((b >> shift) & 0xFF);
        d += x < 0 ? -x : x;
    }
    return d;
}

class DefaultSkinModelsGL : public testing::DefaultMapSkinLook {
protected:
    DefaultSkinModelsGL() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, kModelsSize.x, kModelsSize.y) {}

    // The tilted view whose centre lies at the map point.
    MapViewport viewAt(os::Point centre) const {
        MapViewport view;
        view.setScreenRect(kModelsSize, 0);
        view.setScale(kModelsSize, units_, nullptr, kModelsLevel);
        view.setCenter(nullptr, centre);
        view.setTilt(kModelsSize, kModelsTilt);
        return view;
    }

    // Draws model m, standing at the map's origin, as a frame's 3D pass
    // draws the mesh leaves that reached the draw state, onto a page of the
    // ground colour.
    void drawModel(testing::GLFrameScene& gl, std::uint32_t m, const MapViewport& view,
                   graphics::Painter& page) {
        Skin* skin = skin_->skin();
        MapDrawStateGL* state = gl.drawStateFor(view);
        ASSERT_NE(state, nullptr);
        MapRenderContext ctx(FrameScreen{kModelsSize.x, kModelsSize.y, 0}, nullptr, &units_, nullptr, false);
        RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount) = 0;
        ctx.begin(&page, os::Rect(0, 0, kModelsSize.x, kModelsSize.y), view, os::RefPtr<Skin>(skin),
                  FrameScreen{kModelsSize.x, kModelsSize.y, 0}, state, false, true);
        ASSERT_TRUE(state->hasActiveScene());
        ctx.clearGLSceneOnce();
        ctx.setStage(2);
        map::MapPainter painter;
        EXPECT_NO_THROW(painter.drawInContext(ctx, *skin->model(m)));
        state->setupScene();
        const std::int32_t result = state->drawBatches(0);
        state->endFrame(result);
        ctx.endFrame();
        graphics::GLSceneContext::current()->host()->compose(page);
    }

    testing::FixedUnits units_;
};

// Each model is drawn in the colour the skin gives its type: the flat halo
// and arrow unlit, exactly that colour; the dome lit, in shades of it.  The
// ring leaves its middle free, the arrow its sides beside the shaft.
TEST_F(DefaultSkinModelsGL, TheHaloTheArrowAndTheSkyDomeInTheirOwnColours) {
    Skin* skin = skin_->skin();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->modelCount(), std::size(map::writer::kSkinModelFiles));
    testing::GLFrameScene gl(kModelsSize);
    ASSERT_TRUE(gl.ready()) << kModelsMissingMesa;

    const std::int32_t unit = map::writer::kSkinModelUnit;
    const struct {
        const char* picture;
        std::uint16_t type;
        bool lit;
        // How far north of the model the view's centre lies, in map units:
        // south of the dome, which shows its near half.
        std::int32_t centreNorth;
        // Pixels of the model's colour and of the ground.
        os::Point onModel;
        os::Point onGround;
    } cases[] = {
        {"gl_skin_model_halo", map::writer::kHaloRingType, false, 0, {160, 10}, {160, 120}},
        {"gl_skin_model_arrow", map::writer::kArrowType, false, 0, {160, 120}, {100, 200}},
        {"gl_skin_model_sky", map::writer::kDomeType, true, -unit * 3 / 4, {160, 100}, {160, 220}},
    };
    ASSERT_EQ(std::size(cases), skin->modelCount());
    for (std::uint32_t m = 0; m < skin->modelCount(); ++m) {
        const auto& c = cases[m];
        SCOPED_TRACE(c.picture);
        const MapViewport view = viewAt(os::Point{0, c.centreNorth});
        const PolygonStyleBand* band = skin->polygonBandForView(view, c.type);
        ASSERT_NE(band, nullptr) << "the skin has no style for the model's type";
        const graphics::Color fill = band->fillColor & 0xFFFFFF;

        graphics::Painter page =
            graphics::testing::makePainter(graphics::Argb32, kModelsSize.x, kModelsSize.y, kModelsGround);
        drawModel(gl, m, view, page);
        EXPECT_NE(graphics::testing::saveForLooking(page, c.picture), "");
        EXPECT_GT(RenderCounters::at(RenderCounters::k3DRenderingTrianglesCount), 0u);

        const auto at = [&](os::Point p) { return graphics::testing::nativeAt(page, p.x, p.y) & 0xFFFFFF; };
        EXPECT_LE(modelsDistance(at(c.onGround), kModelsGround & 0xFFFFFF), 3) << std::hex << at(c.onGround);
        EXPECT_GT(modelsDistance(at(c.onModel), kModelsGround & 0xFFFFFF), 3) << std::hex << at(c.onModel);
        std::int32_t covered = 0;
        std::int32_t keyed = 0;
        std::vector<graphics::Color> shades;
        for (std::int32_t y = 0; y < kModelsSize.y; ++y) {
            for (std::int32_t x = 0; x < kModelsSize.x; ++x) {
                const graphics::Color p = at(os::Point{x, y});
                if ((p | 0xFF000000u) == graphics::GLSceneHost::kKeyColour) ++keyed;
                if (modelsDistance(p, kModelsGround & 0xFFFFFF) <= 3) continue;
                ++covered;
                bool known = false;
                for (const graphics::Color s : shades) known = known || modelsDistance(s, p) < 9;
                if (!known) shades.push_back(p);
            }
        }
        EXPECT_EQ(keyed, 0);
        EXPECT_GT(covered, kModelsSize.x * kModelsSize.y / 10);
        if (!c.lit) {
            // One colour, the style's (to GL's rounding), wherever the
            // model is.
            EXPECT_LE(modelsDistance(at(c.onModel), fill), 6) << std::hex << at(c.onModel);
            EXPECT_EQ(shades.size(), 1u);
        } else {
            // Facets turned apart by the light, each a darker or lighter
            // shade of the style's colour: blue over red.
            EXPECT_GE(shades.size(), 3u);
            for (const graphics::Color s : shades)
                EXPECT_GT(graphics::color::blue(s), graphics::color::red(s) + 40) << std::hex << s;
        }
        EXPECT_EQ(graphics::testing::compareWithGoldenWithin(page, __FILE__, c.picture,
                                                             kModelsChannelTolerance, kModelsMismatchBudget),
                  "");
    }
}

}  // namespace
}  // namespace render
