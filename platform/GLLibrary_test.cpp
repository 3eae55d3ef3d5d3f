/*
 * Runs GLLibrary against the installed software GL: names that must resolve, names that must not,
 * and pairs of library names that cannot both be opened.
 */
#include "platform/GLLibrary.h"

#include <gtest/gtest.h>

#include "platform/testing/SoftwareGL.h"

namespace platform {
namespace {

class GLLibraryTest : public ::testing::Test {
protected:
    // Selected before each test body, so the choice is in place when a library is first opened.
    void SetUp() override { testing::useSoftwareGL(); }
};

TEST_F(GLLibraryTest, ResolvesEglAndGlesNamesAndNullForUnknownOnes) {
    GLLibrary library;
    ASSERT_TRUE(library.loaded()) << "Mesa's EGL or GLES 1.1 is missing: scripts/setup.sh installs them";
    for (const char* name : {"eglGetDisplay", "eglInitialize", "eglCreatePbufferSurface", "glClearColorx",
                             "glReadPixels", "glTexImage2D"}) {
        EXPECT_NE(library.resolve(name), nullptr) << name;
    }
    // The first name takes the EGL route through eglGetProcAddress, the others the exported-symbol
    // route through both libraries.
    for (const char* name :
         {"eglNoSuchFunctionAnywhere", "glNoSuchFunctionAnywhere", "noSuchSymbolAnywhere", ""}) {
        EXPECT_EQ(library.resolve(name), nullptr) << name;
    }
    EXPECT_EQ(library.resolve(nullptr), nullptr);
}

TEST_F(GLLibraryTest, AMissingLibraryLeavesNothingLoaded) {
    const struct {
        const char* egl;
        const char* gles;
    } cases[] = {
        {"libOrvalisNoSuchEgl.so.1", GLLibrary::kGlesName},
        {GLLibrary::kEglName, "libOrvalisNoSuchGles.so.1"},
        {"libOrvalisNoSuchEgl.so.1", "libOrvalisNoSuchGles.so.1"},
    };
    // In the first two rows one library does open, so the constructor has to drop it again: even
    // the name it exports must resolve to null.
    for (const auto& names : cases) {
        GLLibrary library(names.egl, names.gles);
        EXPECT_FALSE(library.loaded()) << names.egl << " " << names.gles;
        EXPECT_EQ(library.resolve("eglGetDisplay"), nullptr);
        EXPECT_EQ(library.resolve("glClear"), nullptr);
    }
}

}  // namespace
}  // namespace platform
