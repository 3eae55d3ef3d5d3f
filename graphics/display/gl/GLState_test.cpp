/*
 * Checks GLState without a driver: each test builds it over a RecordingGL, which answers GL and
 * EGL calls and logs them, then compares the log or the state's own getters with what is expected.
 * Answers other than the recorder's defaults are scripted on it before the call that needs them.
 * The recorder is declared ahead of the state and so outlives it, which matters because the
 * state's destructor can still issue GL calls. Tests driven by a table build a fresh pair for each
 * row, so no cached value or scratch memory carries over.
 */
#include "graphics/display/gl/GLState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "base/streams/MemoryStreams.h"
#include "base/testing/RefusingHeap.h"
#include "graphics/display/gl/GlyphPages.h"
#include "graphics/display/gl/TextureCache.h"
#include "graphics/display/gl/TextureStore.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/RecordingGL.h"

namespace graphics {
namespace {

using ::testing::ElementsAre;

TEST(GLState, ConstructionLoadsTheTableAndStartsFromDefaults) {
    RecordingGL gl;
    GLState state(gl);
    EXPECT_TRUE(state.entryPointsComplete());
    EXPECT_NE(state.functions().glClear, nullptr);
    EXPECT_EQ(state.opacityPercent(), 100);
    EXPECT_EQ(state.flags(), 0u);
    EXPECT_EQ(state.frameCounter(), 0);
    EXPECT_EQ(state.frameWidth(), 0);
    // GLfixed is 16.16, so 0x10000 is 1.0. The last component, 0, makes this a directional light
    // in GL's terms, along (0, 0, 1).
    EXPECT_THAT(std::vector<GLfixed>(state.lightPosition(), state.lightPosition() + 4),
                ElementsAre(0, 0, 0x10000, 0));
    // Building the state talks to no GL.
    EXPECT_TRUE(gl.calls().empty());
}

TEST(GLState, ClearConvertsTheColourAndChoosesTheBuffers) {
    const struct {
        std::uint32_t colour;
        bool withDepth;
        std::uint32_t flags;
        // A byte c is expected as c * 65536 / 255, truncated: 0x20 gives 8224, 0x80 gives 32896
        // (from 32896.5) and 0xFF exactly 65536, which is 1.0.
        const char* clearColor;
        // The masks add up from colour 16384, depth 256 and stencil 1024: 16640 is colour with
        // depth, 17664 all three. The second row shows that kHasStencil has no effect unless depth
        // is cleared too.
        const char* clear;
    } cases[] = {
        // Red, green, blue are the first three bytes in memory; alpha is ignored.
        {0xFFFF00FF, false, 0, "glClearColorx(65536, 0, 65536, 65536)", "glClear(16384)"},
        {0x00804020, false, GLState::kHasStencil, "glClearColorx(8224, 16448, 32896, 65536)",
         "glClear(16384)"},
        {0x12000000, true, 0, "glClearColorx(0, 0, 0, 65536)", "glClear(16640)"},
        {0x00FFFFFF, true, GLState::kHasStencil, "glClearColorx(65536, 65536, 65536, 65536)",
         "glClear(17664)"},
    };
    for (const auto& c : cases) {
        RecordingGL gl;
        GLState state(gl);
        state.setFlags(c.flags);
        state.clear(c.colour, c.withDepth);
        EXPECT_THAT(gl.trace(), ElementsAre(c.clearColor, c.clear)) << std::hex << c.colour;
    }
}

TEST(GLState, MaxTextureSizeIsAPowerOfTwoUpTo1024AskedOnce) {
    // Answers are rounded up to a power of two (3 to 4, 300 to 512) and limited to 1024. Zero or a
    // negative answer counts as unknown and also gives 1024.
    const struct {
        GLint answer;
        std::int32_t size;
    } cases[] = {{0, 1024},  {1, 1},       {2, 2},       {3, 4},       {300, 512},
                 {512, 512}, {1023, 1024}, {1024, 1024}, {2048, 1024}, {-5, 1024}};
    for (const auto& c : cases) {
        RecordingGL gl;
        gl.setInteger(gl::kMaxTextureSize, c.answer);
        GLState state(gl);
        EXPECT_EQ(state.maxTextureSize(), c.size) << c.answer;
        // A changed answer must go unnoticed: the first result is kept, and the trace holds a
        // single query.
        gl.setInteger(gl::kMaxTextureSize, 64);
        EXPECT_EQ(state.maxTextureSize(), c.size) << c.answer;
        EXPECT_THAT(gl.trace(), ElementsAre("glGetIntegerv(3379, ptr)")) << c.answer;
    }
}

// A query that fails leaves its output untouched, so the variable handed to GL has to hold 0
// beforehand; an uninitialised one could pass for a real size.
TEST(GLState, MaxTextureSizeStartsFromZeroWhenGLWritesNothing) {
    RecordingGL gl;
    GLState state(gl);
    EXPECT_EQ(state.maxTextureSize(), 1024);
}

TEST(GLState, ViewportRepeatsAreSkippedUnlessForced) {
    RecordingGL gl;
    GLState state(gl);
    DisplayScale identity;
    DisplayScale nearlyIdentity;
    // Close enough to 1 to count as identity: the call that uses it below adds nothing to the
    // trace.
    nearlyIdentity.set(1.00005f);
    DisplayScale twice;
    twice.set(2.0f);

    state.applyViewport(0, 0, 0, 0, identity, false);  // what the state starts from
    state.applyViewport(0, 0, 320, 240, identity, false);
    state.applyViewport(0, 0, 320, 240, identity, false);
    state.applyViewport(0, 0, 320, 240, nearlyIdentity, false);
    state.applyViewport(0, 0, 320, 240, identity, true);
    state.applyViewport(0, 0, 320, 241, identity, false);
    // Converted from device pixels, truncating; the unconverted rectangle is
    // what later calls compare against.
    state.applyViewport(10, -7, 101, 61, twice, false);
    state.applyViewport(10, -7, 101, 61, twice, false);
    // The same four numbers under another scale mean another viewport, so this call has to reach
    // GL.
    state.applyViewport(10, -7, 101, 61, identity, false);
    EXPECT_THAT(gl.trace(), ElementsAre("glViewport(0, 0, 320, 240)", "glViewport(0, 0, 320, 240)",
                                        "glViewport(0, 0, 320, 241)", "glViewport(5, -3, 50, 30)",
                                        "glViewport(10, -7, 101, 61)"));
}

TEST(GLState, DepthWriteSetsMaskThenFunction) {
    RecordingGL gl;
    GLState state(gl);
    state.setDepthWrite(true);
    state.setDepthWrite(false);
    // 513 is GL_LESS and 519 GL_ALWAYS: turning depth writing off also lets every fragment pass
    // the depth test.
    EXPECT_THAT(gl.trace(),
                ElementsAre("glDepthMask(1)", "glDepthFunc(513)", "glDepthMask(0)", "glDepthFunc(519)"));
}

// The registry keeps the address of the caller's variable, not the name in it. That is how
// deleteAllBuffers can zero the holders, and why a holder has to stay in place until its buffer is
// deleted.
TEST(GLState, BufferRegistryForgetsDeletedBuffersAndZeroesTheRest) {
    RecordingGL gl;
    gl.setNextName(7);
    GLState state(gl);
    GLuint a = 0, b = 0, c = 0;
    state.genBuffer(&a);
    state.genBuffer(&b);
    state.genBuffer(&c);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(c, 9u);
    EXPECT_EQ(state.bufferCount(), 3u);

    EXPECT_TRUE(state.deleteBuffer(&b));
    // The first call took &b out of the registry, so the repeat finds nothing to delete.
    EXPECT_FALSE(state.deleteBuffer(&b));
    EXPECT_EQ(state.bufferCount(), 2u);

    // Empties the log so that indices 0 and 1 below are the two deletions, expected in the order
    // of registration.
    gl.clearCalls();
    state.deleteAllBuffers();
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(state.bufferCount(), 0u);
    ASSERT_EQ(gl.count("glDeleteBuffers"), 2u);
    EXPECT_EQ(gl.calls()[0].pointer(1), &a);
    EXPECT_EQ(gl.calls()[1].pointer(1), &c);
    // The owners see 0 and nothing is left to unregister.
    EXPECT_FALSE(state.deleteBuffer(&a));
}

TEST(GLState, ABufferNamedZeroIsNotRegistered) {
    RecordingGL gl;
    // Zero is GL's name for no buffer, so there would be nothing to delete later. The 5 in the
    // holder shows that the name is really overwritten.
    gl.setNextName(0);
    GLState state(gl);
    GLuint holder = 5;
    state.genBuffer(&holder);
    EXPECT_EQ(holder, 0u);
    EXPECT_EQ(state.bufferCount(), 0u);
    state.deleteAllBuffers();
    EXPECT_EQ(gl.count("glDeleteBuffers"), 0u);
}

TEST(GLState, ABufferThatCannotBeRegisteredIsDeletedAndItsHolderZeroed) {
    RecordingGL gl;
    gl.setNextName(4);
    GLState state(gl);
    GLuint holder = 0;
    {
        // Allocations are refused only inside this block; the trace and matchers further down need
        // the heap again.
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        state.genBuffer(&holder);
        // Proves that the registration did ask for memory; without a refusal the rest of the test
        // would show nothing.
        EXPECT_GT(heap.refusals(), 0u);
    }
    EXPECT_EQ(holder, 0u);
    EXPECT_EQ(state.bufferCount(), 0u);
    // A buffer missing from the registry would escape deleteAllBuffers, so it is deleted on the
    // spot.
    EXPECT_THAT(gl.trace({"glGenBuffers", "glDeleteBuffers"}),
                ElementsAre("glGenBuffers(1, ptr)", "glDeleteBuffers(1, ptr)"));
}

TEST(GLState, OpenDisplayReportsEveryFailureAsNull) {
    {
        RecordingGL gl;
        GLState state(gl);
        EXPECT_NE(state.openDisplay(nullptr), nullptr);
        EXPECT_THAT(gl.trace(), ElementsAre("eglGetDisplay(null)", "eglInitialize(ptr, ptr, ptr)"));
    }
    {
        RecordingGL gl;
        // 0 stands for EGL_NO_DISPLAY, and there is then nothing to initialise.
        gl.onCall("eglGetDisplay", [](const GLCall&) { return 0; });
        GLState state(gl);
        EXPECT_EQ(state.openDisplay(nullptr), nullptr);
        EXPECT_EQ(gl.count("eglInitialize"), 0u);
    }
    {
        RecordingGL gl;
        gl.onCall("eglInitialize", [](const GLCall&) { return 0; });
        GLState state(gl);
        EXPECT_EQ(state.openDisplay(nullptr), nullptr);
    }
    {
        RecordingGL gl;
        // The exception must end inside openDisplay and come out as null. The return type is
        // spelled out because a lambda that only throws would be deduced as void.
        gl.onCall("eglInitialize",
                  [](const GLCall&) -> std::int64_t { throw std::runtime_error("driver fault"); });
        GLState state(gl);
        EXPECT_EQ(state.openDisplay(nullptr), nullptr);
    }
}

// Gives the scratch memory the shape capacity / size.
void shapeScratch(GLState& state, std::uint32_t capacity, std::uint32_t size) {
    // The first take sets the capacity; the second, smaller one lowers the size and keeps the
    // block, so 1000 then 600 leaves 400 spare. The use ends on return, which leaves the memory
    // free to be released.
    GLState::ScratchUse use(state);
    ASSERT_NE(use.take(capacity), nullptr);
    ASSERT_NE(use.take(size), nullptr);
    ASSERT_EQ(state.scratchCapacity(), capacity);
    ASSERT_EQ(state.scratchSize(), size);
}

TEST(GLState, ScratchReleaseGivesSpareCapacityFirst) {
    const struct {
        std::uint32_t capacity, size, request;
        // Bytes given back: the larger of the spare and the request, but no more than the
        // capacity. With 1000 / 600, a request of 100 returns the whole spare of 400, 500 also
        // takes 100 of the content, and 5000 gets 1000.
        std::uint32_t released, sizeAfter;
    } cases[] = {
        {1000, 600, 100, 400, 600},  // the spare covers it: the content stays
        {1000, 600, 400, 400, 600}, {1000, 600, 0, 400, 600},
        {1000, 600, 500, 500, 500},                              // cuts into the content
        {1000, 600, 999, 999, 1},   {1000, 600, 1000, 1000, 0},  // everything
        {1000, 600, 5000, 1000, 0}, {600, 600, 100, 100, 500},
    };
    for (const auto& c : cases) {
        RecordingGL gl;
        GLState state(gl);
        shapeScratch(state, c.capacity, c.size);
        EXPECT_EQ(state.releaseScratch(c.request), c.released) << c.capacity << " " << c.request;
        EXPECT_EQ(state.scratchSize(), c.sizeAfter) << c.capacity << " " << c.request;
        // The spare storage is always given back.
        EXPECT_EQ(state.scratchCapacity(), c.sizeAfter) << c.capacity << " " << c.request;
    }
}

TEST(GLState, ScratchIsAMemoryHolderThatIsLeftAloneWhileInUse) {
    os::MemoryPressure& pressure = os::MemoryPressure::instance();
    // MemoryPressure is one object for the whole process and may have other holders, so the counts
    // are compared with this starting value.
    const std::uint32_t holdersBefore = pressure.holderCount();
    {
        RecordingGL gl;
        GLState state(gl);
        EXPECT_EQ(pressure.holderCount(), holdersBefore + 1);
        {
            GLState::ScratchUse use(state);
            ASSERT_NE(use.take(4096), nullptr);
            // Even a demand for everything must pass over memory in use, or the pointer from take
            // would dangle.
            pressure.release(os::MemoryPressure::Everything);
            EXPECT_EQ(state.scratchSize(), 4096u);
        }
        pressure.release(os::MemoryPressure::Everything);
        EXPECT_EQ(state.scratchSize(), 0u);
        EXPECT_EQ(state.scratchCapacity(), 0u);
    }
    EXPECT_EQ(pressure.holderCount(), holdersBefore);
}

// One 4 x 2 PNG in memory, as a map file holds its pictures.
class OnePicture final : public TextureImageSource {
public:
    OnePicture() {
        testing::PngPicture picture;
        picture.width = 4;
        picture.height = 2;
        // Two rows of 16 bytes: four pixels of four channels each.
        picture.rows.assign(2, std::vector<std::uint8_t>(4 * 4, 0x80));
        bytes_ = testing::writePng(picture);
    }
    os::InputStream* openStream() override {
        // Each call makes a new stream and keeps no pointer to it, so the caller has to delete it.
        return new os::CMemoryInputStream(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }
    os::String name() const override { return u"pictures"; }
    std::uint64_t dataIdentity() const override { return 1; }

private:
    std::vector<std::uint8_t> bytes_;
};

TEST(GLState, TextureCacheServesItsImagesFromTheStateStoreAndGoesBeforeIt) {
    RecordingGL gl;
    // Declared outside the inner scope so that the source is still there while the state and its
    // cache are destroyed.
    OnePicture source;
    {
        GLState state(gl);
        EXPECT_NE(state.glyphCache(), nullptr);
        TextureCache* cache = state.textureRegistry();
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(state.textureRegistry(), cache);
        ASSERT_NE(state.textureStore(), nullptr);

        const std::uint16_t id = cache->add(source, 0, 0, 0, 4, 2, 1);
        const std::int32_t name = cache->use(id);
        EXPECT_GT(name, 0);
        EXPECT_EQ(state.textureStore()->entryCount(), 1u);
        EXPECT_EQ(gl.count("glTexImage2D"), 1u);
        // The state's end takes the cache first: it gives its record back
        // to a store that still exists (the sanitizers see it otherwise).
    }
    // Counted after the scope: the one texture uploaded is deleted exactly once by the state's
    // end, although nobody released it by hand.
    EXPECT_EQ(gl.count("glDeleteTextures"), 1u);
}

}  // namespace
}  // namespace graphics
