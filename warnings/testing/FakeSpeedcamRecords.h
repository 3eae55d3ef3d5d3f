// The installed speed-camera files as a list the test fills: each record
// answers the rectangles that meet its area (its position unless given),
// and every rectangle asked for is kept, so that a test sees how the path
// was cut into pieces.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "base/geometry/Geometry.h"
#include "warnings/database/SpeedcamRecords.h"
#include "warnings/database/WarnRecord.h"

namespace warnings::testing {

class FakeSpeedcamRecords final : public SpeedcamRecords {
public:
    // Answered for every rectangle that meets the record's position.
    void add(const WarnRecord& record);
    // Answered for every rectangle that meets area.
    void add(const WarnRecord& record, const os::Rect& area);
    void clear() { entries_.clear(); }

    void queryRect(const os::Rect& rect, std::vector<WarnRecord>& out) override;
    std::uint32_t newestDataDate() const override { return date; }

    // Tells the listeners that the file set changed.
    void sendFilesChanged();

    const std::vector<os::Rect>& queries() const { return queries_; }

    std::uint32_t date = 0;

private:
    std::vector<std::pair<WarnRecord, os::Rect>> entries_;
    std::vector<os::Rect> queries_;
};

}  // namespace warnings::testing
