/*
 * Packs routing profiles and road class descriptors into bits. A profile goes into the caller's
 * sink at its current bit, so it can sit inside a larger header, while the class table gets a sink
 * of its own and is returned as bytes. Profile tables vary in length and no offsets are stored, so
 * the order of the calls is the format.
 */
#include "mapwriter/RoutingProfileWriter.h"

#include <stdexcept>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

// The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF.
void putWord(BitSink& out, std::int32_t value) { out.put(static_cast<std::uint32_t>(value), 32); }

// The limit is the most an 8-bit count can state. Fields put before the failing table stay in the
// sink when this throws.
void putCounted(BitSink& out, const std::vector<std::int32_t>& values) {
    if (values.size() > 255) throw std::invalid_argument("writeRoutingProfile: more than 255 table entries");
    out.put(values.size(), 8);
    for (std::int32_t v : values) putWord(out, v);
}

}  // namespace

void writeRoutingProfile(BitSink& out, const RoutingProfileRecord& p) {
    if (p.tagged) {
        out.put('Y', 8);
        out.put('R', 8);
        out.put('R', 8);
        out.put('C', 8);
        putWord(out, p.recordVersion);
        putCounted(out, p.tableI);
        putCounted(out, p.tableH);
    }
    putWord(out, p.kindWord);
    putWord(out, p.parameterB);
    putWord(out, p.parameterC);
    putWord(out, p.parameterD);
    if (p.tagged && p.recordVersion >= 4) putWord(out, p.parameterA);
    putCounted(out, p.speeds);
    putCounted(out, p.turnCosts);
    putCounted(out, p.tableF);
    putCounted(out, p.tableG);
}

void writeProfileBlock(BitSink& out, const std::vector<RoutingProfileRecord>& profiles) {
    out.put(profiles.size(), 32);
    for (const RoutingProfileRecord& p : profiles) writeRoutingProfile(out, p);
}

std::vector<std::uint8_t> writeRoadClassTable(const std::vector<RoadClassRecord>& classes, int level) {
    if (level < 0 || level > 2) throw std::invalid_argument("writeRoadClassTable: no such level");
    BitSink out;
    for (const RoadClassRecord& c : classes) {
        out.put(c.classValueA, 3);
        out.put(c.classValueB, 3);
        out.putBit(c.flag6);
        out.putBit(c.flag7);
        for (int i = 0; i < 8; ++i) out.putBit(((c.restrictions >> i) & 1) != 0);
        out.put(c.category, 7);
        out.put(c.classValueC, 2);
        out.putBit(c.flag25);
        out.putBit(c.flag26);
        out.putBit(c.flag27);
        out.put(c.classValueD, 2);
        out.putBit(c.flag30);
        out.putBit(c.flag31);
        // The fields so far fill 32 bits. Level 1 adds 24 + 8 + 8 for 72 bits, or 9 bytes; level 2
        // adds 16 more for 88 bits, or 11 bytes.
        if (level >= 1) {
            out.put(c.value24, 24);
            out.put(c.value8, 8);
            out.put(c.secondValue8, 8);
        }
        if (level == 2) out.put(c.value16, 16);
        out.alignToByte();
    }
    return out.bytes();
}

}  // namespace map::writer
