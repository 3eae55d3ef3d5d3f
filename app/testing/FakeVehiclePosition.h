// A vehicle position for tests: every answer is a plain field, and a
// matched fix that cannot be read is one switch away.
#pragma once

#include <cstdint>
#include <vector>

#include "app/position/VehiclePosition.h"
#include "base/system/Exception.h"

namespace app::testing {

class FakeVehiclePosition : public VehiclePosition {
public:
    MatchedFix matchedFix(std::uint32_t fields) override {
        askedFields = fields;
        if (throws) throw os::IOException(u"fix history unreadable");
        return fix;
    }
    void holdSnapshot(bool hold) override { holds.push_back(hold); }
    os::Point lastKnownPosition() override { return lastKnown; }
    std::int32_t fixProcessorMode() override { return mode; }
    std::uint32_t currentFixFlags() override { return currentFlags; }
    bool gpsConnected() override { return connected; }

    // A matched position at the point, or none.
    void place(os::Point at) {
        fix.position = at;
        fix.flags |= MatchedFix::kPosition;
    }
    void unplace() { fix.flags &= ~MatchedFix::kPosition; }

    MatchedFix fix;
    bool throws = false;
    std::uint32_t askedFields = 0;
    std::vector<bool> holds;
    os::Point lastKnown{0, 0};
    std::int32_t mode = 0;
    std::uint32_t currentFlags = 0;
    bool connected = false;
};

}  // namespace app::testing
