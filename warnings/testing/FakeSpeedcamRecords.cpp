/*
 * Scans the record and area pairs linearly, so answers come in the order added and a record added
 * twice is answered twice.
 */
#include "warnings/testing/FakeSpeedcamRecords.h"

namespace warnings::testing {

void FakeSpeedcamRecords::add(const WarnRecord& record) {
    add(record, os::Rect(record.x, record.y, record.x, record.y));
}

void FakeSpeedcamRecords::add(const WarnRecord& record, const os::Rect& area) {
    entries_.emplace_back(record, area);
}

void FakeSpeedcamRecords::queryRect(const os::Rect& rect, std::vector<WarnRecord>& out) {
    // Kept before the scan, so a rectangle that meets nothing counts too.
    queries_.push_back(rect);
    for (const auto& [record, area] : entries_)
        if (area.overlaps(rect)) out.push_back(record);
}

void FakeSpeedcamRecords::sendFilesChanged() {
    SpeedcamFilesChangedEvent changed;
    events().dispatch(changed);
}

}  // namespace warnings::testing
