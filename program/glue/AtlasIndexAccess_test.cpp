#include "program/glue/AtlasIndexAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/testing/HostFakes.h"
#include "base/collections/Vector.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/WrittenMaps.h"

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

// A map file of its own is opened as it is: there is no index to build,
// and opening it says what is wrong with it.  An atlas file has its index
// inside, and is checked as before.
TEST(AtlasIndexAccess, ASingleMapFileNeedsNoIndex) {
    os::testing::TempDeviceRoot root;
    map::testing::InstalledVectorMapClasses classes;
    testing::installMapClasses();
    map::testing::putFile(root, "Maps/town.ym2", testing::townMap(0x700001));
    map::testing::putFile(root, "Maps/junk.ym2", std::string(700, '\x5A'));
    map::testing::putFile(root, "Packs/junk.ym7", std::string(700, '\x5A'));
    AtlasIndexAccess access;
    for (const char16_t* file : {u"\\Maps\\town.ym2", u"\\Maps\\junk.ym2"}) {
        bool mayOpen = false;
        EXPECT_FALSE(access.isOutOfDate(os::String(file), mayOpen)) << utf8(os::String(file));
        EXPECT_TRUE(mayOpen);
    }
    bool mayOpen = true;
    EXPECT_TRUE(access.isOutOfDate(os::String(u"\\Packs\\junk.ym7"), mayOpen));
    EXPECT_FALSE(mayOpen);
}

// The building is the navigator's atlas building question, asked with the
// locations; its answer is the result.  A second building asked for while
// the first question is open (a map path handed over meanwhile) asks
// nothing, and so does one without a navigator.
TEST(AtlasIndexAccess, BuildingAsksTheNavigatorsAtlasBuildingOnceAtATime) {
    class BuildingQuestion final : public Subsystems {
    public:
        Member service(ServiceId, Navigator&) override { return nullptr; }
        std::unique_ptr<app::Module> module(ModuleId, Navigator&) override { return nullptr; }
        void run(Step) override {}
        std::int32_t ask(Dialog dialog) override {
            asked.push_back(std::string("ask ") + nameOf(dialog));
            return 0;
        }
        std::int32_t askWith(Dialog dialog, std::intptr_t argument) override {
            auto& request = *reinterpret_cast<AtlasBuildingRequest*>(argument);
            std::string line = std::string("ask ") + nameOf(dialog);
            for (const os::String& folder : *request.folders) line += " " + utf8(folder);
            asked.push_back(line);
            if (during) during();
            if (answer == 1) request.built = os::String(u"\\Maps");
            return answer;
        }
        std::unique_ptr<app::Window> mapWindow(Navigator&) override { return nullptr; }

        std::vector<std::string> asked;
        std::int32_t answer = 0;
        std::function<void()> during;
    };
    os::testing::TempDeviceRoot root;
    root.makeFolder("Maps");
    root.writeFile("Maps/a.ym2", "x");
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    BuildingQuestion subsystems;
    Navigator navigator(subsystems);
    AtlasIndexAccess access(&navigator);
    os::Vector<os::String> locations;
    locations.pushBack(os::String(u"\\Maps"));
    locations.pushBack(os::String(u"\\Card\\Maps"));

    for (const std::int32_t answer : {1, 0}) {
        SCOPED_TRACE(answer);
        subsystems.asked.clear();
        subsystems.answer = answer;
        bool second = true;
        subsystems.during = [&] { second = access.buildAtlas(locations); };
        EXPECT_EQ(access.buildAtlas(locations), answer == 1);
        EXPECT_FALSE(second);
        EXPECT_EQ(subsystems.asked, (std::vector<std::string>{"ask AtlasBuilding \\Maps \\Card\\Maps"}));
    }
    const std::string log = root.readFile("log.txt");
    EXPECT_NE(log.find("atlas: \\Maps waits for the index being built"), std::string::npos);
    EXPECT_NE(log.find("atlas: built the index \\Maps\\Index.078.yti of \\Maps"), std::string::npos) << log;
    EXPECT_NE(log.find("atlas: no atlas was built of \\Maps"), std::string::npos) << log;

    subsystems.asked.clear();
    EXPECT_FALSE(access.buildAtlas(os::Vector<os::String>()));
    AtlasIndexAccess alone;
    EXPECT_FALSE(alone.buildAtlas(locations));
    EXPECT_TRUE(subsystems.asked.empty());
}

}  // namespace
}  // namespace program
