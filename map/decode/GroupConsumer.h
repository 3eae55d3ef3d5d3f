// What the object decoder of group sections asks of the consumer it is
// instantiated for.  The cell walk and the object decoder are written once
// (templates over the consumer, map/decode/ObjectDecoder.h); the six
// consumers (draw pass, label pass, object search, object visitor, object
// locator, point extractor) differ only in these members.  Each geometry
// member is the consumer's member of the geometry decoder family: it reads
// exactly the bits of its shape, so that the reader ends where a full decode
// ends, and hands its result on.
//
// GroupSectionReader::drawGroupSection makes its consumers as
// C(GroupSectionReader&, MapDrawParams&); the reader lends them its object
// cache and deferred-object list.
#pragma once

#include <concepts>
#include <cstdint>

#include "base/streams/BitReader.h"
#include "map/cache/DecodedObjectCache.h"
#include "map/formats/geometry/GroupGeometry.h"

namespace map {

struct MapDrawParams;

enum class GroupConsumerKind : std::uint8_t { Draw, Label, Search, Visitor, Locator, Extractor };

// How the decoder calls the geometry members: the first point of the cell's
// first object is absolute, every later object's relative to the cell's
// running point.  The context's pos is the object's index in its cell.
struct GeometryCall {
    MapDecodeContext& ctx;
    const GeometryCoders& coders;
    os::BitReader& bits;
    MapDrawParams& params;
    bool absolute = false;
    // The bit offset of the object's cell: with pos, the object's address
    // (cellOffset | pos << 27) and its cache key.
    std::uint32_t cellOffset = 0;
};

template <class C>
concept GroupObjectConsumer = requires(C c, GeometryCall& call, const DecodedObject& object,
                                       std::uint16_t rings, std::uint32_t cellOffset, std::uint32_t pos) {
    // Which of the six this is: the cell walk and the decoder take the
    // steps that belong to one consumer (cache probes, anchors of named
    // areas in the label pass, style switches) by it.
    { C::kind } -> std::convertible_to<GroupConsumerKind>;
    // The record the decoder fills.
    { c.object() } -> std::same_as<DecodedObject&>;
    // Before the geometry: false when this consumer has no use for the
    // object's geometry (not the wanted index, a line type the view does not
    // draw, a flat-only object, a kind the search filter has no types of);
    // the decoder then passes it over.
    { c.wants(object, cellOffset, pos) } -> std::same_as<bool>;
    // Group A: a thick segment (two points and a width).
    { c.thickSegment(call) } -> std::same_as<void>;
    // Group B: the only part of an area, without refinements.
    { c.area(call) } -> std::same_as<void>;
    // Group C: one part of an area with its rings (the coarse ring and its
    // refinement records); the context's part index, insert position and
    // next edge are set.  The object's box in the cell record is left to
    // finish(), which sees every part.
    { c.refinedPart(call, rings) } -> std::same_as<void>;
    // Group D: an outline; rings 1 has no refinements.  The draw pass
    // answers whether the outline was handed on.
    { c.outline(call, rings) } -> std::same_as<bool>;
    // After the object was read to its end, its geometry built or passed
    // over (a cache hit, hidden, not wanted): what the consumer does with it
    // (append a result, add labels, update its row).  Not called for an
    // object the decoder left early.
    { c.finish(call, cellOffset, pos) } -> std::same_as<void>;
};

// The draw and label passes take what the map's DecodedObjectCache holds.
template <class C>
concept CachingGroupConsumer = GroupObjectConsumer<C> &&
    requires(C c, GeometryCall& call, std::uint32_t key, std::uint32_t pos) {
    // Looks the object's key up and keeps the row found (or none) in
    // object(); true when the row holds the object.  The cell walk probes
    // before an object whose record came from the section cache, the
    // decoder after the header of one created now.
    { c.probe(key) } -> std::same_as<bool>;
    // Draws or labels the object from the row found: by the cell walk
    // when the object can be skipped, else at the start of the decoder,
    // which then passes the geometry over.
    { c.fromRow(call, pos) } -> std::same_as<void>;
};

// The label pass places the names of areas and thick segments at the anchor
// the skipping form of their geometry yields (z not yet raised).
template <class C>
concept AnchoringGroupConsumer = GroupObjectConsumer<C> && requires(C c, GeometryCall& call, os::Point3 p) {
    { c.anchor(call, p) } -> std::same_as<void>;
};

}  // namespace map
