/*
 * Answers the map screen's questions about battery, friends, chat, traffic, cloud and waypoints by
 * looking up the service concerned at each call. Nothing is cached, so a service that appears or
 * goes away shows in the next answer. Where a service is missing, its getters give a neutral value
 * such as 0, -1, an empty text or null, and its actions do nothing. The traffic answers come from
 * two places: status, level and text from the online jams source, drawing and updating from the
 * object for all kinds.
 */
#include "program/glue/NavigatorMapServices.h"

#include "base/datetime/DateTime.h"
#include "program/glue/TrackScreensWiring.h"

#include "app/modules/ModuleSet.h"
#include "app/monitors/BatteryMonitor.h"
#include "program/glue/ChatWiring.h"
#include "program/glue/FriendsWiring.h"
#include "program/glue/OnlineServices.h"
#include "program/glue/SoundService.h"
#include "program/glue/TrafficWiring.h"
#include "program/root/Navigator.h"
#include "services/cloud/CloudSyncControl.h"
#include "services/friends/chat/ChatService.h"
#include "settings/Settings.h"

namespace program {

namespace {

const app::BatteryMonitor* battery() {
    Navigator* navigator = Navigator::instance();
    return navigator != nullptr ? navigator->battery() : nullptr;
}

// The online jams source, which the map screen calls the traffic module.
app::TrafficSource* trafficModule() {
    Navigator* navigator = Navigator::instance();
    auto* traffic = navigator != nullptr ? navigator->modules().find<app::ModuleSet>() : nullptr;
    // Three things can be missing here, the navigator, the module set and the online source;
    // callers see the same null for each.
    return traffic != nullptr ? traffic->get(app::TrafficKind::kOnlineJams) : nullptr;
}

}  // namespace

std::int32_t NavigatorMapServices::friendsState() const { return currentFriendsState(); }

os::String NavigatorMapServices::friendsStateText() const { return currentFriendsStateText(); }

std::int32_t NavigatorMapServices::pendingFriendshipRequests() const {
    return currentPendingFriendshipRequests();
}

std::int32_t NavigatorMapServices::pendingGroupCount() const { return currentPendingGroupCount(); }

bool NavigatorMapServices::hasChatService() const { return currentChatService() != nullptr; }

std::int32_t NavigatorMapServices::unreadChatCount() const {
    services::ChatService* chat = currentChatService();
    // 0 means either no unread messages or no chat service; hasChatService() tells the two apart.
    return chat != nullptr ? chat->totalUnread() : 0;
}

bool NavigatorMapServices::hasTrafficModule() const { return trafficModule() != nullptr; }

// Jams are on while the sources run: while they are shown or used.
bool NavigatorMapServices::jamsOn() const {
    // The settings alone are not enough: with ShowJams set but no online source, jams still count
    // as off.
    if (trafficModule() == nullptr) return false;
    settings::Settings& s = settings::Settings::instance();
    // With ShowJams off and UseJams on this is true although shownJams() returns null, so being on
    // does not mean being drawn.
    return s.ShowJams.get() || s.UseJams.get();
}

// The online jams source is a service that updates on request.
bool NavigatorMapServices::hasJamsService() const { return trafficModule() != nullptr; }

std::int32_t NavigatorMapServices::trafficStatus() const {
    app::TrafficSource* module = trafficModule();
    // 0 is also the answer without a source, so a caller that must know the difference asks
    // hasTrafficModule() first.
    return module != nullptr ? module->statusLevel() : 0;
}

std::int32_t NavigatorMapServices::jamLevel() const {
    app::TrafficSource* module = trafficModule();
    return module != nullptr ? module->trafficScore() : 0;
}

os::String NavigatorMapServices::trafficStatusText() const {
    app::TrafficSource* module = trafficModule();
    if (module == nullptr) return os::String();
    os::String status;
    os::String info;
    module->statusText(status);
    module->infoText(info);
    // Each line comes with the break before it.
    status.append(info);
    // Drops just the first break, so "\nA" and "\nB" joined to "\nA\nB" come out as "A\nB". The
    // emptiness test comes first because an empty text has no first character to drop.
    return !status.isEmpty() && status.c_str()[0] == u'\n' ? os::String(status.c_str() + 1) : status;
}

void NavigatorMapServices::updateTrafficNow() {
    Navigator* navigator = Navigator::instance();
    if (navigator == nullptr) return;
    if (auto* traffic = navigator->modules().find<app::ModuleSet>())
        if (app::CombinedTrafficSource* all = traffic->objectFor(app::TrafficKind::kAll)) all->updateNow();
    // Road events are asked separately, so they update even when there is no traffic module set.
    // The cast gives null for a missing service and for one of another class, and both are
    // skipped.
    if (auto* events = dynamic_cast<ProgramRoadEvents*>(navigator->roadEvents()))
        events->service().requestUpdate();
}

// Every kind of traffic draws, the online jams and the TMC messages alike.
app::TrafficSource* NavigatorMapServices::shownJams() const {
    // UseJams does not matter here: jams that are used but not shown give nothing to draw.
    if (!settings::Settings::instance().ShowJams.get()) return nullptr;
    Navigator* navigator = Navigator::instance();
    auto* traffic = navigator != nullptr ? navigator->modules().find<app::ModuleSet>() : nullptr;
    return traffic != nullptr ? traffic->objectFor(app::TrafficKind::kAll) : nullptr;
}

bool NavigatorMapServices::hasRoadEventsService() const {
    Navigator* navigator = Navigator::instance();
    return navigator != nullptr && navigator->roadEvents() != nullptr;
}

std::int32_t NavigatorMapServices::batteryLevel() const {
    const app::BatteryMonitor* monitor = battery();
    // -1 rather than 0, since 0 is a level a battery can really have.
    return monitor != nullptr ? monitor->level() : -1;
}

bool NavigatorMapServices::batteryCharging() const {
    const app::BatteryMonitor* monitor = battery();
    return monitor != nullptr && monitor->onExternalPower();
}

void NavigatorMapServices::playSpeedWarning(bool plainTone, std::int32_t limit) {
    Navigator* navigator = Navigator::instance();
    // The sound output can be missing while the navigator lives; the warning is then silently
    // skipped.
    if (SoundService* sound = navigator != nullptr ? navigator->sound() : nullptr)
        sound->playSpeedWarning(plainTone, limit);
}

std::int32_t NavigatorMapServices::cloudState() const {
    services::CloudSyncControl* cloud = currentCloudSync();
    if (cloud == nullptr) return kCloudOff;
    // The status code comes from the same call that fills in the text, so a text is passed and
    // thrown away.
    os::String text;
    return cloud->statusText(text);
}

os::String NavigatorMapServices::cloudStatusText() const {
    os::String text;
    // The code is ignored here; without the synchronisation the text stays empty.
    if (services::CloudSyncControl* cloud = currentCloudSync()) cloud->statusText(text);
    return text;
}

void NavigatorMapServices::syncCloudNow() {
    if (services::CloudSyncControl* cloud = currentCloudSync()) cloud->syncNow();
}

NavigatorMapServices& NavigatorMapServices::instance() {
    static NavigatorMapServices services;
    return services;
}

bool NavigatorMapServices::hasWaypointStore() const { return waypoint_commands::available(); }

bool NavigatorMapServices::hasWaypointAt(const os::Point& point) const {
    return waypoint_commands::at(point) != nullptr;
}

bool NavigatorMapServices::saveWaypointAt(const os::Point& point) {
    // The point is saved without an altitude, and the final true is what flag 1 gives in
    // NavigatorKeyActions::createWaypoint.
    return waypoint_commands::create(point, os::DateTime(true), std::nullopt, true);
}

bool NavigatorMapServices::removeWaypointAt(const os::Point& point) {
    return waypoint_commands::remove(point);
}

bool NavigatorMapServices::editWaypointAt(const os::Point& point) { return waypoint_commands::edit(point); }

}  // namespace program
