#include "program/glue/AtlasIndexAccess.h"

#include <gtest/gtest.h>

#include <string>

#include "app/testing/HostFakes.h"
#include "base/collections/Vector.h"
#include "base/testing/TempDeviceRoot.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"

namespace program {
namespace {

std::string utf8(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) out += static_cast<char>(s.c_str()[i]);
    return out;
}

// The start-up asks the program's subsystems for the atlas: it gets the
// access to the atlas files, through the seam the map opening calls.
TEST(AtlasIndexAccess, TheProgramHandsItToTheMapOpening) {
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    Member atlas = subsystems.service(ServiceId::Atlas, navigator);
    ASSERT_NE(atlas.seams.atlas, nullptr);
    EXPECT_NE(dynamic_cast<AtlasIndexAccess*>(atlas.seams.atlas), nullptr);
}

// What the map opening learns of a folder of maps without an index, and of
// a folder without maps.  Whether an existing index is up to date is the
// atlas's own check, tested with it.
TEST(AtlasIndexAccess, LocationsIndexPathsAndAMissingIndex) {
    os::testing::TempDeviceRoot root;
    root.makeFolder("Maps");
    root.makeFolder("Maps/deep");
    root.writeFile("Maps/deep/a.ym2", "x");
    root.makeFolder("Empty");
    AtlasIndexAccess access;

    EXPECT_TRUE(access.isMapLocation(u"\\Maps"));
    EXPECT_TRUE(access.isMapLocation(u"\\Maps\\deep\\a.ym2"));
    EXPECT_FALSE(access.isMapLocation(u"\\Empty"));
    EXPECT_FALSE(access.isMapLocation(u"\\Missing"));

    os::String index;
    access.collectAtlas(u"\\Maps", 1, index);
    EXPECT_EQ(utf8(index), "\\Maps\\Index.078.yti");
    access.collectAtlas(u"\\Maps", 0, index);
    EXPECT_EQ(utf8(index), "\\Maps\\Index.yti");
    access.collectAtlas(u"\\Empty", 1, index);
    EXPECT_TRUE(index.isEmpty());

    bool mayOpen = true;
    EXPECT_TRUE(access.isOutOfDate(u"\\Maps", mayOpen));
    EXPECT_FALSE(mayOpen);

    access.storeLocation(u"\\Maps");
    EXPECT_EQ(utf8(access.storedLocation()), "\\Maps");
    // A folder whose files no map format reads gets no index.
    os::Vector<os::String> locations;
    locations.pushBack(os::String(u"\\Maps"));
    EXPECT_FALSE(access.buildAtlas(locations));
    EXPECT_FALSE(root.existsOnHost("Maps/Index.078.yti"));
}

}  // namespace
}  // namespace program
