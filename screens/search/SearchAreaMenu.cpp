#include "screens/search/SearchAreaMenu.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "search/history/HistoryItem.h"
#include "ui/menus/WizardMenuGrid.h"

namespace screens {

namespace {

namespace img = graphics::img;

// The search-area entries keep their pressed image only while enabled.
MapMenuItem areaItem(const char16_t* text, const graphics::ImageSpec& image,
                     const graphics::ImageSpec& pressed, const graphics::ImageSpec& disabledImage,
                     std::uint16_t command, bool enabled) {
    return MainMenu::greyedItem(text, image, pressed, disabledImage, command, !enabled);
}

os::String nearTo(const os::String& description) {
    return os::String::format(os::tr(u"Near to %ls").c_str(), description);
}

}  // namespace

os::Point SearchArea::center{0, 0};

// --- The actions -----------------------------------------------------------------------------

void SearchArea::nearPosition(SearchAreaServices& services) {
    center = services.lastPosition();
    services.findPlaces(os::tr(u"Near current position"), false);
}

void SearchArea::nearLastKnownPosition(SearchAreaServices& services) {
    center = services.lastKnownPosition();
    services.findPlaces(os::tr(u"Near current position"), false);
}

void SearchArea::nearCursor(SearchAreaServices& services) {
    os::Point cursor;
    center = services.visibleCursor(cursor) ? cursor : services.viewCenter();
    services.findPlaces(os::tr(u"Near cursor"), false);
}

os::String SearchArea::addressDescription(const PickedAddress& address) {
    os::String text;
    for (const os::String* part : {&address.street, &address.houseNumber, &address.addressLine}) {
        if (part->isEmpty()) continue;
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
    if (separator >= 0) text = description.substr(0, static_cast<std::uint32_t>(separator) + 2);
    text.append(item.name.text());
    return text;
}

void SearchArea::byAddress(SearchAreaServices& services) {
    for (;;) {
        PickedAddress address;
        if (!services.pickAddress(address)) return;
        center = address.position;
        if (services.findPlaces(nearTo(addressDescription(address)), false) != 0) return;
    }
}

void SearchArea::byHistory(SearchAreaServices& services) {
    for (;;) {
        const std::unique_ptr<search::HistoryItem> item = services.pickHistoryItem();
        if (!item) return;
        center = os::Point{item->x, item->y};
        if (services.findPlaces(nearTo(historyDescription(*item)), false) != 0) return;
    }
}

void SearchArea::nearRouteEnd(SearchAreaServices& services) {
    const std::uint32_t count = services.routePointCount();
    os::Point finish;
    if (count == 0 || !services.routePoint(static_cast<std::int32_t>(count - 1), finish)) {
        nearCursor(services);
        return;
    }
    center = finish;
    services.findPlaces(os::tr(u"Near route end"), false);
}

void SearchArea::byRoute(SearchAreaServices& services) {
    os::Point start;
    if (!services.hasRoute() || !services.followedRouteStart(start)) {
        nearCursor(services);
        return;
    }
    center = start;
    services.findPlaces(os::tr(u"Find by route"), true);
}

// --- The menu --------------------------------------------------------------------------------

MapMenuContent SearchAreaMenu::items(SearchAreaServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Select the search area", nullptr};
    const bool located = !(services.lastPosition() == os::Point{0, 0});
    const bool route = services.hasRoute();
    std::vector<MapMenuItem>& items = menu.items;
    items.push_back(areaItem(u"Current location", img::kSmNearLocation, img::kSmNearLocationP,
                             img::kSmNearLocationD, kNearPosition, located));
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
    const MapMenuContent content = items(services);
    MenuListDlg menu(content.caption, &handler, false, false, nullptr);
    addMenuItems(menu.grid(), content.items);
    menu.grid().backButton(kBack);
    menu.grid().exitButton(kToMap, false);
    application->runModal(&menu);
}

void SearchAreaMenu::open(SearchAreaServices& services) {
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
    default:
        break;
    }
}

}  // namespace screens
