// What the application core knows of the traffic part of the program, which
// sits above it: the interface every provider of traffic information offers
// (the online jams client, the TMC source, the user-jam source, the per-map
// sources each of them makes and the combined source over any of them), the
// accessors through which a per-map source's jam values, weights and routing
// levels are read and written, the user-jam store, and the one object
// through which the traffic part hands its sources over at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace app {

class JamSource;
class LocationIndex;
class Module;
class OpenedMap;
class RouteOptions;
struct StatusText;

// Kind bits of traffic sources, and the masks the program asks for.
struct TrafficKind {
    static constexpr std::int32_t kOnlineJams = 1;
    static constexpr std::int32_t kTmc = 2;
    // Nothing builds a source of this kind.
    static constexpr std::int32_t kReserved = 4;
    static constexpr std::int32_t kUserJams = 8;
    static constexpr std::int32_t kAll = 63;
    static constexpr std::int32_t kAllButOnlineJams = 62;
    static constexpr std::int32_t kAllButUserJams = 55;
    static constexpr std::int32_t kAllButOnlineAndUserJams = 54;
};

// Handed the levels of one map's jam layer, element by element.
class JamLevelVisitor {
public:
    virtual ~JamLevelVisitor() = default;
    // The level byte and its class (0 to 4) of one routing element.
    virtual void visitLevel(std::uint32_t element, std::uint8_t level, std::int32_t levelClass) = 0;
};

// Fills the 16-byte record of a new record id (the id is already in the
// record's first word).
class JamRecordSource {
public:
    virtual ~JamRecordSource() = default;
    virtual void fillRecord(std::uint32_t id, std::array<std::uint8_t, 16>& record) = 0;
};

// The per-map value store of the weights data of one map: value groups
// under 32-bit keys and a table of 16-byte records.  A snapshot accessor
// reads; a live one also writes, into the pending data of an update.
class JamValueAccessor {
public:
    using Record = std::array<std::uint8_t, 16>;

    virtual ~JamValueAccessor() = default;
    virtual void clearRecords() = 0;
    // Drops the records whose id is in removedIds, then adds one record per
    // new id, filled by source.
    virtual void updateRecords(const std::vector<std::uint32_t>& newIds,
                               const std::vector<std::uint32_t>& removedIds, JamRecordSource& source) = 0;
    // 0 without a store for the map.
    virtual std::uint32_t recordCount() = 0;
    // False when there is no such record.
    virtual bool getRecord(std::uint32_t index, Record& out) = 0;
    virtual void clearValues() = 0;
    // The start index of the group the values now form.
    virtual std::uint32_t appendValues(const std::vector<std::uint32_t>& values) = 0;
    virtual void addKey(std::uint32_t key, std::uint32_t startIndex) = 0;
    // The number of values of the key's group (0, out untouched, when the
    // key has none).
    virtual std::uint32_t getValues(std::uint32_t key, std::vector<std::uint32_t>& out) = 0;
    // 255 without a store for the map.
    virtual std::uint8_t tagByte() = 0;
    virtual void setTagByte(std::uint8_t tag) = 0;
};

// A change record of the routing levels: a path between two nodes of the
// road graph, with a value per direction under a small value key.
struct JamChangeRecord {
    // The operation code in the low 4 bits.
    std::uint8_t operation = 0;
    // Bit 0: deleted.
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;
    bool direction0 = false;
    bool direction1 = false;
    // Bit 0 prepend; bits 1 to 4 the index group; bits 5 and up the
    // record's own index.
    std::uint32_t flagsWord = 0;
    std::uint32_t fromNode = 0;
    std::uint32_t toNode = 0;
    std::uint32_t value0 = 0;
    std::uint32_t value1 = 0;
    std::uint32_t idStart = 0;
    std::uint32_t idCount = 0;
    std::uint32_t next0 = 0;
    std::uint32_t next1 = 0;
    std::uint32_t valueKey = 0;
    std::uint32_t firstLink = 0;
};

// The routing levels of one map.  Queries answer from the levels data that
// was current when the accessor was made (false when there was none);
// edits go to the pending data of an update.
class JamLevelAccessor {
public:
    virtual ~JamLevelAccessor() = default;
    virtual bool byteMapValue(std::uint32_t key, std::uint8_t& out) = 0;
    virtual void setByteMapValue(std::uint32_t key, std::uint8_t value) = 0;
    virtual void removeByteMapValue(std::uint32_t key) = 0;
    virtual void clearMap() = 0;
    virtual void setCoarseMap(const std::vector<std::uint32_t>& elements, std::uint32_t startValue) = 0;
    virtual bool shiftByte(std::uint8_t& out) = 0;
    virtual bool coarseValue(std::uint32_t element, std::uint8_t& out) = 0;
    virtual void applyRecord(const JamChangeRecord& record, const std::vector<std::uint32_t>& elements) = 0;
    virtual bool pathsAt(std::uint32_t value, std::uint32_t node, std::uint32_t kind,
                         std::vector<std::uint32_t>& out) = 0;
    virtual bool recordElements(std::uint32_t recordIndex, std::vector<std::uint32_t>& out) = 0;
    virtual void clearRecords() = 0;
    // Of every map, not only this accessor's.
    virtual void rebuildIndexes() = 0;
    virtual bool parameterA(std::uint8_t& out) = 0;
    virtual void setParameterA(std::uint8_t value) = 0;
};

// The jam data snapshot of one map as a per-map source's accessors read it.
class JamLayerLookup {
public:
    virtual ~JamLayerLookup() = default;
    // The element's jam class (5: no information) and its speed factor
    // b / a, both outputs left as they are when the class has none.
    virtual std::int32_t jamClass(std::uint32_t element, std::int32_t& a, std::int32_t& b) = 0;
    // With flags bit 0, hands the map's levels to visitor when its layer
    // meets rectangle and is not empty.
    virtual void visitLevels(const os::Rect& rectangle, JamLevelVisitor& visitor, std::int32_t flags) = 0;
};

// What a per-map source hands out as its extra accessor: the routing levels
// together with the jam data lookup.
class JamExtraAccessor : public JamLevelAccessor, public JamLayerLookup {};

// Takes the events of a region that a source lists.
class TrafficEventSink {
public:
    virtual ~TrafficEventSink() = default;
    virtual void add(const os::Point& position, const StatusText& item) = 0;
};

// A provider of traffic information.  The operations without a body in
// this class are what every source must answer; the others have the answer
// of a source that does not serve them.
class TrafficSource {
public:
    // The jam class of every query that finds nothing.
    static constexpr std::int32_t kNoInformation = 5;

    // Values of statusLevel.
    static constexpr std::int32_t kNotLoaded = 0;
    static constexpr std::int32_t kInvalid = 1;
    static constexpr std::int32_t kOutOfDate = 3;
    static constexpr std::int32_t kUpdating = 4;
    static constexpr std::int32_t kUpToDate = 5;

    // Purposes of createMapSource besides 0, the weights of routing: the map
    // drawing and the travel times.
    static constexpr std::int32_t kForWeights = 0;
    static constexpr std::int32_t kForDrawing = 1;
    static constexpr std::int32_t kForTimes = 2;

    virtual ~TrafficSource() = default;

    // A new source for the map with that atlas number, owned by the caller;
    // null when there is none.  The jams client asks with purpose 0 when it
    // applies received records.
    virtual std::unique_ptr<TrafficSource> createMapSource(std::int32_t mapNumber, std::int32_t purpose) = 0;
    // The accessors belong to the source and live as long as it does.
    virtual JamValueAccessor* weightsAccessor() { return nullptr; }
    virtual JamLevelAccessor* levelsAccessor() { return nullptr; }
    virtual JamValueAccessor* jamAccessor() { return nullptr; }
    virtual JamExtraAccessor* extraAccessor() { return nullptr; }
    // The jam class (0 to 4; kNoInformation) of one road element of one
    // map; a and b are two values a source may set (a speed ratio).
    virtual std::int32_t jamLevel(std::uint32_t element, std::int32_t& a, std::int32_t& b) = 0;
    // Readies a map source for a map's traffic locations and a region of it.
    virtual void prepareRegion(LocationIndex* roadData, const os::Rect& region) {
        (void)roadData;
        (void)region;
    }
    virtual void stop() = 0;
    virtual void start() = 0;
    // Flag 0 opens the data to its users; any other value holds it.
    virtual void holdData(std::int32_t flag) = 0;
    // Returns once the data is open.
    virtual void waitData() = 0;
    // Whether the source holds data of any kind in mask.
    virtual bool hasData(std::int32_t mask) = 0;
    virtual std::int32_t statusLevel() = 0;
    // A count that changes whenever the data does.
    virtual std::int32_t dataVersion() = 0;
    // Each line of the texts begins with a line break.
    virtual void statusText(os::String& out) = 0;
    virtual void infoText(os::String& out) = 0;
    virtual void updateNow() = 0;
    // Whether the map and the route must be refreshed.
    virtual bool applyPendingData() = 0;
    // 0, or the traffic level from 1 to 10.
    virtual std::int32_t trafficScore() { return 0; }
    // The kind bits the source serves.
    virtual std::int32_t kinds() = 0;
    // Whether the source's routing data was made for these options.
    virtual bool matchesRouteOptions(const RouteOptions& options) {
        (void)options;
        return true;
    }
    virtual void drawJams(const os::Rect& rectangle, JamLevelVisitor& target, std::int32_t flags) = 0;
    // The map rectangle the data covers; false when there is none.
    virtual bool bounds(os::Rect& out) = 0;
    // The jam class of the speed ratio b / a; false when the source cannot
    // tell.
    virtual bool speedClass(std::int32_t a, std::int32_t b, std::int32_t& out) {
        (void)a;
        (void)b;
        (void)out;
        return false;
    }
    virtual void enumerateEvents(const os::Rect& region, TrafficEventSink& sink) {
        (void)region;
        (void)sink;
    }
    virtual void resetNotice() {}
    virtual bool hasNotice() { return false; }
};

// One map's table of user jam values, a byte per local element id.
class JamTable {
public:
    virtual ~JamTable() = default;
    virtual void setValue(std::uint32_t localId, std::uint8_t value) = 0;
    virtual void markChanged() = 0;
};

// The store of road sections that the user marked as jammed.
class JamStore {
public:
    virtual ~JamStore() = default;
    // The jam class of an element of the map as TrafficSource::jamLevel
    // answers it; TrafficSource::kNoInformation when there is none.
    virtual std::int32_t jamLevel(std::int32_t mapNumber, std::uint32_t element, std::int32_t& a,
                                  std::int32_t& b) = 0;
    virtual bool hasData() = 0;
    virtual void refresh() = 0;
    // The next reload loads the jams around this map point, of this map
    // (null while none is open).
    virtual void setReference(const os::Point& around) = 0;
    virtual void setMap(OpenedMap* map) = 0;
    virtual void reload() = 0;
    // The table of the map number, made when missing.
    virtual JamTable& table(std::int32_t mapNumber) = 0;
};

// What the traffic part installs at start-up: its sources, the jam store,
// the routing view of a combined source, and the positions a user-jam
// reload is centred on.
class TrafficServices {
public:
    virtual ~TrafficServices() = default;

    // The online traffic jams client, keeping its session files in folder;
    // null when there is none.
    virtual std::unique_ptr<TrafficSource> createJamsClient(const os::Path& folder) = 0;
    // The TMC source over the provider module's data; null when there is none.
    virtual std::unique_ptr<TrafficSource> createTmcSource(Module& provider) = 0;
    virtual std::shared_ptr<JamStore> openJamStore(const os::String& name, std::int32_t a,
                                                   std::int32_t b) = 0;
    // The jam source through which route requests read combined (which
    // outlives it): a source over the maps of an atlas whose per-map sources
    // are combined's map sources.
    virtual std::unique_ptr<JamSource> createJamSource(TrafficSource& combined) = 0;

    // Whether GPS is switched on.
    virtual bool gpsOn() = 0;
    // The last known position; false when there is none.
    virtual bool lastKnownPosition(os::Point& out) = 0;
    // The map point under the screen anchor of the map view.
    virtual os::Point mapAnchorPosition() = 0;

    // The installed services, or null while none are.  Installing null
    // removes them.  The installer keeps ownership and uninstalls before
    // the object goes.
    static void install(TrafficServices* services);
    static TrafficServices* installed();
};

}  // namespace app
