/*
 * Records a stream of geometry values first and codes it later, since a field's code can only be
 * made once its values are known. Each coded value goes both into ops_, which keeps the stream
 * order, and into a per-field pool from which codes are made. finish() builds private tables from
 * the pools; collect() and encode() instead hand the pools to coders shared with others and then
 * use those. Both routes replay ops_ through encodeWith(), so all recording has to come before
 * them.
 */
#include "mapwriter/GroupGeometryWriter.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {

namespace {

// Subtracts modulo 2^32, because a signed overflow would be undefined: the lowest int32 minus 1
// gives the highest one.
std::int32_t sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Relies on the enum's order: the fields up to Delta hold points, those after it single numbers. A
// new point field has to go before Delta.
bool isPointField(int field) { return field <= static_cast<int>(GeometryField::Delta); }

}  // namespace

GroupGeometryWriter::GroupGeometryWriter(std::uint8_t shift, std::int32_t baseX, std::int32_t baseY,
                                         bool heights)
    : shift_(shift), baseX_(baseX), baseY_(baseY), heights_(heights) {}

// Turns a grid coordinate into its stored value, keeping the sign: with a shift of 4, -48 gives
// -3, while 50 leaves a remainder of 2 and throws. A shift of 32 or more gives 0 before the grid
// check, as shifting a 32-bit value that far is undefined.
std::int32_t GroupGeometryWriter::coded(std::int32_t v) const {
    if (shift_ >= 32) return 0;
    if (shift_ > 0 && (static_cast<std::uint32_t>(v) & ((1u << shift_) - 1)) != 0)
        throw std::invalid_argument("coordinate off the coding grid");
    return v >> shift_;
}

// The pool entry is what gives the value a code; an entry in ops_ alone could meet a field without
// a table when finish() replays it.
void GroupGeometryWriter::value(GeometryField field, std::int32_t v) {
    const int f = static_cast<int>(field);
    ops_.push_back({Op::Value, f, {v}});
    values_[f].push_back({v});
}

void GroupGeometryWriter::header(HeaderField field, std::int32_t v) {
    const int f = static_cast<int>(field);
    ops_.push_back({Op::Header, f, {v}});
    headerValues_[f].push_back({v});
}

// The unsigned value is kept as a signed one in the op and cast back in encodeWith(), which
// preserves all 32 bits.
void GroupGeometryWriter::trailerValue(int code, std::uint32_t v) {
    ops_.push_back({Op::Trailer, code, {static_cast<std::int32_t>(v)}});
    trailerValues_[code].push_back(v);
}

// Only the place in the sequence is kept, as the bit position depends on code lengths that are not
// known until encoding.
void GroupGeometryWriter::mark() { ops_.push_back({Op::Mark, 0, {}}); }

// Takes values that are already coded. The number of components, two or three, has to agree with
// the count finish() derives from heights_, which it uses to index these vectors.
void GroupGeometryWriter::point(GeometryField field, GeometryPoint c) {
    const int f = static_cast<int>(field);
    std::vector<std::int32_t> v{c.x, c.y};
    if (heights_) v.push_back(c.z);
    ops_.push_back({Op::Point, f, v});
    values_[f].push_back(v);
}

void GroupGeometryWriter::flag(bool on) { rawBits(on ? 1 : 0, 1); }

// Raw bits bypass the pools: they take n bits as they are and influence no code.
void GroupGeometryWriter::rawBits(std::uint32_t v, int n) {
    ops_.push_back({Op::Bits, 0, {static_cast<std::int32_t>(v)}, n});
}

// With a base of 1000 and a shift of 2, an x of 1040 is stored as 10. The height is taken neither
// from the base nor shifted.
void GroupGeometryWriter::absoluteFirst(GeometryPoint p) {
    point(GeometryField::FirstAbsolute, {coded(sub(p.x, baseX_)), coded(sub(p.y, baseY_)), p.z});
}

void GroupGeometryWriter::relativeFirst(GeometryPoint p, GeometryPoint from) {
    point(GeometryField::FirstRelative, {coded(sub(p.x, from.x)), coded(sub(p.y, from.y)), sub(p.z, from.z)});
}

// The first point must have been written before by absoluteFirst() or relativeFirst(). A list of
// one point or none writes nothing.
void GroupGeometryWriter::deltas(const std::vector<GeometryPoint>& points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        point(GeometryField::Delta,
              {coded(sub(points[i].x, points[i - 1].x)), coded(sub(points[i].y, points[i - 1].y)),
               sub(points[i].z, points[i - 1].z)});
}

void GroupGeometryWriter::strips(const std::vector<std::vector<std::int32_t>>& strips,
                                 const std::vector<std::int32_t>& tail) {
    // The 0 bit sets strips apart from a fan, which is a single 1 bit.
    flag(false);
    last_ = 0;
    for (const auto& strip : strips) {
        if (strip.size() < 2) throw std::invalid_argument("a strip names two vertices at least");
        value(GeometryField::StripLength, static_cast<std::int32_t>(strip.size()));
        // Index steps wrap to 16 bits, so a step of 40000 is stored as -25536, the same number
        // modulo 65536. Steps run on across strips: {0,1,2} and {2,1,3} give 3, 0, 1, 1 and then
        // 3, 0, -1, 2.
        value(GeometryField::IndexDelta, static_cast<std::int16_t>(strip[0] - last_));
        for (std::size_t j = 1; j < strip.size(); ++j)
            value(GeometryField::IndexDelta, static_cast<std::int16_t>(strip[j] - strip[j - 1]));
        last_ = strip.back();
    }
    if (tail.empty()) return;
    // A strip length of 0 introduces the plain list, whose steps go on from the last strip's final
    // vertex. This is why real strips shorter than two are refused.
    value(GeometryField::StripLength, 0);
    for (std::int32_t e : tail) {
        value(GeometryField::IndexDelta, static_cast<std::int16_t>(e - last_));
        last_ = e;
    }
}

void GroupGeometryWriter::refinement(std::uint16_t edge, GeometryPoint p, GeometryPoint q,
                                     const std::vector<GeometryPoint>& points) {
    value(GeometryField::RefinementEdge, edge);
    value(GeometryField::RefinementCount, static_cast<std::int32_t>(points.size()));
    const int s = std::min<int>(shift_, 31);
    // Halves the sum of the coded ends, not of the coordinates, so the midpoint lies on the grid
    // and coded() accepts the differences. With a shift of 2, ends 4 and 16 become 1 and 4, their
    // half 2, and the midpoint 8 rather than 10. The 64-bit sum cannot overflow.
    auto mid = [&](std::int32_t a, std::int32_t b) {
        if (shift_ >= 32) return 0;
        const std::int64_t m = (static_cast<std::int64_t>(a >> s) + (b >> s)) / 2;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(m) << shift_);
    };
    const std::int32_t mx = mid(p.x, q.x);
    const std::int32_t my = mid(p.y, q.y);
    // Heights are stored as given, not relative to the edge.
    for (const auto& pt : points)
        point(GeometryField::Delta, {coded(sub(pt.x, mx)), coded(sub(pt.y, my)), pt.z});
}

// The three triangle forms differ by their leading bits: 1 is a fan, 0 1 a split, 0 0 an explicit
// list.
void GroupGeometryWriter::refinementSplit(std::uint16_t k) {
    flag(false);
    flag(true);
    value(GeometryField::RefinementSplit, k);
}

// Steps start from first, not from the running index of strips(). First 4 with entries 5 and 7
// gives 4, 1, 2. No entry count is written here.
void GroupGeometryWriter::refinementExplicit(std::uint16_t first, const std::vector<std::int32_t>& entries) {
    flag(false);
    flag(false);
    value(GeometryField::RefinementSplit, first);
    std::int32_t prev = first;
    for (std::int32_t e : entries) {
        value(GeometryField::IndexDelta, static_cast<std::int16_t>(e - prev));
        prev = e;
    }
}

void GroupGeometryWriter::trailerRecord(std::optional<std::array<std::uint32_t, 4>> box, bool baseGiven,
                                        std::uint32_t textBits, const std::vector<TrailerEntry>& entries,
                                        std::uint8_t valueWidth) {
    auto trailer = [&](int code, std::uint32_t v) {
        ops_.push_back({Op::Trailer, code, {static_cast<std::int32_t>(v)}});
        trailerValues_[code].push_back(v);
    };
    flag(box.has_value());
    if (box) {
        // With a base given, the caller has already written values for codes 0 and 1 once for the
        // whole cell.
        if (!baseGiven) {
            trailer(0, (*box)[0]);
            trailer(1, (*box)[1]);
        }
        trailer(2, (*box)[2]);
        trailer(3, (*box)[3]);
    }
    trailer(4, textBits);
    // Zero bits go out in pieces of at most 32: 70 bits make 32, 32 and 6.
    for (std::uint32_t i = 0; i < textBits; i += 32)
        rawBits(0, static_cast<int>(std::min<std::uint32_t>(32, textBits - i)));
    trailer(5, static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
        flag(e.value.has_value());
        // The flag before it tells whether a value is there, and the value takes one bit less than
        // valueWidth: 6 bits for a width of 7.
        if (e.value) rawBits(*e.value, valueWidth - 1);
        // Entry deltas are coded already and skip the shift, but they join the Delta pool and so
        // share its code with the geometry.
        point(GeometryField::Delta, e.delta);
    }
}

// Writes the table block in a fixed order, geometry fields, trailer codes, header fields, with a 0
// bit for an unused one. Every coded op put a value into its pool, so the tables looked up in the
// replay exist.
GroupGeometryWriter::Output GroupGeometryWriter::finish() const {
    std::array<std::optional<FieldCoderTables>, kGeometryFieldCount> tables;
    BitSink head;
    for (int f = 0; f < kGeometryFieldCount; ++f) {
        head.putBit(!values_[f].empty());
        if (values_[f].empty()) continue;
        const bool pointField = isPointField(f);
        const std::size_t components = pointField ? (heights_ ? 3 : 2) : 1;
        // Each component gets its own lowest value as base: x deltas of -3, 0 and 5 give -3.
        std::vector<std::int32_t> bases(components, 0);
        for (std::size_t c = 0; c < components; ++c) {
            std::int32_t lowest = values_[f][0][c];
            for (const auto& v : values_[f]) lowest = std::min(lowest, v[c]);
            bases[c] = lowest;
        }
        tables[f] = FieldCoderTables::coded(pointField ? CoderKind::Triple : CoderKind::Int16, bases,
                                            values_[f], pointField && !heights_);
        tables[f]->write(head, 2);
    }
    std::array<std::optional<PrefixCode>, kTrailerCodeCount> trailerCodes;
    for (int c = 0; c < kTrailerCodeCount; ++c) {
        head.putBit(!trailerValues_[c].empty());
        if (trailerValues_[c].empty()) continue;
        std::map<std::uint32_t, std::uint64_t> frequencies;
        for (std::uint32_t v : trailerValues_[c]) frequencies[v]++;
        trailerCodes[c] = PrefixCode::fromFrequencies(frequencies, 24);
        trailerCodes[c]->writeEncoded(head, 2);
    }
    std::array<std::optional<FieldCoderTables>, kHeaderFieldCount> headerTables;
    for (int f = 0; f < kHeaderFieldCount; ++f) {
        head.putBit(!headerValues_[f].empty());
        if (headerValues_[f].empty()) continue;
        const auto field = static_cast<HeaderField>(f);
        // The type word needs the 32-bit kind because its flags reach above bit 16.
        const CoderKind kind = field == HeaderField::TypeWord     ? CoderKind::Int32
                               : field == HeaderField::StyleIndex ? CoderKind::Int8
                                                                  : CoderKind::Int16;
        std::int32_t lowest = headerValues_[f][0][0];
        for (const auto& v : headerValues_[f]) lowest = std::min(lowest, v[0]);
        headerTables[f] = FieldCoderTables::coded(kind, {lowest}, headerValues_[f]);
        headerTables[f]->write(head, 2);
    }
    head.alignToByte();
    Output out = encodeWith([&](int c) -> const PrefixCode& { return *trailerCodes[c]; },
                            [&](int f) -> const FieldCoderTables& { return *headerTables[f]; },
                            [&](int f) -> const FieldCoderTables& { return *tables[f]; });
    out.tables = head.bytes();
    return out;
}

// Shared table numbers start one above the trailer codes, so code 0 goes to table 1. encode()
// applies the same step.
void GroupGeometryWriter::collect(LevelValues& values) const {
    for (int f = 0; f < kGeometryFieldCount; ++f)
        for (const auto& v : values_[f]) values.add(groupWordOf(static_cast<GeometryField>(f)), v);
    for (int f = 0; f < kHeaderFieldCount; ++f)
        for (const auto& v : headerValues_[f]) values.add(groupWordOf(static_cast<HeaderField>(f)), v);
    for (int c = 0; c < kTrailerCodeCount; ++c)
        for (std::uint32_t v : trailerValues_[c]) values.addTable(c + 1, v);
}

GroupGeometryWriter::Output GroupGeometryWriter::encode(const TinsLevelContent& level,
                                                        const std::array<TinsTableItem, 7>& tables) const {
    auto trailer = [&](int c) -> const PrefixCode& {
        const auto& code = tables.at(static_cast<std::size_t>(c) + 1).code;
        if (!code) throw std::out_of_range("a trailer value without its table");
        return *code;
    };
    auto header = [&](int f) -> const FieldCoderTables& {
        return level.coders.at(groupWordOf(static_cast<HeaderField>(f)));
    };
    auto geometry = [&](int f) -> const FieldCoderTables& {
        return level.coders.at(groupWordOf(static_cast<GeometryField>(f)));
    };
    return encodeWith(trailer, header, geometry);
}

template <class Trailer, class Header, class Geometry>
GroupGeometryWriter::Output GroupGeometryWriter::encodeWith(const Trailer& trailer, const Header& header,
                                                            const Geometry& geometry) const {
    std::vector<std::size_t> marks;
    BitSink data;
    for (const Op& op : ops_) {
        switch (op.kind) {
        case Op::Bits:
            data.put(static_cast<std::uint32_t>(op.values[0]), op.n);
            break;
        case Op::Trailer:
            trailer(op.field).encode(data, static_cast<std::uint32_t>(op.values[0]));
            break;
        case Op::Header:
            header(op.field).encode(data, op.values);
            break;
        case Op::Mark:
            marks.push_back(data.bitCount());
            break;
        default:
            geometry(op.field).encode(data, op.values);
        }
    }
    // Taken before the alignment, so that the padding is not counted.
    const std::size_t bits = data.bitCount();
    data.alignToByte();
    return {{}, data.bytes(), bits, marks};
}

// Ties collect() to encode(): a value gathered under one word is coded by that word's coder. The
// two overloads share no number, which keeps header and geometry values apart. The 0 at the end is
// reached only by a value outside the enum.
int groupWordOf(GeometryField field) {
    switch (field) {
    case GeometryField::FirstAbsolute:
        return 33;
    case GeometryField::FirstRelative:
        return 34;
    case GeometryField::Delta:
        return 35;
    case GeometryField::PointCount:
        return 48;
    case GeometryField::StripLength:
        return 36;
    case GeometryField::Width:
        return 49;
    case GeometryField::IndexDelta:
        return 38;
    case GeometryField::RefinementEdge:
        return 56;
    case GeometryField::RefinementCount:
        return 58;
    case GeometryField::RefinementSplit:
        return 59;
    }
    return 0;
}

int groupWordOf(HeaderField field) {
    switch (field) {
    case HeaderField::ObjectCount:
        return 60;
    case HeaderField::TypeWord:
        return 44;
    case HeaderField::Detail:
        return 46;
    case HeaderField::StyleIndex:
        return 61;
    case HeaderField::Height:
        return 37;
    case HeaderField::PartCount:
        return 50;
    case HeaderField::RingCount:
        return 39;
    }
    return 0;
}

}  // namespace map::writer
