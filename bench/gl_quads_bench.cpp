// Textured quads on Mesa's llvmpipe (headless), 10,000 per iteration, over
// 64 small images: 32 placed in the texture store's atlas pages and 32 with
// textures of their own.
//
//   StoreQuads: each quad asks the scene host's texture store for its
//     entry's texture (TextureStore::textureName, which loads, finding the
//     texture up to date) and binds and draws through the GL state's table.
//   DirectQuads: the same GL calls with texture names the bench keeps itself
//     and function pointers taken from the library: the reference.
//
// Both draw the same vertex and texture-coordinate arrays into the same
// context and end each iteration with glFinish, so the renderer's work is
// counted alike.  llvmpipe's speed drifts within a process (its threads share
// the machine with whatever else runs, and the first seconds run slower), so
// unless the command line says otherwise each side is warmed up for 2 s and
// repeated 7 times, the repetitions interleaved at random, and the ratio of
// the medians of ours to the reference is printed after the runs.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/MesaBenchMain.h"
#include "bench/RatioReporter.h"
#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/TextureStore.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace {

using graphics::GLfixed;
using graphics::GLuint;
using graphics::Painter;
using graphics::TextureEntry;
using graphics::TextureRect;
namespace gl = graphics::gl;

constexpr std::int32_t kImages = 64;
constexpr std::int32_t kQuads = 10000;
constexpr std::int32_t kFrame = 256;
constexpr GLfixed kOne = 0x10000;

// An image handed over as it is, never dirty: every load after the first
// finds its texture up to date.
class ImageSource final : public graphics::TextureSource {
public:
    explicit ImageSource(std::int32_t seed)
        : image_(graphics::Argb32, 8 + seed % 4 * 8, 8 + seed / 4 % 4 * 8) {
        for (std::int32_t y = 0; y < image_.height(); ++y) {
            for (std::int32_t x = 0; x < image_.width(); ++x) {
                image_.target->storePixel(x, y, graphics::color::make(x * 8 + seed, y * 8, seed * 4));
            }
        }
    }
    Painter* produce() override { return &image_; }
    void finish() override {}
    const graphics::TileGrid* tileGrid() override { return nullptr; }
    void rectangleReady(const TextureRect& rect) override { rect_ = rect; }
    Painter* dirtyRegion(TextureRect&) override { return nullptr; }

    const Painter& image() const { return image_; }
    const TextureRect& rect() const { return rect_; }

private:
    Painter image_;
    TextureRect rect_;
};

// The GL functions the reference calls, straight from the library.
struct DirectGL {
    void (*bindTexture)(graphics::GLenum, GLuint) = nullptr;
    void (*drawArrays)(graphics::GLenum, graphics::GLint, graphics::GLsizei) = nullptr;
    void (*vertexPointer)(graphics::GLint, graphics::GLenum, graphics::GLsizei, const void*) = nullptr;
    void (*texCoordPointer)(graphics::GLint, graphics::GLenum, graphics::GLsizei, const void*) = nullptr;
    void (*finish)() = nullptr;

    explicit DirectGL(const graphics::GLSymbolSource& symbols) {
        resolve(symbols, "glBindTexture", bindTexture);
        resolve(symbols, "glDrawArrays", drawArrays);
        resolve(symbols, "glVertexPointer", vertexPointer);
        resolve(symbols, "glTexCoordPointer", texCoordPointer);
        resolve(symbols, "glFinish", finish);
    }
    bool complete() const { return bindTexture && drawArrays && vertexPointer && texCoordPointer && finish; }

private:
    template <typename Function>
    static void resolve(const graphics::GLSymbolSource& symbols, const char* name, Function& out) {
        out = reinterpret_cast<Function>(symbols.resolve(name));
    }
};

// Mesa keeps allocations that only its own globals reach, and EGL unloads
// the driver at eglTerminate: with every GL module kept mapped for the rest
// of the process a sanitizer build does not report them as leaks.
void keepGLModulesLoaded() {
    dlopen("libEGL.so.1", RTLD_NOW | RTLD_NODELETE);
    dlopen("libGLESv1_CM.so.1", RTLD_NOW | RTLD_NODELETE);
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

// One GL context for both sides, its images registered and loaded once.
struct Scene {
    graphics::GLLibrarySymbols symbols;
    Painter frame{graphics::Argb32, kFrame, kFrame};
    std::unique_ptr<graphics::GLSceneContext> context;
    graphics::TextureStore* store = nullptr;
    std::vector<std::unique_ptr<ImageSource>> sources;
    std::vector<std::int32_t> entries;
    // What the reference keeps for itself.
    std::vector<GLuint> names;
    std::vector<GLfixed> positions;
    std::vector<GLfixed> texCoords;
    const char* problem = nullptr;

    Scene() {
        context = openMesaScene(symbols, &frame, kFrame, kFrame, problem);
        if (!context) return;
        keepGLModulesLoaded();
        graphics::GLState& state = *context->glState();
        store = state.textureStore();
        if (store == nullptr) {
            problem = "no texture store";
            return;
        }
        const graphics::GLFunctionTable& f = state.functions();
        entries.assign(kImages, -1);
        for (std::int32_t i = 0; i < kImages; ++i) {
            sources.push_back(std::make_unique<ImageSource>(i));
            store->addRecord(i % 2 == 0 ? TextureEntry::kAtlas : 0, sources.back().get(), &entries[i]);
            const std::int32_t name = store->textureName(entries[i], sources.back().get());
            if (name <= 0) {
                problem = "an image did not load";
                return;
            }
            names.push_back(static_cast<GLuint>(name));
            f.glBindTexture(gl::kTexture2D, static_cast<GLuint>(name));
            f.glTexParameteri(gl::kTexture2D, gl::kTextureMinFilter, gl::kNearest);
            f.glTexParameteri(gl::kTexture2D, gl::kTextureMagFilter, gl::kNearest);
        }
        f.glTexEnvx(gl::kTextureEnv, gl::kTextureEnvMode, static_cast<GLfixed>(gl::kReplace));
        f.glEnable(gl::kTexture2D);
        f.glEnableClientState(gl::kTextureCoordArray);
        f.glMatrixMode(gl::kProjection);
        f.glLoadIdentity();
        f.glOrthox(0, kFrame * kOne, kFrame * kOne, 0, -kOne, kOne);
        f.glMatrixMode(gl::kModelview);
        f.glLoadIdentity();
        state.clear(graphics::GLSceneHost::kKeyColour, true);

        // Quad q shows image q % 64 at a place spread over the frame.
        for (std::int32_t q = 0; q < kQuads; ++q) {
            const ImageSource& source = *sources[static_cast<std::size_t>(q % kImages)];
            const std::int32_t x0 = q * 37 % (kFrame - 32);
            const std::int32_t y0 = q * 53 % (kFrame - 32);
            const std::int32_t x1 = x0 + source.image().width();
            const std::int32_t y1 = y0 + source.image().height();
            const TextureRect& r = source.rect();
            const std::int32_t corners[6][4] = {{x0, y0, r.left, r.top},     {x1, y0, r.right, r.top},
                                                {x0, y1, r.left, r.bottom},  {x1, y0, r.right, r.top},
                                                {x1, y1, r.right, r.bottom}, {x0, y1, r.left, r.bottom}};
            for (const auto& c : corners) {
                positions.insert(positions.end(), {c[0] * kOne, c[1] * kOne, 0});
                texCoords.insert(texCoords.end(), {c[2], c[3]});
            }
        }
        if (f.glGetError() != gl::kNoError) problem = "GL reported an error while setting up";
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void StoreQuads(benchmark::State& state) {
    Scene& s = scene();
    if (s.problem != nullptr) {
        state.SkipWithError(s.problem);
        return;
    }
    graphics::GLSceneHost& host = *s.context->host();
    for (auto _ : state) {
        const graphics::GLFunctionTable& f = host.glState()->functions();
        f.glVertexPointer(3, gl::kFixed, 0, s.positions.data());
        f.glTexCoordPointer(2, gl::kFixed, 0, s.texCoords.data());
        for (std::int32_t q = 0; q < kQuads; ++q) {
            const std::size_t image = static_cast<std::size_t>(q % kImages);
            const std::int32_t name = s.store->textureName(s.entries[image], s.sources[image].get());
            if (name < 0) {
                state.SkipWithError("a texture went missing");
                return;
            }
            f.glBindTexture(gl::kTexture2D, static_cast<GLuint>(name));
            f.glDrawArrays(gl::kTriangles, q * 6, 6);
        }
        f.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(StoreQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

void DirectQuads(benchmark::State& state) {
    Scene& s = scene();
    if (s.problem != nullptr) {
        state.SkipWithError(s.problem);
        return;
    }
    const DirectGL direct(s.symbols);
    if (!direct.complete()) {
        state.SkipWithError("the library lacks a function the reference calls");
        return;
    }
    for (auto _ : state) {
        direct.vertexPointer(3, gl::kFixed, 0, s.positions.data());
        direct.texCoordPointer(2, gl::kFixed, 0, s.texCoords.data());
        for (std::int32_t q = 0; q < kQuads; ++q) {
            direct.bindTexture(gl::kTexture2D, s.names[static_cast<std::size_t>(q % kImages)]);
            direct.drawArrays(gl::kTriangles, q * 6, 6);
        }
        direct.finish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(DirectQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    if (!initialiseMesaBench(argc, argv, arguments)) return 1;
    RatioReporter reporter(48);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("%-48s %7s %7s\n", "", "real", "cpu");
    reporter.printRatio("10,000 textured quads, store + host / direct", {"StoreQuads/real_time_median"},
                        {"DirectQuads/real_time_median"});
    if (scene().problem != nullptr) std::printf("not measured: %s\n", scene().problem);
    benchmark::Shutdown();
    return 0;
}
