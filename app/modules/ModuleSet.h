// The program's sources of traffic data, one per kind, and the combined
// sources over them that the rest of the program asks through: the map
// screen uses the combination of every kind, route calculation the kinds
// that fit the request, and the route manager feeds the user's jams into
// the user-jam source.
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
class JamSource;
struct MapOpenedEvent;
struct MapClosingEvent;

// The extra accessor of a combined source, over its members' extra
// accessors in member order: a lookup answers with the first member that
// knows, levels are visited in every member, a level query answers at the
// first member that answers true, and edits do nothing (a combination is
// read, never written).
class CombinedJamAccessor final : public JamExtraAccessor {
public:
    // The members are not owned and must outlive it.
    explicit CombinedJamAccessor(std::vector<JamExtraAccessor*> members) : members_(std::move(members)) {}

    std::int32_t jamClass(std::uint32_t element, std::int32_t& a, std::int32_t& b) override;
    void visitLevels(const os::Rect& rectangle, JamLevelVisitor& visitor, std::int32_t flags) override;

    bool byteMapValue(std::uint32_t key, std::uint8_t& out) override;
    void setByteMapValue(std::uint32_t, std::uint8_t) override {}
    void removeByteMapValue(std::uint32_t) override {}
    void clearMap() override {}
    void setCoarseMap(const std::vector<std::uint32_t>&, std::uint32_t) override {}
    bool shiftByte(std::uint8_t& out) override;
    bool coarseValue(std::uint32_t element, std::uint8_t& out) override;
    void applyRecord(const JamChangeRecord&, const std::vector<std::uint32_t>&) override {}
    bool pathsAt(std::uint32_t value, std::uint32_t node, std::uint32_t kind,
                 std::vector<std::uint32_t>& out) override;
    bool recordElements(std::uint32_t recordIndex, std::vector<std::uint32_t>& out) override;
    void clearRecords() override {}
    void rebuildIndexes() override {}
    bool parameterA(std::uint8_t& out) override;
    void setParameterA(std::uint8_t) override {}

    const std::vector<JamExtraAccessor*>& members() const { return members_; }

private:
    std::vector<JamExtraAccessor*> members_;
};

// A traffic source over a list of member sources, asked in list order.
class CombinedTrafficSource final : public TrafficSource {
public:
    // Members that are not owned must outlive the combination; owned ones
    // are deleted with it.
    CombinedTrafficSource(std::vector<TrafficSource*> members, bool ownsMembers);
    // A combination of the source set: follows the map module, stopping its
    // sources when the current map closes and starting them again once the
    // next one is open.  Its members are not owned.
    CombinedTrafficSource(std::vector<TrafficSource*> members, CurrentMapModule& currentMap);
    ~CombinedTrafficSource() override;
    CombinedTrafficSource(const CombinedTrafficSource&) = delete;
    CombinedTrafficSource& operator=(const CombinedTrafficSource&) = delete;

    // A combination over the members' map sources that have data, owning
    // them; null when no member has data for the map.
    std::unique_ptr<TrafficSource> createMapSource(std::int32_t mapNumber, std::int32_t purpose) override;
    JamValueAccessor* weightsAccessor() override;
    JamLevelAccessor* levelsAccessor() override { return nullptr; }
    JamValueAccessor* jamAccessor() override;
    JamExtraAccessor* extraAccessor() override { return &accessor_; }
    std::int32_t jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) override;
    void prepareRegion(LocationIndex* roadData, const os::Rect& region) override;
    void stop() override;
    void start() override;
    void holdData(std::int32_t flag) override;
    void waitData() override;
    bool hasData(std::int32_t mask) override;
    std::int32_t statusLevel() override;
    std::int32_t dataVersion() override;
    void statusText(os::String& out) override;
    void infoText(os::String& out) override;
    void updateNow() override;
    bool applyPendingData() override;
    std::int32_t trafficScore() override;
    std::int32_t kinds() override;
    bool matchesRouteOptions(const RouteOptions&) override { return true; }
    void drawJams(const os::Rect& rectangle, JamLevelVisitor& target, std::int32_t flags) override;
    bool bounds(os::Rect& out) override;
    bool speedClass(std::int32_t, std::int32_t, std::int32_t&) override { return false; }
    void enumerateEvents(const os::Rect&, TrafficEventSink&) override {}
    void resetNotice() override;
    bool hasNotice() override;

    const std::vector<TrafficSource*>& members() const { return members_; }
    bool ownsMembers() const { return ownsMembers_; }
    // Whether the next map opening starts the sources; false for a
    // combination that follows no map.
    bool active() const { return resumeLevel_ != 0; }

private:
    static std::vector<JamExtraAccessor*> extraAccessorsOf(const std::vector<TrafficSource*>& members);
    void onMapOpened(MapOpenedEvent& event);
    void onMapClosing(MapClosingEvent& event);

    std::vector<TrafficSource*> members_;
    bool ownsMembers_;
    // Over the members' accessors: made when they are, goes before them.
    CombinedJamAccessor accessor_;
    bool followsMap_ = false;
    std::int32_t resumeLevel_ = 0;
    std::unique_ptr<os::EventConnections> connections_;
};

// The road sections the user marked as jammed.  Reloads its store around
// the current position whenever another map file is chosen.
class UserJamSource final : public TrafficSource, private os::SettingListener {
public:
    // The store is shared with the map sources it hands out, which may
    // outlive the source.
    explicit UserJamSource(std::shared_ptr<JamStore> store);
    ~UserJamSource() override;
    UserJamSource(const UserJamSource&) = delete;
    UserJamSource& operator=(const UserJamSource&) = delete;

    // A source over the store as it is, for one map, whatever it is for.
    std::unique_ptr<TrafficSource> createMapSource(std::int32_t mapNumber, std::int32_t purpose) override;
    std::int32_t jamLevel(std::uint32_t, std::int32_t&, std::int32_t&) override { return kNoInformation; }
    void stop() override {}
    void start() override {}
    void holdData(std::int32_t) override {}
    void waitData() override {}
    bool hasData(std::int32_t mask) override;
    std::int32_t statusLevel() override { return kNotLoaded; }
    std::int32_t dataVersion() override { return version_; }
    void statusText(os::String&) override {}
    void infoText(os::String&) override {}
    void updateNow() override {}
    // Takes the store's new values: the version moves on, and the answer
    // asks for a refresh of the map and the route.
    bool applyPendingData() override;
    std::int32_t kinds() override { return TrafficKind::kUserJams; }
    void drawJams(const os::Rect&, JamLevelVisitor&, std::int32_t) override {}
    bool bounds(os::Rect&) override { return false; }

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

// The application's traffic sources by kind and their combined sources by
// kind mask.
class ModuleSet final : public ModuleOf<ModuleSet> {
public:
    // Builds the user-jam source, the TMC source when a TMC provider module
    // is given, and the online jams client over the run's cache folder, each
    // through the installed traffic services (none without them).
    ModuleSet(CurrentMapModule& currentMap, Module* tmcProvider);
    // Deletes the jam sources and the combinations in mask order, then the
    // sources of kinds 8, 4, 2 and 1.
    ~ModuleSet() override;
    ModuleSet(const ModuleSet&) = delete;
    ModuleSet& operator=(const ModuleSet&) = delete;

    // The source of a single kind, or the combination of every kind for 63;
    // null for anything else and for kinds that have no source.
    TrafficSource* get(std::int32_t kind);
    // The combination of the present sources in the mask, in the kind order
    // 8, 4, 1, 2, built on first request; never null, and the same object
    // for the same mask.
    CombinedTrafficSource* objectFor(std::int32_t mask);
    // The jam source a route request with these options reads: over every
    // kind, or every kind but the online jams when their routing data was
    // made for other options.  Null when the options do not use jams or no
    // traffic services are installed; kept by the set, one per mask.
    JamSource* jamSourceFor(const RouteOptions& options);
    // The jam source over the combination of the kinds of mask, made on
    // first use and kept while the set lives; null while no traffic
    // services are installed.
    JamSource* jamSourceOf(std::int32_t mask);
    // Whether a source that brings outside data (kinds 1, 2 or 4) exists.
    bool hasFeedSource() const;

    UserJamSource* userJams() const { return userJams_.get(); }

private:
    std::unique_ptr<TrafficSource> onlineJams_;
    std::unique_ptr<TrafficSource> tmc_;
    std::unique_ptr<TrafficSource> reserved_;
    std::unique_ptr<UserJamSource> userJams_;
    CurrentMapModule& currentMap_;
    std::map<std::int32_t, std::unique_ptr<CombinedTrafficSource>> combinations_;
    // Over the combinations: go before them.
    std::map<std::int32_t, std::unique_ptr<JamSource>> jamSources_;
};

}  // namespace app
