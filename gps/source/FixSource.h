// The position sources: the table of source kinds and the base class every
// source derives from.  A source runs on threads of its own and reports
// fixes, status texts and satellites to the hub it was started with through
// the report operations below; the hub hands them to the listeners on the
// application thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/fixdispatch/GpsFix.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "gps/source/GpsSourceConfig.h"

namespace os {
class ProgressBase;
}

namespace gps {

class GpsSourceHub;

// Numbers of the source kinds: the GpsSource setting stores them.
inline constexpr std::int32_t kSourceNone = 0;
inline constexpr std::int32_t kSourceComPorts = 1;
inline constexpr std::int32_t kSourceGpsApi = 2;
inline constexpr std::int32_t kSourceDemoTrack = 3;
inline constexpr std::int32_t kSourceKeyboard = 4;
inline constexpr std::int32_t kSourceRemoteApi = 5;
inline constexpr std::int32_t kSourceAndroidLog = 6;
inline constexpr std::int32_t kSourceLinuxComPorts = 7;
inline constexpr std::int32_t kSourceKindCount = 8;

// The name of a kind, which is also the name of its source; the empty name
// of kind 0 for any number outside the table (the number may come from the
// settings file).
const os::String& sourceKindName(std::int32_t kind);
// The kind whose name equals the text exactly (case counts), 0 when none.
std::int32_t sourceKindOf(const os::String& name);

// Classes of the pushed fixes: all a source knows at the end of its
// reporting cycle, or a position reported as soon as it arrived.
inline constexpr std::int32_t kCompleteFix = -1;
inline constexpr std::int32_t kPositionUpdate = 1;

class FixSource {
public:
    FixSource();
    virtual ~FixSource();
    FixSource(const FixSource&) = delete;
    FixSource& operator=(const FixSource&) = delete;

    // Looks for the device behind the source for the autodetect search,
    // moving the progress (which may be null) and polling its cancel flag.
    // position is the progress reached so far and steps this source's share
    // of it; what is found goes into result and, one entry per setting
    // found, into found.  True when something was found.
    virtual bool search(os::ProgressBase* progress, GpsSourceConfig& result, std::int32_t& position,
                        std::int32_t steps, GpsSourceConfigList& found, bool automatic);
    // How many progress steps search takes.
    virtual std::int32_t searchSteps();
    // Once for every known source when the GPS controller starts, and
    // detach when it stops.
    virtual bool attach();
    virtual void detach();
    virtual bool isAvailable();
    // A simulation needs no search and is never chosen automatically.
    virtual bool isSimulation();
    // Begins producing data for the hub; the base remembers it.
    virtual void start(GpsSourceHub* hub);
    // Ends producing data; the base reports the loss of the connection and
    // forgets the hub.
    virtual void stop();
    // Whether the device lets the source run, whether the program can
    // enable it, and doing so.
    virtual bool isEnabled();
    virtual bool canEnable();
    virtual void enable();
    // The source's kind name (sourceKindName).
    virtual os::String name() const = 0;
    // The text of one detected setting of this source; the base gives the
    // name, translated when asked.
    virtual os::String describe(const GpsSourceConfig& config, bool translate);
    // Reads one item of the stored list of detected settings; the base
    // accepts anything and fills nothing.
    virtual bool parseDetected(const os::String& text, GpsSourceConfig& config);

    // Called by the source on its own threads.  The status text also goes
    // to the raw-data log.
    void reportStatus(const os::String& text);
    void reportSatellites(const app::SatelliteInfo* items, std::uint32_t count);
    // fixClass is kCompleteFix or kPositionUpdate.  An empty fix is noted
    // in the raw-data log.
    void reportFix(const app::GpsFix& fix, std::int32_t fixClass);
    // The empty fix, no satellites and "No connection to GPS receiver.".
    void reportNoConnection();
    // Whether the hub's raw-data log records now.
    bool isLogging();
    // One line of the hub's raw-data log, when it has one.
    void log(const os::String& text);

    // The count of data received, for the diagnostics gauge.
    std::uint32_t dataCounter();
    void resetDataCounter();
    void addToDataCounter(std::uint32_t amount);

    // The hub the source reports to; null while stopped.
    GpsSourceHub* hub() const { return hub_.load(std::memory_order_acquire); }

protected:
    // Guards the data counter; sources may guard their own state with it.
    os::Mutex& mutex() { return mutex_; }

private:
    std::atomic<GpsSourceHub*> hub_{nullptr};
    os::Mutex mutex_;
    std::uint32_t dataCounter_ = 0;
};

}  // namespace gps
