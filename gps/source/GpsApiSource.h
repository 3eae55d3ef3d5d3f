// The position source "Operating system (GPS API)": positions from the
// operating system's GPS service (platform/GpsApi.h; gpsd on this platform)
// instead of a serial receiver.  A position thread reads the service while
// the source is started; the receiver search asks, on a device-state thread
// of its own, whether the service has a running receiver.
#pragma once

#include <cstdint>
#include <memory>

#include "base/threads/Event.h"
#include "gps/source/FixSource.h"
#include "gps/source/GpsSourceHub.h"

namespace os {
class Thread;
}

namespace platform {
class GpsApi;
}

namespace gps {

// The waits of the receiver search, so that tests decide how its time
// passes; the search reads the time from os::getTickCount.
class GpsApiSearchWait {
public:
    virtual ~GpsApiSearchWait() = default;
    // Waits up to milliseconds for the thread to end; true when it has.
    virtual bool waitForThread(os::Thread& thread, std::uint32_t milliseconds);
};

class GpsApiSource final : public FixSource {
public:
    // The search progress moves in this many steps.
    static constexpr std::int32_t kSearchSteps = 20;
    // The receiver search gives up after these times.
    static constexpr std::uint32_t kAutomaticSearchTimeoutMs = 15000;
    static constexpr std::uint32_t kSearchTimeoutMs = 60000;
    // A pass of the position thread runs at least this often, new position
    // or not.
    static constexpr std::int32_t kPositionWaitMs = 20000;
    static constexpr std::uint32_t kMaximumPositionAgeMs = 2000;
    // How often the device-state thread looks at the state event.
    static constexpr std::int32_t kDeviceStatePollMs = 20;

    // Both stay the caller's; by default the system's GPS service and real
    // waits.
    explicit GpsApiSource(platform::GpsApi* api = nullptr, GpsApiSearchWait* searchWait = nullptr);
    ~GpsApiSource() override;

    bool search(os::ProgressBase* progress, GpsSourceConfig& result, std::int32_t& position,
                std::int32_t steps, GpsSourceConfigList& found, bool automatic) override;
    std::int32_t searchSteps() override { return kSearchSteps; }
    // Loads the service's library; false when it is missing.
    bool attach() override;
    void detach() override;
    bool isAvailable() override;
    bool isSimulation() override { return false; }
    // Whether the process holds the operating system's GPS API library
    // (platform/GpsApiLibrary.h), from a successful loadLibrary to
    // unloadLibrary.  Positions come through gpsd here, which that library
    // has no part in, so the program never loads it and this stays false.
    bool isLibraryLoaded() const;
    // One handle for every source of this kind.  False when the library is
    // missing.
    static bool loadLibrary();
    static void unloadLibrary();
    // Starts the position thread, or reports that the service cannot be
    // used.
    void start(GpsSourceHub* hub) override;
    // Stops the position thread, then reports the loss of the connection.
    void stop() override;
    os::String name() const override;

private:
    class PositionThread;
    class DeviceStateThread;

    bool has(std::uint32_t call) const;

    platform::GpsApi& api_;
    GpsApiSearchWait defaultWait_;
    GpsApiSearchWait& searchWait_;
    // Set by attach, cleared by detach; the threads only read them.
    bool loaded_ = false;
    std::uint32_t calls_ = 0;
    // Made by attach when the service can open the device and read
    // positions.
    std::unique_ptr<os::Event> newLocation_;
    std::unique_ptr<PositionThread> positionThread_;
};

class GpsApiSourceProvider final : public GpsSourceProvider {
public:
    FixSource* createSource() override;
};

}  // namespace gps
