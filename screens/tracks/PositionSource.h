// The menu "Select the position source": a screen that needs a point (the
// waypoint dialog, the waypoint list's placeholders, the chat screen) lets
// the user take it from the GPS, the map cursor, an address search, the
// search history, a waypoint or the map object under the cursor.  The
// holder keeps the chosen point with a text that describes it.
//
// What the menu reads and the screens it opens come through
// PositionSourceServices, so that it runs over fakes.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/mapscreen/menus/MapButtonMenus.h"
#include "ui/menus/MenuDlg.h"

namespace app {
class Window;
}  // namespace app

namespace search {
class HistoryItem;
}  // namespace search

namespace tracks {
class Waypoint;
}  // namespace tracks

namespace screens {

class PositionSourceServices {
public:
    virtual ~PositionSourceServices() = default;

    // The last known position; (0, 0) before any.
    virtual os::Point lastKnownPosition() = 0;
    // The map cursor while it is set and shown.
    virtual bool visibleCursor(os::Point& out) = 0;
    // The point the map view shows at its middle.
    virtual os::Point viewReferencePoint() = 0;
    // The map screen's description of the place at point; fallback when
    // nothing there describes it.
    virtual os::String describePlace(const os::Point& point, const os::String& fallback) = 0;
    // The atlas offers address search.
    virtual bool hasAddressSearch() = 0;
    // The address search captioned "Central point": true with the found
    // object's point and description.
    virtual bool pickAddress(os::Point& point, os::String& description) = 0;
    // The search history opened for choosing; null when nothing was chosen.
    virtual std::unique_ptr<search::HistoryItem> pickHistoryItem() = 0;
    // The waypoint list in select mode; null when nothing was chosen.
    virtual tracks::Waypoint* pickWaypoint() = 0;
    // The map object at point: true with the object's point and its name
    // and description.
    virtual bool objectAt(const os::Point& point, os::Point& objectPoint, os::String& text) = 0;
    // Brings the map screen to the top.
    virtual void showMapOnTop() = 0;

    // The program's: the last position store, the map window, the current
    // map's address search, the search history and the waypoint picker
    // installed with PositionSource::installWaypointPicker.
    static PositionSourceServices& program();
};

class PositionSource : public ui::MenuOwner {
public:
    // The options' commands.
    static constexpr std::uint16_t kCurrentLocation = 5;
    static constexpr std::uint16_t kCursor = 6;
    static constexpr std::uint16_t kByAddress = 3;
    static constexpr std::uint16_t kHistory = 4;
    static constexpr std::uint16_t kWaypoint = 2;
    static constexpr std::uint16_t kPoint = 1;
    // The page's buttons: Back, and the right button that shows the map.
    static constexpr std::uint16_t kBack = 0;
    static constexpr std::uint16_t kShowMap = 4145;

    // Over the program's services.
    PositionSource();
    explicit PositionSource(PositionSourceServices& services);
    ~PositionSource() override;

    PositionSource(const PositionSource&) = delete;
    PositionSource& operator=(const PositionSource&) = delete;

    // Runs the menu modally over parent (which may be null) and fills the
    // holder; a cancelled choice leaves it invalid.
    void choose(app::Window* parent);
    // The chosen point and its text; false while nothing was chosen.
    bool result(os::Point& point, os::String& text) const;

    // The options as the services answer now, in the menu's order.
    static MapMenuContent items(PositionSourceServices& services);
    // Carries out one option's command: true when it gave a point.
    bool take(std::uint16_t commandId);

    // The text of a chosen history item: its name, with the type name of
    // map objects and houses (kinds 1, 2, 3 and 7) or "Waypoint" (kind 4).
    static os::String historyText(const search::HistoryItem& item);

    // The waypoint list's select mode, which the list installs; null puts
    // back none (the "Waypoint" option then chooses nothing).
    using WaypointPicker = std::function<tracks::Waypoint*()>;
    static void installWaypointPicker(WaypointPicker picker);
    static const WaypointPicker& waypointPicker();

    // --- Menu ------------------------------------------------------------------------
    // A point closes the menu; an option that gave none keeps it open.
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override;
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

private:
    PositionSourceServices& services_;
    bool valid_ = false;
    os::Point point_;
    os::String text_;
};

}  // namespace screens
