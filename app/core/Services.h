// How what higher subsystems make is held and reached.  The concrete
// application owns every such object, through Service, the one base with a
// virtual destructor that the core declares; where the core itself calls
// the object, it asks the application for it through a small interface
// that derives from Service and names just those calls.  The subsystem
// derives its class from that base and hands instances over through a
// factory.
#pragma once

#include <cstdint>
#include <memory>

namespace os {
struct DateTime;
class String;
template <class T>
class Vector;
}  // namespace os

namespace app {

class Application;
struct GpsFix;

class Service {
public:
    virtual ~Service() = default;
};

// Builds a member of the application, handed over by the type the core
// holds it through.
template <class T = Service>
class ServiceFactory {
public:
    virtual ~ServiceFactory() = default;
    // May build nothing: the member then stays empty.
    virtual std::unique_ptr<T> create(Application& application) = 0;
};

// The atlas of a maps location, as far as opening the maps asks of it.
class AtlasAccess : public Service {
public:
    // The index file of the atlas at the location; withIndex 0 collects the
    // maps without looking at an index.  Empty when the location holds none.
    virtual void collectAtlas(const os::String& location, std::int32_t withIndex, os::String& indexPath) = 0;
    // True when the index of the atlas must be built again; mayOpen tells
    // whether the index there may be opened meanwhile.
    virtual bool isOutOfDate(const os::String& location, bool& mayOpen) = 0;
    // A map file, or a folder that holds map files.
    virtual bool isMapLocation(const os::String& path) = 0;
    // Remembers the location in the atlas's own settings.
    virtual void storeLocation(const os::String& location) = 0;
    // Runs the dialog that builds the atlas over the locations; true when
    // one was built.
    virtual bool buildAtlas(const os::Vector<os::String>& locations) = 0;
};

// The store of the last position, as new route options and route starts ask
// it.
class LastPositionAccess : public Service {
public:
    // The heading of the last fix, degrees; false when it carried none.
    virtual bool lastHeading(float& heading) = 0;
    // The last known position in map units; (0, 0) when no position was
    // ever kept, which is also what a store that keeps none answers.
    virtual void lastKnownPosition(std::int32_t& x, std::int32_t& y) { x = y = 0; }
};

// The GPS fix processor, as the "here" actions and the automatic zoom ask it.
class FixProcessorAccess : public Service {
public:
    // The last fix's position in map units; false when it has no valid one.
    virtual bool lastFixPosition(std::int32_t& x, std::int32_t& y) = 0;
    // The position state (1: the position is lost); a processor that keeps
    // none answers 1.
    virtual std::int32_t positionState() const { return 1; }
    // The current speed, km/h; a processor that keeps none answers 0.
    virtual float currentSpeed() { return 0.0f; }
    // The current heading, degrees clockwise from north; a processor that
    // keeps none answers 0 (north).
    virtual float currentHeading() { return 0.0f; }
    // The average speed of the last 100, 5 or 3 fixes (count), km/h; a
    // processor that keeps none answers 0.
    virtual float averageSpeed(std::int32_t count) {
        (void)count;
        return 0.0f;
    }
    // The fix last published; cleared (flags 0) by a processor that keeps
    // none.
    virtual void publishedFix(GpsFix& out);
    // The satellites' time now; the device's UTC time from a processor that
    // keeps no clock offset.
    virtual void gpsTime(os::DateTime& out);
};

// What route guidance queues on the sound module: one of the route sounds,
// or a voice event of the maneuver announcements.
struct SoundItem {
    // The route sounds.
    static constexpr std::int32_t kRouteOut = 0;
    static constexpr std::int32_t kRouteCalculated = 1;
    static constexpr std::int32_t kRouteViaPoint = 2;
    static constexpr std::int32_t kRouteIncludesVignettes = 3;
    static constexpr std::int32_t kRouteEnd = 4;

    // The sound events of the voice pack that are no route sound.
    static constexpr std::int32_t kGpsConnected = 2;

    enum class Kind : std::uint8_t { RouteSound, VoiceEvent, SoundEvent };

    static SoundItem routeSound(std::int32_t sound) {
        SoundItem item;
        item.sound = sound;
        return item;
    }
    static SoundItem voiceEvent(std::int32_t event, std::int32_t stage, std::int32_t distance) {
        SoundItem item;
        item.kind = Kind::VoiceEvent;
        item.sound = event;
        item.stage = stage;
        item.distance = distance;
        return item;
    }

    static SoundItem soundEvent(std::int32_t event) {
        SoundItem item;
        item.kind = Kind::SoundEvent;
        item.sound = event;
        return item;
    }

    Kind kind = Kind::RouteSound;
    // The route sound, or the voice event's kind.
    std::int32_t sound = kRouteCalculated;
    // A voice event's stage and the metres it announces.
    std::int32_t stage = 0;
    std::int32_t distance = 0;
};

// "RouteOut", "RouteCalculated", "RouteViaPoint", "RouteIncludesVignettes",
// "RouteEnd"; empty for any other number.
const char16_t* routeSoundName(std::int32_t sound);
// "GPSConnected"; empty for any other number.
const char16_t* soundEventName(std::int32_t event);

// The sound module with the current voice pack, as route guidance plays on
// it.
class SoundModule : public Service {
public:
    // Queues the item; a forced item is played even while sound is muted.
    virtual void enqueue(const SoundItem& item, bool forced) = 0;
    // Queues the route-calculated sound unless the module is reserved for
    // another owner than owner (null: nobody in particular).
    virtual void playRouteCalculated(const void* owner) = 0;
    // Milliseconds the queue still needs to play what it holds.
    virtual std::int32_t queuedMs() = 0;
    // Milliseconds the item lasts with the current voice pack.
    virtual std::int32_t durationMs(const SoundItem& item) = 0;
};

}  // namespace app
