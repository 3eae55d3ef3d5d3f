// What the map screen reads of the program's services: the updater, the
// atlas in use, the online services (friends, cloud, news, chat), traffic,
// day and night, the GPS, the waypoints and the settings its buttons' menus
// invert.  The popup menus of the map buttons build their items from these
// answers, the controls layer asks them too, and the map window's commands
// will ask the same questions.
//
// The plain object answers for what the program has today: the day/night
// switch, the GPS controller, the atlas and the settings are read for real,
// and the services that do not exist yet answer "absent" or "off".  A
// service that comes later installs an object that answers for it (and for
// the rest as the plain one does, by deriving from it).
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace app {
class VehiclePosition;
class TrafficSource;
}  // namespace app

namespace os {
struct Point;
}

namespace screens {

class MapServices {
public:
    // States of the update button, from the updater.
    static constexpr std::int32_t kUpdateIdle = 0;
    static constexpr std::int32_t kUpdateLoading = 1;
    static constexpr std::int32_t kUpdatePaused = 2;
    static constexpr std::int32_t kUpdateReady = 3;
    static constexpr std::int32_t kUpdateErrors = 4;
    static constexpr std::int32_t kUpdateAvailable = 5;

    // States of the friends service.
    static constexpr std::int32_t kFriendsConnecting = 0;
    static constexpr std::int32_t kFriendsOnline = 1;
    static constexpr std::int32_t kFriendsOff = 2;

    // States of the cloud synchronisation; any other value counts as off.
    static constexpr std::int32_t kCloudOff = 0;
    static constexpr std::int32_t kCloudSynchronised = 1;
    static constexpr std::int32_t kCloudSyncing = 2;
    static constexpr std::int32_t kCloudProblems = 3;

    virtual ~MapServices() = default;

    // --- Updates and maps ---------------------------------------------------------------
    // The update button's state (kUpdate...); idle while there is no updater.
    virtual std::int32_t updaterState() const { return kUpdateIdle; }
    // A map is open and it is the atlas of the default maps folder (the
    // content roots' "Maps" folders), not a folder or file the user chose.
    virtual bool hasDefaultAtlas() const;

    // --- Online services ------------------------------------------------------------------
    // kFriends...; off while there is no friends service.
    virtual std::int32_t friendsState() const { return kFriendsOff; }
    // The friends service's last failure, taken (it is told once), else the
    // name of its state; empty while there is no friends service.
    virtual os::String friendsStateText() const { return os::String(); }
    // The pending friendship requests of both kinds the service reports.
    virtual std::int32_t pendingFriendshipRequests() const { return 0; }
    // The pending group invitations and requests together.
    virtual std::int32_t pendingGroupCount() const { return 0; }
    // kCloud...; off while there is no cloud synchronisation.
    virtual std::int32_t cloudState() const { return kCloudOff; }
    // The synchronisation's status as its balloon tells it; empty while
    // there is none.
    virtual os::String cloudStatusText() const { return os::String(); }
    // Synchronises at once; nothing while there is no cloud synchronisation.
    virtual void syncCloudNow() {}
    // The news service's unread messages; 0 while there is no news service.
    virtual std::int32_t unreadNewsCount() const { return 0; }
    virtual bool hasChatService() const { return false; }
    // Whether the weather service is there, whose forecast page the weather
    // button opens: without it the button has no slot.
    virtual bool hasWeatherService() const { return false; }
    // The chat service's unread messages; 0 while there is no chat service.
    virtual std::int32_t unreadChatCount() const { return 0; }

    // --- Traffic ----------------------------------------------------------------------------
    virtual bool hasTrafficModule() const { return false; }
    // The traffic module has traffic jams switched on; false without one.
    virtual bool jamsOn() const { return false; }
    // The traffic module has a jams service (which can update now).
    virtual bool hasJamsService() const { return false; }
    // The traffic module's status (0 off, 3 old data, 4 loading, 5 up to
    // date; other values: no data) and its jam level (1 to 9 while up to
    // date); 0 and 0 without one.
    virtual std::int32_t trafficStatus() const { return 0; }
    virtual std::int32_t jamLevel() const { return 0; }
    // What the traffic module tells of itself, a line per item (its state,
    // then its score, its error and the age of its data); empty without one.
    virtual os::String trafficStatusText() const { return os::String(); }
    // Asks every traffic source to update now, then the road events service.
    virtual void updateTrafficNow() {}
    // The traffic of every kind that the map draws, while jams are shown;
    // null otherwise.  It stays valid until the answer changes.
    virtual app::TrafficSource* shownJams() const { return nullptr; }

    // --- Power ------------------------------------------------------------------------------
    // The battery's charge in percent, -1 while it cannot be read; whether
    // it is charging.
    virtual std::int32_t batteryLevel() const { return -1; }
    virtual bool batteryCharging() const { return false; }

    // --- Waypoints ---------------------------------------------------------------------------
    // Whether the road events service is there to take the reports and
    // votes of the events button: without it the button is not shown.
    virtual bool hasRoadEventsService() const { return false; }
    // Whether the user's waypoints are kept anywhere: without a store the
    // card offers no "Save WP", which could save nothing.
    virtual bool hasWaypointStore() const { return false; }
    // A waypoint of the user's stands at the map point; never while there is
    // no waypoint store.
    virtual bool hasWaypointAt(const os::Point&) const { return false; }
    // Saves a new waypoint at the point, or removes the one there; whether
    // the store changed.  Nothing changes while there is no waypoint store.
    virtual bool saveWaypointAt(const os::Point&) { return false; }
    virtual bool removeWaypointAt(const os::Point&) { return false; }
    // Opens the waypoint at the point for editing; whether it changed.
    virtual bool editWaypointAt(const os::Point&) { return false; }

    // --- Day and night, GPS -----------------------------------------------------------------
    // The mode the day/night entry offers next (1 day, 2 night, 3 automatic);
    // 0 while there is no day/night switch or it has not read its mode.
    virtual std::int32_t nextDayNightMode() const;
    // The GPS controller has the GPS on; false without a controller.
    virtual bool gpsSwitchedOn() const;
    // The vehicle position the map draws its marker from; null while the
    // GPS pipeline is not built.
    virtual app::VehiclePosition* vehiclePosition() const;

    // --- Sound ------------------------------------------------------------------------------
    // The speed gauge's warning on speeding: a plain tone, or the spoken
    // warning of the limit in the user's unit.  Nothing while there is no
    // sound module.
    virtual void playSpeedWarning(bool /*plainTone*/, std::int32_t /*limit*/) {}
    // --- Settings the menus invert ---------------------------------------------------------
    virtual bool soundMuted() const;
    virtual bool clockFormat24H() const;
    virtual bool friendsServiceEnabled() const;
    virtual bool cloudServiceEnabled() const;

    // The installed object, else the plain one (never null).
    static MapServices& current();
    // The installed object; null while the plain one serves.
    static MapServices* installed();
    // Null puts the plain one back.  Not owned.
    static void install(MapServices* services);
};

}  // namespace screens
