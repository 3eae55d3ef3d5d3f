/*
 * Reads the leaf fields of drawing data from a bit stream: points, triangle lists, vertex
 * attributes and name records. Points and most indices are stored as differences, so a decoder
 * carries a running value and has to take the fields in stream order. The modes that store nothing
 * consume the same bits as the storing ones, because the next field starts wherever the reader
 * stops. Triangle forms share one sink that counts entries whether or not there is an output, and
 * damaged data ends in throwTinsDataError.
 */
#include "map/decode/LeafDecoders.h"

#include <algorithm>

#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

namespace {

// A shift of 32 or more is undefined in C++, and a level whose shift byte is 0 gives exactly 32,
// so that case is answered with 0. Going through unsigned keeps negative values well defined: -3
// shifted by 4 is -48.
std::int32_t shifted(std::int32_t v, std::uint32_t shift) {
    return shift >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift);
}

// Sums wrap instead of overflowing, which would be undefined for signed values; damaged
// differences can reach that range.
std::int32_t add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Only the difference is shifted, as the point it is added to is already in full units: from x
// 100, a difference of 3 at shift 4 gives 148.
os::Point3 step3(const TripleCoder& field, os::BitReader& bits, const os::Point3& from, std::uint32_t shift) {
    const auto d = field.decode(bits);
    return {add(from.x, shifted(d[0], shift)), add(from.y, shifted(d[1], shift)),
            add(from.z, shifted(d[2], shift))};
}

os::Point step2(const PairCoder& field, os::BitReader& bits, const os::Point& from, std::uint32_t shift) {
    const auto d = field.decode(bits);
    return {add(from.x, shifted(d[0], shift)), add(from.y, shifted(d[1], shift))};
}

// Wrapping at 16 bits is what makes backward steps work: from 5, a difference of -2 becomes 0xFFFE
// and the sum is 3.
std::uint16_t delta(const LeafDecodeScope& scope, os::BitReader& bits, std::uint16_t from) {
    return static_cast<std::uint16_t>(from +
                                      static_cast<std::uint16_t>(scope.schema.indexDelta().decode(bits)));
}

// Where triangles go: the entries of the list, or only their count.
class IndexSink {
public:
    // A non-null out must have room for count entries. With null the positions still advance, so
    // the loops below end at the same bit.
    IndexSink(std::uint16_t* out, std::uint32_t count) : out_(out), count_(count) {}

    bool full() const { return at_ >= count_; }
    std::uint32_t left() const { return count_ - at_; }
    // Does not check the room itself: callers test full() first or come through triangle().
    void entry(std::uint16_t v) {
        if (out_) out_[at_] = v;
        ++at_;
    }
    // A triangle that does not fit is damage: the data runs past its list.
    void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        // Compared by subtraction because at_ never passes count_, while at_ + 3 could wrap for a
        // huge count.
        if (count_ - at_ < 3) throwTinsDataError();
        entry(a);
        entry(b);
        entry(c);
    }
    // Runs that add nothing are allowed, but not without end: a code of no
    // bits would repeat them for ever.
    void idle() {
        // The counter is not reset by triangles in between. A list of 6 entries allows 8 idle runs
        // and throws at the ninth.
        if (++idle_ > count_ + 2) throwTinsDataError();
    }

private:
    std::uint16_t* out_;
    std::uint32_t count_;
    std::uint32_t at_ = 0;
    std::uint32_t idle_ = 0;
};

// The rest of the list as plain entries, the first given.
void plainList(IndexSink& sink, const LeafDecodeScope& scope, os::BitReader& bits, std::uint16_t first) {
    // Callers get here only while the sink has room, so the first entry needs no test. First 4
    // with differences 1, 1 and -2 gives 4, 5, 6, 4.
    sink.entry(first);
    std::uint16_t previous = first;
    while (!sink.full()) {
        previous = delta(scope, bits, previous);
        sink.entry(previous);
    }
}

// Triangles of a strip run of length r whose first two indices are known;
// returns the last index.
std::uint16_t stripRun(IndexSink& sink, const LeafDecodeScope& scope, os::BitReader& bits, std::uint32_t r,
                       std::uint16_t first, std::uint16_t second) {
    if (r < 3) sink.idle();
    // Every second triangle swaps its first two corners so that all keep the same winding. A run
    // of 5 over indices 0 to 4 gives (0, 1, 2), (2, 1, 3), (2, 3, 4).
    for (std::uint32_t i = 2; i < r; ++i) {
        const std::uint16_t third = delta(scope, bits, second);
        if (i % 2 == 0)
            sink.triangle(first, second, third);
        else
            sink.triangle(second, first, third);
        first = second;
        second = third;
    }
    return second;
}

// Each run starts with a difference from the last index of the run before, the very first one from
// base. Two indices are read even for a run of length 1, and a length of 0 turns the rest into a
// plain list.
void relativeStrips(IndexSink& sink, const LeafDecodeScope& scope, os::BitReader& bits, std::uint16_t base) {
    std::uint16_t previous = base;
    while (!sink.full()) {
        const auto r = static_cast<std::uint16_t>(scope.schema.runLength().decode(bits));
        const std::uint16_t first = delta(scope, bits, previous);
        if (r == 0) {
            plainList(sink, scope, bits, first);
            return;
        }
        const std::uint16_t second = delta(scope, bits, first);
        previous = stripRun(sink, scope, bits, r, first, second);
    }
}

// The fan form.  rings (may be null) collects the run lengths or, in the
// explicit form, the ring list; returns the lengths collected.
std::uint32_t fans(IndexSink& sink, const LeafDecodeScope& scope, os::BitReader& bits, std::uint16_t base,
                   std::uint16_t* rings, std::uint32_t ringRoom) {
    std::uint32_t stored = 0;
    auto keep = [&](std::uint16_t length) {
        // One place stays for the terminating 0.
        if (rings) {
            // With room for 4 entries, three lengths fit and the fourth throws.
            if (stored + 1 >= ringRoom) throwTinsDataError();
            rings[stored] = length;
        }
        // Counted without a ring list too, since the explicit form's endless-list check relies on
        // it.
        ++stored;
    };
    auto close = [&] {
        if (rings && ringRoom > 0) rings[std::min(stored, ringRoom - 1)] = 0;
    };
    // The first run length selects the form: 0 announces an explicit ring list followed by strips,
    // anything else is already the length of the first fan.
    std::uint16_t r = static_cast<std::uint16_t>(scope.schema.runLength().decode(bits));
    if (r == 0) {
        for (;;) {
            const auto length = static_cast<std::uint16_t>(scope.schema.runStart().decode(bits));
            if (length == 0) break;
            keep(length);
            // Ring lengths without an end: at most one per entry and vertex.
            if (stored > 0xFFFFu) throwTinsDataError();
        }
        close();
        relativeStrips(sink, scope, bits, base);
        return stored;
    }
    // Fans store no indices, as each run covers the next r consecutive vertices. With b = 10 and r
    // = 4 the triangles are (10, 11, 12) and (10, 12, 13), and the next run starts at vertex 14.
    std::uint16_t b = base;
    while (!sink.full()) {
        keep(r);
        // A run of one or two vertices adds no triangle, yet its length is kept and b still moves
        // past its vertices.
        if (r < 3) sink.idle();
        for (std::uint32_t k = 2; k < r; ++k)
            sink.triangle(b, static_cast<std::uint16_t>(b + k - 1), static_cast<std::uint16_t>(b + k));
        // The length after a run is read even when the list has just become full, so the reader is
        // already past it when the loop ends. b has to move by the old r before r is replaced.
        const auto next = static_cast<std::uint16_t>(scope.schema.runLength().decode(bits));
        b = static_cast<std::uint16_t>(b + r);
        r = next;
        if (r == 0) break;
    }
    // Trailing runs of two close the rings of a full list.
    std::uint32_t trailing = 0;
    // These lengths are read but not kept as rings. The first value other than 2 ends them and is
    // consumed as well; the limit stops a code that yields 2 without using bits.
    while (r == 2) {
        if (++trailing > 0xFFFFu) throwTinsDataError();
        r = static_cast<std::uint16_t>(scope.schema.runLength().decode(bits));
    }
    close();
    return stored;
}

}  // namespace

// Byte 12 with 5 bits consumed gives 101.
std::uint64_t bitPositionOf(const os::BitReader& bits) {
    return static_cast<std::uint64_t>(bits.basePosition + bits.wordOffset) * 8 + bits.bitPosition;
}

// Bounds are only widened, so the caller sets their starting value. With count 0 nothing is read
// and out stays as it was. The origin matters for the first point alone; the others build on their
// predecessor.
void LeafDecoders::readLine2D(os::BitReader& bits, os::Point* out, std::uint32_t count,
                              const LeafDecodeScope& scope, const os::Point& origin, os::Rect& bounds) {
    if (count == 0) return;
    os::Point p = step2(scope.schema.firstPoint2(), bits, origin, scope.shift);
    out[0] = p;
    bounds.extendByPoint(p);
    for (std::uint32_t i = 1; i < count; ++i) {
        p = step2(scope.schema.nextPoint2(), bits, p, scope.shift);
        out[i] = p;
        bounds.extendByPoint(p);
    }
}

// Consumes exactly the bits readLine2D would, so a caller can measure a line and the reader still
// stands at the field after it.
void LeafDecoders::readLineBounds2D(os::BitReader& bits, std::uint32_t count, const LeafDecodeScope& scope,
                                    const os::Point& origin, os::Rect& bounds) {
    if (count == 0) return;
    os::Point p = step2(scope.schema.firstPoint2(), bits, origin, scope.shift);
    bounds.extendByPoint(p);
    for (std::uint32_t i = 1; i < count; ++i) {
        p = step2(scope.schema.nextPoint2(), bits, p, scope.shift);
        bounds.extendByPoint(p);
    }
}

// The z of later points is decoded with x and y as one triple and then dropped, so the reader
// advances as it does for readVertices.
void LeafDecoders::readLine3D(os::Point3& first, os::BitReader& bits, os::Point* out, std::uint32_t count,
                              const LeafDecodeScope& scope, const os::Point3& origin, os::Rect& bounds) {
    if (count == 0) return;
    os::Point3 p = step3(scope.schema.firstPoint3(), bits, origin, scope.shift);
    first = p;
    out[0] = p.xy();
    bounds.extendByPoint(out[0]);
    for (std::uint32_t i = 1; i < count; ++i) {
        p = step3(scope.schema.nextPoint3(), bits, p, scope.shift);
        out[i] = p.xy();
        bounds.extendByPoint(out[i]);
    }
}

// The previous output is also the running point, so out cannot be null here, unlike in the
// attribute readers below. With count 0, first is left unset.
void LeafDecoders::readVertices(os::Point3& first, os::BitReader& bits, os::Point3* out, std::uint32_t count,
                                const LeafDecodeScope& scope, const os::Point3& origin) {
    if (count == 0) return;
    out[0] = first = step3(scope.schema.firstPoint3(), bits, origin, scope.shift);
    for (std::uint32_t i = 1; i < count; ++i)
        out[i] = step3(scope.schema.nextPoint3(), bits, out[i - 1], scope.shift);
}

void LeafDecoders::readAnchor3D(os::Point3& out, os::BitReader& bits, std::uint32_t count,
                                const LeafDecodeScope& scope, const os::Point3& origin, ObjectBox* box) {
    if (count == 0) return;
    os::Point3 p = step3(scope.schema.firstPoint3(), bits, origin, scope.shift);
    out = p;
    // Without a box only the first point matters, so the other differences can be skipped
    // unsummed. With one, each must be decoded because later points depend on it.
    if (!box) {
        for (std::uint32_t i = 1; i < count; ++i) scope.schema.nextPoint3().skip(bits);
        return;
    }
    extendBox3(*box, p);
    for (std::uint32_t i = 1; i < count; ++i) {
        p = step3(scope.schema.nextPoint3(), bits, p, scope.shift);
        extendBox3(*box, p);
    }
}

void LeafDecoders::readNormals(os::BitReader& bits, std::int8_t* out, std::uint32_t count,
                               const LeafDecodeScope& scope) {
    const TripleDictionaryCoder& field = scope.schema.normalTable();
    for (std::uint32_t i = 0; i < count; ++i) {
        // The index is still taken from the stream, but the table entry is not looked up.
        if (!out) {
            field.readIndex(bits);
            continue;
        }
        const auto& v = field.decode(bits);
        for (int c = 0; c < 3; ++c) {
            const std::int32_t x = v[c];
            // Maps -0x10000..0x10000 to a signed byte: 0x8000 becomes 64. The top value would give
            // 128, which does not fit, so it is held at 127, while -0x10000 gives exactly -128.
            out[3 * i + c] = static_cast<std::int8_t>(x < -0x10000 ? -128 : x >= 0x10000 ? 127 : x >> 9);
        }
    }
}

void LeafDecoders::readTexCoords(os::BitReader& bits, std::int32_t* out, std::uint32_t count,
                                 const LeafDecodeScope& scope) {
    auto times64 = [](std::int32_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * 64u);
    };
    // Dictionary entries are complete values per vertex. The other form stores a first pair and
    // then differences.
    if (scope.data.hasDictionary()) {
        const PairDictionaryCoder& table = scope.schema.texCoordTable();
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!out) {
                table.readIndex(bits);
                continue;
            }
            const auto& e = table.decode(bits);
            out[2 * i] = times64(e[0]);
            out[2 * i + 1] = times64(e[1]);
        }
        return;
    }
    if (count == 0) return;
    if (!out) {
        scope.schema.firstTexCoord().skip(bits);
        for (std::uint32_t i = 1; i < count; ++i) scope.schema.nextTexCoord().skip(bits);
        return;
    }
    // The running pair stays unscaled and only the output is multiplied: a first value of 10 and a
    // difference of 2 give 640 and 768.
    auto running = scope.schema.firstTexCoord().decode(bits);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0) {
            const auto d = scope.schema.nextTexCoord().decode(bits);
            running[0] = add(running[0], d[0]);
            running[1] = add(running[1], d[1]);
        }
        out[2 * i] = times64(running[0]);
        out[2 * i + 1] = times64(running[1]);
    }
}

void LeafDecoders::readColours(os::BitReader& bits, std::uint32_t* out, std::uint32_t count,
                               const LeafDecodeScope& scope, bool oldPalette) {
    const Int32DictionaryCoder& table = scope.schema.colourTable();
    for (std::uint32_t i = 0; i < count; ++i) {
        auto colour = static_cast<std::uint32_t>(table.decode(bits)[0]);
        if (oldPalette) {
            std::uint32_t widened = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t c = (colour >> shift) & 0xFFu;
                // Old channels run from 0 to 50, so 20 becomes 100 and 50 becomes 250; anything
                // above is held at 255. The stored alpha is dropped for the opaque one set before
                // the loop.
                widened |= (c <= 50 ? c * 5 : 255u) << shift;
            }
            colour = widened;
        }
        out[i] = colour;
    }
}

std::int32_t LeafDecoders::readNameReference(os::BitReader& bits, const LeafDecodeScope& scope,
                                             std::uint64_t* alternativeNames) {
    const TinsDataBlock& data = scope.data;
    // Without a name, this single bit is the whole reference, and alternativeNames is not touched.
    if (!bits.read(1)) return -1;
    const std::uint32_t width = data.textWidth();
    // The width counts the has-name bit; a name id is at most 32 bits.
    if (width < 1 || width > 33) throwTinsDataError();
    const auto nameId = static_cast<std::int32_t>(bits.read(width - 1));
    // The flag has to be tested first: only data with it set stores the extra bit, and reading it
    // otherwise would shift everything that follows.
    if ((data.flagsWord() & 0x20u) && bits.read(1)) {
        if (alternativeNames) *alternativeNames = bitPositionOf(bits);
        // Each entry costs at least its continuation bit, so the data's
        // end bounds the list even where reads past it give ones.
        std::uint32_t more = 1;
        // An entry is a name id and one continuation bit, so with width 17 each takes 17 bits. The
        // list has at least one entry, which is why the loop starts with more set.
        while (more) {
            if (bitsLeft(bits) == 0) throwTinsDataError();
            bits.skip(width - 1);
            more = bits.read(1);
        }
    }
    return nameId;
}

void LeafDecoders::readNameRecord(os::BitReader& bits, const LeafDecodeScope& scope, MapNameRecord& out,
                                  bool firstInGroup, std::uint32_t form) {
    const TinsDataBlock& data = scope.data;
    // Clears the whole record first, so that parts the data leaves out do not keep values from the
    // record before.
    out = MapNameRecord{};
    out.nameId = readNameReference(bits, scope, &out.alternativeNames);
    // Form 3 has an anchor even without a name, form 1 has none, and in form 2 it depends on the
    // name.
    if (form == 3 || (form != 1 && out.nameId != -1)) {
        const auto v = (firstInGroup ? scope.schema.firstPoint3() : scope.schema.nextPoint3()).decode(bits);
        out.anchor = {v[0], v[1], v[2]};
    }
    if (bits.read(1)) {
        // Each attribute has a table of its own, numbers 1 to 4; a missing one only matters when
        // the attributes are present.
        for (std::uint32_t i = 0; i < 4; ++i) {
            const PrefixCodeTable* table = data.table(i + 1);
            if (!table) throwTinsDataError();
            out.attributes[i] = static_cast<std::int32_t>(table->decode(bits));
        }
    }
    // Taken before the length of the attached data is read, so a reader placed here later starts
    // with that length. Bit position 101 is kept as byte 12, bit 5.
    const std::uint64_t at = bitPositionOf(bits);
    out.bytePosition = at / 8;
    out.bit = static_cast<std::uint8_t>(at % 8);
    const PrefixCodeTable* skipTable = data.table(5);
    if (!skipTable) throwTinsDataError();
    out.skipLength = skipTable->decode(bits);
    // The sub-entry count lies behind the attached data, so this skip is needed even when nobody
    // wants that data.
    bits.skip(out.skipLength);
    if (form != 1) {
        const PrefixCodeTable* subTable = data.table(6);
        if (!subTable) throwTinsDataError();
        out.subEntries = subTable->decode(bits);
    }
}

void TriangleIndices::readRelativeStrips(os::BitReader& bits, const LeafDecodeScope& scope,
                                         std::uint16_t* out, std::uint32_t count, std::uint16_t base) {
    IndexSink sink(out, count);
    relativeStrips(sink, scope, bits, base);
}

// Each run states its first index relative to base, independent of the run before, so the last
// index stripRun returns is not needed.
void TriangleIndices::readAbsoluteStrips(os::BitReader& bits, const LeafDecodeScope& scope,
                                         std::uint16_t* out, std::uint32_t count, std::uint16_t base) {
    IndexSink sink(out, count);
    while (!sink.full()) {
        const auto r = static_cast<std::uint16_t>(scope.schema.runLength().decode(bits));
        const auto first = static_cast<std::uint16_t>(
            base + static_cast<std::uint16_t>(scope.schema.runStart().decode(bits)));
        // A length equal to what is left cannot mean a longer strip: 6 vertices would give 12
        // entries where only 6 fit. It therefore marks a plain list. At 3 both readings give the
        // same triangle.
        if (r == 0 || r == sink.left()) {
            plainList(sink, scope, bits, first);
            return;
        }
        stripRun(sink, scope, bits, r, first, delta(scope, bits, first));
    }
}

void TriangleIndices::readFans(os::BitReader& bits, const LeafDecodeScope& scope, std::uint16_t* out,
                               std::uint32_t count, std::uint16_t base) {
    IndexSink sink(out, count);
    fans(sink, scope, bits, base, nullptr, 0);
}

std::uint32_t TriangleIndices::readRings(os::BitReader& bits, const LeafDecodeScope& scope,
                                         std::uint16_t* rings, std::uint32_t ringRoom, std::uint16_t* out,
                                         std::uint32_t count, std::uint16_t base) {
    // Even an empty ring list needs one place for its terminating 0, so no room at all is refused
    // before anything is read.
    if (ringRoom == 0) throwTinsDataError();
    IndexSink sink(out, count);
    return fans(sink, scope, bits, base, rings, ringRoom);
}

}  // namespace map
