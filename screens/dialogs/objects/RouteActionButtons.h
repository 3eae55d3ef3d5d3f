// The route buttons of the object details and the cards it pages through:
// which buttons a page offers and with which pictures, what point and card
// a press hands to the map window, and which cards get a page.  The dialog
// builds and arranges the buttons (PoiDetailsDlg, RouteActionButtons.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace graphics {
struct ImageSpec;
}  // namespace graphics

namespace screens {

class ObjectCard;

// One route button: its command id, caption and pictures (the disabled one
// null for "Go!").
struct RouteButtonLook {
    std::int32_t command = 0;
    const char16_t* caption = nullptr;
    const graphics::ImageSpec* image = nullptr;
    const graphics::ImageSpec* pressed = nullptr;
    const graphics::ImageSpec* disabled = nullptr;
};

// The look of a button by command id (15 to 18); single asks for the
// pictures of the two-button row, which "Route through" and "Set finish"
// do not have (then the normal ones).
RouteButtonLook routeButtonLook(std::int32_t command, bool single);

// The point a press of the route button uses: openedAt for "Set start" on
// the first page and for cards of kind 1 or 2, else the card's waypoint's
// position when it has one, else its position.
os::Point routeButtonPosition(std::int32_t command, const ObjectCard& card, const os::Point& openedAt,
                              bool firstPage);
// Whether a press hands the card on: not for a line, nor for a card
// without a map object.
bool routeButtonPassesCard(const ObjectCard& card);

// The cards that get a page, at most maxPages: the first card, and any card
// with a waypoint or a name.  currentPage becomes the page of the start
// card, else 0; nothing qualifying gives card 0.
void buildDetailsPageIndex(const std::vector<ObjectCard>& cards, std::int32_t startIndex,
                           std::uint32_t maxPages, std::vector<std::int32_t>& pageIndex,
                           std::int32_t& currentPage);

}  // namespace screens
