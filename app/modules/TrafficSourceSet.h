// The program's sources of traffic data, one per kind, and the combinations
// of them that the rest of the program asks through: the map screen uses the
// combination of every kind, route calculation the kinds that may affect a
// route, and the route manager feeds the user's jams into the user-jam source.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/modules/Module.h"
#include "app/modules/TrafficSource.h"
#include "base/settingsfile/Setting.h"
#include "base/threads/EventHandlers.h"

namespace app {

class CurrentMapModule;
struct MapOpenedEvent;
struct MapClosingEvent;

// Kind bits of traffic sources, and the masks the program asks for.
struct TrafficKind {
    static constexpr std::int32_t kOnlineJams = 1;
    static constexpr std::int32_t kTmc = 2;
    // Nothing builds a source of this kind.
    static constexpr std::int32_t kReserved = 4;
    static constexpr std::int32_t kUserJams = 8;
    static constexpr std::int32_t kAll = 63;
    static constexpr std::int32_t kAllButUserJams = 55;
    static constexpr std::int32_t kAllButOnlineAndUserJams = 54;
};

// Hands input to the input handlers of several sources.
class TrafficHandlerCombination final : public TrafficInputHandler {
public:
    void add(TrafficInputHandler* handler) { handlers_.push_back(handler); }
    std::uint32_t count() const { return static_cast<std::uint32_t>(handlers_.size()); }

    std::int32_t query(std::int32_t a, std::int32_t b, std::int32_t c) override;
    void notify(std::int32_t a, std::int32_t b, std::int32_t c) override;

    bool onEvent1(std::int32_t a, std::int32_t b) override;
    bool onEvent6(std::int32_t a, std::int32_t b) override;
    bool onEvent7(std::int32_t a, std::int32_t b) override;
    bool onEvent9(std::int32_t a, std::int32_t b) override;
    bool onEvent10(std::int32_t a, std::int32_t b) override;
    bool onEvent13(std::int32_t a, std::int32_t b) override;

private:
    bool firstHandled(bool (EventSink::*callback)(std::int32_t, std::int32_t), std::int32_t a,
                      std::int32_t b);

    // Not owned: each belongs to its source.
    std::vector<TrafficInputHandler*> handlers_;
};

// A traffic source over a list of child sources, asked in list order.
class TrafficCombination final : public TrafficSource {
public:
    // Children that are not owned must outlive the combination.
    TrafficCombination(std::vector<TrafficSource*> children, bool ownsChildren);
    // A top-level combination: follows the map module, starting its sources
    // when a map opens while it is active.  Its children are not owned.
    TrafficCombination(std::vector<TrafficSource*> children, CurrentMapModule& currentMap);
    ~TrafficCombination() override;
    TrafficCombination(const TrafficCombination&) = delete;
    TrafficCombination& operator=(const TrafficCombination&) = delete;

    std::unique_ptr<TrafficSource> createChild(std::int32_t a, bool b) override;
    std::int32_t intQuery1() override;
    std::int32_t intQuery2() override { return 0; }
    std::int32_t intQuery3() override;
    TrafficInputHandler* inputHandler() override { return handlers_.get(); }
    std::int32_t query(std::int32_t a, std::int32_t b, std::int32_t c) override;
    void notify2(std::int32_t a, std::int32_t b) override;
    void stop() override;
    void start() override;
    void notify1(std::int32_t a) override;
    void notify0() override;
    bool hasData(std::int32_t mask) override;
    std::int32_t status() override;
    std::int32_t version() override;
    os::String stateText() override;
    os::String infoText() override;
    void updateNow() override;
    bool refresh() override;
    std::int32_t trafficScore() override;
    std::int32_t kinds() override;
    bool matchesRouteOptions(const RouteOptions&) override { return true; }
    void notify3(std::int32_t a, std::int32_t b, std::int32_t c) override;
    bool bounds(os::Rect& out) override;
    std::int32_t intQuery4() override { return 0; }
    void idle() override {}
    void notifyAll() override;
    bool boolQuery() override;

    const std::vector<TrafficSource*>& children() const { return children_; }
    bool ownsChildren() const { return ownsChildren_; }
    // Whether the next map opening starts the sources; false for a
    // combination that follows no map.
    bool active() const { return active_; }

private:
    void onMapOpened(MapOpenedEvent& event);
    void onMapClosing(MapClosingEvent& event);

    std::vector<TrafficSource*> children_;
    bool ownsChildren_;
    // Points into the children: goes before them.
    std::unique_ptr<TrafficHandlerCombination> handlers_;
    bool topLevel_ = false;
    bool active_ = false;
    std::unique_ptr<os::EventConnections> connections_;
};

// The road sections the user marked as jammed.  Reloads its store around
// the current position whenever another map file is chosen.
class UserJamSource final : public TrafficSource, private os::SettingListener {
public:
    // The store is shared with the children it hands out, which may outlive
    // the source.
    explicit UserJamSource(std::shared_ptr<JamStore> store);
    ~UserJamSource() override;
    UserJamSource(const UserJamSource&) = delete;
    UserJamSource& operator=(const UserJamSource&) = delete;

    std::unique_ptr<TrafficSource> createChild(std::int32_t a, bool noChild) override;
    bool hasData(std::int32_t mask) override;
    std::int32_t version() override { return version_; }
    bool refresh() override;
    std::int32_t kinds() override { return TrafficKind::kUserJams; }
    bool matchesRouteOptions(const RouteOptions&) override { return true; }

    // Reloads the store around the last known position while GPS is on,
    // else around the map point under the map view's anchor.
    void reloadAround();
    // Stores value for the element in its map's table; id -1 does nothing.
    void setJamValue(std::int32_t elementId, std::uint8_t value);

    JamStore& store() { return *store_; }

private:
    void settingsChanged(const os::List<os::Setting*>& settings) override;

    std::shared_ptr<JamStore> store_;
    std::int32_t version_ = 1;
    // Where it listens for map file changes; null when it could not.
    os::SettingsRegistry* registry_ = nullptr;
};

class TrafficSourceSet final : public ModuleOf<TrafficSourceSet> {
public:
    // Builds the user-jam source, the TMC source when a TMC provider module
    // is given, and the online jams client over the run's cache folder, each
    // through the installed traffic services (none without them).
    TrafficSourceSet(CurrentMapModule& currentMap, Module* tmcProvider);
    // Deletes the combinations in mask order, then the sources of kinds 8,
    // 4, 2 and 1.
    ~TrafficSourceSet() override;
    TrafficSourceSet(const TrafficSourceSet&) = delete;
    TrafficSourceSet& operator=(const TrafficSourceSet&) = delete;

    // The source of a single kind, or the combination of every kind for 63;
    // null for anything else and for kinds that have no source.
    TrafficSource* get(std::int32_t kind);
    // The combination of the present sources in the mask, built on first
    // request; never null, and the same object for the same mask.
    TrafficCombination* objectFor(std::int32_t mask);
    // Whether a source that brings outside data (kinds 1, 2 or 4) exists.
    bool hasFeedSource() const;

    UserJamSource* userJams() const { return userJams_.get(); }

private:
    std::unique_ptr<TrafficSource> onlineJams_;
    std::unique_ptr<TrafficSource> tmc_;
    std::unique_ptr<TrafficSource> reserved_;
    std::unique_ptr<UserJamSource> userJams_;
    CurrentMapModule& currentMap_;
    std::map<std::int32_t, std::unique_ptr<TrafficCombination>> combinations_;
};

}  // namespace app
