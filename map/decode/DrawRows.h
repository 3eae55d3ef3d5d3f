// The draw pass decodes an object's geometry straight into a row of the
// map's DecodedObjectCache, so that later frames draw it without reading its
// bits again.  A row writer reserves the row (or, when the cache refuses,
// falls back to the map's point buffer, or for roads to the frame's road
// point pool), lays out the row's index space, and closes the row when the
// object is done, also when decoding throws.  The hand-offs take a decoded
// object to the screen: areas filled (raised ones deferred until the map is
// drawn), lines to the road queue or drawn at once.
#pragma once

#include <cstdint>
#include <exception>

#include "base/collections/Vector.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/decode/RoadLines.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace map {

class MapRenderContextSeam;
struct MapDrawParams;

// What the draw pass keeps across the objects of a walk.
struct DrawPass {
    MapDrawParams* params = nullptr;
    MapLineTraits traits;
    // Null for a map without one: every object is decoded every frame.
    DecodedObjectCache* cache = nullptr;
    // The painter's list of raised areas drawn after the map (row numbers);
    // null keeps none.
    os::Vector<std::uint32_t>* deferred = nullptr;
    // Reused by every object: the part list of an object without row space.
    os::Vector<std::uint16_t> parts;
};

class RowWriter {
public:
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    ~RowWriter() { close(std::uncaught_exceptions() <= exceptions_); }

    // Lays out the index space for a indices and parts parts; base is the
    // vertex number of the object's first point (0: rows number their own
    // points).  A raised object with a row keeps its indices in the row,
    // every other object in the context's index vector.  When the cache
    // refuses the space the row is taken out again and the object decoded
    // uncached and flat; call it before any point is decoded.  Returns
    // where the a indices go.
    std::uint16_t* reserveIndices(std::uint32_t a, std::uint16_t& base, std::uint32_t parts);
    // The last a indices are not used.
    void dropIndices(std::uint32_t a);
    // The last a reserved points are not used.
    void dropPoints(std::uint32_t a);
    // Appends a ring of vertices to the part list.
    void addPart(std::uint16_t vertices);
    // Closes the row: its index space cut to what was used and its box and
    // name written; a row whose decoding threw is taken out (it would be
    // drawn half-written in later frames).  Gives back a road point run that
    // nobody took over and puts the context's point buffer back.
    void end() { close(true); }
    // The same when decoding failed: the row is taken out.
    void abandon() { close(false); }

    // Where the points go (row, road point pool or the map's point buffer).
    os::Point* points() const { return points_; }
    std::uint32_t reserved() const { return reserved_; }
    std::uint16_t* indices() const;
    std::uint32_t indexCount() const { return indexCount_; }
    bool indicesInRow() const { return raised_; }
    // The map's own point buffer, free while the row takes the points.
    std::int32_t* mapPoints() const { return mapPoints_; }
    std::uint16_t mapCapacity() const { return mapCapacity_; }
    // Points the object at its points, part list and (raised rows) vertex
    // list, for the hand-off.
    void expose();
    RoadRun& roadRun() { return roadRun_; }

    // False once the object was drawn: end then only updates the row.
    bool commit = true;

protected:
    RowWriter(MapDecodeContext& ctx, DecodedObject& object, DrawPass& pass);
    void target(os::Point* points, std::uint32_t count);
    void close(bool keep);

    MapDecodeContext& ctx_;
    DecodedObject& object_;
    DrawPass& pass_;
    MapRenderContextSeam* frame_;
    std::int32_t* mapPoints_;
    std::uint16_t mapCapacity_;
    int exceptions_;
    os::Point* points_ = nullptr;
    std::uint32_t reserved_ = 0;
    std::uint16_t* block_ = nullptr;
    bool raised_ = false;
    std::uint32_t indexCount_ = 0;
    std::uint16_t* partList_ = nullptr;
    std::uint32_t partRoom_ = 0;
    std::uint32_t partsUsed_ = 0;
    RoadRun roadRun_;
    bool ended_ = false;
};

// An area's row: its points, then for a raised object its triangles.
class MeshRowWriter : public RowWriter {
public:
    MeshRowWriter(MapDecodeContext& ctx, DecodedObject& object, DrawPass& pass)
        : RowWriter(ctx, object, pass) {}
    // Room for count points under key; without a row the map's point buffer
    // takes them.
    void begin(std::uint32_t count, std::uint32_t key);
};

// A line's row (height 255).  Without a row a road's points go to the road
// point pool, which the road queue then takes over.
class OutlineRowWriter : public RowWriter {
public:
    OutlineRowWriter(MapDecodeContext& ctx, DecodedObject& object, DrawPass& pass)
        : RowWriter(ctx, object, pass) {}
    void begin(std::uint32_t count, std::uint32_t key);
};

// In the area pass: a raised object with a row is deferred while the frame's
// draw state lacks option 0x2; anything else is filled when its rectangle is
// visible and large enough on screen.  Nothing in other passes.
void handOff(DrawPass& pass, const DecodedObject& object);
// In the line pass, unless the frame hides the type at its z-row: the line
// to the road queue (taking over run when given) or drawn at once.
void lineHandOff(DrawPass& pass, const DecodedObject& object, RoadRun* run);

}  // namespace map
