// Whatever a serial port delivers to the NMEA-0183 receiver, in pieces of
// any size on a moving clock (gps/testing/ReceiverFuzzRig.h tells how the
// input is read): the parser, the fix handler, the satellite table and the
// hub's delivery all run.  Every fix and satellite that reaches a listener
// must keep to the ranges the sentences allow, the receiver's own times must
// be dates of the two-digit years, and in detect-only reading nothing may be
// assembled.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "gps/receiver/NmeaReceiver.h"
#include "gps/testing/ReceiverFuzzRig.h"

namespace {

using app::GpsFix;
using gps::testing::fuzzCheck;

// The receiver's own fixes, before the hub corrects their week.
void checkNmeaFuzzBuilder(const gps::FixBuilder& builder) {
    const GpsFix& fix = builder.fix();
    fuzzCheck((fix.flags & ~0x3FFFFu) == 0);
    if (!fix.has(GpsFix::FIX_TIME)) return;
    const os::DateTime& t = fix.time;
    fuzzCheck(t.isValid() && t.utc);
    // Two-digit years give 1980 to 2079; a day's roll may add one.
    fuzzCheck(t.year >= 1980 && t.year <= 2080);
    fuzzCheck(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59);
    // 60 is a leap second.
    fuzzCheck(t.second >= 0 && t.second <= 60 && t.millisecond >= 0 && t.millisecond <= 999);
}

class NmeaFuzzListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String&) override {}
    void onFix(const GpsFix& fix) override {
        ++fixes;
        fuzzCheck((fix.flags & ~0x3FFFFu) == 0);
        if (fix.has(GpsFix::FIX_MODE)) fuzzCheck(fix.fixMode >= 0 && fix.fixMode <= 9);
        if (fix.has(GpsFix::FIX_POSITION)) {
            fuzzCheck(std::fabs(fix.latitude) <= 102 && std::fabs(fix.longitude) <= 1002);
        }
        if (fix.has(GpsFix::FIX_SATELLITES_USED)) fuzzCheck(fix.satellitesUsed >= 0);
    }
    void onSatellites(const app::SatelliteInfo* satellites, std::uint32_t count) override {
        ++satelliteReports;
        fuzzCheck(count <= gps::NmeaFixHandler::kSatelliteNumbers);
        for (std::uint32_t i = 0; i < count; ++i) {
            const app::SatelliteInfo& s = satellites[i];
            fuzzCheck(s.prn >= 0 && s.prn < 331);
            fuzzCheck(s.usage == app::SatelliteInfo::kUsageInView ||
                      s.usage == app::SatelliteInfo::kUsageUsed);
            fuzzCheck(s.isGlonass == (app::isGlonassPrn(s.prn) ? 1 : 0));
            for (std::uint32_t k = 0; k < i; ++k) fuzzCheck(satellites[k].prn != s.prn);
        }
    }

    std::uint64_t fixes = 0;
    std::uint64_t satelliteReports = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NmeaFuzzListener listener;
    static gps::testing::ReceiverFuzzRig rig(listener);
    const std::uint64_t fixesBefore = listener.fixes;
    const std::uint64_t reportsBefore = listener.satelliteReports;
    gps::NmeaReceiver receiver;
    const bool fed = rig.feed(receiver, data, size, [&receiver](std::int32_t) {
        checkNmeaFuzzBuilder(receiver.sentenceHandler().epochFix());
        checkNmeaFuzzBuilder(receiver.sentenceHandler().publishedFix());
    });
    if (fed && receiver.detectOnly()) {
        fuzzCheck(listener.fixes == fixesBefore && listener.satelliteReports == reportsBefore);
        fuzzCheck(receiver.sentenceHandler().publishedFix().fix().flags == 0);
    }
    return 0;
}
