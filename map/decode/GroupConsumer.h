// What the object decoder of group sections asks of the consumer it is
// instantiated for.  The cell walk and the object decoder are written once
// (templates over the consumer); the six consumers (draw pass, label pass,
// object search, object visitor, object locator, point extractor) differ
// only in these members.  Each geometry member is the consumer's member of
// the geometry decoder family: it reads exactly the bits of its shape, so
// that the reader ends where a full decode ends, and hands its result on.
#pragma once

#include <concepts>
#include <cstdint>

#include "base/streams/BitReader.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace map {

struct MapDrawParams;

// How the decoder calls the geometry members: the first point of the cell's
// first object is absolute, every later object's relative to the cell's
// running point.
struct GeometryCall {
    MapDecodeContext& ctx;
    const GeometryCoders& coders;
    os::BitReader& bits;
    MapDrawParams& params;
    bool absolute = false;
};

template <class C>
concept GroupObjectConsumer = requires(C c, GeometryCall& call, const DecodedObject& object,
                                       std::uint16_t rings, std::uint32_t cellOffset, std::uint32_t pos) {
    // The record the decoder fills.
    { c.object() } -> std::same_as<DecodedObject&>;
    // Before the geometry: false when this consumer has no use for the
    // object's geometry (not the wanted index, a line type the view does not
    // draw); the decoder then passes it over.
    { c.wants(object, cellOffset, pos) } -> std::same_as<bool>;
    // Group A: a thick segment (two points and a width).
    { c.thickSegment(call) } -> std::same_as<void>;
    // Group B: the only part of an area, without refinements.
    { c.area(call) } -> std::same_as<void>;
    // Group C: one part of an area with its rings (the coarse ring and its
    // refinement records); the context's part index, insert position and
    // next edge are set.
    { c.refinedPart(call, rings) } -> std::same_as<void>;
    // Group D: an outline; rings 1 has no refinements.  The draw pass
    // answers whether the outline was handed on.
    { c.outline(call, rings) } -> std::same_as<bool>;
    // After the object was read to its end (or passed over): what the
    // consumer does with it (append a result, add labels, update its row).
    { c.finish(call, cellOffset, pos) } -> std::same_as<void>;
};

}  // namespace map
