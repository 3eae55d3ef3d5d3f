/*
 * Shows the current route as a modal page, keeps its title in step with the route manager, and
 * turns button commands into closing the page or ending the route. A tap on the status panel's
 * stop button takes a detour: PanelClicks hit-tests it and posts an ordinary click command, which
 * onWidgetCommand then handles like one from the title buttons. Closing meets in reject(), reached
 * from the left button, the stop button and onRouteCleared, while the right button sets its own
 * answer and result. The constructor registers the page with the manager and the destructor takes
 * it off again.
 */
#include "screens/settings/RoutePage.h"

#include "app/base/ApplicationBase.h"
#include "app/core/Application.h"
#include "app/fixdispatch/GpsControllerSeam.h"
#include "app/window/Window.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "screens/mapscreen/route/RoutePointList.h"
#include "screens/mapscreen/route/RouteStatusPanel.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

RoutePageDlg::RoutePageDlg(app::RouteManagerSeam& routes, app::GpsControllerSeam* gps)
    : ListPageDlg({u"Route", nullptr}), routes_(routes), gps_(gps) {
    updateTitle();
    pointList_ = std::make_unique<RoutePointList>(routes_, units_);
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::ListView(nullptr, pointList_.get(), true, false);
    list_->setFlags(ui::Widget::kFillBoth);
    list_->setHighlight(false);
    panelClicks_ = std::make_unique<PanelClicks>(*pointList_);
    list_->setRowListener(panelClicks_.get());
    grid->addWidget(list_, 0, 0);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kLeftKind, os::String());
    rightButton_ = addRightButton(kRightKind, os::String());
    setFocusOrder(rightButton_, 0);
    setFocusOrder(leftButton_, 1);
    setFocus(leftButton_);

    // Registered after the list and buttons are built, so a route callback cannot meet a
    // half-built page.
    routes_.addListener(this);
    listening_ = true;
}

RoutePageDlg::~RoutePageDlg() {
    if (listening_) {
        // An exception leaving a destructor would end the program, so a refused removal is
        // swallowed here.
        try {
            routes_.removeListener(this);
        } catch (const os::Exception&) {
            // The page goes all the same; the manager forgets it with its
            // other listeners.
        }
    }
    // The view listens to the list, which dies before the dialog's tree.
    delete list_;
    list_ = nullptr;
}

bool RoutePageDlg::run() {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return false;
    app::RouteManagerSeam* routes = application->routeManager();
    if (routes == nullptr) return false;
    RoutePageDlg page(*routes, application->gpsController());
    application->runModal(&page);
    return page.answer != kRejected;
}

void RoutePageDlg::updateTitle() {
    // The length counts only with a route: a manager reporting 5000 m but no route still gives "0
    // m".
    const float metres = routes_.hasRoute() ? routes_.getRouteLength() : 0.0f;
    os::String distance;
    os::Units::formatDistance(distance, metres, units_);
    setCaption(os::String::format(u"%ls - %ls", os::tr(u"Route"), distance));
}

ui::ListView* RoutePageDlg::listView() { return list_; }

bool RoutePageDlg::PanelClicks::onClick(std::int32_t row, ui::UIEvent& event) {
    // Each early return leaves the event untouched; only a hit on a visible stop button marks it
    // handled.
    if (row != 0) return false;
    auto* panel = dynamic_cast<RouteStatusPanel*>(list_.statusWidget());
    if (panel == nullptr || !panel->showsRoute()) return false;
    ui::Widget* stop = panel->stopButton();
    if (stop == nullptr || stop->isHidden() || !stop->hitTest(event.position())) return false;
    // The page answers the stop button itself, as if the button had been
    // clicked inside the dialog.
    event.postCommand(new ui::Command(ui::ClickableImage::kClickCommand, stop));
    event.handled = 1;
    return true;
}

ui::Widget* RoutePageDlg::stopButton() const {
    auto* panel = dynamic_cast<RouteStatusPanel*>(pointList_->statusWidget());
    return panel != nullptr ? panel->stopButton() : nullptr;
}

void RoutePageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ListPageDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        reject();
    } else if (widget == rightButton_) {
        // Back to the map: the menu beneath closes as well.
        answer = kAccepted;
        closed = true;
        result = app::Window::kCloseWithParent;
    } else if (widget == stopButton()) {
        endRoute();
        // Closes the page even when endRoute() kept the route. If clearRoute() already called
        // onRouteCleared, this is a second reject() for the same click.
        reject();
    }
}

void RoutePageDlg::endRoute() {
    // While the user has the GPS off the route stays: the button brings the
    // GPS back instead.
    if (gps_ != nullptr && gps_->isSwitchedOff()) {
        if (app::ApplicationBase* application = app::ApplicationBase::instance())
            application->postMessage(kSwitchGpsOnCommand, 0);
        // The route is kept even when there is no application to take the command.
        return;
    }
    routes_.clearRoute();
}

void RoutePageDlg::onRouteChanged() {
    updateTitle();
    if (app::Application* application = app::Application::instance()) application->requestUpdate();
}

void RoutePageDlg::onRouteCleared(bool) { reject(); }

}  // namespace screens
