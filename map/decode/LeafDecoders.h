// The decoders of the object records in the leaves of TINS drawing data:
// point lists in two and three dimensions, triangle index lists (strips,
// fans and ring lists), per-vertex normals, texture coordinates and colours,
// and the name record that follows an object's geometry.  Every field comes
// from the level record of the draw call (TinsLevelRecord); the tree walk,
// the group readers and the consumers call these and keep the reader.
//
// The decoders keep no state and allocate nothing.  Reads past the end of
// the data give the stream's zeros; every count that sizes an output or a
// loop is checked, and damage throws os::IOException ("IO Exception", -1):
// a field the level does not store, triangles that run past their list,
// ring lengths past their room, runs or lists that never end.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/streams/BitReader.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace map {

class TinsDataBlock;
struct TinsLevelRecord;

// What one leaf decode needs of its draw call: the level's fields, the
// current coordinate shift (32 minus the level's shift byte) and the data
// for the map-wide items of name records and per-vertex attributes.
struct LeafDecodeScope {
    const TinsLevelRecord& schema;
    const TinsDataBlock& data;
    std::uint32_t shift = 0;
};

struct MapNameRecord {
    // -1: no name.
    std::int32_t nameId = -1;
    // Bit position of the alternative name list; 0: none.
    std::uint64_t alternativeNames = 0;
    // With bias, not shifted, relative to the previous point.
    os::Point3 anchor;
    std::int32_t attributes[4] = {0, 0, 0, 0};
    // Where the reader stood right after the attributes.
    std::uint64_t bytePosition = 0;
    std::uint8_t bit = 0;
    // Bits of attached data that were skipped.
    std::uint32_t skipLength = 0;
    // Only in record forms other than 1.
    std::uint32_t subEntries = 0;
};

// The bit position of the reader in its stream: byte offset of the current
// word times 8 plus the bits consumed of it.
std::uint64_t bitPositionOf(const os::BitReader& bits);

class LeafDecoders {
public:
    // 2D points (firstPoint2, then count - 1 nextPoint2) into out[0..count),
    // extending bounds by each.
    static void readLine2D(os::BitReader& bits, os::Point* out, std::uint32_t count,
                           const LeafDecodeScope& scope, const os::Point& origin, os::Rect& bounds);
    // The same fields; only the bounds.
    static void readLineBounds2D(os::BitReader& bits, std::uint32_t count, const LeafDecodeScope& scope,
                                 const os::Point& origin, os::Rect& bounds);
    // 3D-coded points stored without their z; the first point with its z
    // goes to first.
    static void readLine3D(os::Point3& first, os::BitReader& bits, os::Point* out, std::uint32_t count,
                           const LeafDecodeScope& scope, const os::Point3& origin, os::Rect& bounds);
    static void readVertices(os::Point3& first, os::BitReader& bits, os::Point3* out, std::uint32_t count,
                             const LeafDecodeScope& scope, const os::Point3& origin);
    // The first of count 3D points; with box, every point widens it, without
    // the others are passed over.
    static void readAnchor3D(os::Point3& out, os::BitReader& bits, std::uint32_t count,
                             const LeafDecodeScope& scope, const os::Point3& origin, ObjectBox* box);

    // Three signed bytes per vertex; null out passes over the indices.
    static void readNormals(os::BitReader& bits, std::int8_t* out, std::uint32_t count,
                            const LeafDecodeScope& scope);
    // Two values per vertex, times 64; null out passes over the fields.
    static void readTexCoords(os::BitReader& bits, std::int32_t* out, std::uint32_t count,
                              const LeafDecodeScope& scope);
    // One colour per vertex (r, g, b, a from the low byte); old-palette
    // entries are widened to full range and made opaque.
    static void readColours(os::BitReader& bits, std::uint32_t* out, std::uint32_t count,
                            const LeafDecodeScope& scope, bool oldPalette);

    // The name reference that opens a name record (and the sub-entries of
    // point groups): the name id, -1 without one; the alternative list is
    // passed over, its position kept when alternativeNames is given.
    static std::int32_t readNameReference(os::BitReader& bits, const LeafDecodeScope& scope,
                                          std::uint64_t* alternativeNames);
    // The name record in form 1, 2 or 3 (3 always has an anchor, 1 never).
    static void readNameRecord(os::BitReader& bits, const LeafDecodeScope& scope, MapNameRecord& out,
                               bool firstInGroup, std::uint32_t form);
};

// Triangle index lists of count entries (three per triangle), 16-bit
// indices that wrap.  A null out reads the same fields and stores nothing.
class TriangleIndices {
public:
    static void readRelativeStrips(os::BitReader& bits, const LeafDecodeScope& scope, std::uint16_t* out,
                                   std::uint32_t count, std::uint16_t base = 0);
    static void readAbsoluteStrips(os::BitReader& bits, const LeafDecodeScope& scope, std::uint16_t* out,
                                   std::uint32_t count, std::uint16_t base);
    // Fans (base, k - 1, k) per run, or (first run length 0) a dropped ring
    // list and relative strips.
    static void readFans(os::BitReader& bits, const LeafDecodeScope& scope, std::uint16_t* out,
                         std::uint32_t count, std::uint16_t base);
    // The fan form with its run lengths kept: rings gets the ring lengths and
    // a terminating 0 (room for ringRoom entries, the 0 included), out the
    // triangles when it is not null.  Returns the ring lengths stored.
    static std::uint32_t readRings(os::BitReader& bits, const LeafDecodeScope& scope, std::uint16_t* rings,
                                   std::uint32_t ringRoom, std::uint16_t* out, std::uint32_t count,
                                   std::uint16_t base);

    static void skipRelativeStrips(os::BitReader& bits, const LeafDecodeScope& scope, std::uint32_t count) {
        readRelativeStrips(bits, scope, nullptr, count);
    }
    static void skipAbsoluteStrips(os::BitReader& bits, const LeafDecodeScope& scope, std::uint32_t count) {
        readAbsoluteStrips(bits, scope, nullptr, count, 0);
    }
    static void skipFans(os::BitReader& bits, const LeafDecodeScope& scope, std::uint32_t count) {
        readFans(bits, scope, nullptr, count, 0);
    }
};

}  // namespace map
