// The draw pass over a group section's objects: what the object decoder
// hands it, it draws.  An object whose geometry the map's DecodedObjectCache
// holds is drawn from its row (lines in the line pass unless hidden at their
// z-row; areas in the area pass, raised ones deferred while the draw state
// lacks option 0x2, flat ones filled when visible and large enough);
// otherwise its geometry is decoded into a new row (or, when the cache
// refuses, into the map's point buffer or the road point pool) and drawn
// the same way.  The object decoder is instantiated over it
// (GroupObjectConsumer).
#pragma once

#include <cstdint>
#include <optional>

#include "base/collections/Vector.h"
#include "map/decode/DrawRows.h"
#include "map/decode/GroupConsumer.h"

namespace map {

class GroupSectionReader;

class DrawConsumer {
public:
    static constexpr GroupConsumerKind kind = GroupConsumerKind::Draw;

    // The walk's parameters (their context draws), the map's traits, its
    // cache (null: none) and the painter's deferred list (null: none kept).
    DrawConsumer(MapDrawParams& params, const MapLineTraits& traits, DecodedObjectCache* cache,
                 os::Vector<std::uint32_t>* deferred);
    // The reader's cache, deferred list and style family.
    DrawConsumer(GroupSectionReader& reader, MapDrawParams& params);

    DecodedObject& object() { return object_; }
    // Names the object (its cache key and mesh key); a flat-only object is
    // passed over while the frame's draw state lacks option 0x2.
    bool wants(const DecodedObject& object, std::uint32_t cellOffset, std::uint32_t pos);
    void thickSegment(GeometryCall& call);
    void area(GeometryCall& call);
    void refinedPart(GeometryCall& call, std::uint16_t rings);
    bool outline(GeometryCall& call, std::uint16_t rings);
    void finish(GeometryCall& call, std::uint32_t cellOffset, std::uint32_t pos);

    // Looks the key up; the row found (or none) is read into object().
    bool probe(std::uint32_t key);
    // Draws the object from the row found by probe.  A box still unknown in
    // the cell takes the row's rectangle and the row is drawn only when that
    // is visible.
    void fromRow(GeometryCall& call, std::uint32_t pos);

    // The single-part outline without refinements: its points straight
    // into a line row; true when it was handed on.
    bool decodePointRun(GeometryCall& call);

private:
    bool isVisible(const ObjectBox& box) const;
    // The object's box in its cell (learned from the points when unknown)
    // as its rectangle; true when it may be drawn.
    bool placeObject(MapDecodeContext& ctx, const os::Point* points, std::uint32_t count);
    void ringOrderedPart(GeometryCall& call, std::uint16_t rings);
    void ringOnlyPart(GeometryCall& call, std::uint16_t rings);
    void closeRing();
    std::uint16_t readOutlinePoints(GeometryCall& call, os::Point* out, std::uint16_t n);
    void skipPart(GeometryCall& call, std::uint16_t rings, bool outlineOnly);

    DrawPass pass_;
    DecodedObject object_;
    std::uint32_t key_ = 0;
    // The area whose parts are being decoded into one row.
    std::optional<MeshRowWriter> mesh_;
    bool ringOrdered_ = false;
    std::uint16_t* meshIndices_ = nullptr;
    std::uint32_t meshIndexRoom_ = 0;
    std::uint32_t indexTotal_ = 0;
    std::uint32_t vertexTotal_ = 0;
    // Ring-ordered mesh: the front run, where the moved blocks start, and
    // where the current ring's indices begin.
    std::uint32_t front_ = 0;
    std::uint32_t back_ = 0;
    std::uint32_t ringIndexStart_ = 0;
    std::uint32_t ringVertexStart_ = 0;
    // Reused: each vertex's ring position, and the refinements of a part.
    os::Vector<std::uint32_t> ringPosition_;
    os::Vector<std::uint32_t> refinementEdges_;
    os::Vector<std::uint32_t> refinementCounts_;
};

static_assert(CachingGroupConsumer<DrawConsumer>);

}  // namespace map
