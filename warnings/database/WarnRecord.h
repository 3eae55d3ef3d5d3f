// One object of a speed-camera database, decoded: where it stands, the road
// links it lies on, and its controllers with the warning types each
// enforces.  Types switched off in the process-wide filter are dropped while
// decoding, and so is a controller that keeps none; an object without
// controllers is not delivered at all.
#pragma once

#include <cstdint>
#include <vector>

#include "base/datetime/TimeRule.h"

namespace proto::speedcam_v2 {
class Warn;
}

namespace warnings {

// A position's place on a road link: the link, in the routing map's link
// numbering without the map bits, and the metres along it from where a path
// enters it.
struct WarnLinkRef {
    std::int32_t linkId = 0;
    std::uint16_t value = 0;

    friend bool operator==(const WarnLinkRef&, const WarnLinkRef&) = default;
};

// A stretch of a link a controller covers: from first metres to second;
// second 0xFFFF runs to the link's end.
struct WarnScopeLink {
    std::int32_t linkId = 0;
    std::uint16_t first = 0;
    std::uint16_t second = 0xFFFF;

    friend bool operator==(const WarnScopeLink&, const WarnScopeLink&) = default;
};

struct WarnController {
    std::int32_t heading = 0;
    std::int32_t speedLimit = 0;
    // 0 no direction, 1 and 2 one direction each, 3 both.
    std::int32_t directionMode = 0;
    // Warning types 0 to 41, ascending.
    std::vector<std::int32_t> types;
    std::vector<WarnScopeLink> scopeLinks;
    // Every day by default.
    os::TimeRule timeRule;

    friend bool operator==(const WarnController&, const WarnController&);
};

struct WarnRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::vector<WarnLinkRef> links;
    // {0, 0} without a second position.
    std::int32_t secondX = 0;
    std::int32_t secondY = 0;
    std::vector<WarnLinkRef> secondLinks;
    // Sorted by their first type.
    std::vector<WarnController> controllers;

    void clear();
    // Decodes the message into record (cleared first); false when no
    // controller remains.
    static bool fromMessage(const proto::speedcam_v2::Warn& message, WarnRecord& record);

    friend bool operator==(const WarnRecord&, const WarnRecord&);
};

// The warning type behind a type code of the file; 46 for a code the table
// lacks.
struct WarnTypeCodes {
    static constexpr std::int32_t kUnknownType = 46;
    static std::int32_t toType(std::uint32_t code);
};

// The enable byte of each of the 43 warning types, all on until the maps
// open and the settings are loaded, and the types the vehicle rules manage.
// Application thread only.
class WarnTypeFilter {
public:
    static constexpr std::int32_t kTypeCount = 43;

    static WarnTypeFilter& instance();

    bool isEnabled(std::int32_t type) const;
    // Types outside 0 to 42 are ignored.
    void setEnabled(std::int32_t type, bool enabled);
    // Every type of any vehicle rule row, ascending, without duplicates; the
    // last is 46.
    const std::vector<std::int32_t>& listedTypes();
    // The type is in the class's row (the vehicle rules switch it off); false
    // for classes outside 0 to 7.
    static bool offForVehicleClass(std::int32_t type, std::int32_t vehicleClass);
    // Back to all on (tests).
    void reset();

private:
    WarnTypeFilter();

    std::uint8_t enabled_[kTypeCount];
    std::vector<std::int32_t> listed_;
};

}  // namespace warnings
