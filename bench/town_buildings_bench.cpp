// The demo town's buildings in the tilted view on Mesa's llvmpipe (headless),
// 800x480, through the program's GL function table and scene context over a
// pbuffer:
//
//   OsBuildingBatches: each iteration is a map frame's 3D part: the render
//     context's frame begun over the map draw state, every building in view
//     put into the draw state's mesh store as the decoders put a raised mesh
//     leaf whose walls the store generates (roof mesh begun, vertices,
//     triangles and normals taken, the extrusion built, the roof lifted, the
//     mesh finished), then the draw state's 3D pass (scene set up, batches
//     drawn through the GLES 1 map renderer, scene reset).  The draw state
//     refills its own batches every frame, as a frame does.
//   DirectBuildings: the same roofs and walls (the vertex data the mesh store
//     made for each building, copied once) drawn by GL calls straight
//     through the library's function pointers, the state set once per frame
//     and one glDrawElements per building: the reference.
//
// Both clear the same scene first and end with glFinish, so llvmpipe's work
// is counted alike.  Before the runs both sides draw one frame, which is
// read back and compared (the pixels that differ are printed) and saved in
// look/ (or ORVALIS_LOOK_DIR).  As in gl_quads_bench, unless the command line
// says otherwise each side is warmed up for 2 s and repeated 7 times, the
// repetitions interleaved at random, and the ratio of the medians is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/geometry/MapUnits.h"
#include "base/memory/GeometryBufferPool.h"
#include "base/memory/RefObject.h"
#include "bench/MesaBenchMain.h"
#include "bench/RatioReporter.h"
#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "map/formats/MapMeshStore.h"
#include "map/formats/PackedStyle16.h"
#include "render/context/FrameProjection.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/gl/Batch3D.h"
#include "render/gl/Batch3DSets.h"
#include "render/gl/GLES1MapRenderer.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/testing/SkinDataBuilder.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"

namespace {

namespace gl = graphics::gl;
using graphics::GLenum;
using graphics::GLfixed;

constexpr std::int32_t W = 800;
constexpr std::int32_t H = 480;
constexpr std::uint32_t kSeed = 1;
// The views' tilt in degrees (90: top-down).
constexpr std::int32_t kTilt = 30;

// A roof as a mesh leaf gives it: lit triangles of the walls' batch kind
// with normals of their own.
constexpr std::uint16_t kRoofFlags = 0x0308;
constexpr std::int8_t kUp = 127;

constexpr graphics::Color kSky = graphics::color::make(0xE8, 0xEC, 0xF0);
constexpr graphics::Color kBuildings = graphics::color::make(0xD8, 0x9C, 0x70);
constexpr graphics::Color kAmbient = graphics::color::make(0x60, 0x60, 0x60);
constexpr graphics::Color kDiffuse = graphics::color::make(0xA0, 0xA0, 0xA0);
// The skin's colours of the 3D objects and of the light.
constexpr std::uint32_t kModelsColour = 66;
constexpr std::uint32_t kAmbientColour = 67;
constexpr std::uint32_t kDiffuseColour = 68;

constexpr GLenum kLightModelAmbient = 0x0B53;
constexpr GLenum kDiffuse0 = 0x1201;

// Pixels whose channels differ by more than this count as different.
constexpr std::int32_t kChannelTolerance = 2;

// A building as the decoders hand it to the mesh store: its ground points
// (absolute map units), the triangles of its roof and its height in steps.
struct Footprint {
    std::vector<os::Point3> points;
    std::vector<std::uint16_t> triangles;
    std::uint8_t steps = 1;
    os::Rect bounds;
};

// The town's buildings as raised footprints, fanned from their first corner
// (the generator's buildings are convex rings); a ring that turns both ways
// is left out.
std::vector<Footprint> footprintsOf(const map::demo::Model& model) {
    std::vector<Footprint> out;
    for (const map::demo::Building& b : model.buildings) {
        const std::size_t n = b.outline.size();
        if (n < 3) continue;
        Footprint f;
        for (const std::uint32_t id : b.outline)
            f.points.push_back(os::Point3{model.nodes.at(id).x, model.nodes.at(id).y, 0});
        std::int32_t left = 0, right = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const os::Point3& a = f.points[i];
            const os::Point3& c = f.points[(i + 1) % n];
            const os::Point3& d = f.points[(i + 2) % n];
            const std::int64_t turn = (std::int64_t{c.x} - a.x) * (std::int64_t{d.y} - a.y) -
                                      (std::int64_t{c.y} - a.y) * (std::int64_t{d.x} - a.x);
            left += turn > 0;
            right += turn < 0;
        }
        if (left != 0 && right != 0) continue;
        for (std::size_t i = 1; i + 1 < n; ++i)
            f.triangles.insert(f.triangles.end(),
                               {0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1)});
        const float steps = b.heightMetres / map::demo::kMetresPerHeightStep + 0.5f;
        f.steps = static_cast<std::uint8_t>(steps < 1 ? 1 : steps > 255 ? 255 : steps);
        std::int32_t x0 = f.points[0].x, y0 = f.points[0].y, x1 = x0, y1 = y0;
        for (const os::Point3& p : f.points) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        f.bounds = os::Rect(x0, y0, x1, y1);
        out.push_back(std::move(f));
    }
    return out;
}

// The building's roof and walls through the mesh store, in the order a
// raised mesh leaf's decoding takes the store's arrays; false when the store
// refused the mesh.
bool putBuilding(map::MapMeshStore& store, const Footprint& f, std::int32_t heightUnit, std::int32_t xScale) {
    map::MeshTypeRecord type;
    type.code = map::demo::kBuildingAreaType;
    type.flags = kRoofFlags;
    type.objectClass = 0;
    type.height = f.steps;
    if (!store.begin(type)) return false;
    const auto n = static_cast<std::uint32_t>(f.points.size());
    const auto threeT = static_cast<std::uint32_t>(f.triangles.size());
    os::Point3* vertices = store.vertices(n);
    std::uint16_t* indices = vertices ? store.indices(threeT) : nullptr;
    std::int8_t* normals = indices ? store.normals(n) : nullptr;
    if (!normals) {
        store.abort();
        return false;
    }
    std::copy(f.points.begin(), f.points.end(), vertices);
    std::copy(f.triangles.begin(), f.triangles.end(), indices);
    for (std::uint32_t i = 0; i < n; ++i) {
        normals[3 * i] = 0;
        normals[3 * i + 1] = 0;
        normals[3 * i + 2] = kUp;
    }
    store.buildExtrusion(vertices, n, indices, threeT, heightUnit, xScale);
    const std::int32_t lift = f.steps * heightUnit;
    for (std::uint32_t i = 0; i < n; ++i) vertices[i].z += lift;
    store.finish(threeT);
    return true;
}

// One building's roof and walls as the reference draws them: the vertex
// data the mesh store made, its indices counted from 0.
struct DirectMesh {
    std::vector<std::int32_t> positions;
    std::vector<std::int8_t> normals;
    std::vector<std::uint16_t> indices;
};

// The GL functions the reference calls, straight from the library.
struct DirectGL {
    void (*matrixMode)(GLenum) = nullptr;
    void (*loadMatrixx)(const GLfixed*) = nullptr;
    void (*enable)(GLenum) = nullptr;
    void (*disable)(GLenum) = nullptr;
    void (*lightModelxv)(GLenum, const GLfixed*) = nullptr;
    void (*lightxv)(GLenum, GLenum, const GLfixed*) = nullptr;
    void (*color4x)(GLfixed, GLfixed, GLfixed, GLfixed) = nullptr;
    void (*enableClientState)(GLenum) = nullptr;
    void (*disableClientState)(GLenum) = nullptr;
    void (*vertexPointer)(graphics::GLint, GLenum, graphics::GLsizei, const void*) = nullptr;
    void (*normalPointer)(GLenum, graphics::GLsizei, const void*) = nullptr;
    void (*drawElements)(GLenum, graphics::GLsizei, GLenum, const void*) = nullptr;
    void (*finish)() = nullptr;

    explicit DirectGL(const graphics::GLSymbolSource& symbols) {
        resolve(symbols, "glMatrixMode", matrixMode);
        resolve(symbols, "glLoadMatrixx", loadMatrixx);
        resolve(symbols, "glEnable", enable);
        resolve(symbols, "glDisable", disable);
        resolve(symbols, "glLightModelxv", lightModelxv);
        resolve(symbols, "glLightxv", lightxv);
        resolve(symbols, "glColor4x", color4x);
        resolve(symbols, "glEnableClientState", enableClientState);
        resolve(symbols, "glDisableClientState", disableClientState);
        resolve(symbols, "glVertexPointer", vertexPointer);
        resolve(symbols, "glNormalPointer", normalPointer);
        resolve(symbols, "glDrawElements", drawElements);
        resolve(symbols, "glFinish", finish);
    }
    bool complete() const {
        return matrixMode && loadMatrixx && enable && disable && lightModelxv && lightxv && color4x &&
               enableClientState && disableClientState && vertexPointer && normalPointer && drawElements &&
               finish;
    }

private:
    template <typename Function>
    static void resolve(const graphics::GLSymbolSource& symbols, const char* name, Function& out) {
        out = reinterpret_cast<Function>(symbols.resolve(name));
    }
};

// The map screen's window as the scene sees it: a window surface, so that
// the render context's frames draw their 3D batches through the scene.
class BenchWindow final : public graphics::SceneWindow {
public:
    void windowSize(std::int32_t& width, std::int32_t& height) const override {
        width = W;
        height = H;
    }
    graphics::DisplayScale displayScale() const override { return {}; }
    bool windowSurfaceFlag() const override { return true; }
};

// A colour byte as 16.16 the way the renderer passes light and style colours:
// byte / 256.
GLfixed colourComponent(std::uint32_t byte) { return static_cast<GLfixed>((byte & 0xFF) << 8); }

// Both views of the town's centre: level 2, the coarsest that the default
// 3D quality setting still draws in 3D, a few blocks near the eye; and
// level 5, the coarsest that the highest setting draws in 3D, with half the
// town in it.
struct ViewCase {
    const char* name;
    float level;
    std::int32_t quality;
};
constexpr ViewCase kViews[] = {{"near", 2, 3}, {"town", 5, 6}};

// What both sides share: the GL scene over an 800x480 pbuffer, the skin, the
// renderer and the town's buildings.
struct Scene {
    graphics::GLLibrarySymbols symbols;
    graphics::Painter surface{graphics::Argb32, W, H};
    BenchWindow window;
    std::unique_ptr<graphics::GLSceneContext> context;
    graphics::GLState* glState = nullptr;
    render::testing::FontPackage package;
    render::testing::SkinDataBuilder skinData;
    os::RefPtr<render::Skin> skin;
    render::testing::FixedUnits units;
    std::unique_ptr<render::GLES1MapRenderer> renderer;
    map::demo::Model model;
    std::vector<Footprint> footprints;
    const char* problem = nullptr;

    Scene() {
        context = openMesaScene(symbols, &surface, W, H, problem);
        if (!context) return;
        context->setWindow(&window);
        glState = context->glState();
        skinData.colour(kModelsColour, kBuildings)
            .colour(kAmbientColour, kAmbient)
            .colour(kDiffuseColour, kDiffuse)
            .fogs({});
        graphics::Image3dStyle buildingModel;
        buildingModel.typeBegin = buildingModel.typeEnd = map::demo::kBuildingAreaType;
        buildingModel.n2 = 0x7FFFFFFF;
        buildingModel.colour = kBuildings;
        skinData.add(buildingModel);
        skin = os::RefPtr<render::Skin>::adopt(new render::Skin(package, skinData.data()));
        renderer = std::make_unique<render::GLES1MapRenderer>(*glState);
        model = map::demo::generateTown(kSeed);
        footprints = footprintsOf(model);
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

// One view of the town: its draw state and render context (a map screen's),
// the buildings in it and the reference's copy of their triangles.
struct TownView {
    Scene& s;
    render::MapViewport view;
    std::unique_ptr<render::MapDrawStateGL> drawState;
    std::unique_ptr<render::MapRenderContext> ctx;
    graphics::Painter page{graphics::Argb32, W, H};
    map::PackedStyle16 key;
    // The town as tall as its model: a height step is three metres of map
    // units.  (The frame's object height unit, the map length of 320 pixels,
    // would raise every storey past the top of the screen.)
    const std::int32_t heightUnit = os::geo::metresToUnits(map::demo::kMetresPerHeightStep);
    std::vector<Footprint> buildings;
    std::vector<DirectMesh> direct;
    std::int64_t triangles = 0;
    std::int32_t projection[16] = {};
    std::int32_t modelView[16] = {};
    const char* problem = nullptr;

    TownView(Scene& scene, const ViewCase& c) : s(scene) {
        problem = s.problem;
        if (problem) return;
        const os::Point size{W, H};
        view.setScreenRect(size, 0);
        view.setScale(size, s.units, nullptr, c.level);
        const map::demo::Town& town = s.model.towns.at(0);
        view.setCenter(nullptr, os::Point{town.centre.x, town.centre.y});
        view.setTilt(size, kTilt);
        drawState = std::make_unique<render::MapDrawStateGL>(
            s.glState,
            render::MapDrawStateGL::screenFlags(c.quality, false, static_cast<std::int32_t>(c.level)),
            s.renderer.get());
        ctx = std::make_unique<render::MapRenderContext>(render::FrameScreen{W, H, 0}, nullptr, &s.units,
                                                         nullptr, true);
        key.set(26, 0, 0, 2);
        if (drawState->flags() & render::MapDrawState::kFlatOnly) {
            problem = "the view is drawn flat at its level";
            return;
        }
        capture();
        if (!problem && s.glState->functions().glGetError() != gl::kNoError) problem = "GL reported an error";
    }

    void beginFrame() {
        ctx->begin(&page, os::Rect(0, 0, W, H), view, s.skin, render::FrameScreen{W, H, 0}, drawState.get(),
                   false, false);
        ctx->beginDraw();
        s.glState->clear(kSky, true);
        drawState->selectKey(key.value());
    }

    // One frame through the mesh store and the 3D batches, finished.
    void drawOurs() {
        beginFrame();
        const std::int32_t xScale = ctx->xScale();
        for (const Footprint& f : buildings) putBuilding(*drawState->meshStore(), f, heightUnit, xScale);
        ctx->drawState3DPass();
        s.glState->functions().glFinish();
        ctx->endFrame();
    }

    // The same frame's batches filled and dropped undrawn: what the mesh
    // store and the walls cost a frame.
    void fillOurs() {
        beginFrame();
        const std::int32_t xScale = ctx->xScale();
        for (const Footprint& f : buildings) putBuilding(*drawState->meshStore(), f, heightUnit, xScale);
        drawState->drawBatches(1);
        ctx->endFrame();
    }

    // One frame of the same triangles by direct calls, finished.
    void drawDirect(const DirectGL& g) {
        s.glState->clear(kSky, true);
        g.matrixMode(gl::kProjection);
        g.loadMatrixx(projection);
        g.matrixMode(gl::kModelview);
        g.loadMatrixx(modelView);
        const graphics::Color ambient = s.skin->colour(kAmbientColour);
        const graphics::Color diffuse = s.skin->colour(kDiffuseColour);
        const graphics::Color colour = s.skin->colour(kModelsColour);
        const GLfixed ambientLight[4] = {colourComponent(ambient), colourComponent(ambient >> 8),
                                         colourComponent(ambient >> 16), 0x10000};
        const GLfixed diffuseLight[4] = {colourComponent(diffuse), colourComponent(diffuse >> 8),
                                         colourComponent(diffuse >> 16), 0x10000};
        g.lightModelxv(kLightModelAmbient, ambientLight);
        g.lightxv(gl::kLight0, kDiffuse0, diffuseLight);
        g.enable(gl::kLight0);
        g.enable(gl::kLighting);
        g.enable(gl::kColorMaterial);
        g.enable(gl::kDepthTest);
        g.disable(gl::kCullFace);
        g.color4x(colourComponent(colour), colourComponent(colour >> 8), colourComponent(colour >> 16),
                  colourComponent(colour >> 24));
        g.enableClientState(gl::kVertexArray);
        g.enableClientState(gl::kNormalArray);
        for (const DirectMesh& m : direct) {
            g.vertexPointer(3, gl::kFixed, 0, m.positions.data());
            g.normalPointer(gl::kByte, 0, m.normals.data());
            g.drawElements(gl::kTriangles, static_cast<graphics::GLsizei>(m.indices.size()),
                           gl::kUnsignedShort, m.indices.data());
        }
        g.disableClientState(gl::kNormalArray);
        g.disableClientState(gl::kVertexArray);
        g.disable(gl::kLighting);
        g.disable(gl::kLight0);
        g.disable(gl::kColorMaterial);
        g.disable(gl::kDepthTest);
        g.finish();
    }

private:
    // Every buffer of the draw state's batches.
    template <class Visit>
    void forEachBuffer(Visit&& visit) const {
        for (std::uint32_t i = 0; i < drawState->setCount(); ++i) {
            render::Batch3DSet& set = *drawState->setAt(i);
            for (std::uint32_t kind = 0; kind < render::Batch3D::kKindCount; ++kind) {
                render::Batch3D& batch = set.batch(kind);
                for (std::uint32_t b = 0; b < batch.bufferCount(); ++b) visit(kind, *batch.buffer(b));
            }
        }
    }

    // One frame of ours, building by building, keeping what each building
    // added to the batches' buffers as the reference's mesh of it.  Only
    // the buildings whose bounds the frame sees are kept, as the map walk
    // visits only those.
    void capture() {
        beginFrame();
        const render::FramePerspective& p = ctx->perspective();
        std::copy(p.projection, p.projection + 16, projection);
        // Kind 3 draws from the plain model-view, moved to the eye.
        std::copy(p.modelViewPlain, p.modelViewPlain + 16, modelView);
        std::map<const render::Batch3DBuffer*, std::pair<std::int32_t, std::int32_t>> seen;
        for (const Footprint& f : s.footprints) {
            if (!ctx->isRectVisible(f.bounds, true)) continue;
            if (!putBuilding(*drawState->meshStore(), f, heightUnit, ctx->xScale())) {
                problem = "the mesh store refused a building";
                break;
            }
            DirectMesh mesh;
            forEachBuffer([&](std::uint32_t kind, const render::Batch3DBuffer& buffer) {
                auto& [v0, i0] = seen[&buffer];
                const std::int32_t v1 = buffer.count();
                const std::int32_t i1 = buffer.indexCount();
                if (v1 == v0 && i1 == i0) return;
                const os::GeometryBuffer* d = buffer.vertexData();
                if (kind != 3 || buffer.flags() != kRoofFlags || !d || d->byteTriples.size() < 3u * v1) {
                    problem = "a building went into a buffer the reference does not draw alike";
                    return;
                }
                const auto base = static_cast<std::int32_t>(mesh.positions.size() / 3);
                mesh.positions.insert(mesh.positions.end(), d->positions.begin() + 3 * v0,
                                      d->positions.begin() + 3 * v1);
                mesh.normals.insert(mesh.normals.end(), d->byteTriples.begin() + 3 * v0,
                                    d->byteTriples.begin() + 3 * v1);
                for (std::int32_t i = i0; i < i1; ++i)
                    mesh.indices.push_back(static_cast<std::uint16_t>(d->shortTriples[i] - v0 + base));
                v0 = v1;
                i0 = i1;
            });
            if (problem) break;
            triangles += static_cast<std::int64_t>(mesh.indices.size() / 3);
            buildings.push_back(f);
            direct.push_back(std::move(mesh));
        }
        drawState->drawBatches(1);
        ctx->endFrame();
        if (!problem && buildings.empty()) problem = "no building in view";
    }
};

TownView& townView(std::size_t i) {
    static std::vector<std::unique_ptr<TownView>> views;
    if (views.empty())
        for (const ViewCase& c : kViews) views.push_back(std::make_unique<TownView>(scene(), c));
    return *views.at(i);
}

void OsBuildingBatches(benchmark::State& state, std::size_t i) {
    TownView& v = townView(i);
    if (v.problem != nullptr) {
        state.SkipWithError(v.problem);
        return;
    }
    for (auto _ : state) v.drawOurs();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.buildings.size()));
}

void OsBuildingFill(benchmark::State& state, std::size_t i) {
    TownView& v = townView(i);
    if (v.problem != nullptr) {
        state.SkipWithError(v.problem);
        return;
    }
    for (auto _ : state) v.fillOurs();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.buildings.size()));
}

void DirectBuildings(benchmark::State& state, std::size_t i) {
    TownView& v = townView(i);
    if (v.problem != nullptr) {
        state.SkipWithError(v.problem);
        return;
    }
    const DirectGL direct(scene().symbols);
    if (!direct.complete()) {
        state.SkipWithError("the library lacks a function the reference calls");
        return;
    }
    for (auto _ : state) v.drawDirect(direct);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.buildings.size()));
}

// The largest difference between two pixels' colour channels.
std::int32_t channelDistance(std::uint32_t a, std::uint32_t b) {
    std::int32_t most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t d =
            static_cast<std::int32_t>((a >> shift) & 0xFF) - static_cast<std::int32_t>((b >> shift) & 0xFF);
        most = std::max(most, d < 0 ? -d : d);
    }
    return most;
}

// Both sides' pictures of a view read back and compared, and saved to look
// at.
void comparePictures(std::size_t i) {
    TownView& v = townView(i);
    const DirectGL direct(scene().symbols);
    if (v.problem != nullptr || !direct.complete()) return;
    graphics::Painter ours(graphics::Argb32, W, H), theirs(graphics::Argb32, W, H);
    v.drawOurs();
    scene().context->host()->compose(ours);
    v.drawDirect(direct);
    scene().context->host()->compose(theirs);
    // The sky as the read-back pixels hold it.
    graphics::Painter probe(graphics::Argb32, 1, 1);
    probe.target->storePixel(0, 0, kSky);
    const std::uint32_t sky = probe.target->pixels[0] & 0xFFFFFFu;
    std::int64_t differing = 0, beyond = 0, drawn = 0;
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const std::uint32_t a = ours.target->pixels[y * W + x] & 0xFFFFFFu;
            const std::uint32_t b = theirs.target->pixels[y * W + x] & 0xFFFFFFu;
            // GL rounds the clear colour's channels.
            drawn += channelDistance(b, sky) > kChannelTolerance;
            if (a == b) continue;
            ++differing;
            beyond += channelDistance(a, b) > kChannelTolerance;
        }
    }
    const char* name = kViews[i].name;
    std::printf(
        "%s: %zu of the town's %zu buildings in view, %lld triangles; the reference covers %lld of %d "
        "pixels\n",
        name, v.buildings.size(), scene().footprints.size(), static_cast<long long>(v.triangles),
        static_cast<long long>(drawn), W * H);
    std::printf("%s: pixels that differ: %lld (%lld by more than %d in a channel)\n", name,
                static_cast<long long>(differing), static_cast<long long>(beyond), kChannelTolerance);
    const std::string a =
        graphics::testing::saveForLooking(ours, std::string("town_buildings_") + name + "_batches");
    const std::string b =
        graphics::testing::saveForLooking(theirs, std::string("town_buildings_") + name + "_direct");
    if (!a.empty() && !b.empty()) std::printf("%s: saved %s and %s\n", name, a.c_str(), b.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    if (!initialiseMesaBench(argc, argv, arguments)) return 1;
    for (std::size_t i = 0; i < std::size(kViews); ++i) {
        const std::string view = kViews[i].name;
        benchmark::RegisterBenchmark(("OsBuildingBatches/" + view).c_str(), OsBuildingBatches, i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("OsBuildingFill/" + view).c_str(), OsBuildingFill, i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("DirectBuildings/" + view).c_str(), DirectBuildings, i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        comparePictures(i);
    }
    RatioReporter reporter(48);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%-48s %7s %7s\n", "", "real", "cpu");
    for (std::size_t i = 0; i < std::size(kViews); ++i) {
        const std::string view = kViews[i].name;
        reporter.printRatio(("town buildings, " + view + ": batches / direct").c_str(),
                            {"OsBuildingBatches/" + view + "/real_time_median"},
                            {"DirectBuildings/" + view + "/real_time_median"});
        reporter.printRatio(("town buildings, " + view + ": fill / batches").c_str(),
                            {"OsBuildingFill/" + view + "/real_time_median"},
                            {"OsBuildingBatches/" + view + "/real_time_median"});
        if (townView(i).problem != nullptr)
            std::printf("%s not measured: %s\n", view.c_str(), townView(i).problem);
    }
    benchmark::Shutdown();
    return 0;
}
