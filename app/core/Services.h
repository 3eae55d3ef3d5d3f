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

}  // namespace app
