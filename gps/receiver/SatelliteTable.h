// The satellites a receiver has seen lately, reported to its source: at
// least every 2 s while updates come, and a satellite no message mentions
// any more leaves the list after 15 s.
#pragma once

#include <cstdint>

#include "app/fixdispatch/GpsFix.h"
#include "base/collections/Vector.h"

namespace gps {

class FixSource;

class SatelliteTable {
public:
    static constexpr std::uint32_t kReportInterval = 2000;  // ms
    static constexpr std::uint32_t kKeepTime = 15000;       // ms

    // The last report counts from now.
    SatelliteTable();

    // Where the reports go; null drops them.  Not owned.
    void setSource(FixSource* source) { source_ = source; }

    // Stores the satellite under its number, replacing an entry of the same
    // number; when the last report is more than 2 s old, the list as it was
    // is reported first.  When memory runs out a new satellite is left out.
    void update(const app::SatelliteInfo& info);
    // Drops the satellites not updated for more than 15 s and reports the
    // rest.
    void expireAndReport();

    const os::Vector<app::SatelliteInfo>& satellites() const { return satellites_; }

private:
    FixSource* source_ = nullptr;
    os::Vector<app::SatelliteInfo> satellites_;
    os::Vector<std::uint32_t> ticks_;  // of the entries at the same indexes
    std::uint32_t lastReportTick_;
};

}  // namespace gps
