/*
 * Keeps satellites and their last update ticks in two parallel lists and hands the list to the
 * source. An update may first send the older state; expiry runs just before each report.
 */
#include "gps/receiver/SatelliteTable.h"

#include "base/system/Clock.h"
#include "gps/source/FixSource.h"

namespace gps {

SatelliteTable::SatelliteTable() : lastReportTick_(os::getTickCount()) {}

void SatelliteTable::update(const app::SatelliteInfo& info) {
    if (os::getTickCount() - lastReportTick_ > kReportInterval) expireAndReport();
    const std::uint32_t now = os::getTickCount();
    for (std::uint32_t i = 0; i < satellites_.size(); ++i) {
        if (satellites_[i].prn == info.prn) {
            satellites_[i] = info;
            ticks_[i] = now;
            return;
        }
    }
    if (!satellites_.pushBack(info)) return;
    // Both lists must stay equally long, so the satellite is taken back when its tick finds no
    // room.
    if (!ticks_.pushBack(now)) satellites_.eraseAt(satellites_.size() - 1);
}

void SatelliteTable::expireAndReport() {
    const std::uint32_t now = os::getTickCount();
    // Running backwards keeps the indexes still to be visited valid after an erase.
    for (std::uint32_t i = satellites_.size(); i-- > 0;) {
        if (now - ticks_[i] > kKeepTime) {
            satellites_.eraseAt(i);
            ticks_.eraseAt(i);
        }
    }
    if (source_ != nullptr) source_->reportSatellites(satellites_.data(), satellites_.size());
    lastReportTick_ = now;
}

}  // namespace gps
