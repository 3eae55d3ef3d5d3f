// Whatever a file that claims to be an Android GPS log holds.  The first
// byte chooses the demo speed (bits 0 to 2) and the start percentage (the
// other bits, times 5, so beyond 100 too).  Every result must be one of the
// four, each call must take at least one line, and what comes out must keep
// to its ranges: the flags to the fields a log can fill, the mode to 0..3,
// the HDOP to 0..50, the pause to one day either way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/streams/MemoryStreams.h"
#include "gps/android/AndroidGpsLogReader.h"
#include "settings/Settings.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

constexpr std::uint32_t kAndroidFixFlags =
    app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_HORIZONTAL_ERROR |
    app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_SPEED | app::GpsFix::FIX_HEADING |
    app::GpsFix::FIX_SATELLITES_USED | app::GpsFix::FIX_MODE | app::GpsFix::FIX_HDOP;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1u << 16) return 0;
    settings::Settings& options = settings::Settings::instance();
    options.GpsDemoSpeed.set(data[0] & 7);
    options.GpsDemoStart.set((data[0] >> 3) * 5);

    gps::AndroidGpsLogReader reader;
    reader.open(std::make_unique<os::CMemoryInputStream>(data + 1, static_cast<std::uint32_t>(size - 1)));
    fuzzCheck(reader.isOpen());
    fuzzCheck(reader.linesRead() <= reader.lineCount());
    fuzzCheck(reader.speedFactor() == 1 << (data[0] & 7));

    std::int64_t delay = 0;
    for (;;) {
        const std::uint32_t before = reader.linesRead();
        const std::int32_t result = reader.next(delay);
        fuzzCheck(reader.linesRead() <= reader.lineCount());
        fuzzCheck(delay >= -86400000 && delay <= 86400000);
        if (result == gps::AndroidGpsLogReader::kEnd) break;
        fuzzCheck(reader.linesRead() > before);
        if (result == gps::AndroidGpsLogReader::kPosition) {
            const app::GpsFix& fix = reader.fix();
            fuzzCheck((fix.flags & ~kAndroidFixFlags) == 0);
            fuzzCheck(fix.has(app::GpsFix::FIX_MODE) && fix.fixMode >= 0 && fix.fixMode <= 3);
            if (fix.has(app::GpsFix::FIX_HDOP)) fuzzCheck(fix.hdop >= 0 && fix.hdop <= 50);
            fuzzCheck(fix.satellitesUsed >= 0);
        } else if (result == gps::AndroidGpsLogReader::kSatellite) {
            const app::SatelliteInfo& satellite = reader.satellite();
            fuzzCheck(satellite.prn >= 0);
            fuzzCheck(satellite.usage == 1 || satellite.usage == 2);
            fuzzCheck(satellite.isGlonass == (app::isGlonassPrn(satellite.prn) ? 1 : 0));
        } else {
            fuzzCheck(result == gps::AndroidGpsLogReader::kStatus && delay == 0);
        }
    }
    fuzzCheck(reader.next(delay) == gps::AndroidGpsLogReader::kEnd);
    return 0;
}
