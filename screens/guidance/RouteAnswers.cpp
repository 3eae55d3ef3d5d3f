/*
 * Puts guidance's open results to the user: the long-route question returns the user's Yes or No
 * to its caller as a bool, and the damaged-store message goes to the error box without an answer.
 * Both texts are built by separate functions that show nothing.
 */
#include "screens/guidance/RouteAnswers.h"

#include "app/route/Vehicles.h"
#include "base/files/Path.h"
#include "base/text/Translate.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

bool LongRouteQuestion::switchToCar(const guidance::LongRoute& route) {
    // The finished text goes in as an argument, so a percent sign in it is not read as a format
    // directive.
    return ui::askYesNo(u"%ls", text(route));
}

os::String LongRouteQuestion::text(const guidance::LongRoute& route) {
    return os::String::format(
        os::tr(u"The route is too long for a \"%ls\".\nPress \"Yes\" to change the vehicle "
               u"setting to a \"%ls\".\nPress \"No\" to refuse the route.")
            .c_str(),
        app::vehicleKindName(route.vehicleKind), app::vehicleKindName(route.carKind));
}

void tellDamagedRouteStore(const os::Path& path) { ui::showError(os::String(), damagedRouteStoreText(path)); }

os::String damagedRouteStoreText(const os::Path& path) {
    const os::String format = os::tr(u"File %ls (with a route) is damaged.");
    return os::String::format(format.c_str(), path.text());
}

}  // namespace screens
