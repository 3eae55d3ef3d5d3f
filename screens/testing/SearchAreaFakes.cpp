/*
 * Plays the application side of the search-area menu from fields a test fills: position queries
 * read optional values and answer false when one is absent, and the opened screens take their
 * results from queues, front first. Each screen appends its line to the shared log before its
 * answer is looked up, so a run left with Back is logged too.
 */
#include "screens/testing/SearchAreaFakes.h"

#include "base/testing/Printers.h"

namespace screens::testing {

bool FakeSearchAreaServices::routePoint(std::int32_t index, os::Point& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= routePoints.size()) return false;
    const std::optional<os::Point>& point = routePoints[static_cast<std::size_t>(index)];
    if (!point) return false;
    out = *point;
    return true;
}

// A start left in followed counts only while route is set as well.
bool FakeSearchAreaServices::followedRouteStart(os::Point& out) {
    if (!route || !followed) return false;
    out = *followed;
    return true;
}

bool FakeSearchAreaServices::visibleCursor(os::Point& out) {
    if (!cursor) return false;
    out = *cursor;
    return true;
}

void FakeSearchAreaServices::showWarning(const os::String& text) {
    log.push_back("warning " + os::testing::toUtf8(text));
}

std::int32_t FakeSearchAreaServices::findPlaces(const os::String& caption, bool routeMode) {
    log.push_back("find " + os::testing::toUtf8(caption) + " route=" + (routeMode ? "1" : "0") + " at " +
                  std::to_string(SearchArea::center.x) + "," + std::to_string(SearchArea::center.y));
    // The hook runs before the answer is taken, so it may still queue one for this very run; the
    // line logged above keeps the centre as it was on opening.
    if (duringFind) duringFind();
    if (findAnswers.empty()) return 0;
    const std::int32_t answer = findAnswers.front();
    findAnswers.pop_front();
    return answer;
}

bool FakeSearchAreaServices::pickAddress(PickedAddress& out) {
    log.push_back("address");
    if (addresses.empty()) return false;
    out = addresses.front();
    addresses.pop_front();
    return true;
}

std::unique_ptr<search::HistoryItem> FakeSearchAreaServices::pickHistoryItem() {
    log.push_back("history");
    if (historyItems.empty()) return nullptr;
    // Ownership leaves the queue here; pop_front then drops only the emptied pointer.
    std::unique_ptr<search::HistoryItem> item = std::move(historyItems.front());
    historyItems.pop_front();
    return item;
}

std::unique_ptr<search::HistoryItem> historyItem(std::int32_t kind, const char16_t* name,
                                                 const char16_t* description, std::int32_t x,
                                                 std::int32_t y) {
    auto item = std::make_unique<search::HistoryItem>();
    item->kind = kind;
    item->name = search::composedOf(os::String(name));
    item->description = search::composedOf(os::String(description));
    item->x = x;
    item->y = y;
    return item;
}

}  // namespace screens::testing
