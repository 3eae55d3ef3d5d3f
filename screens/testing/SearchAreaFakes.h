// The search-area menu's surroundings for its tests: the state it reads set
// by the test, and the screens it opens played by scripts.  Every call of a
// screen lands in one log, with the search centre it was opened on.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/search/SearchAreaMenu.h"
#include "search/history/HistoryItem.h"

namespace screens::testing {

class FakeSearchAreaServices : public SearchAreaServices {
public:
    // --- State -------------------------------------------------------------------
    bool mapIsOpen = true;
    bool searchIndex = true;
    bool addressSearch = true;
    os::Point position{0, 0};
    os::Point lastKnown{0, 0};
    bool route = false;
    // The route's points, the finish last; a point left empty is missing.
    std::vector<std::optional<os::Point>> routePoints;
    // The start of the route ahead while it is followed.
    std::optional<os::Point> followed;
    std::optional<os::Point> cursor;
    os::Point center{0, 0};

    // --- Scripts -----------------------------------------------------------------
    // What each run of the category screen answers; 0 once empty.
    std::deque<std::int32_t> findAnswers;
    // The addresses the address search delivers in turn; then it is left
    // with Back.
    std::deque<PickedAddress> addresses;
    // The history items chosen in turn; then the history is left with Back.
    std::deque<std::unique_ptr<search::HistoryItem>> historyItems;

    // "find <caption> route=<0|1> at <x>,<y>", "address", "history",
    // "warning <text>" in the order they happened.
    std::vector<std::string> log;
    // Runs inside each category screen run (after it is logged).
    std::function<void()> duringFind;

    bool mapOpen() override { return mapIsOpen; }
    bool mapHasSearchIndex() override { return searchIndex; }
    bool mapHasAddressSearch() override { return addressSearch; }
    os::Point lastPosition() override { return position; }
    os::Point lastKnownPosition() override { return lastKnown; }
    bool hasRoute() override { return route; }
    std::uint32_t routePointCount() override { return static_cast<std::uint32_t>(routePoints.size()); }
    bool routePoint(std::int32_t index, os::Point& out) override;
    bool followedRouteStart(os::Point& out) override;
    bool visibleCursor(os::Point& out) override;
    os::Point viewCenter() override { return center; }
    void showWarning(const os::String& text) override;
    std::int32_t findPlaces(const os::String& caption, bool routeMode) override;
    bool pickAddress(PickedAddress& out) override;
    std::unique_ptr<search::HistoryItem> pickHistoryItem() override;
};

// A history item of the kind with its texts and position.
std::unique_ptr<search::HistoryItem> historyItem(std::int32_t kind, const char16_t* name,
                                                 const char16_t* description, std::int32_t x, std::int32_t y);

}  // namespace screens::testing
