// Whatever lies in "RouteDemo.bin" when the player reads it: every record
// must come back as a record the player can drive, or as the program's
// error (os::FormatException for damage, os::EOFException for a record cut
// short), never as a crash.  A record that is accepted is written again
// byte for byte as it was read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "gps/demo/RouteDemoFile.h"

namespace {

void routeDemoFuzzCheck(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
    std::size_t offset = 0;
    for (;;) {
        gps::RouteDemoRecord record;
        try {
            record = gps::readRouteDemoRecord(in);
        } catch (const os::EOFException&) {
            // Only a record cut short ends the file this way.
            routeDemoFuzzCheck(size - offset < gps::kRouteDemoRecordSize);
            return 0;
        } catch (const os::FormatException&) {
            routeDemoFuzzCheck(size - offset >= gps::kRouteDemoRecordSize);
            // The player stops at the first damaged record; the fuzzer
            // goes on with the next one to reach more of them.
            offset += gps::kRouteDemoRecordSize;
            continue;
        }
        routeDemoFuzzCheck(record.speed >= gps::kRouteDemoSlowestSpeed);
        routeDemoFuzzCheck(std::isfinite(record.segmentLength) && record.segmentLength >= 0.0f &&
                           record.segmentLength <= gps::kRouteDemoLongestSegment);
        routeDemoFuzzCheck(std::isfinite(record.segmentBearing) && record.segmentBearing >= 0.0f &&
                           record.segmentBearing < 360.0f);
        std::uint8_t again[gps::kRouteDemoRecordSize];
        gps::encodeRouteDemoRecord(record, again);
        routeDemoFuzzCheck(std::memcmp(again, data + offset, gps::kRouteDemoRecordSize) == 0);
        offset += gps::kRouteDemoRecordSize;
    }
}
