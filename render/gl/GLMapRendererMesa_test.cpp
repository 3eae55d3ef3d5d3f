// The renderer's scene state and pass states through the system's Mesa
// (llvmpipe, headless): an extruded box in the tilted view, lit from the
// scene's light direction, drawn with and without the skin's fog.  The setup
// script installs Mesa; without it this fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/TextureCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/formats/PackedStyle16.h"
#include "platform/testing/SoftwareGL.h"
#include "render/context/FrameProjection.h"
#include "render/gl/Batch3D.h"
#include "render/gl/GLES1MapRenderer.h"
#include "render/gl/GLPassState.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/SkinnedFrame.h"

namespace render {

namespace {

constexpr const char* kMesaMissingMesa = "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
constexpr std::int32_t kMesaWidth = testing::SkinnedFrame::kSize.x;
constexpr std::int32_t kMesaHeight = testing::SkinnedFrame::kSize.y;
constexpr graphics::Color kMesaSky = graphics::color::make(0xF0, 0xF0, 0xE8);
constexpr graphics::Color kMesaBox = graphics::color::make(0xC0, 0x60, 0x30);
constexpr graphics::Color kMesaFog = graphics::color::make(0x80, 0x90, 0xB0);
constexpr std::uint32_t kMesaChannelTolerance = 2;
constexpr std::uint32_t kMesaMismatchBudget = 24;

// A pbuffer scene of the test pictures' size over the system's Mesa, and
// the renderer that draws one frame's 3D into it: begin opens the frame
// in the view and sets the scene state up, finish checks GL reported no
// error and lays the scene over the target.
class MesaPicture {
public:
    MesaPicture() {
        if (!symbols_.loaded()) return;
        scene_ = std::make_unique<graphics::GLSceneContext>(symbols_);
        if (!scene_->bind(&surface_, kMesaWidth, kMesaHeight)) {
            scene_.reset();
            return;
        }
        platform::testing::keepGLDriverLoaded();
    }

    bool ready() const { return scene_ != nullptr; }
    graphics::GLState& state() { return *scene_->glState(); }
    GLES1MapRenderer& renderer() { return *renderer_; }

    void begin(testing::SkinnedFrame& frame, const MapViewport& view, graphics::Color clear,
               std::uint32_t sceneFlags) {
        frame_ = &frame;
        frame.open(nullptr, view);
        renderer_ = std::make_unique<GLES1MapRenderer>(state());
        scene_->host()->beginDrawing();
        renderer_->clear(clear, true);
        renderer_->setupSceneState(frame.ctx, sceneFlags);
    }

    void finish(graphics::Painter& target) {
        renderer_->resetSceneState();
        EXPECT_EQ(state().functions().glGetError(), graphics::gl::kNoError);
        scene_->host()->compose(target);
        scene_->host()->endDrawing();
        frame_->close();
    }

private:
    graphics::GLLibrarySymbols symbols_;
    graphics::Painter surface_{graphics::Argb32, kMesaWidth, kMesaHeight};
    std::unique_ptr<graphics::GLSceneContext> scene_;
    std::unique_ptr<GLES1MapRenderer> renderer_;
    testing::SkinnedFrame* frame_ = nullptr;
};

testing::SkinDataBuilder mesaBoxSkin() {
    testing::SkinDataBuilder data;
    data.colour(67, graphics::color::make(0x50, 0x50, 0x50));
    data.colour(68, graphics::color::make(0xC0, 0xC0, 0xC0));
    data.fogs({graphics::FogRecord{10, 0, kMesaFog, 0, 100}});
    return data;
}

// A box of side 2a and height h standing on the ground at (x, y), as
// triangles of its four walls and its roof, each face with its outward
// normal, relative to the eye.
struct MesaBox {
    MesaBox() = default;

    std::vector<std::int32_t> positions;
    std::vector<std::int8_t> normals;
    std::vector<std::uint16_t> indices;
    // Each face's corners at the texture's corners (16.16).
    std::vector<std::int32_t> texCoords;

    MesaBox(const os::Point3& eye, std::int32_t x, std::int32_t y, std::int32_t a, std::int32_t h) {
        const std::int32_t x0 = x - a - eye.x, x1 = x + a - eye.x;
        const std::int32_t y0 = y - a - eye.y, y1 = y + a - eye.y;
        const std::int32_t z0 = -eye.z, z1 = h - eye.z;
        face({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -127, 0});
        face({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {127, 0, 0});
        face({x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {0, 127, 0});
        face({x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {-127, 0, 0});
        face({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 127});
    }

    void face(const os::Point3& a, const os::Point3& b, const os::Point3& c, const os::Point3& d,
              const os::Point3& n) {
        const auto first = static_cast<std::uint16_t>(positions.size() / 3);
        for (const os::Point3& p : {a, b, c, d}) {
            positions.insert(positions.end(), {p.x, p.y, p.z});
            normals.insert(normals.end(), {static_cast<std::int8_t>(n.x), static_cast<std::int8_t>(n.y),
                                           static_cast<std::int8_t>(n.z)});
        }
        texCoords.insert(texCoords.end(), {0, 0, 0x10000, 0, 0x10000, 0x10000, 0, 0x10000});
        for (const std::uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<std::uint16_t>(first + i));
    }
};

class RendererMesa : public ::testing::Test {
protected:
    RendererMesa() : data_(mesaBoxSkin()), frame_(data_) {}

    void SetUp() override { platform::testing::useHeadlessSoftwareGL(); }

    // Draws the box in a tilted view into a painter; false when GL is not
    // there.
    bool drawBox(std::uint32_t sceneFlags, graphics::Painter& target) {
        MesaPicture picture;
        if (!picture.ready()) return false;
        MapViewport view = testing::SkinnedFrame::halfView();
        view.setTilt(testing::SkinnedFrame::kSize, 25);
        view.setRotation(30);
        picture.begin(frame_, view, kMesaSky, sceneFlags);
        const os::Point c = view.center;
        const MesaBox box(frame_.ctx.perspective().eye, c.x, c.y + 900, 800, 1400);
        BatchArrays arrays;
        arrays.vertexFormat = BatchArrays::kPositions | BatchArrays::kNormals;
        arrays.positions = box.positions.data();
        arrays.normals = box.normals.data();
        arrays.indices = box.indices.data();
        arrays.indexCount = static_cast<std::int32_t>(box.indices.size());
        // Kind 3 takes fog; the style is lit and drawn from both sides.
        GLPassState& pass = *picture.renderer().batchKind(3);
        MapDrawingStyle lit;
        lit.flags = MapDrawingStyle::kLit;
        pass.beginPass(frame_.ctx, false);
        pass.beginStyle(frame_.ctx, lit, false, kMesaBox, -1);
        const std::int32_t triangles = pass.draw(arrays);
        pass.endStyle(frame_.ctx, lit);
        pass.endPass(frame_.ctx, false);
        EXPECT_EQ(triangles, 10);
        picture.finish(target);
        return true;
    }

    // Two overlapping shadow quads of the shadow kind over a white frame,
    // with the stencil or (stencil taken away) the far-depth fallback;
    // false when GL is not there.  stencilThere: the surface had one.
    bool drawShadows(bool useStencil, graphics::Painter& target, bool& stencilThere) {
        MesaPicture picture;
        if (!picture.ready()) return false;
        graphics::GLState& state = picture.state();
        stencilThere = (state.flags() & graphics::GLState::kHasStencil) != 0;
        if (!useStencil) state.setFlags(state.flags() & ~graphics::GLState::kHasStencil);
        MapViewport view = testing::SkinnedFrame::halfView();
        view.setTilt(testing::SkinnedFrame::kSize, 25);
        picture.begin(frame_, view, graphics::color::make(0xFF, 0xFF, 0xFF), GLMapRenderer::kNoFog);
        GLES1MapRenderer& renderer = picture.renderer();
        // Quads straight in clip space.
        renderer.matrixMode(0);
        renderer.loadMatrix(nullptr);
        renderer.matrixMode(1);
        renderer.loadMatrix(nullptr);
        // Shadows are drawn inside the blended pass of the buildings' kind.
        GLPassState& buildings = *renderer.batchKind(8);
        GLPassState& pass = *renderer.batchKind(12);
        const MapDrawingStyle shadow;
        const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        buildings.beginPass(frame_.ctx, false);
        pass.beginPass(frame_.ctx, false);
        for (const std::int32_t left : {-39322, -13107}) {
            // 0.8 wide, from left; 1.0 high.
            const std::int32_t right = left + 52429;
            const std::int32_t quad[12] = {left,  -32768, 0, right, -32768, 0,
                                           right, 32768,  0, left,  32768,  0};
            BatchArrays arrays;
            arrays.vertexFormat = BatchArrays::kPositions;
            arrays.positions = quad;
            arrays.indices = indices;
            arrays.indexCount = 6;
            pass.beginStyle(frame_.ctx, shadow, false, 0x7F000000u, -1);
            pass.draw(arrays);
            pass.endStyle(frame_.ctx, shadow);
        }
        pass.endPass(frame_.ctx, false);
        buildings.endPass(frame_.ctx, false);
        picture.finish(target);
        return true;
    }

    testing::SkinDataBuilder data_;
    testing::SkinnedFrame frame_;
};

std::int32_t mesaChannelDistance(graphics::Color a, graphics::Color b) {
    std::int32_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t x =
            static_cast<std::int32_t>((a >> shift) & 0xFF) - static_cast<std::int32_t>((b >> shift) & 0xFF);
        d += x < 0 ? -x : x;
    }
    return d;
}

TEST_F(RendererMesa, ExtrudedBoxLitFromTheLightWithAndWithoutFog) {
    graphics::Painter clear =
        graphics::testing::makePainter(graphics::Argb32, kMesaWidth, kMesaHeight, kMesaSky);
    graphics::Painter fogged =
        graphics::testing::makePainter(graphics::Argb32, kMesaWidth, kMesaHeight, kMesaSky);
    ASSERT_TRUE(drawBox(GLMapRenderer::kNoFog, clear)) << kMesaMissingMesa;
    ASSERT_TRUE(drawBox(0, fogged)) << kMesaMissingMesa;
    EXPECT_NE(graphics::testing::saveForLooking(clear, "gl_box_lit"), "");
    EXPECT_NE(graphics::testing::saveForLooking(fogged, "gl_box_lit_fog"), "");

    // The box covers pixels in both, and its faces are shaded apart by the
    // light: more than one colour on the box.
    std::int32_t covered = 0;
    std::int32_t nearerFog = 0;
    std::vector<graphics::Color> shades;
    for (std::int32_t y = 0; y < kMesaHeight; ++y) {
        for (std::int32_t x = 0; x < kMesaWidth; ++x) {
            const graphics::Color a = graphics::testing::nativeAt(clear, x, y) & 0xFFFFFF;
            const graphics::Color b = graphics::testing::nativeAt(fogged, x, y) & 0xFFFFFF;
            if (mesaChannelDistance(a, kMesaSky) <= 6) continue;
            ++covered;
            if (mesaChannelDistance(b, kMesaFog) < mesaChannelDistance(a, kMesaFog)) ++nearerFog;
            bool known = false;
            for (const graphics::Color s : shades) known = known || mesaChannelDistance(s, a) < 12;
            if (!known) shades.push_back(a);
        }
    }
    EXPECT_GT(covered, 200);
    EXPECT_GE(shades.size(), 2u);
    // Fog draws the box towards the fog colour.
    EXPECT_GT(nearerFog, covered * 3 / 4);

    EXPECT_EQ(graphics::testing::compareWithGoldenWithin(clear, __FILE__, "gl_box_lit", kMesaChannelTolerance,
                                                         kMesaMismatchBudget),
              "");
    EXPECT_EQ(graphics::testing::compareWithGoldenWithin(fogged, __FILE__, "gl_box_lit_fog",
                                                         kMesaChannelTolerance, kMesaMismatchBudget),
              "");
}

TEST_F(RendererMesa, ShadowsOverlapOnceWithTheStencilAndWithTheFarDepthFallback) {
    for (const bool useStencil : {true, false}) {
        graphics::Painter target =
            graphics::testing::makePainter(graphics::Argb32, kMesaWidth, kMesaHeight, kMesaSky);
        bool stencilThere = false;
        ASSERT_TRUE(drawShadows(useStencil, target, stencilThere)) << kMesaMissingMesa;
        if (useStencil && !stencilThere) continue;
        EXPECT_NE(graphics::testing::saveForLooking(target,
                                                    useStencil ? "gl_shadows_stencil" : "gl_shadows_depth"),
                  "");
        const std::int32_t row = kMesaHeight / 2;
        const auto at = [&](std::int32_t x) {
            return graphics::testing::nativeAt(target, x, row) & 0xFFFFFF;
        };
        // Quarter, middle (both quads) and three quarters across: one shadow
        // each, as dark as the others; beyond the quads the white frame.
        const graphics::Color once = at(kMesaWidth * 3 / 10);
        // Half black over white: darker, but not black.
        EXPECT_GT(mesaChannelDistance(once, 0xFFFFFF), 3 * 100) << std::hex << once;
        EXPECT_GT(mesaChannelDistance(once, 0), 3 * 100) << std::hex << once;
        EXPECT_LE(mesaChannelDistance(at(kMesaWidth / 2), once), 6) << useStencil;
        EXPECT_LE(mesaChannelDistance(at(kMesaWidth * 7 / 10), once), 6) << useStencil;
        EXPECT_LE(mesaChannelDistance(at(kMesaWidth - 4), 0xFFFFFF), 6) << useStencil;
    }
}

constexpr std::uint16_t kMesaRouteType = 23;
constexpr std::uint16_t kMesaHouseType = 19;
constexpr graphics::Color kMesaRoute = graphics::color::make(0x20, 0x40, 0xF0);

testing::SkinDataBuilder mesaRouteSkin() {
    testing::SkinDataBuilder data = mesaBoxSkin();
    data.add(testing::areaRecord(kMesaRouteType, kMesaRouteType, 30, kMesaRoute));
    data.add(testing::areaRecord(kMesaHouseType, kMesaHouseType, 30, kMesaBox));
    // GLInvisibleRouteOpacity: half.
    data.general(13, 128);
    return data;
}

// Copies the mesh into a new buffer of the key in the batch.
void mesaFill(Batch3D& batch, const Batch3DStyleKey& key, const MesaBox& mesh) {
    const auto vertices = static_cast<std::int32_t>(mesh.positions.size() / 3);
    const std::int32_t index = batch.findOrAddBuffer(key, vertices);
    ASSERT_GE(index, 0);
    std::int32_t* v = batch.addVertices(index, vertices);
    ASSERT_NE(v, nullptr);
    std::copy(mesh.positions.begin(), mesh.positions.end(), v);
    if ((key.flags & Batch3DStyleKey::kNormals) != 0) {
        std::int8_t* n = batch.addNormals(index, vertices);
        ASSERT_NE(n, nullptr);
        std::copy(mesh.normals.begin(), mesh.normals.end(), n);
    }
    if ((key.flags & Batch3DStyleKey::kTextured) != 0) {
        std::int32_t* t = batch.addTexCoords(index, vertices);
        ASSERT_NE(t, nullptr);
        std::copy(mesh.texCoords.begin(), mesh.texCoords.end(), t);
    }
    std::int32_t first = 0;
    // The mesh's indices count from its first vertex, added just before.
    std::uint16_t* i =
        batch.addIndices(index, static_cast<std::int32_t>(mesh.indices.size()), vertices, &first);
    ASSERT_NE(i, nullptr);
    for (std::size_t k = 0; k < mesh.indices.size(); ++k)
        i[k] = static_cast<std::uint16_t>(first + mesh.indices[k]);
}

// The route strip and the house of the see-through picture, drawn as the
// batches of kinds 2 and 8; with seeThrough the routes' pass follows.
bool mesaRouteAndHouse(bool seeThrough, graphics::Painter& target) {
    testing::SkinDataBuilder data = mesaRouteSkin();
    testing::SkinnedFrame frame(data);
    MesaPicture picture;
    if (!picture.ready()) return false;
    graphics::GLState& state = picture.state();
    MapViewport view = testing::SkinnedFrame::halfView();
    view.setTilt(testing::SkinnedFrame::kSize, 25);
    picture.begin(frame, view, kMesaSky, GLMapRenderer::kNoFog);
    GLES1MapRenderer& renderer = picture.renderer();

    const os::Point3 eye = frame.ctx.perspective().eye;
    const os::Point c = view.center;
    // The route: a flat strip from the front of the view to well behind
    // the house.
    MesaBox route;
    route.positions = {c.x - 150 - eye.x, c.y + 1900 - eye.y, -eye.z,
                       c.x + 150 - eye.x, c.y + 1900 - eye.y, -eye.z,
                       c.x + 150 - eye.x, c.y + 4500 - eye.y, -eye.z,
                       c.x - 150 - eye.x, c.y + 4500 - eye.y, -eye.z};
    route.indices = {0, 1, 2, 0, 2, 3};
    const MesaBox house(eye, c.x, c.y + 900, 800, 2600);

    map::PackedStyle16 routeStyle;
    routeStyle.set(3, 9, 0, 0);
    map::PackedStyle16 houseStyle;
    houseStyle.set(3, 2, 0, 0);
    Batch3DStyleKey routeKey;
    routeKey.type = kMesaRouteType;
    routeKey.style = routeStyle.value();
    Batch3DStyleKey houseKey;
    houseKey.type = kMesaHouseType;
    houseKey.style = houseStyle.value();
    houseKey.flags = Batch3DStyleKey::kNormals;

    Batch3D routes;
    Batch3D houses;
    routes.init(2, nullptr, &state);
    houses.init(8, nullptr, &state);
    mesaFill(routes, routeKey, route);
    mesaFill(houses, houseKey, house);
    const Batch3DDrawItem routeItem{&routes, &eye, 0};
    const Batch3DDrawItem houseItem{&houses, &eye, 0};
    renderer.drawSets(&routeItem, 1, frame.ctx);
    renderer.drawSets(&houseItem, 1, frame.ctx);
    if (seeThrough) renderer.drawSeeThrough(&routeItem, 1, frame.ctx);
    picture.finish(target);
    return true;
}

TEST(RouteMesaPicture, RouteBehindAHouseShowsThroughInTheSeeThroughPass) {
    platform::testing::useHeadlessSoftwareGL();
    graphics::Painter covered =
        graphics::testing::makePainter(graphics::Argb32, kMesaWidth, kMesaHeight, kMesaSky);
    graphics::Painter through =
        graphics::testing::makePainter(graphics::Argb32, kMesaWidth, kMesaHeight, kMesaSky);
    ASSERT_TRUE(mesaRouteAndHouse(false, covered)) << kMesaMissingMesa;
    ASSERT_TRUE(mesaRouteAndHouse(true, through)) << kMesaMissingMesa;
    EXPECT_NE(graphics::testing::saveForLooking(through, "gl_route_see_through"), "");
    // The pass changes only pixels of the house, towards the route's blue.
    std::int32_t changed = 0;
    for (std::int32_t y = 0; y < kMesaHeight; ++y) {
        for (std::int32_t x = 0; x < kMesaWidth; ++x) {
            const graphics::Color a = graphics::testing::nativeAt(covered, x, y) & 0xFFFFFF;
            const graphics::Color b = graphics::testing::nativeAt(through, x, y) & 0xFFFFFF;
            if (mesaChannelDistance(a, b) <= 6) continue;
            ++changed;
            EXPECT_GT(mesaChannelDistance(a, kMesaSky), 6) << x << ", " << y;
            EXPECT_LT(mesaChannelDistance(b, kMesaRoute), mesaChannelDistance(a, kMesaRoute))
                << x << ", " << y;
        }
    }
    EXPECT_GT(changed, 50);
    EXPECT_EQ(graphics::testing::compareWithGoldenWithin(through, __FILE__, "gl_route_see_through",
                                                         kMesaChannelTolerance, kMesaMismatchBudget),
              "");
}

// A pbuffer of the test frame's size, current while it lives, on an EGL
// configuration with a depth buffer and either an 8-bit stencil buffer or
// none at all: the program's own configuration choice asks for no stencil
// and llvmpipe gives it none, so this is how the stencil path gets a real
// stencil.  The GL state's stencil flag follows the configuration found.
class MesaStencilSurface {
public:
    MesaStencilSurface(graphics::GLState& state, bool stencil) : gl_(state.functions()) {
        namespace gl = graphics::gl;
        display_ = state.openDisplay(nullptr);
        if (display_ == nullptr) return;
        platform::testing::keepGLDriverLoaded();
        const graphics::EGLint attributes[] = {gl::kEglRedSize,     8,
                                               gl::kEglGreenSize,   8,
                                               gl::kEglBlueSize,    8,
                                               gl::kEglDepthSize,   16,
                                               gl::kEglStencilSize, stencil ? 8 : 0,
                                               gl::kEglSurfaceType, gl::kEglPbufferBit,
                                               gl::kEglNone};
        graphics::EGLConfig configs[64] = {};
        graphics::EGLint count = 0;
        if (gl_.eglChooseConfig(display_, attributes, configs, 64, &count) == gl::kEglFalse) return;
        graphics::EGLConfig config = nullptr;
        for (graphics::EGLint i = 0; i < count && config == nullptr; ++i) {
            graphics::EGLint size = -1;
            gl_.eglGetConfigAttrib(display_, configs[i], gl::kEglStencilSize, &size);
            if (stencil ? size >= 8 : size == 0) config = configs[i];
        }
        if (config == nullptr) return;
        const graphics::EGLint size[] = {gl::kEglWidth, kMesaWidth, gl::kEglHeight, kMesaHeight,
                                         gl::kEglNone};
        surface_ = gl_.eglCreatePbufferSurface(display_, config, size);
        const graphics::EGLint version[] = {gl::kEglContextClientVersion, 1, gl::kEglNone};
        context_ = gl_.eglCreateContext(display_, config, nullptr, version);
        if (surface_ == nullptr || context_ == nullptr) return;
        if (gl_.eglMakeCurrent(display_, surface_, surface_, context_) == gl::kEglFalse) return;
        state.setFlags(stencil ? state.flags() | graphics::GLState::kHasStencil
                               : state.flags() & ~graphics::GLState::kHasStencil);
        state.setFrameSize(kMesaWidth, kMesaHeight);
        gl_.glViewport(0, 0, kMesaWidth, kMesaHeight);
        // The program's GL defaults that the drawing relies on, as the scene
        // host sets them: blending by source alpha, and a depth range just
        // short of the cleared depth.
        gl_.glBlendFunc(gl::kSrcAlpha, gl::kOneMinusSrcAlpha);
        gl_.glDepthFunc(gl::kLequal);
        gl_.glDepthRangex(0, 0xFFFF);
        gl_.glShadeModel(gl::kFlat);
        gl_.glDisable(gl::kDither);
        ready_ = true;
    }
    ~MesaStencilSurface() {
        if (display_ == nullptr) return;
        gl_.eglMakeCurrent(display_, nullptr, nullptr, nullptr);
        if (surface_ != nullptr) gl_.eglDestroySurface(display_, surface_);
        if (context_ != nullptr) gl_.eglDestroyContext(display_, context_);
        gl_.eglTerminate(display_);
    }
    MesaStencilSurface(const MesaStencilSurface&) = delete;
    MesaStencilSurface& operator=(const MesaStencilSurface&) = delete;

    bool ready() const { return ready_; }

    // What GL drew, top row first.
    void readInto(graphics::Painter& target) const {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kMesaWidth) * kMesaHeight * 4);
        gl_.glReadPixels(0, 0, kMesaWidth, kMesaHeight, graphics::gl::kRgba, graphics::gl::kUnsignedByte,
                         rgba.data());
        for (std::int32_t y = 0; y < kMesaHeight; ++y) {
            for (std::int32_t x = 0; x < kMesaWidth; ++x) {
                const std::uint8_t* p =
                    &rgba[(static_cast<std::size_t>(kMesaHeight - 1 - y) * kMesaWidth + x) * 4];
                target.setPixel(x, y, graphics::color::make(p[0], p[1], p[2]));
            }
        }
    }

private:
    const graphics::GLFunctionTable& gl_;
    graphics::EGLDisplay display_ = nullptr;
    graphics::EGLSurface surface_ = nullptr;
    graphics::EGLContext context_ = nullptr;
    bool ready_ = false;
};

constexpr std::uint16_t kMesaSlabType = 31;
constexpr graphics::Color kMesaSlab = graphics::color::make(0xC0, 0x60, 0x30);
constexpr graphics::Color kMesaWhite = graphics::color::make(0xFF, 0xFF, 0xFF);
constexpr std::int32_t kMesaSlabTilt = 50;

// Two raised slabs of the buildings' kind, whose shadows overlap on the
// ground, drawn through the batch pass (shadows first, then the slabs) on
// a configuration with or without a stencil; false when GL or the asked
// configuration is not there.
bool mesaSlabShadows(bool stencil, graphics::Painter& target) {
    testing::SkinDataBuilder data = mesaBoxSkin();
    data.add(testing::areaRecord(kMesaSlabType, kMesaSlabType, 30, kMesaSlab));
    testing::SkinnedFrame frame(data);
    graphics::GLLibrarySymbols symbols;
    if (!symbols.loaded()) return false;
    graphics::GLState state(symbols);
    if (!state.entryPointsComplete()) return false;
    const MesaStencilSurface surface(state, stencil);
    if (!surface.ready()) return false;
    MapViewport view = testing::SkinnedFrame::halfView();
    view.setTilt(testing::SkinnedFrame::kSize, kMesaSlabTilt);
    frame.open(nullptr, view);
    GLES1MapRenderer renderer(state);
    renderer.clear(kMesaWhite, true);
    renderer.setupSceneState(frame.ctx, GLMapRenderer::kNoFog);

    const os::Point3 eye = frame.ctx.perspective().eye;
    const os::Point c = view.center;
    // Flat quads at a height, relative to the eye.
    const auto slab = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::int32_t z) {
        MesaBox quad;
        quad.positions = {x0 - eye.x, y0 - eye.y, z - eye.z, x1 - eye.x, y0 - eye.y, z - eye.z,
                          x1 - eye.x, y1 - eye.y, z - eye.z, x0 - eye.x, y1 - eye.y, z - eye.z};
        quad.indices = {0, 1, 2, 0, 2, 3};
        return quad;
    };
    map::PackedStyle16 style;
    style.set(3, 2, 0, 0);
    Batch3DStyleKey key;
    key.type = kMesaSlabType;
    key.style = style.value();
    Batch3D slabs;
    slabs.init(8, nullptr, &state);
    mesaFill(slabs, key, slab(c.x - 1300, c.y - 200, c.x + 100, c.y + 1000, 1500));
    mesaFill(slabs, key, slab(c.x - 300, c.y + 400, c.x + 1100, c.y + 1600, 1500));
    // The set's own batch: its shadows fall from the eye's ground point.
    const Batch3DDrawItem item{&slabs, &eye, 0};
    renderer.drawSets(&item, 1, frame.ctx);
    renderer.resetSceneState();
    EXPECT_EQ(state.functions().glGetError(), graphics::gl::kNoError);
    surface.readInto(target);
    frame.close();
    return true;
}

TEST(ShadowMesaPicture, OverlappingShadowsDarkenOnceWithARealStencilAndWithoutOne) {
    platform::testing::useHeadlessSoftwareGL();
    graphics::Painter withStencil =
        graphics::testing::makePainter(graphics::Argb32, kMesaWidth, kMesaHeight, kMesaWhite);
    graphics::Painter withoutStencil =
        graphics::testing::makePainter(graphics::Argb32, kMesaWidth, kMesaHeight, kMesaWhite);
    ASSERT_TRUE(mesaSlabShadows(true, withStencil)) << kMesaMissingMesa << " (or a stencil configuration)";
    ASSERT_TRUE(mesaSlabShadows(false, withoutStencil)) << kMesaMissingMesa;
    EXPECT_NE(graphics::testing::saveForLooking(withStencil, "gl_slab_shadows_stencil"), "");
    EXPECT_NE(graphics::testing::saveForLooking(withoutStencil, "gl_slab_shadows_depth"), "");
    for (const graphics::Painter* picture : {&withStencil, &withoutStencil}) {
        // Shadow pixels: half black over white, never twice.
        const graphics::Color once = graphics::color::make(0x80, 0x80, 0x80);
        const graphics::Color twice = graphics::color::make(0x40, 0x40, 0x40);
        std::int32_t shadowed = 0;
        std::int32_t darkenedTwice = 0;
        std::int32_t slab = 0;
        for (std::int32_t y = 0; y < kMesaHeight; ++y) {
            for (std::int32_t x = 0; x < kMesaWidth; ++x) {
                const graphics::Color p = graphics::testing::nativeAt(*picture, x, y) & 0xFFFFFF;
                if (mesaChannelDistance(p, once & 0xFFFFFF) <= 9) ++shadowed;
                if (mesaChannelDistance(p, twice & 0xFFFFFF) <= 30) ++darkenedTwice;
                if (mesaChannelDistance(p, kMesaSlab & 0xFFFFFF) <= 9) ++slab;
            }
        }
        EXPECT_GT(shadowed, 300) << (picture == &withStencil);
        EXPECT_EQ(darkenedTwice, 0) << (picture == &withStencil);
        EXPECT_GT(slab, 300) << (picture == &withStencil);
    }
    // The stencil and the far depth keep the same pixels.
    std::int32_t differ = 0;
    for (std::int32_t y = 0; y < kMesaHeight; ++y) {
        for (std::int32_t x = 0; x < kMesaWidth; ++x) {
            if (mesaChannelDistance(graphics::testing::nativeAt(withStencil, x, y) & 0xFFFFFF,
                                    graphics::testing::nativeAt(withoutStencil, x, y) & 0xFFFFFF) > 6)
                ++differ;
        }
    }
    EXPECT_LE(differ, 4);
    // One picture for both.
    for (const graphics::Painter* picture : {&withStencil, &withoutStencil}) {
        EXPECT_EQ(graphics::testing::compareWithGoldenWithin(*picture, __FILE__, "gl_slab_shadows",
                                                             kMesaChannelTolerance, kMesaMismatchBudget),
                  "");
    }
}

// The one image of the model picture: a 4 x 4 checker of blue and yellow.
class MesaCheckerSource final : public graphics::TextureImageSource {
public:
    MesaCheckerSource() {
        graphics::testing::PngPicture picture;
        picture.width = 4;
        picture.height = 4;
        for (int y = 0; y < 4; ++y) {
            std::vector<std::uint8_t> row;
            for (int x = 0; x < 4; ++x) {
                if ((x + y) % 2 == 0) {
                    row.insert(row.end(), {0x20, 0x40, 0xE0, 0xFF});
                } else {
                    row.insert(row.end(), {0xF0, 0xD0, 0x20, 0xFF});
                }
            }
            picture.rows.push_back(row);
        }
        bytes_ = graphics::testing::writePng(picture);
    }
    os::InputStream* openStream() override {
        return new os::CMemoryInputStream(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }
    os::String name() const override { return u"checker"; }
    std::uint64_t dataIdentity() const override { return 1; }

private:
    std::vector<std::uint8_t> bytes_;
};

// A textured model box of the models' kind, its texture from the GL
// texture cache under the id its type names, drawn from above (the roof
// faces away from the scene's light, so it is darker than the texture).
bool mesaTexturedModel(graphics::Painter& target) {
    testing::SkinDataBuilder data = mesaBoxSkin();
    testing::SkinnedFrame frame(data);
    MesaPicture picture;
    if (!picture.ready()) return false;
    graphics::GLState& state = picture.state();
    graphics::TextureCache* cache = state.textureRegistry();
    if (cache == nullptr) return false;
    MesaCheckerSource source;
    const std::uint16_t id = cache->add(source, 0, 0, 0, 4, 4, 1);
    EXPECT_NE(id, graphics::TextureCache::kNoId);
    // From above a model is drawn once, in its own pass.
    MapViewport view = testing::SkinnedFrame::halfView();
    view.setRotation(30);
    picture.begin(frame, view, kMesaSky, GLMapRenderer::kNoFog);
    GLES1MapRenderer& renderer = picture.renderer();
    const os::Point3 eye = frame.ctx.perspective().eye;
    const os::Point c = frame.ctx.view().center;
    const MesaBox box(eye, c.x, c.y + 1000, 600, 900);
    Batch3DStyleKey key;
    key.kind = Batch3DStyleKey::kModel;
    key.type = id;
    key.flags = Batch3DStyleKey::kNormals | Batch3DStyleKey::kTextured;
    Batch3D models;
    models.init(4, nullptr, &state);
    mesaFill(models, key, box);
    const Batch3DDrawItem item{&models, &eye, 1};
    renderer.drawSets(&item, 1, frame.ctx);
    picture.finish(target);
    EXPECT_TRUE(models.buffer(0)->textured());
    return true;
}

TEST(ModelMesaPicture, AModelShowsItsTextureFromTheTextureCache) {
    platform::testing::useHeadlessSoftwareGL();
    graphics::Painter target =
        graphics::testing::makePainter(graphics::Argb32, kMesaWidth, kMesaHeight, kMesaSky);
    ASSERT_TRUE(mesaTexturedModel(target)) << kMesaMissingMesa;
    EXPECT_NE(graphics::testing::saveForLooking(target, "gl_model_texture"), "");
    // The roof shows both checker colours, lit a little down by the light.
    std::int32_t blues = 0;
    std::int32_t yellows = 0;
    for (std::int32_t y = 0; y < kMesaHeight; ++y) {
        for (std::int32_t x = 0; x < kMesaWidth; ++x) {
            const graphics::Color p = graphics::testing::nativeAt(target, x, y) & 0xFFFFFF;
            const bool bluish = graphics::color::blue(p) > graphics::color::red(p) + 40;
            const bool yellowish = graphics::color::red(p) > graphics::color::blue(p) + 40 &&
                                   graphics::color::green(p) > graphics::color::blue(p) + 40;
            if (bluish) ++blues;
            if (yellowish) ++yellows;
        }
    }
    EXPECT_GT(blues, 200);
    EXPECT_GT(yellows, 200);
    EXPECT_EQ(graphics::testing::compareWithGoldenWithin(target, __FILE__, "gl_model_texture",
                                                         kMesaChannelTolerance, kMesaMismatchBudget),
              "");
}

}  // namespace

}  // namespace render
