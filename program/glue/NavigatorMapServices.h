// What the map screen reads of the navigator's own services beyond the plain
// answers of screens::MapServices: the battery the navigator's monitor
// watches, the sound output for the speed gauge's warning, and the
// waypoints of the cursor card, the cloud synchronisation's status, and the
// traffic module and road events service.
#pragma once

#include "screens/mapscreen/MapServices.h"

namespace program {

class NavigatorMapServices final : public screens::MapServices {
public:
    // -1 without the navigator or its battery monitor, or while the power
    // supply tells no level.
    std::int32_t batteryLevel() const override;
    // On external power counts as charging.
    bool batteryCharging() const override;
    void playSpeedWarning(bool plainTone, std::int32_t limit) override;

    // The friends service's state, as its events told it, and its state
    // text.
    std::int32_t friendsState() const override;
    os::String friendsStateText() const override;
    std::int32_t pendingFriendshipRequests() const override;
    std::int32_t pendingGroupCount() const override;

    // The chat service's presence and its unread messages.
    bool hasChatService() const override;
    std::int32_t unreadChatCount() const override;

    // The cloud synchronisation's status code and text.
    std::int32_t cloudState() const override;
    os::String cloudStatusText() const override;
    void syncCloudNow() override;

    // The traffic module is the online jams source of the traffic
    // sources; the road events service is the navigator's.
    bool hasTrafficModule() const override;
    bool jamsOn() const override;
    bool hasJamsService() const override;
    std::int32_t trafficStatus() const override;
    std::int32_t jamLevel() const override;
    os::String trafficStatusText() const override;
    void updateTrafficNow() override;
    app::TrafficSource* shownJams() const override;
    bool hasRoadEventsService() const override;

    // The loaded waypoint store's.
    bool hasWaypointStore() const override;
    bool hasWaypointAt(const os::Point& point) const override;
    bool saveWaypointAt(const os::Point& point) override;
    bool removeWaypointAt(const os::Point& point) override;
    bool editWaypointAt(const os::Point& point) override;

    static NavigatorMapServices& instance();
};

}  // namespace program
