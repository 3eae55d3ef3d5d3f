// Switches for testers: giving a waypoint a command's name turns the command
// on, deleting the waypoint turns it off.  Each command sets a process-wide
// flag that a feature elsewhere reads; one ends the program.
//
// Waypoints also come from imports and synchronisation, so the commands act
// only while the program runs with ORVALIS_DEVELOPER=1 in its environment;
// otherwise waypoints of those names are ordinary waypoints.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/modules/Module.h"
#include "app/modules/WaypointListener.h"
#include "base/text/String.h"

namespace app {

class DevCommand {
public:
    virtual ~DevCommand() = default;
    virtual void activate() = 0;
    virtual const os::String& commandName() const = 0;
    virtual void deactivate() {}
};

// The flags the commands set, each with the value it has until a command
// changes it.  Read on the application thread.
class DevCommandFlags {
public:
    // The gauge registry also offers kinds whose availability mask is 0.
    static bool gaugesUnlocked();
    // The notification balloons may show their screenshot control.
    static bool screenshotAllowed();
    // The warnings engine searches ahead without an active route too.
    static bool poiFilterWithoutRoute();
    // The settings page hides its lock-on-road option (true at start).
    static bool lockOnRoadHidden();
    // The About dialog shows the screen and the skin's best resolutions.
    static bool showBestResolutions();
    // The speed-camera database collects cameras of tiles up to zoom 7.
    static bool showSpeedcams();
    // The raw GPS log may stay on.
    static bool saveGpsLog();
    // True, and no command changes it.
    static bool atlasSelection();

    // Every flag back to its start value (a new run inside one process).
    static void reset();
};

class DevCommandModule final : public ModuleOf<DevCommandModule>, private WaypointListener {
public:
    static constexpr const char* kSwitchVariable = "ORVALIS_DEVELOPER";

    // The value of an environment variable, or null.
    using Lookup = std::function<const char*(const char* name)>;
    // Ends the process at once (ApplicationBase::endProcess in the program).
    using Halt = std::function<void()>;

    // Reads the switch once through lookup (null: the process environment).
    // Only with the switch on does the module join the waypoint listeners.
    explicit DevCommandModule(Halt halt, Lookup lookup = nullptr);
    ~DevCommandModule() override;
    DevCommandModule(const DevCommandModule&) = delete;
    DevCommandModule& operator=(const DevCommandModule&) = delete;

    // Several commands may share a name; they run in the order registered.
    void registerCommand(std::unique_ptr<DevCommand> command);

    bool isEnabled() const { return enabled_; }
    // Whether the module is among the waypoint store's listeners.
    bool isListening() const { return WaypointListeners::contains(this); }
    // The command names, in key order.
    std::vector<os::String> commandNames() const;

private:
    void waypointsReloaded() override {}
    void waypointAdded(const NamedWaypoint& waypoint) override;
    void waypointRemoved(const NamedWaypoint& waypoint) override;

    std::vector<std::unique_ptr<DevCommand>>* find(const os::String& name);

    bool enabled_ = false;
    std::map<os::String, std::vector<std::unique_ptr<DevCommand>>> commands_;
};

}  // namespace app
