// The geometry of the objects in the cells of group sections: coded
// coordinates, shared edges between the parts of one object, triangulations,
// thick segments, edge refinements, area anchors and the cell's trailer
// records.  The coders are the TINS level record's field coders; everything
// here only reads bits and writes into the caller's point and index storage.
//
// Map data is untrusted: a field the map does not define, and every count
// that would size a buffer or a loop past what it may (a part beyond the
// point buffer, a triangulation under three vertices, a strip past its list,
// refinements out of order or outside the ring) throw os::IOException
// ("IO Exception", -1).  Nothing is written past a buffer.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/streams/BitReader.h"
#include "map/formats/decoding/FieldCoders.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/formats/decoding/TinsNodes.h"

namespace map {

// A planar point widens z to take in 0.
ObjectBox& extendBox(ObjectBox& box, os::Point p);
ObjectBox& extendBox3(ObjectBox& box, const os::Point3& p);
ObjectBox& uniteBoxes(ObjectBox& box, const ObjectBox& other);

// A cell's record is its node of the drawing tree (kind 9, or the reader's
// standalone record): the geometry decoders fill the boxes of its objects and
// keep its running point; the cell readers own the rest.
using SectionDrawState = TinsInnerNode;

// The field coders the geometry reads, taken from the map's level record.
// A null or unloaded coder is a field the map does not define.
struct GeometryCoders {
    const TripleCoder* firstAbsolute = nullptr;
    const TripleCoder* firstRelative = nullptr;
    const TripleCoder* delta = nullptr;
    const Int16Coder* pointCount = nullptr;
    const Int16Coder* stripLength = nullptr;
    const Int16Coder* width = nullptr;
    const Int16Coder* indexDelta = nullptr;
    const Int16Coder* refinementEdge = nullptr;
    const Int16Coder* refinementCount = nullptr;
    const Int16Coder* refinementSplit = nullptr;
    // The trailer's six codes, read without a base.
    std::array<const PrefixCodeTable*, 6> trailer{};
    // Bits of an optional trailer value, plus one.
    std::uint8_t trailerValueWidth = 1;
};

// The decoding state one painter shares with all its decoders: the geometry
// side.  Points in the buffer are os::Point (planar) or os::Point3 (heights),
// capacity counts points of that kind.
struct MapDecodeContext {
    std::uint8_t shift = 0;
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    // Q16: the square of the view's horizontal scale factor and its inverse.
    std::int32_t offsetFactorY = 65536;
    std::int32_t offsetFactorX = 65536;

    std::int32_t* points = nullptr;
    std::uint16_t capacity = 0;
    os::Vector<std::uint16_t> indices;
    // For each coarse vertex, where in the index list a triangle holding its
    // ring edge starts; filled for the appending refinements.
    os::Vector<std::uint32_t> edgeTable;

    bool mergeRefinements = false;
    bool standalone = false;

    std::uint16_t* batchIndices = nullptr;
    std::uint16_t vertexTotal = 0;
    std::uint16_t indexTotal = 0;
    std::uint16_t vertexBase = 0;

    os::Point3 partAnchor;
    std::uint32_t pos = 0;
    std::uint32_t partIndex = 0;
    std::int16_t insertAt = -1;
    std::int16_t nextEdge = -1;
    std::int16_t nextInsertAt = -1;

    SectionDrawState* cell = nullptr;
    // The current object's record: a leaf of the cell, or the reader's
    // placeholder while a cell is read standalone.
    TinsNode* object = nullptr;

    os::Point3 edgeS0;
    os::Point3 edgeS1;

    // Coded points (refinement points included) read for the current
    // object; the object decoder starts it at 0.  An object's vertices are
    // numbered in 16 bits, so more than kMaxObjectPoints is damage: the
    // bound keeps codes that take no bits from spinning through counts.
    static constexpr std::uint32_t kMaxObjectPoints = 0xFFFF;
    std::uint32_t pointsRead = 0;

    // Shift and base for a map whose coordinates keep precision bits.
    void setOrigin(std::int32_t originX, std::int32_t originY, std::uint32_t precision);
    // k: the Q16 horizontal scale factor of the render context.
    void setScaleFactor(std::int32_t k);
};

// Field reads; each throws when the field is not defined.
os::Point3 readPoint(const TripleCoder* code, os::BitReader& bits);
void skipPoint(const TripleCoder* code, os::BitReader& bits);
// x and y only, whatever the coder stores.
void readPoint2(const TripleCoder* code, os::BitReader& bits, os::Point& out);
std::int16_t readValue(const Int16Coder* code, os::BitReader& bits);
void skipValue(const Int16Coder* code, os::BitReader& bits);
// Reads nothing for a field whose code takes no bits.
void skipValueUnlessEmpty(const Int16Coder* code, os::BitReader& bits);

// v << shift, 0 for a shift of 32 or more, wrapping.
std::int32_t shiftCoordinate(std::int32_t v, std::uint32_t shift);

enum class FirstPoint {
    // Areas, meshes, lines and centroids: later parts start at partAnchor.
    Anchored,
    // Outlines and the box-center anchor: always the cell's running point.
    CellRelative
};

struct PartRequest {
    bool absolute = false;
    bool heights = false;
    FirstPoint firstPoint = FirstPoint::Anchored;
    // Coded points, or 0 to read the count.
    std::uint16_t count = 0;
    // The first point slot of the part in the buffer.
    std::uint32_t slot = 0;
    // Widen the current object's box when it is unknown.
    bool fillBox = true;
};

// Decodes one part's points (and the shared edge of the part before it)
// into the point buffer; keeps the running point, partAnchor and the edge to
// share with the next part.  Returns the vertex count.
std::uint16_t decodePart(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                         const PartRequest& request);
// Widens the current object's box in its cell by count points at slot of
// the point buffer while the box is unknown and the context is not
// standalone; for decoders that place vertices after decodePart (inserted
// refinements).
void fillObjectBox(MapDecodeContext& ctx, std::uint32_t slot, std::uint32_t count, bool heights);
// Keeps the cell's running point current without a point buffer.
void skipFirstPoint(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits, bool absolute);

// Reads the triangulation of a part of v vertices: 3v - 6 entries into out
// (room entries), vertex numbers counted from first.  With edgeTable (v
// entries) the ring edges' triangle positions are recorded.
std::uint32_t readTriangulation(const GeometryCoders& coders, os::BitReader& bits, std::uint16_t v,
                                std::uint16_t first, std::uint16_t* out, std::uint32_t room,
                                std::uint32_t* edgeTable);
// Into the context's index vector, numbered from 0.
std::uint32_t readTriangulation(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                                std::uint16_t v, bool withEdgeTable = false);
void skipTriangulation(const GeometryCoders& coders, os::BitReader& bits, std::uint16_t v);

// Four corners at slot..slot+3 and the triangles (0,1,2), (0,2,3) in the
// context's index vector.
void decodeThickSegment(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                        bool absolute, bool heights, std::uint32_t slot);

// The midpoint of an edge in shifted units.
os::Point refinementMidpoint(os::Point p, os::Point q, std::uint32_t shift);

// Applies a part's refinements by inserting each chain into the ring of n
// coarse vertices at slot; returns the refined count.  Triangles are
// skipped for triangulated parts.
std::uint16_t insertRefinements(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                                std::uint32_t slot, std::uint16_t n, std::uint16_t refinements, bool heights,
                                bool triangulated);

// The batch form: the coarse part of n vertices at slot, numbered from
// first, its triangles in indices[0, indexCount) with the context's edge
// table filled by readTriangulation.  New points go behind the vertices
// present; the triangles are stitched in.  vertexCount and indexCount grow.
void appendRefinements(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                       std::uint32_t slot, std::uint16_t n, std::uint16_t first, std::uint16_t refinements,
                       bool heights, std::uint16_t* indices, std::uint32_t room, std::uint32_t& indexCount,
                       std::uint16_t& vertexCount);

// With ctx, the points passed over count against its object's points.
void skipRefinements(const GeometryCoders& coders, os::BitReader& bits, std::uint16_t refinements,
                     bool triangulated, MapDecodeContext* ctx = nullptr);

struct MeasureRequest {
    std::uint16_t rings = 1;
    bool absolute = false;
    bool measure = true;
    std::uint16_t count = 0;
    bool outlineOnly = false;
};

// Reads a part without storing it and leaves the reader behind its
// triangulation and refinements; with a centroid asked for, anchor is the
// area-weighted centroid (the first vertex for a ring without area).
void measurePart(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                 const MeasureRequest& request, os::Point3& anchor);

// The center of a thick segment's bounding box, or (0, 0, 0) when not
// computed; the reader ends behind the width either way.
os::Point3 thickSegmentAnchor(MapDecodeContext& ctx, const GeometryCoders& coders, os::BitReader& bits,
                              bool absolute, bool compute);

// A cell's trailer header may give the first two box values once for all
// records.
struct TrailerBase {
    bool present = false;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
};

struct TrailerRecord {
    bool hasBox = false;
    std::array<std::int32_t, 4> box{};
    std::uint32_t textByte = 0;
    std::uint32_t textBit = 0;
    std::uint32_t textBits = 0;
    std::uint32_t entryCount = 0;
    // Where the entries start.
    std::uint32_t entriesByte = 0;
    std::uint32_t entriesBit = 0;
};

// The bit position of the reader from the start of its stream.
std::uint64_t bitPosition(const os::BitReader& bits);

// Reads a record up to its entries; skipTrailerEntries passes over them.
void readTrailerRecord(const GeometryCoders& coders, os::BitReader& bits, const TrailerBase& base,
                       TrailerRecord& out);
void skipTrailerEntries(const GeometryCoders& coders, os::BitReader& bits, std::uint32_t count);

}  // namespace map
