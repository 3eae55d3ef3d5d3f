// The process-wide GPS API library handle: held from a successful load to
// the unload, never after a failed one.  The system's zlib stands in for a
// library that opens; it has none of the GPS calls.
#include "platform/GpsApiLibrary.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class GpsApiLibraryTest : public ::testing::Test {
protected:
    void TearDown() override { GpsApiLibrary::unload(); }
};

TEST_F(GpsApiLibraryTest, TheHandleIsHeldFromASuccessfulLoadToTheUnload) {
    EXPECT_FALSE(GpsApiLibrary::loaded());
    ASSERT_TRUE(GpsApiLibrary::load("libz.so.1"));
    EXPECT_TRUE(GpsApiLibrary::loaded());
    // Only the handle counts: the calls are not there.
    EXPECT_EQ(GpsApiLibrary::calls(), 0u);
    // A second load keeps the open library.
    EXPECT_TRUE(GpsApiLibrary::load("libOrvalisNoSuchLibrary.so"));
    EXPECT_TRUE(GpsApiLibrary::loaded());
    GpsApiLibrary::unload();
    EXPECT_FALSE(GpsApiLibrary::loaded());
    GpsApiLibrary::unload();
    EXPECT_FALSE(GpsApiLibrary::loaded());
}

TEST_F(GpsApiLibraryTest, AFailedLoadHoldsNothing) {
    const char* const names[] = {
        GpsApiLibrary::kName,                   // not on this system
        "libOrvalisNoSuchLibrary.so",           // nowhere
        "/usr/lib/x86_64-linux-gnu/libz.so.1",  // a path, not a name
        "./libz.so.1",
        "",
        nullptr,
    };
    for (const char* name : names) {
        EXPECT_FALSE(GpsApiLibrary::load(name)) << (name != nullptr ? name : "null");
        EXPECT_FALSE(GpsApiLibrary::loaded()) << (name != nullptr ? name : "null");
        EXPECT_EQ(GpsApiLibrary::calls(), 0u);
    }
    // The default load, as the program would make it.
    EXPECT_FALSE(GpsApiLibrary::load());
    EXPECT_FALSE(GpsApiLibrary::loaded());
}

}  // namespace
}  // namespace platform
