/*
 * Checks the POI glue at two scales. The first test installs the seams by hand, opens a written
 * region atlas in a navigator and runs the load, refresh and removal steps one at a time, reading
 * results from the category, filter and settings singletons. Those singletons belong to the
 * process, so it puts the booking setting back and uninstalls the seams. The second test starts
 * the running program in a child process, waits until the map stops drawing, switches one category
 * off and expects a further frame and a stored setting.
 */
#include "program/glue/PoiServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleTable.h"
#include "app/testing/HostFakes.h"
#include "map/atlas/SearchServices.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "program/root/Navigator.h"
#include "program/root/ProgramSubsystems.h"
#include "program/testing/DrivenRun.h"
#include "program/testing/OpenAtlasOpener.h"
#include "program/testing/ServicesAccess.h"
#include "routing/testing/RegionAtlas.h"
#include "screens/mapscreen/MapWindow.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"

namespace program {
namespace {

using search::PoiCategories;
using search::PoiFilterCategories;

constexpr std::int32_t kCafes = 24;

// Copies the text, so a collected name can be compared with a literal whatever happens to the
// category list later.
std::u16string categoryText(const os::String& s) { return std::u16string(s.c_str()); }

// The program's answers: the seams, the three steps and the listener, over
// an atlas open in the navigator.
TEST(PoiServices, TheProgramInstallsTheCategoriesAndRunsTheFilterSteps) {
    routing::testing::WrittenRegionAtlas region;
    ASSERT_NE(region.atlas, nullptr);
    app::testing::FakeNativeWindow nativeWindow{800, 480};
    app::testing::FakeDisplay display{nativeWindow, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform{&display};
    ProgramSubsystems subsystems;
    Navigator navigator(subsystems);
    // The atlas moves into the opener here, so region.atlas has to be checked before this line and
    // is empty after it.
    testing::OpenAtlasOpener opener(std::move(region.atlas));
    auto* maps = static_cast<app::CurrentMapModule*>(
        navigator.modules().enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
    ASSERT_TRUE(maps->open(u"\\maps\\region.idx", 1033, 1033));

    installPoiSeams();
    // The atlas's searches find the categories through the seam.
    EXPECT_EQ(map::PoiCategoriesSeam::installed(), &PoiCategories::instance());
    EXPECT_EQ(map::PoiCategoriesSeam::instance().categoryOf(1, 0), 393);
    EXPECT_EQ(render::MapViewFilters::installed(), &PoiViewFilters::instance());

    settings::Settings& s = settings::Settings::instance();
    subsystems.run(Step::LoadPoiFilters);
    PoiFilterCategories& filter = PoiFilterCategories::instance();
    ASSERT_TRUE(filter.isLoaded());
    // The level table below rests on the default filter, not on what the settings held when the
    // filter was loaded.
    filter.resetToDefaults(0);

    // The map view draws cafes up to level 5 and names them up to 3.
    const struct {
        std::uint32_t level;
        bool shown, named;
    } levels[] = {{3, true, true}, {5, true, false}, {6, false, false}};
    // The rows sit on the edges: level 3 is in both sets, level 5 only in the shown set, level 6
    // in neither.
    for (const auto& c : levels) {
        const map::ObjectTypeSet* shown = nullptr;
        const map::ObjectTypeSet* named = nullptr;
        PoiViewFilters::instance().typesAtLevel(c.level, shown, named);
        // Both sets must be handed out even at level 6, where the type is in neither: hidden means
        // an empty answer from contains, not a null set.
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(shown->contains(0, 0x2A0E), c.shown) << c.level;
        EXPECT_EQ(named->contains(0, 0x2A0E), c.named) << c.level;
    }

    // The listener the online services' start builds hears every change.
    Member listener = subsystems.service(ServiceId::PoiCategoryListener, navigator);
    EXPECT_NE(dynamic_cast<PoiCategoryListener*>(listener.object.get()), nullptr);

    // The refresh of the open atlas: its types, then the hotel entries.
    const bool bookingBefore = s.EnableHotelBookingService.get();
    s.EnableHotelBookingService.set(true);
    // The step has to run again after each change of the setting; the hotel entries are rebuilt by
    // the step, not by set().
    subsystems.run(Step::RefreshHotelTypeFilter);
    PoiCategories& categories = PoiCategories::instance();
    EXPECT_GE(categories.presentTypeCount(), 0);
    // Walks the children of the hotel category by sibling links until a negative id ends the list.
    // It reads the names afresh on each call, so it can be used before and after a refresh.
    const auto hotelEntries = [&categories] {
        std::vector<std::u16string> names;
        for (std::int32_t c = categories.firstChild(true, categories.hotelCategory()); c >= 0;
             c = categories.nextSibling(c))
            names.push_back(categoryText(categories.categoryName(c)));
        return names;
    };
    std::vector<std::u16string> hotels = hotelEntries();
    // Stops the test before the two indexed reads below when entries are missing.
    ASSERT_GE(hotels.size(), 2u);
    EXPECT_EQ(hotels[0], u"All");
    EXPECT_EQ(hotels[1], u"Hotel booking");
    s.EnableHotelBookingService.set(false);
    subsystems.run(Step::RefreshHotelTypeFilter);
    hotels = hotelEntries();
    EXPECT_EQ(std::find(hotels.begin(), hotels.end(), u"Hotel booking"), hotels.end());
    s.EnableHotelBookingService.set(bookingBefore);

    // The shut-down takes the filter off the settings.
    EXPECT_TRUE(filter.isListening());
    // The check before this step shows that the filter was listening, so the one after it proves
    // that the step ended it.
    subsystems.run(Step::RemovePoiCategoryLists);
    EXPECT_FALSE(filter.isListening());

    // The listener goes before the seams are taken out, and the map module is destroyed by hand
    // because the opener it was built with is declared after the navigator and so dies first.
    listener = Member();
    uninstallPoiSeams();
    EXPECT_EQ(map::PoiCategoriesSeam::installed(), nullptr);
    EXPECT_EQ(render::MapViewFilters::installed(), nullptr);
    navigator.modules().destroy<app::CurrentMapModule>();
}

// The running program: the filter is loaded during the start, the open
// atlas told the categories which types it holds, and a change of the
// filter is stored and redraws the map.
void filterChangeRedrawsTheMap(testing::Verdict& verdict) {
    using namespace std::chrono_literals;
    // Reads the count on the application thread. The lambda writes to a local by reference, so
    // onApplication must have run it before n is returned. Zero stands for a top window that is
    // not the map window.
    const auto frames = [] {
        std::uint32_t n = 0;
        testing::onApplication(
            [&] {
                auto* window = dynamic_cast<screens::MapWindow*>(Navigator::instance()->topWindow());
                n = window != nullptr ? window->framesDrawn() : 0;
            },
            "the map window's frames");
        return n;
    };
    // The online services start once a map is open, and with them the
    // navigator's listener of the filter.
    testing::onApplication([] { Navigator::instance()->postMessage(13, 0); }, "the online start");
    testing::waitOnApplication(
        [] { return NavigatorServicesAccess::poiCategoryListener(*Navigator::instance()) != nullptr; },
        "the POI category listener");
    std::uint32_t before = frames();
    // Waits for the map to settle, or a frame left over from the start would pass for the filter's
    // redraw. Samples of 7, 9, 9 end the loop with before at 9; a repeated 0 does not, as no map
    // frame has been drawn yet. After 50 rounds, about ten seconds, it goes on with the last
    // count.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(200ms);
        const std::uint32_t now = frames();
        if (now == before && now > 0) break;
        before = now;
    }
    testing::onApplication(
        [&] {
            PoiFilterCategories& filter = PoiFilterCategories::instance();
            verdict.check(filter.isLoaded(), "the POI filter was not loaded during the start");
            verdict.check(PoiCategories::instance().presentTypeCount() > 0,
                          "the categories did not learn the open atlas's types");
            search::PoiFilterState off;
            verdict.check(filter.setValues(kCafes, off, PoiFilterCategories::kApplyEnabled),
                          "the cafes have no filter position");
        },
        "the filter change");
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (frames() == before && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(50ms);
    // The wait ends on any different count, so a fall to 0, when another window is on top, ends it
    // too; only a higher count passes.
    verdict.check(frames() > before, "no map frame after the filter changed");
    testing::onApplication(
        [&] {
            // The setting is indexed by filter position, not by category id, so the category is
            // first turned into its range of positions.
            std::int32_t first = -1, last = -1;
            PoiFilterCategories::instance().positions(kCafes, first, last);
            verdict.check(!settings::Settings::instance().FilterPOI_Enabled.getAt(
                              static_cast<std::uint32_t>(first)),
                          "FilterPOI_Enabled was not stored");
        },
        "the stored filter");
}

TEST(PoiServices, TheRunningProgramLoadsTheFilterAndRedrawsTheMapOnItsChanges) {
    // The threadsafe style runs the test binary anew for the child instead of going on from a bare
    // fork, which suits a program that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child leaves with the code runDriven returns, and 0 is the pass. Its singletons and
    // windows never touch this process.
    EXPECT_EXIT(std::exit(testing::runDriven(ORVALIS_DEFAULT_SKIN, filterChangeRedrawsTheMap)),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace program
