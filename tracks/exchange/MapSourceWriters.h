// The writers of MapSource documents (waypoints) and Garmin GPS database
// files (waypoints and routes).  Names that an earlier waypoint or route
// point already has get "(1)", "(2)" and so on, so that the programs that
// read the files can tell them apart.
#pragma once

#include <cstdint>

#include "tracks/exchange/ExchangeFormats.h"

namespace tracks {

// The store's waypoints that are not removed and have a name, in store
// order; texts in the code page.
class MpsWaypointWriter : public FormatWriter {
public:
    explicit MpsWaypointWriter(const ExportContent& content) : content_(content) {}
    void write(os::OutputStream& stream) override;
    bool textSafe() const override { return false; }

private:
    const ExportContent& content_;
};

// The same waypoints in a database of version 109, texts in UTF-8.
class GdbWaypointWriter : public FormatWriter {
public:
    explicit GdbWaypointWriter(const ExportContent& content) : content_(content) {}
    void write(os::OutputStream& stream) override;
    bool textSafe() const override { return true; }

private:
    const ExportContent& content_;
};

// The route of the content as a database of version 109: its points as
// waypoints of the route class, then the 'R' record that links them.  The
// route's first point is the export's start point (written as a waypoint
// only when its flags carry the plan-point bit, app::RoutePointRecord::
// kPlanPointBit), the others the active route's points in order.  A route
// without points beyond the start has no bounds and gets no 'R' record.
// The route points carry the time of the export; the stream must be able to
// seek back, as the 'R' record's length is patched in.
class GdbRouteWriter : public FormatWriter {
public:
    // exportTime in seconds since 1970 UTC; 0 takes the clock's.
    explicit GdbRouteWriter(const ExportContent& content, std::uint32_t exportTime = 0)
        : content_(content), exportTime_(exportTime) {}
    void write(os::OutputStream& stream) override;
    bool textSafe() const override { return true; }

private:
    const ExportContent& content_;
    std::uint32_t exportTime_;
};

}  // namespace tracks
