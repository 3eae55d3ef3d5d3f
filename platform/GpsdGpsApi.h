// The GPS calls over gpsd.  Opening the device connects to the daemon and
// asks for its JSON reports; a reader thread of the open device turns them
// into the position record (GpsdReports.h) and signals the caller's events:
// the new-location event at each position report, the device-state event
// whenever the daemon lists its receivers or the connection comes or goes.
// A lost connection is tried again every second while the device is open.
//
// The daemon's address is ORVALIS_GPSD ("host:port", "[v6 address]:port" or
// just a host), else localhost:2947.
#pragma once

#include <cstdint>
#include <string>

#include "platform/GpsApi.h"

namespace platform {

class GpsdGpsApi final : public GpsApi {
public:
    // The address of ORVALIS_GPSD.
    GpsdGpsApi();
    // host:port as ORVALIS_GPSD writes it.
    explicit GpsdGpsApi(const std::string& address);
    ~GpsdGpsApi() override;

    // The client library is linked in, so the calls are always there.
    bool load() override { return true; }
    void unload() override {}
    std::uint32_t calls() override { return kGpsAllCalls; }

    // Opens whether or not the daemon answers yet; one that does not is
    // tried again every second, and the state tells which.
    GpsDeviceHandle openDevice(Handle newLocation, Handle deviceState, const char16_t* deviceName,
                               std::uint32_t flags) override;
    std::uint32_t closeDevice(GpsDeviceHandle device) override;
    std::uint32_t getPosition(GpsDeviceHandle device, GpsPosition& position, std::uint32_t maximumAge,
                              std::uint32_t flags) override;
    // The service is on while the daemon answers; its device is on while
    // the daemon lists a receiver.  Without an open device the daemon is
    // asked once, waiting at most a second.
    std::uint32_t getDeviceState(GpsDevice& device) override;

    const std::string& host() const { return host_; }
    const std::string& port() const { return port_; }

    // Splits an address into host and port (the default port when none is
    // given); false when it is malformed.
    static bool parseAddress(const std::string& address, std::string& host, std::string& port);

private:
    class Session;
    std::string host_;
    std::string port_;
};

}  // namespace platform
