// Whatever a serial port delivers to the SiRF binary receiver, in pieces of
// any size on a moving clock (gps/testing/ReceiverFuzzRig.h tells how the
// input is read).  The framer must stay inside its frame buffer, every fix
// and satellite that reaches a listener must keep to the ranges the
// messages allow, and in detect-only reading nothing may be reported.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "app/fixdispatch/FixListener.h"
#include "app/fixdispatch/GpsFix.h"
#include "gps/receiver/SirfReceiver.h"
#include "gps/testing/ReceiverFuzzRig.h"

namespace {

using app::GpsFix;
using gps::testing::fuzzCheck;

class SirfFuzzListener final : public app::GpsSourceListener {
public:
    void onStatusText(const os::String&) override {}
    void onFix(const GpsFix& fix) override {
        ++fixes;
        if (fix.flags == 0) return;  // position mode 0
        constexpr std::uint32_t kAll = GpsFix::FIX_MODE | GpsFix::FIX_TIME | GpsFix::FIX_POSITION |
                                       GpsFix::FIX_ALTITUDE | GpsFix::FIX_GEOID_SEPARATION |
                                       GpsFix::FIX_SPEED | GpsFix::FIX_VERTICAL_SPEED | GpsFix::FIX_HEADING |
                                       GpsFix::FIX_HDOP | GpsFix::FIX_SATELLITES_USED;
        // Only the time may be missing (a week too far ahead).
        fuzzCheck((fix.flags | GpsFix::FIX_TIME) == kAll);
        fuzzCheck(fix.fixMode == GpsFix::kMode2D || fix.fixMode == GpsFix::kMode3D ||
                  fix.fixMode == GpsFix::kModeEstimated);
        fuzzCheck(std::fabs(fix.latitude) <= 180.0001f && std::fabs(fix.longitude) <= 180.0001f);
        fuzzCheck(fix.heading >= 0 && fix.heading <= 360);
        fuzzCheck(fix.speed >= 0 && fix.speed < 30000);
        fuzzCheck(fix.hdop >= 0 && fix.hdop <= 51);
        fuzzCheck(fix.satellitesUsed >= 0 && fix.satellitesUsed <= 255);
    }
    void onSatellites(const app::SatelliteInfo* satellites, std::uint32_t count) override {
        ++satelliteReports;
        fuzzCheck(count <= 255);
        for (std::uint32_t i = 0; i < count; ++i) {
            const app::SatelliteInfo& s = satellites[i];
            fuzzCheck(s.prn >= 1 && s.prn <= 255);
            fuzzCheck(s.elevation >= 0 && s.elevation <= 127 && s.azimuth >= 0 && s.azimuth <= 382);
            fuzzCheck(s.snr >= 0 && s.snr <= 255);
            fuzzCheck(s.usage == app::SatelliteInfo::kUsageInView ||
                      s.usage == app::SatelliteInfo::kUsageUsed);
        }
    }

    std::uint64_t fixes = 0;
    std::uint64_t satelliteReports = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SirfFuzzListener listener;
    static gps::testing::ReceiverFuzzRig rig(listener);
    const std::uint64_t fixesBefore = listener.fixes;
    const std::uint64_t reportsBefore = listener.satelliteReports;
    gps::SirfReceiver receiver;
    const bool fed = rig.feed(receiver, data, size, [&receiver](std::int32_t) {
        fuzzCheck(receiver.frameState() <= gps::SirfReceiver::kEnd);
        fuzzCheck(receiver.frameCount() < gps::SirfReceiver::kFrameCapacity);
        if (receiver.frameState() == gps::SirfReceiver::kStart) fuzzCheck(receiver.frameCount() <= 1);
    });
    if (fed && receiver.detectOnly()) {
        fuzzCheck(listener.fixes == fixesBefore && listener.satelliteReports == reportsBefore);
    }
    return 0;
}
