// The speed-camera objects along the path ahead: the query walks the path
// piece by piece, asks the installed files for the records of each piece's
// rectangle, keeps those whose links lie on the path and hands out their
// warning objects by distance, never the same object twice while it is
// still ahead.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "warnings/database/SpeedcamRecords.h"
#include "warnings/engine/WarningSource.h"
#include "warnings/objects/WarningObject.h"

namespace warnings {

class SpeedcamQuery final : public WarningQuery {
public:
    // 500 m in map units.
    static constexpr std::int32_t kRectangleLimit = 26793;

    // database must outlive the query; context may be null.
    SpeedcamQuery(os::RefPtr<PathContext> context, SpeedcamRecords& database);
    ~SpeedcamQuery() override;

    os::RefPtr<WarningObject> current() override;
    bool isValid() override;
    bool advance() override;
    std::int32_t kind() const override { return kSpeedcamSource; }
    std::int32_t distance() override;

    // Refills the batch from the processed distance on.
    void collectAhead();

private:
    os::RefPtr<PathContext> context_;
    SpeedcamRecords& database_;
    std::int32_t position_ = -1;
    WarningList batch_;
    std::uint32_t processed_ = 0;
    std::map<WarningId, float> seen_;
};

}  // namespace warnings
