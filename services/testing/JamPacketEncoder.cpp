/*
 * Builds the server's packet bodies and reads the client's, with multi-byte numbers stored low
 * byte first. JamStreamEncoder gathers pairs of bit count and value in out_, and finish writes
 * them as bytes in one pass. A layer's parameters must be given by add or assume before runs that
 * depend on them, since they set the width of the ids, level codes and deltas. They outlast
 * finish, so one encoder can make several streams that build on each other.
 */
#include "services/testing/JamPacketEncoder.h"

#include <algorithm>
#include <stdexcept>

#include "base/streams/BitWriter.h"
#include "base/streams/MemoryStreams.h"

namespace services::testing {
namespace {

void putU32(JamBytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Does not check the size: the readers make sure that four bytes exist from this position. Each
// byte is widened before its shift, because a high byte moved up 24 places would not fit a signed
// int.
std::uint32_t getU32(const JamBytes& in, std::size_t at) {
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
           std::uint32_t(in[at + 3]) << 24;
}

JamBytes head(std::uint32_t requestId, std::uint8_t sequence, bool last) {
    JamBytes b;
    putU32(b, requestId);
    b.push_back(sequence);
    b.push_back(last ? 1 : 0);
    return b;
}

}  // namespace

JamDeltaTable JamDeltaTable::forWidths(const std::vector<std::uint32_t>& widths) {
    JamDeltaTable t;
    const std::uint32_t n = static_cast<std::uint32_t>(widths.size());
    // Enough bits for the highest code, n - 1: three widths give codes 0 to 2 in 2 bits, five give
    // 0 to 4 in 3. A single width needs no choice, so its code has length 0.
    const std::uint32_t length = n <= 1 ? 0 : JamStreamEncoder::bitLength(n - 1);
    for (std::uint32_t i = 0; i < n; ++i) t.codes.push_back({widths[i], length, i});
    return t;
}

std::uint32_t JamStreamEncoder::bitLength(std::uint32_t v) {
    std::uint32_t n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

void JamStreamEncoder::bits(std::uint32_t n, std::uint32_t value) { out_.push_back({n, value}); }

void JamStreamEncoder::delta(const JamDeltaTable& table, std::uint32_t d) {
    // With widths 3, 5 and 8, a delta of 6 needs 3 bits and takes width 3, while 9 needs 4 and
    // takes width 5. The first of equal widths wins, and widths above 32 are passed over. A delta
    // of 0 needs no bits and so takes the narrowest width.
    const JamWidthCode* best = nullptr;
    for (const JamWidthCode& c : table.codes)
        if (c.width >= bitLength(d) && c.width <= 32 && (best == nullptr || c.width < best->width)) best = &c;
    if (best == nullptr) throw std::invalid_argument("no delta width of the table holds the delta");
    bits(best->length, best->code);
    bits(best->width, d);
}

void JamStreamEncoder::add(const JamSection& section) {
    // The field must also hold L itself, which finish writes as the end marker: with 4 layers it
    // has 3 bits, for the indices 0 to 3 and the marker 4.
    bits(bitLength(layers_), section.layerIndex);
    bits(1, section.parameters ? 1 : 0);
    if (section.parameters) {
        const JamLayerParameters& p = *section.parameters;
        bits(6, p.threshold1);
        bits(6, p.threshold2);
        bits(6, p.threshold3);
        bits(6, p.levelCount);
        bits(5, p.idWidth);
        // The table in encoding 1: value width, length width, count, then per
        // code its length, its value and its bits.
        std::uint32_t widest = 0;
        std::uint32_t longest = 0;
        for (const JamWidthCode& c : p.widths.codes) {
            widest = std::max(widest, c.width);
            longest = std::max(longest, c.length);
        }
        // At least 1 bit, also for an empty table or one whose only code has length 0. Widths 3
        // and 8 give a value width of 4, since 8 takes 4 bits, and a length width of 1.
        const std::uint32_t valueWidth = std::max<std::uint32_t>(1, bitLength(widest));
        const std::uint32_t lengthWidth = std::max<std::uint32_t>(1, bitLength(longest));
        bits(5, valueWidth);
        bits(6, lengthWidth);
        bits(16, static_cast<std::uint32_t>(p.widths.codes.size()));
        for (const JamWidthCode& c : p.widths.codes) {
            bits(lengthWidth, c.length);
            bits(valueWidth, c.width);
            bits(c.length, c.code);
        }
        parameters_[section.layerIndex] = p;
    }
    // Looked up after the store above, so the runs of this section already use its new parameters.
    const JamLayerParameters& p = parameters_[section.layerIndex];
    // Wide enough for the end code K + 1: with K 3 the largest code is 4, which takes 3 bits.
    const std::uint32_t codeWidth = bitLength(std::uint32_t{p.levelCount} + 1);
    for (const JamRun& run : section.runs) {
        bits(codeWidth, run.level);
        bits(p.idWidth, run.firstId);
        for (const std::uint32_t d : run.deltas) {
            if (d == 0) throw std::invalid_argument("a delta of 0 would end the run");
            delta(p.widths, d);
        }
        // A delta of 0 ends the run. Without a table there is nothing to code it with, and a run
        // can then hold its first id alone, as any delta would throw.
        if (!p.widths.codes.empty()) delta(p.widths, 0);
    }
    bits(codeWidth, std::uint32_t{p.levelCount} + 1);
}

JamBytes JamStreamEncoder::finish(bool endMarker) {
    if (endMarker) bits(bitLength(layers_), layers_);
    os::CBufferOutputStream stream(64);
    os::BitWriter writer(stream);
    // Values are cut to their bit count here: 17 in 4 bits becomes 1. A count of 32 is handled
    // apart because shifting a 32-bit value by 32 is undefined.
    for (const Bit& b : out_) writer.write(b.n, b.n == 32 ? b.value : b.value & ((1u << b.n) - 1));
    // Must come before the bytes are read, as the last byte may be only partly filled.
    writer.flush();
    out_.clear();
    return JamBytes(stream.bytes().begin(), stream.bytes().end());
}

JamBytes jamResultBody(std::uint8_t version, std::uint32_t requestId, std::uint8_t code, std::uint8_t score,
                       std::uint32_t radius) {
    JamBytes b;
    putU32(b, requestId);
    b.push_back(code);
    // The body has 5 bytes for other codes; for these it has 6 below version 2 and 10 from version
    // 2 on.
    if (code == 0 || code == 5 || code == 6) {
        b.push_back(score);
        if (version >= 2) putU32(b, radius);
    }
    return b;
}

JamBytes jamBitsBody(std::uint32_t requestId, std::uint8_t sequence, bool last, const JamBytes& bits) {
    JamBytes b = head(requestId, sequence, last);
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

JamBytes jamRecordBody(std::uint32_t requestId, std::uint8_t sequence, bool last, const JamBytes& data) {
    JamBytes b = head(requestId, sequence, last);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

JamBytes jamStateBody(std::uint32_t requestId, std::uint8_t state) {
    JamBytes b;
    putU32(b, requestId);
    b.push_back(state);
    return b;
}

JamBytes jamRecordBuffer(const std::vector<JamRecord>& records) {
    JamBytes b;
    for (const JamRecord& r : records) {
        b.push_back(r.key);
        // Three bytes hold lengths up to 16777215, low byte first: 70000 is written as 112, 17, 1.
        const std::uint32_t n = static_cast<std::uint32_t>(r.payload.size());
        b.push_back(static_cast<std::uint8_t>(n));
        b.push_back(static_cast<std::uint8_t>(n >> 8));
        b.push_back(static_cast<std::uint8_t>(n >> 16));
        b.insert(b.end(), r.payload.begin(), r.payload.end());
    }
    // 255 stands where the next key would, so no record may use it as its key.
    b.push_back(255);
    return b;
}

bool readJamRequest(const JamBytes& body, JamRequestPacket& out) {
    // Four bytes of id, one flag, then three numbers of four bytes. A wrong size leaves out
    // untouched.
    if (body.size() != 17) return false;
    out.requestId = getU32(body, 0);
    out.fullData = body[4];
    out.profile = getU32(body, 5);
    out.x = static_cast<std::int32_t>(getU32(body, 9));
    out.y = static_cast<std::int32_t>(getU32(body, 13));
    return true;
}

bool readJamAcknowledgement(const JamBytes& body, JamAcknowledgementPacket& out) {
    if (body.size() != 5) return false;
    out.requestId = getU32(body, 0);
    out.endCode = body[4];
    return true;
}

bool readJamEntryList(const JamBytes& body, JamEntryListPacket& out) {
    if (body.size() < 6) return false;
    out.requestId = getU32(body, 0);
    const std::uint32_t n = std::uint32_t(body[4]) | std::uint32_t(body[5]) << 8;
    // The size must match the count exactly: 2 entries need 22 bytes. On a mismatch the request id
    // is already set, but the entries are still the caller's old ones.
    if (body.size() != 6 + std::size_t{n} * 8) return false;
    out.entries.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t at = 6 + std::size_t{i} * 8;
        JamListEntry e;
        e.stamp = getU32(body, at);
        e.mapCode = static_cast<std::uint16_t>(body[at + 4] | body[at + 5] << 8);
        e.byte0 = body[at + 6];
        e.byte1 = body[at + 7];
        out.entries.push_back(e);
    }
    return true;
}

}  // namespace services::testing
