// RDS groups from arbitrary bytes into the TMC decoder, and every message it
// gives into the event texts.  Each record is nine bytes: a step of the
// reception time in seconds (its top bit keeps the last station's PI in
// place of block A, so that runs of one station are found easily), then the
// blocks A, B, C and D, most significant byte first.  The decoder must
// report exactly when its output grew and keep at most 300 held groups.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "services/traffic/tmc/TmcDecoder.h"
#include "services/traffic/tmc/TmcEventText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using services::traffic::RdsGroup;
    using services::traffic::TmcDecoder;
    using services::traffic::TmcMessage;
    TmcDecoder decoder;
    std::uint32_t time = 1798839000;
    std::uint16_t lastPi = 0xD123;
    std::vector<TmcMessage> taken;
    for (std::size_t at = 0; at + 9 <= size; at += 9) {
        const std::uint8_t* r = data + at;
        time += r[0] & 0x7F;
        RdsGroup g;
        g.a = (r[0] & 0x80) != 0 ? lastPi : std::uint16_t(r[1] << 8 | r[2]);
        g.b = std::uint16_t(r[3] << 8 | r[4]);
        g.c = std::uint16_t(r[5] << 8 | r[6]);
        g.d = std::uint16_t(r[7] << 8 | r[8]);
        if ((g.a & 0xFF) != 0) lastPi = g.a;
        const std::size_t before = decoder.output().size();
        const bool changed = decoder.processGroup(time, g);
        if (changed != (decoder.output().size() != before)) __builtin_trap();
        if (decoder.output().size() < before) __builtin_trap();
        if (decoder.pendingCount() > TmcDecoder::kMaxPending) __builtin_trap();
        // Taken now and then, as the owner does.
        if ((r[8] & 0x0F) == 0) {
            decoder.swapOutput(taken);
            for (const TmcMessage& m : taken) {
                // A phrase, a quantity and a length: never a long text.
                if (services::traffic::tmcEventText(m).length() > 256) __builtin_trap();
            }
            taken.clear();
        }
    }
    return 0;
}
