#include "program/glue/AtlasIndexAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/host/ApplicationHost.h"
#include "app/map/CurrentMapModule.h"
#include "app/testing/HostFakes.h"
#include "base/collections/Vector.h"
#include "base/system/Functor.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/threads/Event.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "program/glue/AtlasMapOpener.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/ServicesAccess.h"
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

// The window on top while the index is built: it shows the status entry,
// and presses its Cancel at once when told to.
class StatusWindow final : public app::testing::RecordingWindow {
public:
    StatusWindow(std::vector<std::string>& log, os::Event* pressCancel)
        : RecordingWindow("status", log), pressCancel_(pressCancel) {}
    void beginStatus(const os::String& text, const os::String& caption,
                     const os::StatusFlagsRef& flags) override {
        statuses.push_back(utf8(caption) + " | " + utf8(text));
        if (pressCancel_ == nullptr) return;
        flags->cancel();
        pressCancel_->set();
    }
    std::vector<std::string> statuses;

private:
    os::Event* pressCancel_;
};

// Work posted to the application thread.
class Posted final : public os::Functor {
public:
    explicit Posted(std::function<void()> work) : work_(std::move(work)) {}
    void invoke(std::int32_t, std::intptr_t) override { work_(); }

private:
    std::function<void()> work_;
};

// The classic map class, held back until the gate opens: what the test does
// while the worker runs (Cancel pressed on the status entry, a second build
// asked for) happens before the creation goes on from its first map,
// however fast the worker is.
os::Event* gMapsMayOpen = nullptr;
map::MapFactory gClassicMaps = nullptr;
map::Map* classicMapAfterTheGate(map::MapFileLocation& location) {
    gMapsMayOpen->wait(10000);
    return gClassicMaps(location);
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

// With the navigator the index is built behind a status entry, while the
// application thread goes on handling its messages, and the atlas it built
// is then opened.  A build that fails says why in the error box; one that
// the status entry's Cancel stops says nothing; neither opens a map or
// leaves an index behind, and an old index stays as it was.  A second build
// asked for meanwhile builds nothing.
TEST(AtlasIndexAccess, BuildsBehindAStatusEntryThenOpensTheAtlas) {
    enum class During { Nothing, Cancel, SecondBuild };
    struct Case {
        const char* name;
        bool blockedPlace;
        During during;
        bool built;
        std::u16string box;
        // A file of a map's name that holds no map, beside the towns or
        // alone.
        bool junk = false;
        bool towns = true;
    };
    const Case cases[] = {
        {"built", false, During::Nothing, true, u""},
        {"the index cannot take its place", true, During::Nothing, false,
         u"Cannot write the index \\Maps\\Index.078.yti"},
        {"cancelled on the status entry", false, During::Cancel, false, u""},
        {"a second build asked for meanwhile", false, During::SecondBuild, true, u""},
        // Before, the files left out were left out without a word.
        {"a file that holds no map beside the maps", false, During::Nothing, true,
         u"These map files were not opened:\n\\Maps\\junk.ym2: The file format is not supported or the file "
         u"is "
         u"damaged.",
         true},
        {"no map that opens", false, During::Nothing, false,
         u"No map of \\Maps could be opened.\n\\Maps\\junk.ym2: The file format is not supported or the file "
         u"is damaged.",
         true, false},
    };
    const std::string oldIndex = "an index of maps long gone";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::testing::TempDeviceRoot root;
        map::testing::InstalledVectorMapClasses classes;
        testing::installMapClasses();
        os::Event gate(true, false);
        if (c.during != During::Nothing) {
            gMapsMayOpen = &gate;
            gClassicMaps = map::MapFormatRegistry::factory(map::MapClass::ClassicVectorMap);
            map::MapFormatRegistry::setFactory(map::MapClass::ClassicVectorMap, &classicMapAfterTheGate);
        }
        if (c.during == During::Cancel) {
            root.makeFolder("Maps");
            root.writeFile("Maps/Index.078.yti", oldIndex);
        }
        if (c.towns) {
            map::testing::putFile(root, "Maps/east.ym2", testing::townMap(0x700001));
            map::testing::putFile(root, "Maps/west.ym2", testing::townMap(0x700002));
        }
        if (c.junk) map::testing::putFile(root, "Maps/junk.ym2", std::string(700, '\x5A'));
        if (c.blockedPlace) root.makeFolder("Maps/Index.078.yti");
        std::vector<std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(root.hostOf("Maps")))
            before.push_back(entry.path().filename().string());
        std::sort(before.begin(), before.end());

        app::testing::FakeNativeWindow nativeWindow{800, 480};
        app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
        app::testing::FakePlatformWindow platform{&display};
        testing::GivenSubsystems subsystems;
        Navigator navigator(subsystems);
        navigator.host().start();
        AtlasMapOpener opener;
        auto* maps = static_cast<app::CurrentMapModule*>(
            navigator.modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
        // The navigator's own atlas access, which the opening asks too.
        auto made = std::make_unique<AtlasIndexAccess>(&navigator);
        AtlasIndexAccess& access = *made;
        subsystems.give(ServiceId::Atlas, std::move(made));

        std::vector<std::string> log;
        StatusWindow window(log, c.during == During::Cancel ? &gate : nullptr);
        bool built = !c.built;
        bool second = true;
        os::Vector<os::String> locations;
        locations.pushBack(os::String(u"\\Maps"));
        navigator.postToHandler(new Posted([&] {
            if (c.during == During::SecondBuild) {
                // Handled by the first build's wait.
                navigator.postToHandler(new Posted([&] {
                    second = access.buildAtlas(locations);
                    gate.set();
                }));
            }
            built = access.buildAtlas(locations);
            // A worker that ends quickly may leave its status entry's begin
            // and end queued: the window goes only after they were handled.
            navigator.postToHandler(new Posted([&] { window.closed = true; }));
        }));
        navigator.runModal(&window);
        app::testing::pumpAll(navigator.host().pump());

        EXPECT_EQ(built, c.built);
        EXPECT_EQ(window.statuses, (std::vector<std::string>{"Indexing maps... | \\Maps"}));
        EXPECT_TRUE(navigator.statusList().empty());
        EXPECT_EQ(maps->map() != nullptr, c.built);
        EXPECT_EQ(utf8(NavigatorServicesAccess::openedMapPath(navigator)),
                  c.built ? "\\Maps\\Index.078.yti" : "");
        std::vector<std::u16string> boxes;
        for (const auto& box : platform.boxes) boxes.push_back(box.second);
        EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.box});
        if (!c.built) {
            std::vector<std::string> after;
            for (const auto& entry : std::filesystem::directory_iterator(root.hostOf("Maps")))
                after.push_back(entry.path().filename().string());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before);
        }
        if (c.during == During::SecondBuild) {
            EXPECT_FALSE(second);
            EXPECT_NE(root.readFile("log.txt").find("atlas: \\Maps waits for the index being built"),
                      std::string::npos);
        }
        if (c.during == During::Cancel) {
            EXPECT_EQ(root.readFile("Maps/Index.078.yti"), oldIndex);
            EXPECT_NE(root.readFile("log.txt").find("atlas: the indexing of \\Maps was cancelled"),
                      std::string::npos);
        }
        navigator.modules().destroy<app::CurrentMapModule>();
        gMapsMayOpen = nullptr;
    }
}

}  // namespace
}  // namespace program
