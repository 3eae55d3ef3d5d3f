// Home and Work routes: the map screen's actions that route to the user's
// waypoint of that name.
#include <memory>

#include "app/route/RouteRecords.h"
#include "app/waypoints/NamedWaypoints.h"
#include "base/text/Translate.h"
#include "program/root/Commands.h"
#include "program/root/Navigator.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace program {

namespace {

// Tells in the information box what is missing.
class MessageInfoBox final : public app::InfoBox {
public:
    void showInfoBox(const os::String& text) override { ui::showInfoBox(u"%ls", text); }
};

}  // namespace

bool Navigator::goHome() { return routeToNamedWaypoint(os::tr(u"Home"), os::tr(u"Go home")); }

bool Navigator::goToWork() { return routeToNamedWaypoint(os::tr(u"Work"), os::tr(u"Go to work")); }

bool Navigator::routeToNamedWaypoint(const os::String& name, const os::String& function) {
    MessageInfoBox ownBox;
    app::InfoBox& box = infoBox_ != nullptr ? *infoBox_ : ownBox;
    auto target = app::findNamedWaypoint(waypoints_, name, function, box);
    if (!target) return false;
    // The record belongs to the command from here on, posted or not.
    auto point = std::make_unique<app::RoutePlanPoint>(target->position, std::move(target->name));
    postMessage(command::kStartRouteCalculation, reinterpret_cast<std::intptr_t>(point.release()));
    return true;
}

}  // namespace program
