/*
 * Fixes the point a nearest-places search runs around, then opens the category screen for it.
 * SearchAreaMenu::open tests the map and its index, and run shows the entries modally with the
 * menu object as their handler. onMenuCommand passes a chosen entry to a SearchArea action, which
 * writes SearchArea::center first and calls findPlaces after, because findPlaces receives only a
 * caption and a mode. The actions reach the program through SearchAreaServices; ProgramSearchArea
 * implements it and looks up the current map, route and windows again at each call.
 */
#include "screens/search/SearchAreaMenu.h"

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/map/CurrentMapModule.h"
#include "app/route/RouteManagerSeam.h"
#include "base/text/Translate.h"
#include "gps/pipeline/LastPositionStore.h"
#include "graphics/skin/NamedImages.h"
#include "guidance/ahead/PathAhead.h"
#include "map/formats/Map.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/search/AddressSearchDlg.h"
#include "screens/search/AtlasAddressQueries.h"
#include "screens/search/FindPOIDlg.h"
#include "screens/search/SearchHistoryDlg.h"
#include "search/history/HistoryItem.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/menus/WizardMenuGrid.h"

namespace screens {

namespace {

namespace img = graphics::img;

// The search-area entries keep their pressed image only while enabled.
MapMenuItem areaItem(const char16_t* text, const graphics::ImageSpec& image,
                     const graphics::ImageSpec& pressed, const graphics::ImageSpec& disabledImage,
                     std::uint16_t command, bool enabled) {
    // greyedItem expects the opposite flag, so an enabled entry passes false.
    return MainMenu::greyedItem(text, image, pressed, disabledImage, command, !enabled);
}

os::String nearTo(const os::String& description) {
    // The translated text is itself the format, so a translation has to keep the one %ls that
    // takes the description.
    return os::String::format(os::tr(u"Near to %ls").c_str(), description);
}

}  // namespace

// One value shared by all the actions. Each of them overwrites it before opening the category
// screen, so a search does not start from the point of an earlier choice.
os::Point SearchArea::center{0, 0};

// --- The actions -----------------------------------------------------------------------------

void SearchArea::nearPosition(SearchAreaServices& services) {
    // The point is not tested here: items() greys this entry while the last position is (0, 0).
    center = services.lastPosition();
    services.findPlaces(os::tr(u"Near current position"), false);
}

void SearchArea::nearLastKnownPosition(SearchAreaServices& services) {
    // Shares its caption with nearPosition; only the source of the point differs.
    center = services.lastKnownPosition();
    services.findPlaces(os::tr(u"Near current position"), false);
}

void SearchArea::nearCursor(SearchAreaServices& services) {
    os::Point cursor;
    // Without a visible cursor the centre of the view is used, and the caption still says "Near
    // cursor". The two route actions also fall back to this method.
    center = services.visibleCursor(cursor) ? cursor : services.viewCenter();
    services.findPlaces(os::tr(u"Near cursor"), false);
}

os::String SearchArea::addressDescription(const PickedAddress& address) {
    os::String text;
    for (const os::String* part : {&address.street, &address.houseNumber, &address.addressLine}) {
        if (part->isEmpty()) continue;
        // The comma goes in only once some text is there, so an absent part leaves no stray comma.
        // Street "Mill Lane" and number "12" without an address line give "Mill Lane,12"; an
        // address line alone stays as it is.
        if (!text.isEmpty()) text.appendChar(u',');
        text.append(*part);
    }
    return text;
}

os::String SearchArea::historyDescription(const search::HistoryItem& item) {
    if (item.kind != search::kHistoryKindHouse) return item.name.text();
    // A house's description starts with its street and city up to the
    // separator; the name (its number) follows.
    const os::String description = item.description.text();
    const int separator = description.findString(os::String(u", "));
    os::String text;
    // The added 2 is the length of ", ", so the separator is kept. With the description "Mill
    // Lane, Ashford" and the name "12", the separator is at 9, the first 11 characters are taken
    // and the result is "Mill Lane, 12". Without a separator the name stands alone.
    if (separator >= 0) text = description.substr(0, static_cast<std::uint32_t>(separator) + 2);
    text.append(item.name.text());
    return text;
}

void SearchArea::byAddress(SearchAreaServices& services) {
    for (;;) {
        // Declared inside the loop, so each round starts with an empty address and no text from
        // the previous pick gets into the description.
        PickedAddress address;
        if (!services.pickAddress(address)) return;
        center = address.position;
        // Zero means that the user came back from the category screen, and the address search
        // opens again. Any other result, such as -2 for the map, ends the loop.
        if (services.findPlaces(nearTo(addressDescription(address)), false) != 0) return;
    }
}

void SearchArea::byHistory(SearchAreaServices& services) {
    for (;;) {
        // The item is owned by this round and stays alive until findPlaces has returned; null
        // means that nothing was chosen and ends the loop.
        const std::unique_ptr<search::HistoryItem> item = services.pickHistoryItem();
        if (!item) return;
        center = os::Point{item->x, item->y};
        if (services.findPlaces(nearTo(historyDescription(*item)), false) != 0) return;
    }
}

void SearchArea::nearRouteEnd(SearchAreaServices& services) {
    const std::uint32_t count = services.routePointCount();
    os::Point finish;
    // The count is tested first because it is unsigned: 0 - 1 would wrap round instead of naming a
    // point. With three points the finish is index 2. If there is none, nearCursor sets its own
    // centre and caption, hence the return after it.
    if (count == 0 || !services.routePoint(static_cast<std::int32_t>(count - 1), finish)) {
        nearCursor(services);
        return;
    }
    center = finish;
    services.findPlaces(os::tr(u"Near route end"), false);
}

void SearchArea::byRoute(SearchAreaServices& services) {
    os::Point start;
    // Having a route is enough to enable the menu entry, but followedRouteStart asks for more, so
    // a route that is not being followed ends up at the cursor search.
    if (!services.hasRoute() || !services.followedRouteStart(start)) {
        nearCursor(services);
        return;
    }
    center = start;
    // The one action that opens the category screen in route mode.
    services.findPlaces(os::tr(u"Find by route"), true);
}

// --- The menu --------------------------------------------------------------------------------

MapMenuContent SearchAreaMenu::items(SearchAreaServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Select the search area", nullptr};
    // (0, 0) stands for "no fix yet", so a position at exactly that point would count as none too.
    const bool located = !(services.lastPosition() == os::Point{0, 0});
    const bool route = services.hasRoute();
    std::vector<MapMenuItem>& items = menu.items;
    items.push_back(areaItem(u"Current location", img::kSmNearLocation, img::kSmNearLocationP,
                             img::kSmNearLocationD, kNearPosition, located));
    // This entry is enabled at all times, so its normal image also fills the place of the disabled
    // one; "History" does the same.
    items.push_back(
        areaItem(u"Cursor", img::kSmNearCursor, img::kSmNearCursorP, img::kSmNearCursor, kNearCursor, true));
    items.push_back(areaItem(u"Postal address", img::kSmFindByAddress, img::kSmFindByAddressP,
                             img::kSmFindByAddressD, kByAddress, services.mapHasAddressSearch()));
    items.push_back(areaItem(u"By route", img::kSmFindByRoute, img::kSmFindByRouteP, img::kSmFindByRouteD,
                             kByRoute, route));
    items.push_back(areaItem(u"Finish", img::kSmNearFinish, img::kSmNearFinishP, img::kSmNearFinishD,
                             kNearRouteEnd, route));
    items.push_back(areaItem(u"History", img::kSmFindHistory, img::kSmFindHistoryP, img::kSmFindHistory,
                             kByHistory, true));
    return menu;
}

void SearchAreaMenu::run(ui::MenuOwner& handler, SearchAreaServices& services) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    // Built before the dialog and destroyed after it, so the caption and the items stay valid
    // while the menu is open.
    const MapMenuContent content = items(services);
    MenuListDlg menu(content.caption, &handler, false, false, nullptr);
    addMenuItems(menu.grid(), content.items);
    menu.grid().backButton(kBack);
    menu.grid().exitButton(kToMap, false);
    // Returns only when the menu has closed, which lets open() keep the handler on its stack.
    application->runModal(&menu);
}

// --- The program's services -------------------------------------------------------------------

namespace {

app::RouteManagerSeam* programRoutes() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->routeManager() : nullptr;
}

app::LastPositionAccess* programPositions() {
    app::Application* application = app::Application::instance();
    return application != nullptr ? application->lastPositionAccess() : nullptr;
}

// Holds no state of its own. Each method copes with a missing application, map, route manager or
// window by returning false, null, zero or a plain point, so the menu can still be built.
class ProgramSearchArea final : public SearchAreaServices {
public:
    bool mapOpen() override { return map::Map::currentMap() != nullptr; }
    bool mapHasSearchIndex() override {
        map::Map* map = map::Map::currentMap();
        return map != nullptr && map->hasSearchIndex();
    }
    bool mapHasAddressSearch() override {
        const std::unique_ptr<AtlasAddressQueries> queries = AtlasAddressQueries::ofCurrentMap();
        return queries != nullptr && queries->hasAddressSearch();
    }
    os::Point lastPosition() override {
        // dynamic_cast of null gives null, so a missing application and a position access of
        // another type both end in (0, 0), which greys the "Current location" entry.
        auto* store = dynamic_cast<gps::LastPositionStore*>(programPositions());
        return store != nullptr ? store->getPosition() : os::Point{0, 0};
    }
    os::Point lastKnownPosition() override {
        app::LastPositionAccess* access = programPositions();
        // The store is asked directly when the access is one; any other implementation is read
        // through the interface's two output values.
        if (auto* store = dynamic_cast<gps::LastPositionStore*>(access)) return store->getLastKnownPosition();
        os::Point point;
        if (access != nullptr) access->lastKnownPosition(point.x, point.y);
        return point;
    }
    bool hasRoute() override {
        app::RouteManagerSeam* routes = programRoutes();
        return routes != nullptr && routes->hasRoute();
    }
    std::uint32_t routePointCount() override {
        app::RouteManagerSeam* routes = programRoutes();
        return routes != nullptr ? routes->routePointCount() : 0;
    }
    bool routePoint(std::int32_t index, os::Point& out) override {
        app::RouteManagerSeam* routes = programRoutes();
        app::RoutePointRecord point;
        if (routes == nullptr || !routes->getRoutePoint(index, point)) return false;
        out = os::Point{point.x, point.y};
        return true;
    }
    bool followedRouteStart(os::Point& out) override {
        app::RouteManagerSeam* routes = programRoutes();
        app::Application* application = app::Application::instance();
        if (routes == nullptr || application == nullptr || !routes->hasRoute()) return false;
        // The points are tested but not read: they only have to exist. The position itself comes
        // from the geometry below.
        const std::unique_ptr<app::RouteIterator> points = routes->getPointsAhead();
        if (!points || !points->isValid()) return false;
        const std::unique_ptr<app::RouteElementIterator> geometry = routes->getElementsAhead();
        if (!geometry || !geometry->isValid()) return false;
        const guidance::PathAheadModule* pathAhead = application->modules().find<guidance::PathAheadModule>();
        if (pathAhead == nullptr || pathAhead->currentProvider() == nullptr) return false;
        const app::RouteElementAhead& start = geometry->current();
        // The first point of the element's shape is where the geometry begins; an element without
        // a shape gives its own position. The point is copied out because the element belongs to
        // the iterator, which ends with this call.
        out = start.shape.size() > 0 ? start.shape[0] : start.position;
        return true;
    }
    bool visibleCursor(os::Point& out) override {
        MapWindow* window = MapWindow::instance();
        return window != nullptr && window->cursorPoint(out);
    }
    os::Point viewCenter() override {
        os::Point center;
        if (MapWindow* window = MapWindow::instance()) window->viewCenter(center);
        return center;
    }
    // The text is passed as an argument and not as the format, so a percent sign in it is shown as
    // it is.
    void showWarning(const os::String& text) override { ui::showWarningBox(u"%ls", text); }
    std::int32_t findPlaces(const os::String& caption, bool routeMode) override {
        return FindPOIDlg::run(caption, routeMode);
    }
    bool pickAddress(PickedAddress& out) override {
        app::ApplicationBase* application = app::ApplicationBase::instance();
        const std::unique_ptr<AtlasAddressQueries> queries = AtlasAddressQueries::ofCurrentMap();
        if (application == nullptr || queries == nullptr) return false;
        // The screen is built over the queries and the presenter, so both are declared before it
        // and destroyed after it.
        PickingPresenter presenter;
        AddressSearchDlg screen(*queries, presenter, true);
        screen.setCaption(os::tr(u"Central point"));
        application->runModal(&screen);
        // Both conditions are needed, since the screen can close with result 0 without holding an
        // address. The output is left untouched on each failing path.
        if (screen.result != 0 || !screen.hasResult()) return false;
        // The record is a reference into the screen, so its fields are copied before the screen is
        // destroyed on return.
        const map::ObjectInfo& record = screen.resultRecord();
        out.position = record.position;
        out.street = record.street;
        out.houseNumber = record.houseNumber;
        out.addressLine = record.address;
        return true;
    }
    std::unique_ptr<search::HistoryItem> pickHistoryItem() override {
        return SearchHistoryDlg::chooseFromHistory(os::tr(u"History"));
    }
};

ProgramSearchArea& programSearchArea() {
    // Built at the first call and kept until the program ends, so references to it stay valid for
    // any menu.
    static ProgramSearchArea services;
    return services;
}

}  // namespace

SearchAreaServices& SearchAreaServices::program() { return programSearchArea(); }

void SearchAreaMenu::open() { open(SearchAreaServices::program()); }

void SearchAreaMenu::open(SearchAreaServices& services) {
    // Has to come before the index test: without a map mapHasSearchIndex is false as well, and the
    // user would get a warning about a map that is not open.
    if (!services.mapOpen()) return;
    if (!services.mapHasSearchIndex()) {
        services.showWarning(os::tr(
            u"Map does not include index data for fast searching, or format of this data is not supported."));
        return;
    }
    SearchAreaMenu handler(services);
    run(handler, services);
}

void SearchAreaMenu::onMenuCommand(std::uint16_t commandId, bool& closeMenu) {
    // Depends on the command alone. The action below runs its screens to the end before this
    // method returns, and the menu stays open behind them.
    closeMenu = commandId == kToMap;
    switch (commandId) {
    case kNearPosition:
        SearchArea::nearPosition(services_);
        break;
    case kNearLastKnownPosition:
        SearchArea::nearLastKnownPosition(services_);
        break;
    case kNearCursor:
        SearchArea::nearCursor(services_);
        break;
    case kByAddress:
        SearchArea::byAddress(services_);
        break;
    case kByHistory:
        SearchArea::byHistory(services_);
        break;
    case kNearRouteEnd:
        SearchArea::nearRouteEnd(services_);
        break;
    case kByRoute:
        SearchArea::byRoute(services_);
        break;
    // kToMap and kBack end here: neither starts a search, and for kToMap the flag set above does
    // the work.
    default:
        break;
    }
}

}  // namespace screens
