/*
 * Turns the requests of the atlas screens and of an index build into calls on the navigator, which
 * is looked up again for each one and may be absent. Requests are then dropped, and the question
 * whether an atlas is open is answered with no. An index build gets this object as its host and
 * the keep-awake hold beside it in one record. The object from instance() has static lifetime, so
 * those pointers stay good for as long as a build can run.
 */
#include "program/glue/NavigatorAtlasServices.h"

#include "app/map/CurrentMapModule.h"
#include "base/log/Log.h"
#include "device/power/PowerMonitor.h"
#include "guidance/manager/RouteManager.h"
#include "program/root/Navigator.h"

namespace program {

bool NavigatorAtlasServices::isAtlasOpen() {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) return false;
    const auto* maps = navigator->modules().find<app::CurrentMapModule>();
    // The module can be there with no map in it, which counts as closed.
    return maps != nullptr && maps->map() != nullptr;
}

void NavigatorAtlasServices::closeAtlas() {
    if (Navigator* navigator = Navigator::instance()) navigator->closeAtlas();
}

void NavigatorAtlasServices::openMapsAt(const os::String& path) {
    if (Navigator* navigator = Navigator::instance()) navigator->openMapsAt(path);
}

void NavigatorAtlasServices::reroute() {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) return;
    // The route manager can be missing even with a live navigator, so it has its own check.
    if (guidance::RouteManager* routes = navigator->routes()) routes->reroute(nullptr);
}

void NavigatorAtlasServices::postCommand(std::int32_t command) {
    if (Navigator* navigator = Navigator::instance()) navigator->postMessage(command, 0);
}

void NavigatorAtlasServices::clearPendingReopen() {
    if (Navigator* navigator = Navigator::instance()) navigator->setPendingReopen(0);
}

void NavigatorAtlasServices::quitWithoutPrompt() {
    if (Navigator* navigator = Navigator::instance()) navigator->quit(false, true);
}

map::IndexingServices NavigatorAtlasServices::indexingServices() {
    map::IndexingServices services;
    services.host = this;
    // The record borrows a member of this object, so the object must outlive the indexing that
    // uses it.
    services.keepAwake = &keepAwake_;
    return services;
}

void NavigatorAtlasServices::hideSplash() {
    if (Navigator* navigator = Navigator::instance()) navigator->hideSplash();
}

void NavigatorAtlasServices::closeAtlasOpenedFrom(const os::String& indexPath) {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr || !isAtlasOpen()) return;
    // The file system ignores case, and so does the path the map was
    // opened from.
    const os::String& opened = navigator->openedMapPath();
    // The length check keeps a map open whose path merely begins with indexPath or is shorter than
    // it.
    if (opened.length() == indexPath.length() && opened.compareRangeNoCase(indexPath) == 0)
        navigator->closeAtlas();
}

// The log tells when a build runs, which nothing on the screen says but
// the status entry.
void NavigatorAtlasServices::PowerHold::hold() {
    os::Log::printf(u"atlas: indexing maps, the device is kept awake");
    device::PowerMonitor::instance().setHoldAwake(true);
}

void NavigatorAtlasServices::PowerHold::release() {
    device::PowerMonitor::instance().setHoldAwake(false);
    os::Log::printf(u"atlas: indexing ended");
}

NavigatorAtlasServices& NavigatorAtlasServices::instance() {
    static NavigatorAtlasServices services;
    return services;
}

}  // namespace program
