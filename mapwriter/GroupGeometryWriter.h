// The geometry of group-section objects as the map stores it: coded first
// points and deltas, triangle fans, strips and lists, thick segments, edge
// refinements with their triangles, and the trailer records that close a
// cell.  The writer records each value against its field; finish() makes a
// code for every field over the values it was given and encodes the stream.
//
// Coordinates are given as the reader rebuilds them: the writer turns them
// into coded values with the map's shift and base, so points must lie on
// multiples of 2^shift (heights are never shifted).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "mapwriter/BitSink.h"
#include "mapwriter/FieldCoderWriter.h"
#include "mapwriter/TinsWriter.h"

namespace map::writer {

enum class GeometryField {
    FirstAbsolute,
    FirstRelative,
    Delta,
    PointCount,
    StripLength,
    Width,
    IndexDelta,
    RefinementEdge,
    RefinementCount,
    RefinementSplit
};
inline constexpr int kGeometryFieldCount = 10;
inline constexpr int kTrailerCodeCount = 6;

// The fields of a group object's header and of its cell's header; their
// tables follow the trailer codes in the table block.
enum class HeaderField { ObjectCount, TypeWord, Detail, StyleIndex, Height, PartCount, RingCount };
inline constexpr int kHeaderFieldCount = 7;

// The descriptor word of the drawing data's level record that codes each
// field; the trailer codes are the shared tables 1 to 6.
int groupWordOf(GeometryField field);
int groupWordOf(HeaderField field);

struct GeometryPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    friend bool operator==(const GeometryPoint&, const GeometryPoint&) = default;
};

struct TrailerEntry {
    std::optional<std::uint32_t> value;
    GeometryPoint delta;  // coded values
};

class GroupGeometryWriter {
public:
    GroupGeometryWriter(std::uint8_t shift, std::int32_t baseX, std::int32_t baseY, bool heights);

    // Plain coded values.
    void value(GeometryField field, std::int32_t v);
    void header(HeaderField field, std::int32_t v);
    // Notes the bit position the stream has reached here (Output::marks).
    void mark();
    void point(GeometryField field, GeometryPoint coded);
    void flag(bool on);
    void rawBits(std::uint32_t v, int n);

    void pointCount(std::uint16_t n) { value(GeometryField::PointCount, n); }
    // The coded first point: from the base, or from a reference point (the
    // cell's running point or the first part's first point).
    void absoluteFirst(GeometryPoint p);
    void relativeFirst(GeometryPoint p, GeometryPoint from);
    // The deltas of points[1..] from their predecessors.
    void deltas(const std::vector<GeometryPoint>& points);

    // Triangulations: a fan, strips (each the vertex numbers of one strip;
    // a strip of two numbers or fewer only moves the running index) and a
    // plain list that ends them.
    void fan() { flag(true); }
    void strips(const std::vector<std::vector<std::int32_t>>& strips,
                const std::vector<std::int32_t>& tail = {});

    void width(std::int16_t w) { value(GeometryField::Width, w); }

    // A refinement of the coarse edge p -> q (B = edge): its points coded
    // from the edge's midpoint.  Triangulated parts follow it with one of
    // the three triangle forms.
    void refinement(std::uint16_t edge, GeometryPoint p, GeometryPoint q,
                    const std::vector<GeometryPoint>& points);
    void refinementFan() { flag(true); }
    void refinementSplit(std::uint16_t k);
    // first: T's first vertex; entries: T's other two and the 3L new ones.
    void refinementExplicit(std::uint16_t first, const std::vector<std::int32_t>& entries);

    // A value of trailer code 0 to 5 (the trailer header's base values use
    // codes 0 and 1).
    void trailerValue(int code, std::uint32_t v);
    // A trailer record; with baseGiven the first two box values are not
    // written.  The text blob is textBits zero bits.
    void trailerRecord(std::optional<std::array<std::uint32_t, 4>> box, bool baseGiven,
                       std::uint32_t textBits, const std::vector<TrailerEntry>& entries,
                       std::uint8_t valueWidth);

    struct Output {
        // Per field: a presence bit, then the coder's tables (encoding 2);
        // then the six trailer codes the same way, then the header fields.
        // Byte-aligned.
        std::vector<std::uint8_t> tables;
        std::vector<std::uint8_t> data;
        // Bits of data before its padding.
        std::size_t dataBits = 0;
        // The bit positions of the marks, in order.
        std::vector<std::size_t> marks;
    };
    Output finish() const;

    // The values of every field against its descriptor word, and the
    // trailer values against tables 1 to 6, for coders the level shares
    // with its other users.
    void collect(LevelValues& values) const;
    // The stream coded with those coders: the level's and the content's
    // tables (Output::tables stays empty).  Throws std::out_of_range for a
    // value without a code.
    Output encode(const TinsLevelContent& level, const std::array<TinsTableItem, 7>& tables) const;

    std::int32_t coded(std::int32_t v) const;

private:
    template <class Trailer, class Header, class Geometry>
    Output encodeWith(const Trailer& trailer, const Header& header, const Geometry& geometry) const;

    struct Op {
        enum Kind { Value, Point, Bits, Trailer, Header, Mark } kind;
        int field;
        std::vector<std::int32_t> values;
        int n = 0;
    };
    std::vector<Op> ops_;
    std::array<std::vector<std::vector<std::int32_t>>, kGeometryFieldCount> values_{};
    std::array<std::vector<std::uint32_t>, kTrailerCodeCount> trailerValues_{};
    std::array<std::vector<std::vector<std::int32_t>>, kHeaderFieldCount> headerValues_{};
    std::uint8_t shift_;
    std::int32_t baseX_, baseY_;
    bool heights_;
    std::int32_t last_ = 0;
};

}  // namespace map::writer
