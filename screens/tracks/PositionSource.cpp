/*
 * Runs a modal menu of six position sources and keeps the point and text of the one that gave an
 * answer. choose() drops the earlier answer and runs the menu; onMenuCommand() passes each command
 * to take(), whose success closes the menu and leaves the answer for result(). What is known of
 * the map, the cursor and the dialogs comes through PositionSourceServices, implemented at the end
 * on the search dialogs, the cursor card and the services of the search-area menu. The waypoint
 * picker is shared by all holders and has to be installed before the waypoint source can answer.
 */
#include "screens/tracks/PositionSource.h"

#include <utility>

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/core/Services.h"
#include "app/map/CurrentMapModule.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "map/formats/Map.h"
#include "map/formats/objects/ComposedText.h"
#include "render/view/MapViewport.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/cards/ObjectDescription.h"
#include "screens/mapscreen/menus/MainMenu.h"
#include "screens/search/AddressSearchDlg.h"
#include "screens/search/AtlasAddressQueries.h"
#include "screens/search/SearchAreaMenu.h"
#include "screens/search/SearchHistoryDlg.h"
#include "search/history/HistoryItem.h"
#include "tracks/exchange/ObjectTypeNames.h"
#include "tracks/waypoints/Waypoint.h"
#include "ui/menus/WizardMenuGrid.h"

namespace screens {

namespace {

namespace img = graphics::img;

// The history kinds whose items are map objects (points, lines, areas) or
// houses, and the kind of the waypoints.
constexpr std::int32_t kHistoryKindArea = 3;
constexpr std::int32_t kHistoryKindWaypoint = 4;

// A function static is built on first use, so a picker can be installed at any time, even while
// other statics are still being set up.
PositionSource::WaypointPicker& installedWaypointPicker() {
    static PositionSource::WaypointPicker picker;
    return picker;
}

// greyedItem takes the opposite sense, whether the item is grey, hence the negation.
MapMenuItem sourceItem(const char16_t* text, const graphics::ImageSpec& image,
                       const graphics::ImageSpec& pressed, const graphics::ImageSpec& disabledImage,
                       std::uint16_t command, bool enabled) {
    return MainMenu::greyedItem(text, image, pressed, disabledImage, command, !enabled);
}

// "Mill" and "Museum" give "Mill, Museum"; without a suffix the name stays as it is, with no
// trailing comma.
os::String withSuffix(const os::String& name, const os::String& suffix) {
    if (suffix.isEmpty()) return name;
    os::String text = name;
    text.append(os::String(u", "));
    text.append(suffix);
    return text;
}

// The history's kinds 1 to 3 are the map's point, line and area objects,
// a house is named by the type of its point.
std::int32_t objectKindOfHistoryKind(std::int32_t kind) {
    // An area, kind 3, becomes 2. A house lies outside the range and becomes 0, the same as a
    // point.
    return kind >= search::kHistoryKindPoint && kind <= kHistoryKindArea ? kind - 1 : 0;
}

}  // namespace

// --- The holder -------------------------------------------------------------------------------

PositionSource::PositionSource() : PositionSource(PositionSourceServices::program()) {}

// The services are used for as long as this object lives, so they must outlive it.
PositionSource::PositionSource(PositionSourceServices& services) : services_(services) {}

PositionSource::~PositionSource() = default;

void PositionSource::installWaypointPicker(WaypointPicker picker) {
    installedWaypointPicker() = std::move(picker);
}

const PositionSource::WaypointPicker& PositionSource::waypointPicker() { return installedWaypointPicker(); }

// On false both arguments keep their values. An answer stays available until the next choose().
bool PositionSource::result(os::Point& point, os::String& text) const {
    if (!valid_) return false;
    point = point_;
    text = text_;
    return true;
}

MapMenuContent PositionSource::items(PositionSourceServices& services) {
    MapMenuContent menu;
    menu.caption = {u"Select the position source", nullptr};
    // The point (0, 0) stands for no known position; take() applies the same test.
    const bool located = !(services.lastKnownPosition() == os::Point{0, 0});
    std::vector<MapMenuItem>& items = menu.items;
    items.push_back(sourceItem(u"Current location", img::kSmNearLocation, img::kSmNearLocationP,
                               img::kSmNearLocationD, kCurrentLocation, located));
    // The sources that are never greyed pass their normal image as the disabled one too.
    items.push_back(
        sourceItem(u"Cursor", img::kSmNearCursor, img::kSmNearCursorP, img::kSmNearCursor, kCursor, true));
    // Greyed when the services report no address search, and take() asks again before it opens the
    // dialog.
    items.push_back(sourceItem(u"By Address", img::kSmFindByAddress, img::kSmFindByAddressP,
                               img::kSmFindByAddressD, kByAddress, services.hasAddressSearch()));
    items.push_back(sourceItem(u"History", img::kSmFindHistory, img::kSmFindHistoryP, img::kSmFindHistory,
                               kHistory, true));
    items.push_back(
        sourceItem(u"Waypoint", img::kSmWaypoints, img::kSmWaypointsP, img::kSmWaypoints, kWaypoint, true));
    items.push_back(sourceItem(u"Point", img::kSmMapPage, img::kSmMapPageP, img::kSmMapPage, kPoint, true));
    return menu;
}

// Map objects and houses get the name of their type behind their own, waypoints the word for a
// waypoint, and any other kind its name alone.
os::String PositionSource::historyText(const search::HistoryItem& item) {
    const os::String name = item.name.text();
    const std::int32_t kind = item.kind;
    if ((kind >= search::kHistoryKindPoint && kind <= kHistoryKindArea) ||
        kind == search::kHistoryKindHouse) {
        return withSuffix(name, tracks::mapObjectTypeName(objectKindOfHistoryKind(kind),
                                                          static_cast<std::uint16_t>(item.type), false, 0));
    }
    if (kind == kHistoryKindWaypoint) return withSuffix(name, os::tr(u"Waypoint"));
    return name;
}

// Works on local values and sets the members only at the end. A source that fails or is cancelled
// leaves the holder as it was, even if a service has already written to point or text.
bool PositionSource::take(std::uint16_t commandId) {
    os::Point point;
    os::String text;
    switch (commandId) {
    case kCurrentLocation:
        point = services_.lastKnownPosition();
        // The position is read anew here and may differ from the one the menu was built with, so
        // the test is repeated.
        if (point == os::Point{0, 0}) return false;
        text = services_.describePlace(point, os::tr(u"GPS"));
        break;
    case kCursor:
        // Without a cursor on the screen the view's reference point takes its place, so this
        // source always gives an answer.
        if (!services_.visibleCursor(point)) point = services_.viewReferencePoint();
        text = services_.describePlace(point, os::tr(u"Cursor"));
        break;
    case kByAddress:
        if (!services_.hasAddressSearch() || !services_.pickAddress(point, text)) return false;
        break;
    case kHistory: {
        // The item is owned here and freed at the end of the case, so its position and text are
        // taken out first.
        const std::unique_ptr<search::HistoryItem> item = services_.pickHistoryItem();
        if (!item) return false;
        point = os::Point{item->x, item->y};
        text = historyText(*item);
        break;
    }
    case kWaypoint: {
        const tracks::Waypoint* waypoint = services_.pickWaypoint();
        if (waypoint == nullptr) return false;
        point = waypoint->position;
        text = withSuffix(waypoint->displayName(), os::tr(u"Waypoint"));
        break;
    }
    case kPoint: {
        os::Point at;
        // The cursor only says where to look. The point kept is that of the object found there,
        // which can lie a little off the cursor.
        if (!services_.visibleCursor(at)) at = services_.viewReferencePoint();
        if (!services_.objectAt(at, point, text)) return false;
        break;
    }
    default:
        // An unknown command is treated like a failed source: the menu is told to stay open.
        return false;
    }
    valid_ = true;
    point_ = point;
    text_ = std::move(text);
    return true;
}

void PositionSource::onMenuCommand(std::uint16_t commandId, bool& closeMenu) {
    if (commandId == kShowMap) {
        // Every open menu closes on the way to the map.
        services_.showMapOnTop();
        return;
    }
    // False after a cancelled dialog or a source without an answer, so the user is back in the
    // menu and can try another one.
    closeMenu = take(commandId);
}

void PositionSource::choose(app::Window* /*parent*/) {
    // The menu runs modally on the window stack above whatever is on top,
    // so the caller's window needs nothing more.
    valid_ = false;
    // valid_ is already false at this point, so with no application to run the menu result()
    // reports no answer.
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    const MapMenuContent content = items(services_);
    // The menu gets this object for its commands. It lives on the stack, and runModal() returns
    // only when it has closed, so neither it nor content is used afterwards.
    MenuListDlg menu(content.caption, this, false, false, nullptr);
    addMenuItems(menu.grid(), content.items);
    menu.grid().backButton(kBack);
    menu.grid().exitButton(kShowMap, false);
    application->runModal(&menu);
}

// --- The program's services -------------------------------------------------------------------

namespace {

// An object card's name and its address, or its description when it has no
// address.
os::String sourceCardText(const ObjectCard& card) {
    // title() has to be given hasName, but the flag is not used: whether the text is empty decides
    // below.
    map::ComposedText title;
    bool hasName = false;
    ObjectDescription::title(card, title, hasName);
    map::ComposedText description;
    ObjectDescription::addressOrDescription(card, description);
    os::String text = title.text();
    // With an empty name withSuffix would start with the comma, so the description stands alone.
    if (text.isEmpty()) return description.text();
    return withSuffix(text, description.text());
}

// Holds no state of its own, so one instance can serve every holder.
class ProgramPositionSource final : public PositionSourceServices {
public:
    // The search-area menu reads the same position, cursor and view.
    os::Point lastKnownPosition() override { return SearchAreaServices::program().lastKnownPosition(); }
    bool visibleCursor(os::Point& out) override { return SearchAreaServices::program().visibleCursor(out); }
    os::Point viewReferencePoint() override { return SearchAreaServices::program().viewCenter(); }
    os::String describePlace(const os::Point& point, const os::String& fallback) override {
        // A place is named by its address first, from what lies within
        // 500 m at the scale the user looks at.
        constexpr float kPlaceMetres = 500.0f;
        os::String out;
        return ObjectDescription::describe(out, &CardMapQueries::current(), point.x, point.y, kPlaceMetres,
                                           render::MapViewport::main().scaleLevel(), -1,
                                           ObjectDescription::kModeAddress, fallback, nullptr);
    }
    bool hasAddressSearch() override { return SearchAreaServices::program().mapHasAddressSearch(); }
    bool pickAddress(os::Point& point, os::String& description) override {
        app::ApplicationBase* application = app::ApplicationBase::instance();
        const std::unique_ptr<AtlasAddressQueries> queries = AtlasAddressQueries::ofCurrentMap();
        // Null queries mean there is nothing to search in, and the user then sees no dialog.
        if (application == nullptr || queries == nullptr) return false;
        PickingPresenter presenter;
        // Refers to queries and presenter, which are declared before it and so are destroyed after
        // it.
        AddressSearchDlg screen(*queries, presenter, true);
        screen.setCaption(os::tr(u"Central point"));
        application->runModal(&screen);
        // Both are needed: the dialog ended with 0 and an address was really found. Otherwise
        // point and description are left alone.
        if (screen.result != 0 || !screen.hasResult()) return false;
        // The record is turned into a card so that its text is built the same way as for an object
        // under the cursor.
        ObjectCard card;
        ObjectCard::fillFromObject(card, screen.resultRecord(), kCardMapObject);
        point = card.position;
        description = sourceCardText(card);
        return true;
    }
    std::unique_ptr<search::HistoryItem> pickHistoryItem() override {
        return SearchHistoryDlg::chooseFromHistory(os::tr(u"History"));
    }
    tracks::Waypoint* pickWaypoint() override {
        const PositionSource::WaypointPicker& picker = PositionSource::waypointPicker();
        // Before a picker is installed this gives null, which take() treats like a user who chose
        // nothing.
        return picker ? picker() : nullptr;
    }
    bool objectAt(const os::Point& point, os::Point& objectPoint, os::String& text) override {
        // The cards around the point, as the map cursor would list them.
        CursorCard cursor;
        cursor.set(point, render::MapViewport::main(), nullptr);
        // Only the first card counts. It is reached through cursor, a local, so its position and
        // text are copied out before the return.
        const ObjectCard* card = cursor.firstCard();
        if (card == nullptr) return false;
        objectPoint = card->position;
        text = sourceCardText(*card);
        return true;
    }
    void showMapOnTop() override {
        if (MapWindow* window = MapWindow::instance()) window->showOnTop();
    }
};

}  // namespace

PositionSourceServices& PositionSourceServices::program() {
    // Built on the first call and kept to the end of the program, so a default constructed
    // PositionSource can rely on it.
    static ProgramPositionSource services;
    return services;
}

}  // namespace screens
