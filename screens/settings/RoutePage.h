// The "Route" page: the points of the current route under a title with the
// route's length, with the route status panel at the top of the list whose
// stop button ends the route.  The page follows the route manager while it
// is open: a new route changes the title, a cleared route closes the page.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/route/RouteManagerSeam.h"
#include "base/text/Units.h"
#include "ui/lists/ListPageDlg.h"
#include "ui/lists/ListViewListener.h"

namespace app {
class GpsControllerSeam;
}

namespace ui {
class ImageButton;
}

namespace screens {

class RoutePointList;

class RoutePageDlg final : public ui::ListPageDlg, public app::RouteManagerListener {
public:
    // The title buttons' kinds: Back and Map.
    static constexpr std::int32_t kLeftKind = 1;
    static constexpr std::int32_t kRightKind = 1;
    // The application command that switches the GPS on again.
    static constexpr std::int32_t kSwitchGpsOnCommand = 22;

    // Listens to routes until destroyed; gps (may be null) tells whether
    // the user switched the GPS off.  Both must outlive the page.
    RoutePageDlg(app::RouteManagerSeam& routes, app::GpsControllerSeam* gps);
    ~RoutePageDlg() override;

    // Builds the page over the running application's route manager and GPS,
    // runs it modally and destroys it; whether it was left with the right
    // button.  False, and no page, without an application or a route
    // manager.
    static bool run();

    // "Route - <length>": the route's length in the user's units, 0 without
    // a route.
    void updateTitle();

    ui::ListView* listView() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // --- app::RouteManagerListener -------------------------------------------------------
    void onRouteChanged() override;
    void onRouteCleared(bool dropped) override;

    RoutePointList& pointList() { return *pointList_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    // Takes a click on the stop button of the route status panel in the
    // list's first row: the panel is drawn into the row but is no part of
    // the dialog's tree, so its button would never hear of the click.
    class PanelClicks final : public ui::ListViewListener {
    public:
        explicit PanelClicks(RoutePointList& list) : list_(list) {}
        bool onClick(std::int32_t row, ui::UIEvent& event) override;

    private:
        RoutePointList& list_;
    };

    // The stop button of the route status panel in the list's first row;
    // null while the list shows none.
    ui::Widget* stopButton() const;
    void endRoute();

    app::RouteManagerSeam& routes_;
    app::GpsControllerSeam* gps_;
    os::SettingsUnitPreferences units_;
    std::unique_ptr<RoutePointList> pointList_;
    std::unique_ptr<PanelClicks> panelClicks_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    bool listening_ = false;
};

}  // namespace screens
