// The search-area menu "Select the search area": before the nearest places
// are searched the user fixes the point they lie around (the position, the
// cursor, a postal address, the route, its finish or a history entry).  Each
// entry stores that point in SearchArea::center and opens the category
// screen with a caption that says where the search runs; when the user comes
// back from it, the menu is shown again.
//
// What the menu asks of the program and the screens it opens come through
// SearchAreaServices, so that the menu can run over fakes.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/mapscreen/menus/MapButtonMenus.h"
#include "ui/menus/MenuDlg.h"

namespace search {
class HistoryItem;
}

namespace screens {

// An address picked as the search centre, with the texts its description
// is made of.
struct PickedAddress {
    os::Point position;
    os::String street;
    os::String houseNumber;
    os::String addressLine;
};

class SearchAreaServices {
public:
    virtual ~SearchAreaServices() = default;

    // --- What the menu's state comes from ------------------------------------------
    virtual bool mapOpen() = 0;
    // The current map's fast-search index is usable.
    virtual bool mapHasSearchIndex() = 0;
    virtual bool mapHasAddressSearch() = 0;
    // The position of the last fix; (0, 0) before any.
    virtual os::Point lastPosition() = 0;
    // The last position kept, else the one stored in the settings.
    virtual os::Point lastKnownPosition() = 0;
    virtual bool hasRoute() = 0;
    virtual std::uint32_t routePointCount() = 0;
    // False when the route has no such point.
    virtual bool routePoint(std::int32_t index, os::Point& out) = 0;
    // The start of the route geometry ahead, while a route is followed: a
    // route with points and geometry ahead, and a path context held by the
    // path ahead.  False otherwise.
    virtual bool followedRouteStart(os::Point& out) = 0;
    // The map cursor while it is set and shown.
    virtual bool visibleCursor(os::Point& out) = 0;
    // The centre of the main map view.
    virtual os::Point viewCenter() = 0;
    // A warning box with OK, run modally.
    virtual void showWarning(const os::String& text) = 0;

    // --- The screens the menu opens ------------------------------------------------
    // The category screen with the caption, in route mode or not: 0 when
    // the user went back, -2 when it closed to the map.
    virtual std::int32_t findPlaces(const os::String& caption, bool routeMode) = 0;
    // The address search in its pick form, captioned "Central point": true
    // with the address when it closed with result 0 holding one.
    virtual bool pickAddress(PickedAddress& out) = 0;
    // The history opened for choosing, captioned "History": the chosen item
    // when it closed with result 0 holding one, else null.
    virtual std::unique_ptr<search::HistoryItem> pickHistoryItem() = 0;

    // The program's: the current map, the last position store, the route
    // manager, the path ahead, the map window and the search screens (the
    // address search over the current map's address queries).
    static SearchAreaServices& program();
};

// The search centre and the actions that set it.  Each action ends in the
// category screen (SearchAreaServices::findPlaces).
class SearchArea {
public:
    // The one search centre in map units; it keeps its last value between
    // searches.
    static os::Point center;

    static void nearPosition(SearchAreaServices& services);
    static void nearLastKnownPosition(SearchAreaServices& services);
    static void nearCursor(SearchAreaServices& services);
    // Loops: after Back from the category screen the address search opens
    // again; Back from the address search ends the loop.
    static void byAddress(SearchAreaServices& services);
    // The same loop over the history screen.
    static void byHistory(SearchAreaServices& services);
    static void nearRouteEnd(SearchAreaServices& services);
    static void byRoute(SearchAreaServices& services);

    // "street,house number,address line" of the texts present.
    static os::String addressDescription(const PickedAddress& address);
    // A house: its description up to and including the first ", " and its
    // name; any other item: its name.
    static os::String historyDescription(const search::HistoryItem& item);
};

class SearchAreaMenu : public ui::MenuOwner {
public:
    static constexpr std::uint16_t kNearPosition = 4159;
    static constexpr std::uint16_t kNearLastKnownPosition = 4160;
    static constexpr std::uint16_t kByAddress = 4161;
    static constexpr std::uint16_t kByHistory = 4162;
    static constexpr std::uint16_t kNearRouteEnd = 4163;
    static constexpr std::uint16_t kNearCursor = 4164;
    static constexpr std::uint16_t kByRoute = 4165;
    // The right button "Map": every open menu closes.
    static constexpr std::uint16_t kToMap = 4145;
    static constexpr std::uint16_t kBack = 0;

    explicit SearchAreaMenu(SearchAreaServices& services) : services_(services) {}

    // The entry of the Find menu's "Nearest Places" and of key action 26:
    // nothing without a map, a warning box without a usable search index,
    // else the menu over the program's services.
    static void open();
    static void open(SearchAreaServices& services);
    // Builds the menu with its items, runs it modally with the handler and
    // returns when it closes.
    static void run(ui::MenuOwner& handler, SearchAreaServices& services);

    // The entries as the services answer now; decided once per opening.
    static MapMenuContent items(SearchAreaServices& services);

    // Every command keeps the menu open but "Map".
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override;
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

private:
    SearchAreaServices& services_;
};

}  // namespace screens
