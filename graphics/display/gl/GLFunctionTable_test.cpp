/*
 * Checks the entry list, the loader and the recording fake against each other, then the loader
 * against real libraries. The fake is a symbol source whose functions log their name and
 * arguments; it can also withhold functions and inject errors or answers. A test loads a table
 * from the fake, calls through the table and compares the log. Withholding has to come before
 * loading, since the table holds plain pointers fetched once. The last two tests go through the
 * library loader instead.
 */
#include "graphics/display/gl/GLFunctionTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "graphics/display/gl/GLLibrarySymbols.h"
#include "graphics/testing/RecordingGL.h"
#include "platform/testing/SoftwareGL.h"

namespace graphics {
namespace {

using ::testing::ElementsAre;

// Every entry but the redirect is non-null.
bool allNamedEntriesSet(const GLFunctionTable& t) {
    bool all = true;
// Compares by entry, so a null redirect passes while any other null fails.
#define ORVALIS_GL_ENTRY(Return, name, Params) \
    if (GLEntry::name != GLEntry::redirectColorBuffer && t.name == nullptr) all = false;
#include "graphics/display/gl/GLFunctions.inc"
#undef ORVALIS_GL_ENTRY
    return all;
}

// Positions are fixed by the entry list and follow neither the alphabet nor the library:
// eglGetDisplay at 45 comes right after glCullFace. 158 is the last entry, and 159 checks the
// empty name past the end.
TEST(GLFunctionTable, EntriesKeepTheirOrder) {
    static_assert(sizeof(GLFunctionTable) == 159 * sizeof(void*));
    const struct {
        std::uint32_t index;
        const char* name;
    } cases[] = {
        {0, "eglGetError"},
        {17, "eglQueryString"},
        {18, "redirectColorBuffer"},
        {19, "glActiveTexture"},
        {44, "glCullFace"},
        {45, "eglGetDisplay"},
        {46, "eglInitialize"},
        {47, "glDeleteTextures"},
        {74, "glGetError"},
        {158, "glViewport"},
        {159, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(glEntryName(static_cast<GLEntry>(c.index)), c.name) << c.index;
    }
}

// The loader casts whatever it resolves, so the compiler can't notice a function stored under the
// wrong name; the log does.
TEST(GLFunctionTable, EveryEntryCallsTheFunctionOfItsName) {
    RecordingGL gl;
    GLFunctionTable t;
    ASSERT_TRUE(GLLoader::loadEntryPoints(t, gl));
    EXPECT_TRUE(allNamedEntriesSet(t));
    // The log prints integers in decimal: 0x4100, the colour bit 0x4000 plus the depth bit 0x0100,
    // appears as 16640, and 0x10000 as 65536.
    t.glClear(0x4100);
    t.glClearColorx(1, 2, 3, 0x10000);
    t.glColor4f(0.5f, 0.25f, 1.0f, 1.0f);
    t.glTexImage2D(0x0DE1, 0, 0x1908, 128, 64, 0, 0x1908, 0x1401, nullptr);
    t.eglInitialize(nullptr, nullptr, nullptr);
    t.glViewport(0, 0, 64, 32);
    EXPECT_THAT(gl.trace(),
                ElementsAre("glClear(16640)", "glClearColorx(1, 2, 3, 65536)", "glColor4f(0.5, 0.25, 1, 1)",
                            "glTexImage2D(3553, 0, 6408, 128, 64, 0, 6408, 5121, null)",
                            "eglInitialize(null, null, null)", "glViewport(0, 0, 64, 32)"));
}

// The names are the loader's own optional set: 25 that return nothing, three answering 0 and two
// answering 1. Dropping a substitute from the loader leaves its entry null and fails the load
// here.
TEST(GLFunctionTable, MissingFunctionsGetSubstitutes) {
    const char* const kSubstituted[] = {"glFinish",
                                        "glFlush",
                                        "glGetBooleanv",
                                        "glGetBufferParameteriv",
                                        "glGetClipPlanef",
                                        "glGetClipPlanex",
                                        "glGetFixedv",
                                        "glGetFloatv",
                                        "glGetLightfv",
                                        "glGetLightxv",
                                        "glGetMaterialfv",
                                        "glGetMaterialxv",
                                        "glGetPointerv",
                                        "glGetTexEnviv",
                                        "glGetTexEnvfv",
                                        "glGetTexEnvxv",
                                        "glGetTexParameteriv",
                                        "glGetTexParameterfv",
                                        "glGetTexParameterxv",
                                        "glPointParameterf",
                                        "glPointParameterfv",
                                        "glPointParameterx",
                                        "glPointParameterxv",
                                        "glSampleCoverage",
                                        "glSampleCoveragex",
                                        "glIsBuffer",
                                        "glIsEnabled",
                                        "glIsTexture",
                                        "eglWaitGL",
                                        "eglWaitNative"};
    static_assert(sizeof(kSubstituted) / sizeof(kSubstituted[0]) == 30);
    RecordingGL gl;
    for (const char* name : kSubstituted) gl.leaveOut(name);
    // The redirect has no substitute, yet its absence doesn't make the load fail.
    gl.leaveOut("redirectColorBuffer");
    GLFunctionTable t;
    ASSERT_TRUE(GLLoader::loadEntryPoints(t, gl));
    EXPECT_TRUE(allNamedEntriesSet(t));
    EXPECT_EQ(t.redirectColorBuffer, nullptr);

    // Distinct values show that the getters write nothing, not even zeros.
    GLfloat values[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    t.glGetFloatv(0x0BA6, values);
    t.glGetTexParameterfv(0x0DE1, 0x2801, values);
    EXPECT_THAT(values, ElementsAre(1.5f, 2.5f, 3.5f, 4.5f));
    // The fake hands out a name that is not zero, so the 0 from glIsTexture below is the
    // substitute's fixed answer, not a lookup.
    GLuint texture = 0;
    t.glGenTextures(1, &texture);
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(t.glIsTexture(texture), 0);
    EXPECT_EQ(t.glIsEnabled(0x0B71), 0);
    EXPECT_EQ(t.eglWaitGL(), gl::kEglTrue);
    EXPECT_EQ(t.eglWaitNative(0x305B), gl::kEglTrue);
    t.glFinish();
    // Substitutes are the table's own: the implementation saw only the one
    // function it has.
    EXPECT_THAT(gl.trace(), ElementsAre("glGenTextures(1, ptr)"));
}

TEST(GLFunctionTable, AnImplementationWithoutAnEssentialFunctionIsIncomplete) {
    // glViewport is the table's last entry, so the check is seen to reach the end.
    for (const char* name : {"glClear", "eglGetDisplay", "glViewport"}) {
        RecordingGL gl;
        gl.leaveOut(name);
        GLFunctionTable t;
        EXPECT_FALSE(GLLoader::loadEntryPoints(t, gl)) << name;
    }
}

TEST(RecordingGL, InjectedErrorsReachGlGetErrorOnceAfterTheirCall) {
    RecordingGL gl;
    GLFunctionTable t;
    ASSERT_TRUE(GLLoader::loadEntryPoints(t, gl));
    // The error waits for the named call: reading glGetError or binding a texture first neither
    // triggers it nor uses it up.
    gl.failNext("glTexImage2D");
    EXPECT_EQ(t.glGetError(), gl::kNoError);
    t.glBindTexture(0x0DE1, 1);
    EXPECT_EQ(t.glGetError(), gl::kNoError);
    t.glTexImage2D(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1401, nullptr);
    EXPECT_EQ(t.glGetError(), gl::kOutOfMemory);
    // Reading the error clears it, and the second upload succeeds because failNext covers a single
    // call.
    EXPECT_EQ(t.glGetError(), gl::kNoError);
    t.glTexImage2D(0x0DE1, 0, 0x1908, 4, 4, 0, 0x1908, 0x1401, nullptr);
    EXPECT_EQ(t.glGetError(), gl::kNoError);

    // Set directly, an error needs no failing call.
    gl.setError(0x0501);
    EXPECT_EQ(t.glGetError(), 0x0501u);
    gl.onCall("glIsTexture", [](const GLCall& call) { return call.integer(0) == 3 ? 1 : 0; });
    EXPECT_EQ(t.glIsTexture(3), 1);
    EXPECT_EQ(t.glIsTexture(4), 0);
    EXPECT_THAT(gl.trace({"glTexImage2D", "glIsTexture"}),
                ElementsAre("glTexImage2D(3553, 0, 6408, 4, 4, 0, 6408, 5121, null)",
                            "glTexImage2D(3553, 0, 6408, 4, 4, 0, 6408, 5121, null)", "glIsTexture(3)",
                            "glIsTexture(4)"));
    // Five reads around the uploads and one after setError.
    EXPECT_EQ(gl.count("glGetError"), 6u);
}

class GLLibraryTable : public ::testing::Test {
protected:
    // Runs before the test body creates its GLLibrarySymbols, so the set-up is in place before a
    // library is opened.
    void SetUp() override { platform::testing::useSoftwareGL(); }
};

TEST_F(GLLibraryTable, MesaFillsEveryEntryAndOffersNoRedirect) {
    GLLibrarySymbols symbols;
    ASSERT_TRUE(symbols.loaded()) << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    GLFunctionTable t;
    EXPECT_TRUE(GLLoader::loadEntryPoints(t, symbols));
    EXPECT_TRUE(allNamedEntriesSet(t));
    EXPECT_EQ(t.redirectColorBuffer, nullptr);
}

TEST_F(GLLibraryTable, MissingLibrariesGiveAnIncompleteTable) {
    // Nothing resolves, so essential entries stay null and only the substitutes are filled in.
    GLLibrarySymbols symbols("libOrvalisNoSuchEgl.so.1", "libOrvalisNoSuchGles.so.1");
    EXPECT_FALSE(symbols.loaded());
    GLFunctionTable t;
    EXPECT_FALSE(GLLoader::loadEntryPoints(t, symbols));
    EXPECT_EQ(t.glClear, nullptr);
    EXPECT_EQ(t.eglGetDisplay, nullptr);
}

}  // namespace
}  // namespace graphics
