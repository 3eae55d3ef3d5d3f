/*
 * Drives the scene host over a recording GL, so tests can compare the order of EGL and GL calls
 * and script what a call answers. Handlers set with onCall fill output pointers such as configs,
 * stencil sizes and pixels, or make a step fail. The binding and release tests compare traces,
 * while the compose tests build the expected picture with the same keyed copy and compare whole
 * painters. A trace shows pointers just as ptr or null, so the values behind them are checked in
 * handlers or through the host's getters. The recorder has to outlive the context, whose
 * destructor still calls it when bound.
 */
#include "graphics/display/gl/GLSceneHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/display/gl/GLSceneContext.h"
#include "graphics/display/gl/GLState.h"
#include "graphics/display/gl/GlyphPages.h"
#include "graphics/display/gl/NativeWindowRecord.h"
#include "graphics/display/gl/RectPacker.h"
#include "graphics/display/gl/TextureStore.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/RecordingGL.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::makePainter;
using testing::nativeAt;

// An EGL attribute list as passed, up to and with EGL_NONE.
std::vector<EGLint> attributeList(const void* pointer) {
    // Names and values come in pairs, so the walk steps by two and looks for the end mark in the
    // name slots alone; a value that happened to equal it would not stop the walk. A null pointer
    // gives a list holding just the end mark.
    std::vector<EGLint> list;
    const auto* a = static_cast<const EGLint*>(pointer);
    while (a != nullptr && *a != gl::kEglNone) {
        list.push_back(a[0]);
        list.push_back(a[1]);
        a += 2;
    }
    list.push_back(gl::kEglNone);
    return list;
}

// The address of a static is a handle that is not null and stays valid for the whole run. The host
// passes configs on without looking inside them.
EGLConfig someConfig() {
    static int token;
    return &token;
}

// eglChooseConfig finding one config, or none on the calls listed as empty.
RecordingGL::Handler chooseConfigs(std::vector<bool> finds,
                                   std::vector<std::vector<EGLint>>* lists = nullptr) {
    // The lambda is not mutable, so it cannot count in a captured integer; the shared pointer lets
    // it, and copies of the handler share one count.
    auto calls = std::make_shared<std::size_t>(0);
    return [finds, lists, calls](const GLCall& call) -> std::int64_t {
        // The list is copied during the call because the host's attribute array is local to one
        // turn of its loop and gone afterwards.
        if (lists != nullptr) lists->push_back(attributeList(call.pointer(1)));
        // Calls past the end of finds find nothing. With {false, true} the 5-6-5 request comes
        // back empty and the 8-8-8 request gets a config.
        const bool found = *calls < finds.size() && finds[*calls];
        ++*calls;
        // The recorder hands pointers out as const, but the arrays behind these two are the host's
        // own writable locals.
        auto* configs = static_cast<EGLConfig*>(const_cast<void*>(call.pointer(2)));
        auto* count = static_cast<EGLint*>(const_cast<void*>(call.pointer(4)));
        if (found) configs[0] = someConfig();
        *count = found ? 1 : 0;
        // True even when nothing was found, as EGL itself answers, so the host has to look at the
        // count.
        return gl::kEglTrue;
    };
}

// A window whose answers are fixed at construction. The context keeps a bare pointer to it, so it
// must live for as long as the context is asked about the window.
class FixedWindow final : public SceneWindow {
public:
    FixedWindow(std::int32_t width, std::int32_t height, float scale, bool flag)
        : width_(width), height_(height), flag_(flag) {
        scale_.set(scale);
    }
    void windowSize(std::int32_t& width, std::int32_t& height) const override {
        width = width_;
        height = height_;
    }
    DisplayScale displayScale() const override { return scale_; }
    bool windowSurfaceFlag() const override { return flag_; }

private:
    std::int32_t width_;
    std::int32_t height_;
    DisplayScale scale_;
    bool flag_;
};

// A context over the recorder and a 64 x 48 painter, left unbound so that a test makes its own
// binding. Tests that look at later calls clear the recording after bind.
class GLSceneHostTest : public ::testing::Test {
protected:
    GLSceneHost& host() { return *context.host(); }
    GLState& state() { return *context.glState(); }

    // Declared first: the context's host calls it until the end.
    RecordingGL gl;
    Painter painter{Argb32, 64, 48};
    GLSceneContext context{gl};
};

// What teardownEGL calls when both surface and context exist. The thread release is missing here
// because the recorder does not offer that entry point.
const std::vector<std::string> kTeardown = {"eglMakeCurrent(ptr, null, null, null)",
                                            "eglDestroySurface(ptr, ptr)", "eglDestroyContext(ptr, ptr)",
                                            "eglTerminate(ptr)"};

// The trace is compared whole, so a call added, dropped or moved in bind or setupLight shows up
// here. The order matters: GL calls may not start before eglMakeCurrent, and the light's position
// may not be given before the modelview matrix is identity.
TEST_F(GLSceneHostTest, BindSetsUpEGLThenTheProgramsDefaultsInOrder) {
    std::vector<std::vector<EGLint>> configLists;
    std::vector<EGLint> surfaceList;
    std::vector<EGLint> contextList;
    std::vector<GLfixed> lightPosition;
    gl.onCall("eglChooseConfig", chooseConfigs({true}, &configLists));
    gl.onCall("eglCreatePbufferSurface", [&](const GLCall& call) -> std::int64_t {
        surfaceList = attributeList(call.pointer(2));
        // The addresses of the two lists serve as handles that differ from one another, so the
        // getters checked below can tell the surface from the context.
        return reinterpret_cast<std::intptr_t>(&surfaceList);
    });
    gl.onCall("eglCreateContext", [&](const GLCall& call) -> std::int64_t {
        contextList = attributeList(call.pointer(3));
        return reinterpret_cast<std::intptr_t>(&contextList);
    });
    gl.onCall("glLightxv", [&](const GLCall& call) -> std::int64_t {
        const auto* v = static_cast<const GLfixed*>(call.pointer(2));
        // glLightxv is also called for ambient and specular; 0x1203, 4611 in the trace, is the
        // position. The four values are copied while the call runs.
        if (call.integer(1) == 0x1203) lightPosition.assign(v, v + 4);
        return 0;
    });
    // A scale of 2 shows where it applies: the viewport becomes 32 x 24, while the frame size and
    // the pbuffer stay 64 x 48.
    FixedWindow window(800, 480, 2.0f, false);
    context.setWindow(&window);

    ASSERT_TRUE(context.bind(&painter, 64, 48));
    EXPECT_THAT(gl.trace(),
                ElementsAre("eglGetDisplay(null)", "eglInitialize(ptr, ptr, ptr)",
                            "eglChooseConfig(ptr, ptr, ptr, 10, ptr)",
                            "eglGetConfigAttrib(ptr, ptr, 12326, ptr)",
                            "eglCreatePbufferSurface(ptr, ptr, ptr)", "eglCreateContext(ptr, ptr, null, ptr)",
                            "eglMakeCurrent(ptr, ptr, ptr, ptr)",
                            // The whole frame under the window's scale.
                            "glViewport(0, 0, 32, 24)", "glClearColorx(65536, 0, 65536, 65536)",
                            "glShadeModel(7424)", "glClearDepthf(1)", "glBlendFunc(770, 771)",
                            "glDepthFunc(515)", "glHint(3152, 4353)", "glDisable(3024)",
                            "glDepthRangex(0, 65535)", "glLineWidthx(131072)", "glMatrixMode(5888)",
                            "glLoadIdentity()", "glEnable(2896)", "glEnable(16384)",
                            "glLightxv(16384, 4611, ptr)", "glLightxv(16384, 4608, ptr)",
                            "glLightxv(16384, 4610, ptr)", "glEnable(2903)", "glMaterialxv(1032, 4610, ptr)",
                            "glMaterialxv(1032, 5632, ptr)", "glDisable(2903)", "glDisable(16384)",
                            "glDisable(2896)", "glEnableClientState(32884)", "glColorMask(1, 1, 1, 0)"));
    ASSERT_EQ(configLists.size(), 1u);
    // Names and values in turn: red 5, green 6, blue 5, depth 16, a pbuffer surface and no minimum
    // for the stencil.
    EXPECT_THAT(configLists[0],
                ElementsAre(0x3024, 5, 0x3023, 6, 0x3022, 5, 0x3025, 16, 0x3033, 0x0001, 0x3026, 0, 0x3038));
    EXPECT_THAT(surfaceList, ElementsAre(0x3057, 64, 0x3056, 48, 0x3038));
    EXPECT_THAT(contextList, ElementsAre(0x3098, 1, 0x3038));
    EXPECT_THAT(lightPosition, ElementsAre(-37837, 37837, -37837, 0));
    EXPECT_EQ(state().lightPosition(), GLSceneHost::kLight);

    EXPECT_TRUE(context.isBound());
    EXPECT_TRUE(context.hasPainter());
    EXPECT_EQ(state().frameWidth(), 64);
    EXPECT_EQ(state().frameHeight(), 48);
    EXPECT_NE(host().eglDisplay(), nullptr);
    EXPECT_EQ(host().eglSurface(), &surfaceList);
    EXPECT_EQ(host().eglContext(), &contextList);
    // The record describes the painter, though no renderer here reads it.
    EXPECT_EQ(host().nativeWindow()->word(NativeWindowRecord::kWidthAt), 64u);
    EXPECT_EQ(host().nativeWindow()->pointer(NativeWindowRecord::kPixelsAt), painter.target->pixels);
}

// The first request succeeds with a count of 0, which must lead to the second one and not to a
// failure. The surface is then made once, from the config found second.
TEST_F(GLSceneHostTest, ChooseConfigFallsBackTo888) {
    std::vector<std::vector<EGLint>> configLists;
    gl.onCall("eglChooseConfig", chooseConfigs({false, true}, &configLists));
    ASSERT_TRUE(context.bind(&painter, 64, 48));
    ASSERT_EQ(configLists.size(), 2u);
    EXPECT_THAT(configLists[1],
                ElementsAre(0x3024, 8, 0x3023, 8, 0x3022, 8, 0x3025, 16, 0x3033, 0x0001, 0x3026, 0, 0x3038));
    EXPECT_EQ(gl.count("eglCreatePbufferSurface"), 1u);
}

// One step fails per case, and the calls after it must undo just what had been made by then. For
// instance, a context that cannot be made leaves a surface to destroy but no context.
TEST(GLSceneHost, EGLFailuresTearDownWhatWasMadeAndLeaveTheHostUnbound) {
    const struct {
        const char* name;
        const char* failing;
        std::int64_t answer;
        std::vector<std::string> tail;  // the calls after the failing one
    } cases[] = {
        {"no display", "eglGetDisplay", 0, {}},
        {"initialize fails", "eglInitialize", 0, {}},
        {"no config",
         "eglChooseConfig",
         0,
         {"eglChooseConfig(ptr, ptr, ptr, 10, ptr)", "eglMakeCurrent(ptr, null, null, null)",
          "eglTerminate(ptr)"}},
        {"no surface",
         "eglCreatePbufferSurface",
         0,
         {"eglMakeCurrent(ptr, null, null, null)", "eglTerminate(ptr)"}},
        {"no context",
         "eglCreateContext",
         0,
         {"eglMakeCurrent(ptr, null, null, null)", "eglDestroySurface(ptr, ptr)", "eglTerminate(ptr)"}},
        {"not made current", "eglMakeCurrent", 0, kTeardown},
    };
    // The first two cases have an empty tail: openDisplay answers null, so the host has no display
    // to take down.
    for (const auto& c : cases) {
        RecordingGL gl;
        Painter painter(Argb32, 16, 16);
        GLSceneContext context(gl);
        bool failed = false;
        // The failure happens once, and later calls of the same name answer true. eglMakeCurrent
        // needs this because the teardown calls it again. A second eglChooseConfig answers true
        // too, but the host's count stays 0 since the handler does not write it, so the 8-8-8
        // request also finds nothing.
        gl.onCall(c.failing, [&](const GLCall&) -> std::int64_t {
            if (failed) return gl::kEglTrue;
            failed = true;
            return c.answer;
        });
        EXPECT_FALSE(context.bind(&painter, 16, 16)) << c.name;
        EXPECT_FALSE(context.isBound()) << c.name;
        const GLSceneHost& host = *context.host();
        EXPECT_EQ(host.width(), 0) << c.name;
        EXPECT_EQ(host.eglDisplay(), nullptr) << c.name;
        EXPECT_EQ(host.eglSurface(), nullptr) << c.name;
        EXPECT_EQ(host.eglContext(), nullptr) << c.name;
        // No GL call without a context.
        EXPECT_EQ(gl.count("glViewport"), 0u) << c.name;
        std::vector<std::string> trace = gl.trace();
        // Finds the first call whose text begins with the failing name; rfind from position 0
        // matches nowhere but at the start.
        std::size_t failing = 0;
        while (failing < trace.size() && trace[failing].rfind(c.failing, 0) != 0) ++failing;
        ASSERT_LT(failing, trace.size()) << c.name;
        // The tail begins one past the failing call. When eglMakeCurrent fails, it therefore holds
        // the second eglMakeCurrent, the one that lets go of the context.
        EXPECT_EQ(std::vector<std::string>(trace.begin() + static_cast<std::ptrdiff_t>(failing) + 1,
                                           trace.end()),
                  c.tail)
            << c.name;
    }
}

// bind looks for a zero after EGL has been set up, so the recording holds a whole set-up with the
// four teardown calls at its end. The missing glViewport shows that the GL defaults were not
// reached.
TEST_F(GLSceneHostTest, AZeroSizeSetsUpEGLThenReleasesIt) {
    for (const auto& size : {std::pair{0, 48}, std::pair{64, 0}}) {
        gl.clearCalls();
        EXPECT_FALSE(context.bind(&painter, size.first, size.second));
        EXPECT_FALSE(context.isBound());
        EXPECT_EQ(host().eglDisplay(), nullptr);
        EXPECT_EQ(gl.count("glViewport"), 0u);
        const std::vector<std::string> trace = gl.trace();
        // Makes sure that end() - 4 below stays inside the trace.
        ASSERT_GE(trace.size(), kTeardown.size());
        EXPECT_EQ(std::vector<std::string>(trace.end() - 4, trace.end()), kTeardown);
    }
}

TEST_F(GLSceneHostTest, RebindingTheSameBindingKeepsItAnythingElseReleasesFirst) {
    ASSERT_TRUE(context.bind(&painter, 64, 48));
    GLuint buffer = 0;
    // The state remembers the address of buffer, not just its value: deleting the buffers writes 0
    // back into it, which is how the checks below notice a release.
    state().genBuffer(&buffer);
    ASSERT_NE(buffer, 0u);

    gl.clearCalls();
    EXPECT_TRUE(context.bind(&painter, 64, 48));
    // Keeping the binding means no GL or EGL call whatsoever, not even another eglMakeCurrent.
    EXPECT_TRUE(gl.calls().empty());
    EXPECT_NE(buffer, 0u);

    Painter other(Argb32, 64, 48);
    const struct {
        Painter* painter;
        std::int32_t width;
        std::int32_t height;
    } changes[] = {{&painter, 64, 40}, {&painter, 60, 40}, {&other, 60, 40}};
    // The changes run in sequence, and one thing differs from the binding before: first the height
    // (48 to 40), then the width (64 to 60), then the painter.
    for (const auto& change : changes) {
        // The release in the previous turn set buffer to 0, so a new one is made for the next
        // release to delete.
        if (buffer == 0) state().genBuffer(&buffer);
        gl.clearCalls();
        EXPECT_TRUE(context.bind(change.painter, change.width, change.height));
        // The full release: buffers deleted (their holders zeroed) and EGL
        // gone before it is set up again.
        const std::vector<std::string> trace = gl.trace();
        // Six calls at the least: one buffer deletion, four of teardown and the first of the new
        // set-up.
        ASSERT_GE(trace.size(), 6u);
        EXPECT_EQ(trace[0], "glDeleteBuffers(1, ptr)");
        EXPECT_EQ(std::vector<std::string>(trace.begin() + 1, trace.begin() + 5), kTeardown);
        EXPECT_EQ(trace[5], "eglGetDisplay(null)");
        EXPECT_EQ(buffer, 0u);
        EXPECT_EQ(state().bufferCount(), 0u);
        EXPECT_EQ(host().width(), change.width);
        EXPECT_EQ(host().painter(), change.painter);
    }
}

// One argument differs from the binding at a time, by as little as a single pixel, and a null
// painter counts as a different one.
TEST_F(GLSceneHostTest, NeedsRebindWhenThePainterOrASizeDiffers) {
    ASSERT_TRUE(context.bind(&painter, 64, 48));
    Painter other(Argb32, 64, 48);
    EXPECT_FALSE(context.needsRebind(&painter, 64, 48));
    EXPECT_TRUE(context.needsRebind(&other, 64, 48));
    EXPECT_TRUE(context.needsRebind(&painter, 63, 48));
    EXPECT_TRUE(context.needsRebind(&painter, 64, 47));
    EXPECT_TRUE(context.needsRebind(nullptr, 64, 48));
}

// The third case writes a stencil size of 8 but answers false; the failed answer has to win over
// the size.
TEST_F(GLSceneHostTest, StencilFlagFollowsTheConfig) {
    const struct {
        EGLBoolean answer;
        EGLint stencil;
        bool hasStencil;
    } cases[] = {{gl::kEglTrue, 8, true}, {gl::kEglTrue, 0, false}, {gl::kEglFalse, 8, false}};
    for (const auto& c : cases) {
        gl.onCall("eglGetConfigAttrib", [&](const GLCall& call) -> std::int64_t {
            EXPECT_EQ(call.integer(2), 0x3026);
            *static_cast<EGLint*>(const_cast<void*>(call.pointer(3))) = c.stencil;
            return c.answer;
        });
        // A fresh set-up each time; the previous answer must not linger.
        context.host()->release();
        // Starts from the opposite of the expected flag, so bind is seen to set it in the first
        // case and to clear it in the other two.
        state().setFlags(c.hasStencil ? 0 : GLState::kHasStencil);
        ASSERT_TRUE(context.bind(&painter, 64, 48));
        EXPECT_EQ(context.hasStencil(), c.hasStencil) << c.stencil << " " << c.answer;
        gl.clearCalls();
        state().clear(GLSceneHost::kKeyColour, true);
        // The clear mask shows that the flag is put to use: 16640 is 0x4100, colour and depth, and
        // 17664 is 0x4500, the same with the stencil bit 0x400 added.
        EXPECT_EQ(gl.trace()[1], c.hasStencil ? "glClear(17664)" : "glClear(16640)");
    }
}

TEST_F(GLSceneHostTest, ReleaseTearsDownInOrderAndKeepsThePainter) {
    ASSERT_TRUE(context.bind(&painter, 64, 48));
    gl.clearCalls();
    host().release();
    // No texture or buffer object was made after bind, so nothing comes before the EGL calls.
    EXPECT_EQ(gl.trace(), kTeardown);
    EXPECT_FALSE(context.isBound());
    EXPECT_TRUE(context.hasPainter());
    EXPECT_EQ(host().eglDisplay(), nullptr);

    // Not bound: nothing to tear down, no GL touched.
    gl.clearCalls();
    GLuint buffer = 7;
    // The size is 0 and the display null by now, so both halves of release are skipped.
    host().release();
    EXPECT_TRUE(gl.calls().empty());
    EXPECT_EQ(buffer, 7u);
}

// The thread that tears EGL down gives its EGL state back at once: left to
// the thread's end, it would be freed after the display and its driver.
std::atomic<int> threadReleases{0};
// A plain function, since its address is given out as an entry point and a capturing lambda has
// none to give. The count therefore lives outside the tests and is set to 0 before use.
EGLBoolean countRelease() {
    ++threadReleases;
    return gl::kEglTrue;
}

TEST(GLSceneHost, TearingDownReleasesTheThreadsEGLStateWhereTheLibraryOffersIt) {
    // Adds one entry point and passes other names on to the recorder, so binding works just as it
    // does without it.
    struct WithRelease final : GLSymbolSource {
        explicit WithRelease(RecordingGL& recorded) : gl(recorded) {}
        void* resolve(const char* name) const override {
            if (std::string(name) == "eglReleaseThread") return reinterpret_cast<void*>(&countRelease);
            return gl.resolve(name);
        }
        RecordingGL& gl;
    };
    for (const bool offered : {true, false}) {
        RecordingGL gl;
        WithRelease symbols(gl);
        Painter painter{Argb32, 64, 48};
        threadReleases = 0;
        {
            const std::unique_ptr<GLSceneContext> context =
                offered ? std::make_unique<GLSceneContext>(symbols) : std::make_unique<GLSceneContext>(gl);
            ASSERT_TRUE(context->bind(&painter, 64, 48));
            EXPECT_EQ(threadReleases, 0);
            context->host()->release();
            // countRelease is not recorded, so eglTerminate stays the last call in both runs and
            // the release itself shows in the counter alone.
            EXPECT_EQ(gl.trace().back(), "eglTerminate(ptr)");
            // Checked after release and before the context is destroyed. The destructor calls
            // release again, but with a null display that gives nothing back a second time.
            EXPECT_EQ(threadReleases, offered ? 1 : 0);
        }
    }
}

TEST_F(GLSceneHostTest, DestroyingTheContextReleasesABoundHost) {
    // A second context over the same recorder. The fixture's own stays unbound and adds no calls,
    // so the trace belongs to this one.
    auto scoped = std::make_unique<GLSceneContext>(gl);
    ASSERT_TRUE(scoped->bind(&painter, 64, 48));
    gl.clearCalls();
    scoped.reset();
    EXPECT_EQ(gl.trace(), kTeardown);
}

TEST(GLSceneHost, WithoutEntryPointsBindFailsWithoutCallingAnything) {
    RecordingGL gl;
    // Has to come before the context is made, because the state loads its table then. One missing
    // entry point is enough for setupEGL to give up before it opens a display.
    gl.leaveOut("eglCreatePbufferSurface");
    Painter painter(Argb32, 8, 8);
    GLSceneContext context(gl);
    ASSERT_FALSE(context.glState()->entryPointsComplete());
    EXPECT_FALSE(context.bind(&painter, 8, 8));
    EXPECT_FALSE(context.isBound());
    Painter target(Argb32, 8, 8);
    context.host()->compose(target);
    CaptureRecord record;
    context.host()->captureInto(record, painter);
    context.host()->endDrawing();
    // Covers the calls above as well: compose and endDrawing stop at isBound, and captureInto
    // stops at the incomplete table even though it needs no binding.
    EXPECT_TRUE(gl.calls().empty());
}

// A GL frame whose bottom row (GL's first) is red, the rest the key.
RecordingGL::Handler frameWithRedBottomRow(std::vector<std::string>* reads = nullptr) {
    return [reads](const GLCall& call) -> std::int64_t {
        const auto width = call.integer(2);
        const auto height = call.integer(3);
        auto* rgba = static_cast<std::uint8_t*>(const_cast<void*>(call.pointer(6)));
        // Rows are packed without gaps, starting at GL's bottom. In a 5 x 3 frame, pixels 0 to 4
        // are therefore red and 5 to 14 carry the key.
        for (std::int64_t i = 0; i < width * height; ++i) {
            // Alpha as GL leaves it with alpha never written: anything.
            const bool red = i < width;
            // Red and key differ in the blue byte alone. The alpha of 0x12 must not reach the
            // painter, where the keyed copy would then no longer see the opaque key.
            const std::uint8_t pixel[4] = {255, 0, static_cast<std::uint8_t>(red ? 0 : 255), 0x12};
            std::memcpy(rgba + i * 4, pixel, 4);
        }
        if (reads != nullptr) reads->push_back(call.text());
        return 0;
    };
}

TEST(GLSceneHostCompose, ReadsTheFrameBackFlippedAndLaysItOverTheTarget) {
    const struct {
        std::int32_t format;
        std::uint32_t key;
        std::uint32_t red;
        std::uint32_t grey;
    } cases[] = {
        {Argb32, 0xFFFF00FF, 0xFF0000FF, 0xFF808080},
        {Rgb565, 0xF81F, 0xF800, color::toRgb565(0xFF808080)},
        {Rgb555, 0x7C1F, 0x7C00, color::toRgb555(0xFF808080)},
    };
    // The expected values are native pixels. Argb32 here has red in the low byte, so 0xFF0000FF is
    // opaque red, while the 16-bit formats have red at the top.
    for (const auto& c : cases) {
        RecordingGL gl;
        gl.onCall("glReadPixels", frameWithRedBottomRow());
        Painter painter = makePainter(c.format, 5, 3);
        Painter target = makePainter(c.format, 5, 3, c.grey);
        GLSceneContext context(gl);
        ASSERT_TRUE(context.bind(&painter, 5, 3));
        gl.clearCalls();
        context.host()->compose(target);
        EXPECT_THAT(gl.trace({"glFlush", "glReadPixels"}),
                    ElementsAre("glFlush()", "glReadPixels(0, 0, 5, 3, 6408, 5121, ptr)"));

        // The read-back: GL's first row is the painter's last, alpha opaque.
        Painter expected = makePainter(c.format, 5, 3, c.key);
        // The rectangle's right and bottom edges lie outside it, so this fills row 2 from column 0
        // to 4.
        expected.target->fillRectNative(Rect{0, 2, 5, 3}, c.red);
        EXPECT_EQ(testing::pixelsOf(painter), testing::pixelsOf(expected)) << c.format;
        // Laid over the target by the keyed copy at full opacity.
        Painter reference = makePainter(c.format, 5, 3, c.grey);
        Painter::copySameSize(expected, reference, 255, GLSceneHost::kKeyColour);
        EXPECT_EQ(testing::pixelsOf(target), testing::pixelsOf(reference)) << c.format;
        // Target and reference come from the same copy, so they would also agree if it did
        // nothing. The explicit list proves that the red row arrived and that the ten key pixels
        // left the grey alone.
        EXPECT_TRUE(testing::changedPixels(target, c.grey) ==
                    (std::vector<Point>{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}))
            << c.format;
    }
}

TEST(GLSceneHostCompose, OpacityBecomesTheCopysAlpha) {
    // 0 to 100 percent as alpha 0 to 255 (rounded); outside, the nearest end.
    const struct {
        std::int32_t percent;
        std::uint8_t alpha;
    } cases[] = {{100, 255}, {250, 255}, {0, 0}, {-40, 0}, {50, 128}, {1, 3}};
    for (const auto& c : cases) {
        RecordingGL gl;
        gl.onCall("glReadPixels", frameWithRedBottomRow());
        Painter painter = makePainter(Argb32, 4, 2);
        Painter target = makePainter(Argb32, 4, 2, 0xFF000000);
        GLSceneContext context(gl);
        ASSERT_TRUE(context.bind(&painter, 4, 2));
        context.glState()->setOpacityPercent(c.percent);
        context.host()->compose(target);

        Painter reference = makePainter(Argb32, 4, 2, 0xFF000000);
        // The source is the host's painter after compose, which by now holds the frame read back;
        // taken earlier, it would still be blank. The alpha comes from the table, not from the
        // code under test.
        Painter::copySameSize(painter, reference, c.alpha, GLSceneHost::kKeyColour);
        EXPECT_EQ(testing::pixelsOf(target), testing::pixelsOf(reference)) << c.percent;
    }
    // The references differ from one another, so the alphas above are told apart.
    Painter frame = makePainter(Argb32, 1, 1, 0xFF0000FF);
    Painter at128 = makePainter(Argb32, 1, 1, 0xFF000000);
    Painter at255 = makePainter(Argb32, 1, 1, 0xFF000000);
    Painter::copySameSize(frame, at128, 128, GLSceneHost::kKeyColour);
    Painter::copySameSize(frame, at255, 255, GLSceneHost::kKeyColour);
    EXPECT_NE(nativeAt(at128, 0, 0), nativeAt(at255, 0, 0));
}

TEST(GLSceneHostCompose, NothingWhileUnboundOrOntoAnotherSize) {
    RecordingGL gl;
    gl.onCall("glReadPixels", frameWithRedBottomRow());
    Painter painter = makePainter(Argb32, 4, 2);
    Painter target = makePainter(Argb32, 4, 2, 0xFF000000);
    Painter smaller = makePainter(Argb32, 4, 1, 0xFF000000);
    GLSceneContext context(gl);

    context.host()->compose(target);
    // Without a binding not even glFlush is called.
    EXPECT_TRUE(gl.calls().empty());

    ASSERT_TRUE(context.bind(&painter, 4, 2));
    // Here the frame is read back into the 4 x 2 painter as usual; it is the keyed copy that
    // refuses the 4 x 1 target.
    context.host()->compose(smaller);
    EXPECT_THAT(testing::changedPixels(smaller, 0xFF000000), ElementsAre());
}

TEST(GLSceneHostCapture, RedirectsWhenTheImplementationOffersItAndRestores) {
    // Static, so that the handler can return its address without capturing it.
    static int previousPixels;
    const struct {
        std::int32_t format;
        std::int32_t stride;  // bytes
        std::int32_t pixelStride;
        int bits;
    } cases[] = {{Argb32, -1, 10, 32}, {Rgb565, 24, 12, 16}, {Rgb555, -1, 10, 16}};
    // The Rgb565 case has padded rows: 24 bytes are 12 pixels for a width of 10, so passing the
    // width or the byte count as the stride would be noticed.
    for (const auto& c : cases) {
        RecordingGL gl;
        gl.onCall("redirectColorBuffer", [](const GLCall&) -> std::int64_t {
            return reinterpret_cast<std::intptr_t>(&previousPixels);
        });
        Painter painter(c.format, 10, 4, c.stride);
        GLSceneContext context(gl);
        CaptureRecord record;
        // The context is not bound in this test; capturing works on the painter passed in and not
        // on the host's own.
        context.host()->captureInto(record, painter);
        EXPECT_EQ(record.previous, &previousPixels);
        EXPECT_EQ(record.width, 10);
        EXPECT_EQ(record.height, 4);
        EXPECT_EQ(record.stride, c.pixelStride);
        EXPECT_EQ(record.bits, c.bits);
        ASSERT_EQ(gl.calls().size(), 1u);
        EXPECT_EQ(gl.calls()[0].text(), "redirectColorBuffer(10, 4, " + std::to_string(c.pixelStride) + ", " +
                                            std::to_string(c.bits) + ", ptr)");
        EXPECT_EQ(gl.calls()[0].pointer(4), painter.target->pixels);

        gl.clearCalls();
        context.host()->restoreCapture(record);
        ASSERT_EQ(gl.calls().size(), 1u);
        // The same slot that carried the painter's pixels now carries the buffer the first call
        // answered with. The sizes come from the record, so the painter is not needed to restore.
        EXPECT_EQ(gl.calls()[0].pointer(4), &previousPixels);
        EXPECT_EQ(gl.calls()[0].integer(2), c.pixelStride);
    }
}

TEST(GLSceneHostCapture, NothingRedirectedGivesAZeroRecordAndRestoreDoesNothing) {
    const struct {
        const char* name;
        bool leaveOut;
        bool pixels;
        std::int32_t format;
        std::size_t redirectCalls;
    } cases[] = {
        {"null answer", false, true, Argb32, 1},
        {"no redirect entry", true, true, Argb32, 0},
        {"painter without pixels", false, false, Argb32, 0},
        {"format with no pixel size", false, true, 0, 0},
    };
    // The expected number of calls covers capture and restore together. With a null answer,
    // captureInto makes its one call and restoreCapture adds none, because the record's previous
    // pointer is null.
    for (const auto& c : cases) {
        RecordingGL gl;
        if (c.leaveOut) gl.leaveOut("redirectColorBuffer");
        Painter painter(Argb32, 6, 2);
        if (!c.pixels) painter.target->freeBuffers();
        painter.target->format = c.format;
        // A format of 0 goes with a pixel size of 0, which captureInto must catch before it
        // divides the stride by it.
        if (c.format == 0) painter.target->bytesPerPixel = 0;
        GLSceneContext context(gl);
        // Filled with other values beforehand, so the zeros checked below must have been written
        // by captureInto.
        CaptureRecord record{&painter, 1, 2, 3, 4};
        context.host()->captureInto(record, painter);
        EXPECT_EQ(record.previous, nullptr) << c.name;
        EXPECT_EQ(record.width, 0) << c.name;
        EXPECT_EQ(record.height, 0) << c.name;
        EXPECT_EQ(record.stride, 0) << c.name;
        EXPECT_EQ(record.bits, 0) << c.name;
        context.host()->restoreCapture(record);
        EXPECT_EQ(gl.count("redirectColorBuffer"), c.redirectCalls) << c.name;
        // The surface gets its real format and pixel size back before the painter is destroyed at
        // the end of the turn.
        painter.target->format = Argb32;
        painter.target->bytesPerPixel = 4;
    }
}

TEST_F(GLSceneHostTest, DrawingBracketsCountFramesOnlyWhileBound) {
    host().beginDrawing();
    host().endDrawing();
    // A bracket without a binding is not counted, so the three counted further down come from the
    // bound ones alone.
    EXPECT_EQ(state().frameCounter(), 0);
    ASSERT_TRUE(context.bind(&painter, 64, 48));
    host().beginDrawing();
    // The store is there for the frame's drawing.
    TextureStore* store = state().textureStore();
    ASSERT_NE(store, nullptr);
    host().endDrawing();
    for (int i = 0; i < 2; ++i) {
        host().beginDrawing();
        host().endDrawing();
    }
    EXPECT_EQ(state().frameCounter(), 3);
    EXPECT_EQ(store->frameNumber(), 3u);
    // The store outlives the release, which empties it but keeps the object, so its frame number
    // can still be read through the same pointer.
    host().release();
    host().endDrawing();
    EXPECT_EQ(state().frameCounter(), 3);
    EXPECT_EQ(store->frameNumber(), 3u);
}

// One 8 x 8 image that wants a texture of its own.
class ImageSource final : public TextureSource {
public:
    // The image is a member, so the pointer stays good for as long as the source does. There are
    // no tiles and no dirty region, which leaves the store one whole image to put into a texture.
    Painter* produce() override { return &image; }
    void finish() override {}
    const TileGrid* tileGrid() override { return nullptr; }
    void rectangleReady(const TextureRect&) override {}
    Painter* dirtyRegion(TextureRect&) override { return nullptr; }

    Painter image{Argb32, 8, 8};
};

TEST_F(GLSceneHostTest, ReleaseWhileBoundDeletesTexturesAndBuffersBeforeEGLGoes) {
    ASSERT_TRUE(context.bind(&painter, 64, 48));
    TextureStore& store = *state().textureStore();
    ImageSource source;
    std::int32_t owner = -1;
    // The store is given the address of owner, and from then on owner is the index by which the
    // record is looked up.
    store.addRecord(0, &source, &owner);
    ASSERT_GT(store.textureName(owner, &source), 0);
    GLuint buffer = 0;
    state().genBuffer(&buffer);
    GlyphPages& glyphs = *state().glyphCache();
    auto glyphPage = std::make_unique<GLTexture>();
    // A made-up name, set by hand so that the glyph page's deletion can be told from the store's
    // among the deleted names.
    glyphPage->glName = 77;
    glyphs.addPage(std::move(glyphPage), std::make_unique<RectPacker>());
    std::vector<GLuint> deletedNames;
    gl.onCall("glDeleteTextures", [&](const GLCall& call) -> std::int64_t {
        deletedNames.push_back(*static_cast<const GLuint*>(call.pointer(1)));
        return 0;
    });
    // Read before release, after which the record no longer has a texture and its texIndex is -1.
    const GLuint storeName = static_cast<GLuint>(store.textureName(owner, &source));

    gl.clearCalls();
    host().release();
    // The order follows release: the store's texture, the glyph page's, the buffer, and then EGL.
    // Deleting after eglMakeCurrent has let go of the context would reach no GL object.
    std::vector<std::string> expected = {"glDeleteTextures(1, ptr)", "glDeleteTextures(1, ptr)",
                                         "glDeleteBuffers(1, ptr)"};
    expected.insert(expected.end(), kTeardown.begin(), kTeardown.end());
    EXPECT_EQ(gl.trace(), expected);
    EXPECT_EQ(deletedNames, (std::vector<GLuint>{storeName, 77u}));
    EXPECT_EQ(store.entry(owner)->texIndex, -1);
    EXPECT_EQ(store.textureBytes(), 0);
    EXPECT_EQ(buffer, 0u);
    EXPECT_EQ(glyphs.pageCount(), 0u);
}

TEST(GLSceneContext, DefaultsWithoutAWindowAndAnswersFromOne) {
    RecordingGL gl;
    GLSceneContext context(gl);
    EXPECT_EQ(context.contrast(), 50);
    EXPECT_EQ(context.brightness(), 50);
    EXPECT_FALSE(context.isFlipped());
    EXPECT_FALSE(context.isBound());
    EXPECT_FALSE(context.hasPainter());
    EXPECT_FALSE(context.hasStencil());
    // Starting from 5 shows that viewportSize writes both values without a window too, instead of
    // leaving them as they were.
    std::int32_t width = 5;
    std::int32_t height = 5;
    context.viewportSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_TRUE(context.displayScale().isIdentity());
    EXPECT_FALSE(context.windowSurfaceFlag());

    FixedWindow window(800, 480, 1.5f, true);
    context.setWindow(&window);
    context.viewportSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 480);
    EXPECT_FLOAT_EQ(context.displayScale().x, 1.5f);
    EXPECT_TRUE(context.windowSurfaceFlag());

    const struct {
        std::uint8_t set;
        std::uint8_t got;
    } levels[] = {{0, 0}, {73, 73}, {100, 100}, {101, 100}, {255, 100}};
    // 100 and 101 lie on either side of the limit, and 255 is the largest value a byte can bring
    // in.
    for (const auto& level : levels) {
        context.setContrast(level.set);
        context.setBrightness(level.set);
        EXPECT_EQ(context.contrast(), level.got);
        EXPECT_EQ(context.brightness(), level.got);
    }
}

TEST(GLSceneContext, AContextIsTheInstanceWhileItLives) {
    // Taken as found and not assumed to be null, since a context made earlier in the same process
    // may still be alive.
    GLSceneContext* const before = GLSceneContext::current();
    {
        RecordingGL gl;
        GLSceneContext outer(gl);
        EXPECT_EQ(&GLSceneContext::instance(), &outer);
        {
            GLSceneContext inner(gl);
            EXPECT_EQ(&GLSceneContext::instance(), &inner);
        }
        // Destroying the inner context hands the role back to the one made before it, so contexts
        // nest like scopes.
        EXPECT_EQ(GLSceneContext::current(), &outer);
    }
    EXPECT_EQ(GLSceneContext::current(), before);
}

TEST(GLStateViewport, SetViewportUsesTheContextsDisplayScale) {
    RecordingGL gl;
    GLState alone(gl);
    // A context left alive by other code could bring a scale of its own, so the unscaled rectangle
    // is checked just when there is none.
    if (GLSceneContext::current() == nullptr) {
        alone.setViewport(2, 4, 64, 48, true);
        EXPECT_THAT(gl.trace(), ElementsAre("glViewport(2, 4, 64, 48)"));
    }
    // The state above does not belong to this context; it picks up the scale because the context
    // is the current one while it lives.
    GLSceneContext context(gl);
    FixedWindow window(64, 48, 2.0f, false);
    context.setWindow(&window);
    gl.clearCalls();
    // The scale divides position and size alike: 2, 4, 64, 48 becomes 1, 2, 32, 24. Where the same
    // rectangle was already set above without a scale, the new scale alone is enough to send it
    // again.
    alone.setViewport(2, 4, 64, 48, false);
    // Same rectangle, same scale: nothing; force gives it again.
    alone.setViewport(2, 4, 64, 48, false);
    alone.setViewport(2, 4, 64, 48, true);
    EXPECT_THAT(gl.trace(), ElementsAre("glViewport(1, 2, 32, 24)", "glViewport(1, 2, 32, 24)"));
}

}  // namespace
}  // namespace graphics
