// Whatever lines gpsd's socket may carry, through the report mapping and
// the daemon's client-side parser behind it: every record that comes out
// must keep to the ranges the position record allows.  The input is split
// at line ends; each line moves the clock by its first byte in hundreds of
// milliseconds, so reports also age out of the record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/GpsdReports.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

void checkGpsdRecord(const platform::GpsPosition& record) {
    using namespace platform;
    fuzzCheck(record.version == kGpsRecordVersion && record.size == sizeof(GpsPosition));
    fuzzCheck((record.validFields & ~0x3FFFFu) == 0);
    if (record.validFields & kGpsValidLatitude) {
        fuzzCheck(std::fabs(record.latitude) <= 90 && std::fabs(record.longitude) <= 180);
    }
    if (record.validFields & kGpsValidUtcTime) {
        const SystemTime& t = record.utcTime;
        fuzzCheck(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23);
        fuzzCheck(t.minute <= 59 && t.second <= 60 && t.milliseconds <= 999);
    }
    fuzzCheck(record.fixType >= kGpsFixTypeUnknown && record.fixType <= kGpsFixType3D);
    fuzzCheck(record.fixQuality >= kGpsFixQualityUnknown && record.fixQuality <= kGpsFixQualityDifferential);
    fuzzCheck(record.satellitesInView <= kGpsMaxSatellites);
    for (std::uint32_t i = 0; i < record.satellitesInView; ++i) {
        fuzzCheck(std::abs(record.satellitesInViewElevation[i]) <= 90);
        fuzzCheck(record.satellitesInViewAzimuth[i] >= 0 && record.satellitesInViewAzimuth[i] <= 359);
        fuzzCheck(record.satellitesInViewSnr[i] >= 0 && record.satellitesInViewSnr[i] <= 99);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::GpsdReports reports;
    std::uint64_t now = 1000;
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    while (start < size) {
        const void* end = std::memchr(text + start, '\n', size - start);
        const std::size_t length =
            end != nullptr ? static_cast<const char*>(end) - (text + start) : size - start;
        if (length > 0) now += static_cast<std::uint8_t>(text[start]) * 100u;
        reports.feed(text + start, length, now);
        checkGpsdRecord(reports.position(now, 2000));
        start += length + 1;
    }
    return 0;
}
