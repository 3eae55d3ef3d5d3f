// gpsd's JSON reports turned into the position record of the GPS calls
// (GpsApi.h).  Each line the daemon sends is one report; the position reports
// (TPV) fill the time, position, motion and fix kind, the sky reports (SKY)
// the satellites and dilutions, and the device lists (DEVICES, DEVICE) say
// whether a receiver is attached.  The NMEA fix sentences (GGA) the daemon
// passes on give the dilution and the count of satellites in use where no
// sky report does: gpsd sends sky reports only for receivers that list
// their satellites.  Lines come from a socket, so they are
// treated as hostile: any bytes give a record or nothing, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/GpsApi.h"

namespace platform {

class GpsdReports {
public:
    // What a line carried.
    enum class Report { Other, Position, Sky, Devices, Sentence };

    // Longest line taken; the daemon's own reports stay well below it.
    static constexpr std::size_t kMaxLineLength = 16384;

    GpsdReports();
    ~GpsdReports();
    GpsdReports(const GpsdReports&) = delete;
    GpsdReports& operator=(const GpsdReports&) = delete;

    // One line without its line end; nowMs is a monotonic time in
    // milliseconds, which ages the parts of the record.
    Report feed(const char* line, std::size_t length, std::uint64_t nowMs);

    // The record as of nowMs, without the parts older than maximumAge
    // milliseconds.
    GpsPosition position(std::uint64_t nowMs, std::uint32_t maximumAge) const;
    // Whether the daemon said a receiver is attached (false until it said).
    bool hasDevice() const { return hasDevice_; }
    bool deviceKnown() const { return deviceKnown_; }

private:
    // The client library's report record.
    struct Parsed;
    void takePosition(const Parsed& parsed, std::uint64_t nowMs);
    void takeSky(const Parsed& parsed, std::uint64_t nowMs);
    Report takeSentence(const char* line, std::size_t length, std::uint64_t nowMs);

    std::unique_ptr<Parsed> parsed_;
    std::unique_ptr<char[]> line_;
    GpsPosition fix_;  // the fields of the last position report
    GpsPosition sky_;  // the fields of the last sky report
    GpsPosition gga_;  // the dilution and satellite count of the last GGA sentence
    std::uint64_t ggaAt_ = 0;
    bool hasGga_ = false;
    std::uint64_t fixAt_ = 0;
    std::uint64_t skyAt_ = 0;
    bool hasFix_ = false;
    bool hasSky_ = false;
    bool hasDevice_ = false;
    bool deviceKnown_ = false;
};

}  // namespace platform
