// The search-area menu's program services over the map window on the demo
// town: the map and its index, the view's centre and the shown cursor, and
// the "Postal address" entry as the town's address queries answer; and the
// screens they open: the category screen with its caption and route mode,
// and the history opened for choosing.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/formats/Map.h"
#include "screens/search/FindPOIDlg.h"
#include "screens/search/SearchAreaMenu.h"
#include "screens/search/SearchHistoryDlg.h"
#include "screens/testing/PoiFilterFixture.h"
#include "screens/testing/TownMapWindow.h"
#include "search/history/HistoryItem.h"

namespace screens {
namespace {

class SearchAreaOnTown : public testing::TownMapWindowTest {
protected:
    // The second paint happens just when the first one has not drawn a map frame yet; if the
    // counter has already moved, one paint is enough.
    void paintTwice() {
        window_->paint(page_);
        if (window_->framesDrawn() == 0) window_->paint(page_);
    }
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

TEST_F(SearchAreaOnTown, TheProgramServicesReadTheMapWindowAndTheTown) {
    // These are the real services, not the fake, so the expectations are compared with the map
    // window and the current map instead of fixed values.
    SearchAreaServices& services = SearchAreaServices::program();
    ASSERT_NE(map::Map::currentMap(), nullptr) << "the demo town is the current map";
    EXPECT_TRUE(services.mapOpen());
    EXPECT_EQ(services.mapHasSearchIndex(), map::Map::currentMap()->hasSearchIndex());
    EXPECT_EQ(services.viewCenter(), window_->view().center);
    EXPECT_FALSE(services.hasRoute());
    EXPECT_EQ(services.routePointCount(), 0u);
    os::Point ahead;
    // With no route being followed the call reports false, and the point it was given is not
    // looked at.
    EXPECT_FALSE(services.followedRouteStart(ahead));

    os::Point cursor;
    EXPECT_FALSE(services.visibleCursor(cursor)) << "no cursor card shown";
    paintTwice();
    // Press and release at the same pixel make a tap, which puts up the cursor card. The services
    // must report no cursor before it and the card's own point after it.
    window_->pointerDown(300, 200);
    window_->pointerUp(300, 200);
    os::Point card;
    ASSERT_TRUE(window_->cursorPoint(card));
    ASSERT_TRUE(services.visibleCursor(cursor));
    EXPECT_EQ(cursor, card);

    const MapMenuContent menu = SearchAreaMenu::items(services);
    ASSERT_EQ(menu.items.size(), 6u);
    // Entry 2 is greyed exactly when the map lacks address search, so the check holds whichever
    // answer the demo town gives.
    EXPECT_EQ(menu.items[2].disabled, !services.mapHasAddressSearch()) << "Postal address";
    EXPECT_FALSE(menu.items[1].disabled) << "Cursor";
}

class SearchAreaScreens : public testing::PoiFilterFixture {};

TEST_F(SearchAreaScreens, TheCategoryScreenOpensWithTheCaptionAndRouteMode) {
    SearchAreaServices& services = SearchAreaServices::program();
    std::vector<std::string> seen;
    for (bool routeMode : {false, true}) {
        // The callback is set up first because findPlaces blocks in its modal loop. It runs inside
        // that loop, and back() is what lets findPlaces return.
        runInside([&] {
            auto* screen = dynamic_cast<FindPOIDlg*>(app_.topWindow());
            ASSERT_NE(screen, nullptr) << "the category screen is on top";
            // The route mode prints as 0 or 1 behind the caption, so one string such as "Find by
            // route 1" checks both values.
            seen.push_back(text(screen->caption()) + " " + std::to_string(screen->routeMode()));
            screen->back();
        });
        EXPECT_EQ(services.findPlaces(routeMode ? u"Find by route" : u"Near cursor", routeMode), 0)
            << "Back from the category screen";
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Near cursor 0", "Find by route 1"}));
}

TEST_F(SearchAreaScreens, TheHistoryOpensForChoosingUnderItsCaption) {
    std::string seen;
    // Arranged before pickHistoryItem is called, since that call runs the screen modally and
    // returns after the click on Back.
    runInside([&] {
        auto* screen = dynamic_cast<SearchHistoryDlg*>(app_.topWindow());
        ASSERT_NE(screen, nullptr) << "the history is on top";
        seen = text(screen->caption()) + (screen->choosing() ? " choosing" : "");
        click(*screen, screen->leftButton());
    });
    // Leaving with Back yields no item at all, a null pointer rather than an empty item.
    EXPECT_EQ(SearchAreaServices::program().pickHistoryItem(), nullptr) << "left with Back";
    EXPECT_EQ(seen, "History choosing");
}

}  // namespace
}  // namespace screens
