// Real drawing through the scene host on the system's Mesa (llvmpipe,
// headless): a textured quad from the texture store and a blended rectangle
// from a buffer-object mesh, composed onto a painter and compared with what
// the raster engine draws for the same picture.  The setup script installs
// Mesa; without it this fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLSceneHost.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/Mesh.h"
#include "graphics/display/gl/TextureStore.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "platform/testing/SoftwareGL.h"

// The sanitizer options for Mesa live in GLSceneHostMesa_test.cpp, which
// shares this test program.

namespace graphics {
namespace {

using testing::makePainter;
using testing::nativeAt;

constexpr const char* kMissingMesa = "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
constexpr std::int32_t kFrame = 64;
constexpr GLfixed kOne = 0x10000;

class GLDrawMesa : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::useHeadlessSoftwareGL(); }

    // Binds a fresh context to a 64 x 64 32-bit painter and sets frame
    // pixels as the coordinates: x to the right, y down, row 0 on top.
    bool bindFrame() {
        context_ = std::make_unique<GLSceneContext>(symbols_);
        if (!context_->bind(&frame_, kFrame, kFrame)) return false;
        platform::testing::keepGLDriverLoaded();
        const GLFunctionTable& gl = context_->glState()->functions();
        gl.glMatrixMode(gl::kProjection);
        gl.glLoadIdentity();
        gl.glOrthox(0, kFrame * kOne, kFrame * kOne, 0, -kOne, kOne);
        gl.glMatrixMode(gl::kModelview);
        gl.glLoadIdentity();
        return true;
    }

    // With fewer than 8 bits a channel of the pbuffer could not come within
    // 2 of the reference (EGL may well hand out deeper ones).
    void expectChannelsOfEightBits() {
        const GLFunctionTable& gl = context_->glState()->functions();
        GLint bits[3] = {};
        gl.glGetIntegerv(gl::kRedBits, &bits[0]);
        gl.glGetIntegerv(gl::kGreenBits, &bits[1]);
        gl.glGetIntegerv(gl::kBlueBits, &bits[2]);
        EXPECT_TRUE(bits[0] >= 8 && bits[1] >= 8 && bits[2] >= 8)
            << "colour buffer " << bits[0] << "/" << bits[1] << "/" << bits[2];
    }

    GLLibrarySymbols symbols_;
    Painter frame_{Argb32, kFrame, kFrame};
    std::unique_ptr<GLSceneContext> context_;
};

// The pixels that differ from the reference by more than 2 in a colour
// channel, as "(x,y) got/want" text (empty when none).
std::string differences(const Painter& got, const Painter& want) {
    std::string out;
    std::int32_t count = 0;
    for (std::int32_t y = 0; y < got.height(); ++y) {
        for (std::int32_t x = 0; x < got.width(); ++x) {
            const Color a = nativeAt(got, x, y);
            const Color b = nativeAt(want, x, y);
            const auto off = [](std::uint32_t u, std::uint32_t v) { return u > v + 2 || v > u + 2; };
            if (!off(color::red(a), color::red(b)) && !off(color::green(a), color::green(b)) &&
                !off(color::blue(a), color::blue(b))) {
                continue;
            }
            if (++count <= 8) {
                char line[64];
                std::snprintf(line, sizeof line, " (%d,%d) %06x/%06x", x, y, a & 0xFFFFFF, b & 0xFFFFFF);
                out += line;
            }
        }
    }
    if (count > 8) out += " ... " + std::to_string(count) + " in all";
    return out;
}

// A background no GL read-back makes: every pixel different, alpha kept.
Painter patternedTarget() {
    Painter target = makePainter(Argb32, kFrame, kFrame);
    for (std::int32_t y = 0; y < kFrame; ++y) {
        for (std::int32_t x = 0; x < kFrame; ++x) {
            target.target->storePixel(x, y, color::make(x * 4, y * 4, (x + y) * 2, 0x80 + x));
        }
    }
    return target;
}

// The test's image: a painter handed over as it is, never dirty.
class PainterSource final : public TextureSource {
public:
    explicit PainterSource(Painter& image) : image_(image) {}
    Painter* produce() override { return &image_; }
    void finish() override {}
    const TileGrid* tileGrid() override { return nullptr; }
    void rectangleReady(const TextureRect& rect) override { rect_ = rect; }
    Painter* dirtyRegion(TextureRect&) override { return nullptr; }
    const TextureRect& rect() const { return rect_; }

private:
    Painter& image_;
    TextureRect rect_;
};

// Two triangles covering the rectangle, corners in 16.16.
void addRectangle(VertexData& data, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    const std::int32_t corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners) {
        ASSERT_TRUE(data.positions.pushBack(c[0] * kOne));
        ASSERT_TRUE(data.positions.pushBack(c[1] * kOne));
        ASSERT_TRUE(data.positions.pushBack(0));
    }
}

TEST_F(GLDrawMesa, ATexturedQuadComposesAsTheImageBlittedAtItsPlace) {
    ASSERT_TRUE(symbols_.loaded()) << kMissingMesa;
    // 16 x 16 texels, no two alike, opaque.
    Painter image = makePainter(Argb32, 16, 16);
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            image.target->storePixel(x, y, color::make(x * 16 + 7, y * 16 + 3, (x ^ y) * 15 + 10));
        }
    }
    // A plain entry fills a texture of its own; an atlas entry is placed in
    // a shared page with a border, so its coordinates are a part of the page.
    const struct {
        std::uint32_t flags;
        const char* look;
    } cases[] = {{0, "gl_textured_quad"}, {TextureEntry::kAtlas, "gl_textured_quad_atlas"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        ASSERT_TRUE(bindFrame()) << "no EGL pbuffer context (" << kMissingMesa << ")";
        expectChannelsOfEightBits();
        GLState& state = *context_->glState();
        const GLFunctionTable& gl = state.functions();
        // Lit, the quad would be shaded away from the image.
        EXPECT_EQ(gl.glIsEnabled(gl::kLighting), 0);
        TextureStore* store = state.textureStore();
        ASSERT_NE(store, nullptr);
        context_->host()->beginDrawing();
        state.clear(GLSceneHost::kKeyColour, true);

        PainterSource source(image);
        std::int32_t index = -1;
        store->addRecord(c.flags, &source, &index);
        const std::int32_t name = store->textureName(index, &source);
        ASSERT_GT(name, 0);
        const TextureRect& rect = source.rect();
        if (c.flags == 0) {
            EXPECT_EQ(rect.right - rect.left, kOne);
            EXPECT_EQ(rect.bottom - rect.top, kOne);
        }
        gl.glBindTexture(gl::kTexture2D, static_cast<GLuint>(name));
        gl.glTexParameteri(gl::kTexture2D, gl::kTextureMinFilter, gl::kNearest);
        gl.glTexParameteri(gl::kTexture2D, gl::kTextureMagFilter, gl::kNearest);
        gl.glTexEnvx(gl::kTextureEnv, gl::kTextureEnvMode, static_cast<GLfixed>(gl::kReplace));
        gl.glEnable(gl::kTexture2D);

        MeshPool* pool = state.meshPool();
        ASSERT_NE(pool, nullptr);
        auto data = std::make_unique<VertexData>();
        ASSERT_NO_FATAL_FAILURE(addRectangle(*data, 20, 12, 36, 28));
        const std::int32_t texCoords[6][2] = {{rect.left, rect.top},     {rect.right, rect.top},
                                              {rect.left, rect.bottom},  {rect.right, rect.top},
                                              {rect.right, rect.bottom}, {rect.left, rect.bottom}};
        for (const auto& t : texCoords) {
            ASSERT_TRUE(data->wordPairs.pushBack(t[0]));
            ASSERT_TRUE(data->wordPairs.pushBack(t[1]));
        }
        Mesh* quad = pool->createMesh(false, true, data.get());
        ASSERT_NE(quad, nullptr);
        data.release();
        EXPECT_EQ(quad->draw(), 2);
        pool->destroyMesh(quad);
        gl.glDisable(gl::kTexture2D);
        EXPECT_EQ(gl.glGetError(), gl::kNoError);

        Painter target = patternedTarget();
        Painter expected(target);
        Painter::blit(image, expected, Point{20, 12}, 255, false);
        context_->host()->compose(target);
        context_->host()->endDrawing();
        EXPECT_EQ(differences(target, expected), "");
        // Outside the quad the key was left out: the target is untouched,
        // alpha included.
        std::int32_t touched = 0;
        const Painter untouched = patternedTarget();
        for (std::int32_t y = 0; y < kFrame; ++y) {
            for (std::int32_t x = 0; x < kFrame; ++x) {
                const bool inside = x >= 20 && x < 36 && y >= 12 && y < 28;
                if (!inside && nativeAt(target, x, y) != nativeAt(untouched, x, y)) ++touched;
            }
        }
        EXPECT_EQ(touched, 0);
        EXPECT_NE(testing::saveForLooking(target, c.look), "");
        context_.reset();
    }
}

TEST_F(GLDrawMesa, ABufferObjectRectangleBlendsOverTheClearedFrameAsTheRasterFillDoes) {
    ASSERT_TRUE(symbols_.loaded()) << kMissingMesa;
    ASSERT_TRUE(bindFrame()) << "no EGL pbuffer context (" << kMissingMesa << ")";
    expectChannelsOfEightBits();
    GLState& state = *context_->glState();
    const GLFunctionTable& gl = state.functions();
    const Color background = color::make(0x20, 0x90, 0xD0);
    const Color paint = color::make(0xF0, 0x40, 0x10, 128);
    state.clear(background, true);

    MeshPool* pool = state.meshPool();
    ASSERT_NE(pool, nullptr);
    auto data = std::make_unique<VertexData>();
    ASSERT_NO_FATAL_FAILURE(addRectangle(*data, 9, 30, 50, 47));
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(data->words.pushBack(paint));
    // Indexed, so the element buffer is drawn from too.
    for (std::uint16_t i = 0; i < 6; ++i) ASSERT_TRUE(data->shortTriples.pushBack(i));
    Mesh* rectangle = pool->createMesh(false, false, data.get());
    ASSERT_NE(rectangle, nullptr);
    data.release();
    rectangle->upload();
    EXPECT_EQ(rectangle->vertexData(), nullptr);
    gl.glEnable(gl::kBlend);
    EXPECT_EQ(rectangle->draw(), 2);
    gl.glDisable(gl::kBlend);
    EXPECT_EQ(gl.glGetError(), gl::kNoError);

    Painter target = patternedTarget();
    context_->host()->compose(target);
    Painter expected = makePainter(Argb32, kFrame, kFrame, background);
    expected.fillRectArgb(Rect{9, 30, 50, 47}, paint);
    EXPECT_EQ(differences(target, expected), "");
    EXPECT_NE(testing::saveForLooking(target, "gl_blended_rectangle"), "");

    pool->destroyMesh(rectangle);
    EXPECT_EQ(state.bufferCount(), 0u);
}

}  // namespace
}  // namespace graphics
