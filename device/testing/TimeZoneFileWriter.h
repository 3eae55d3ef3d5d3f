// Writes zone files for tests and fuzz seeds: polylines, polygons made of
// chains of them, zone records, and the blocks that list the zones.  Every
// object is written once, inside the first block that needs it, so shared
// borders are shared in the file as well.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "device/time/TimeZones.h"

namespace device::testing {

class TimeZoneFileWriter {
public:
    struct Zone {
        std::u16string key;
        std::u16string daylightName;
        std::int16_t bias = 0;
        std::int16_t daylightBias = 0;
        PackedDate toStandard;
        PackedDate toDaylight;
        // Part kind ('o', 'i' or anything else) and polygon id.
        std::vector<std::pair<std::uint8_t, std::uint32_t>> parts;
    };

    // Ids of the objects, for the objects that refer to them.
    std::uint32_t polyline(std::vector<std::pair<std::int16_t, std::int16_t>> points);
    // Direction 'f' or 'r', and polyline id.
    std::uint32_t polygon(std::vector<std::pair<std::uint8_t, std::uint32_t>> chains);
    // A closed square ring of one polyline, corners (x0, y0) and (x1, y1).
    std::uint32_t square(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1);
    std::uint32_t zone(Zone zone);

    // Block 0's zones (valid at all times).
    void baseBlock(std::vector<std::uint32_t> zones) { base_ = std::move(zones); }
    // A later block, for the period [from, until); year 0 leaves an end open.
    void periodBlock(PackedDate from, PackedDate until, std::vector<std::uint32_t> zones);

    std::vector<std::uint8_t> bytes() const;
    // Writes bytes() to a host path.
    void writeTo(const std::string& path) const;

private:
    struct Period {
        PackedDate from;
        PackedDate until;
        std::vector<std::uint32_t> zones;
    };
    std::vector<std::vector<std::pair<std::int16_t, std::int16_t>>> polylines_;
    std::vector<std::vector<std::pair<std::uint8_t, std::uint32_t>>> polygons_;
    std::vector<Zone> zones_;
    std::vector<std::uint32_t> base_;
    std::vector<Period> periods_;
};

}  // namespace device::testing
