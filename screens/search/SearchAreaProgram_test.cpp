// The search-area menu's program services over the map window on the demo
// town: the map and its index, the view's centre and the shown cursor, and
// the address search greyed while no address queries are lent.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "map/formats/Map.h"
#include "screens/search/SearchAreaMenu.h"
#include "screens/testing/TownMapWindow.h"

namespace screens {
namespace {

class SearchAreaOnTown : public testing::TownMapWindowTest {
protected:
    void paintTwice() {
        window_->paint(page_);
        if (window_->framesDrawn() == 0) window_->paint(page_);
    }
    graphics::Painter page_{graphics::Argb32, kWidth, kHeight};
};

TEST_F(SearchAreaOnTown, TheProgramServicesReadTheMapWindowAndTheTown) {
    SearchAreaServices& services = SearchAreaServices::program();
    ASSERT_NE(map::Map::currentMap(), nullptr) << "the demo town is the current map";
    EXPECT_TRUE(services.mapOpen());
    EXPECT_EQ(services.mapHasSearchIndex(), map::Map::currentMap()->hasSearchIndex());
    EXPECT_FALSE(services.mapHasAddressSearch()) << "no address queries are lent";
    EXPECT_EQ(services.viewCenter(), window_->view().center);
    EXPECT_FALSE(services.hasRoute());
    EXPECT_EQ(services.routePointCount(), 0u);
    os::Point ahead;
    EXPECT_FALSE(services.followedRouteStart(ahead));

    os::Point cursor;
    EXPECT_FALSE(services.visibleCursor(cursor)) << "no cursor card shown";
    paintTwice();
    window_->pointerDown(300, 200);
    window_->pointerUp(300, 200);
    os::Point card;
    ASSERT_TRUE(window_->cursorPoint(card));
    ASSERT_TRUE(services.visibleCursor(cursor));
    EXPECT_EQ(cursor, card);

    const MapMenuContent menu = SearchAreaMenu::items(services);
    ASSERT_EQ(menu.items.size(), 6u);
    EXPECT_TRUE(menu.items[2].disabled) << "Postal address";
    EXPECT_FALSE(menu.items[1].disabled) << "Cursor";
}

}  // namespace
}  // namespace screens
