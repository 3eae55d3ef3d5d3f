// What the application core knows of the traffic part of the program, which
// sits above it: the interface every source of traffic data offers, the
// input handlers such a source may bring, the user-jam store, and the one
// object through which the traffic part hands its sources over at start-up.
//
// Several operations of a traffic source are named here only by what their
// callers may rely on; the traffic part gives them their meaning.  What the
// core fixes is how a combination of sources answers each of them.
#pragma once

#include <cstdint>
#include <memory>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace app {

class OpenedMap;
class Module;
class RouteOptions;

// The input callbacks a traffic layer can take on the map screen.  The
// callbacks that answer tell whether they handled the input.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual bool onEvent1(std::int32_t, std::int32_t) { return false; }
    virtual void onEvent2(std::int32_t, std::int32_t) {}
    virtual void onEvent3(std::int32_t, std::int32_t) {}
    virtual void onEvent4(std::int32_t, std::int32_t) {}
    virtual void onEvent5(std::int32_t, std::int32_t) {}
    virtual bool onEvent6(std::int32_t, std::int32_t) { return false; }
    virtual bool onEvent7(std::int32_t, std::int32_t) { return false; }
    virtual void onEvent8(std::int32_t, std::int32_t) {}
    virtual bool onEvent9(std::int32_t, std::int32_t) { return false; }
    virtual bool onEvent10(std::int32_t, std::int32_t) { return false; }
    virtual void onEvent11(std::int32_t, std::int32_t) {}
    virtual void onEvent12(std::int32_t, std::int32_t) {}
    virtual bool onEvent13(std::int32_t, std::int32_t) { return false; }
    virtual void onEvent14(std::int32_t, std::int32_t) {}
};

// A source's input handler: the input callbacks plus a query and a
// notification of its own.
class TrafficInputHandler : public EventSink {
public:
    // 5 when the handler has nothing to say.
    virtual std::int32_t query(std::int32_t, std::int32_t, std::int32_t) { return 5; }
    virtual void notify(std::int32_t, std::int32_t, std::int32_t) {}
};

// A source of traffic data, or a combination of sources.  Every operation
// has a harmless default, so that a source overrides only what it serves.
class TrafficSource {
public:
    // The answer of query when a source has nothing to say.
    static constexpr std::int32_t kNoAnswer = 5;

    // Values of status; 2 means not loaded as well.
    static constexpr std::int32_t kNotLoaded = 0;
    static constexpr std::int32_t kInvalid = 1;
    static constexpr std::int32_t kOutOfDate = 3;
    static constexpr std::int32_t kUpdating = 4;
    static constexpr std::int32_t kUpToDate = 5;

    virtual ~TrafficSource() = default;

    // A source of its own for a user of the data (route calculation), owned
    // by the caller; null when there is none.
    virtual std::unique_ptr<TrafficSource> createChild(std::int32_t, bool) { return nullptr; }
    virtual std::int32_t intQuery1() { return 0; }
    virtual std::int32_t intQuery2() { return 0; }
    virtual std::int32_t intQuery3() { return 0; }
    // Not owned by the caller; null when the source takes no input.
    virtual TrafficInputHandler* inputHandler() { return nullptr; }
    // kNoAnswer when the source has nothing to say.
    virtual std::int32_t query(std::int32_t, std::int32_t, std::int32_t) { return kNoAnswer; }
    virtual void notify2(std::int32_t, std::int32_t) {}
    virtual void stop() {}
    virtual void start() {}
    // The jams client sets or clears its update signal with it.
    virtual void notify1(std::int32_t) {}
    virtual void notify0() {}
    // Whether the source holds data of any kind in mask.
    virtual bool hasData(std::int32_t) { return false; }
    virtual std::int32_t status() { return kNotLoaded; }
    // A counter that changes whenever the data does.
    virtual std::int32_t version() { return 0; }
    virtual os::String stateText() { return os::String(); }
    virtual os::String infoText() { return os::String(); }
    virtual void updateNow() {}
    // True when the source took the request.
    virtual bool refresh() { return false; }
    // 0, or the traffic level from 1 to 10.
    virtual std::int32_t trafficScore() { return 0; }
    // The kind bits the source serves.
    virtual std::int32_t kinds() { return 0; }
    virtual bool matchesRouteOptions(const RouteOptions&) { return false; }
    virtual void notify3(std::int32_t, std::int32_t, std::int32_t) {}
    // The map rectangle the data covers; false when there is none.
    virtual bool bounds(os::Rect&) { return false; }
    virtual std::int32_t intQuery4() { return 0; }
    virtual void idle() {}
    virtual void notifyAll() {}
    virtual bool boolQuery() { return false; }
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
    // The answer for a user-jam child built with a; TrafficSource::kNoAnswer
    // when there is none.
    virtual std::int32_t query(std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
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
// and the positions a user-jam reload is centred on.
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
