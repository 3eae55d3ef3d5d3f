// The object visitor: a walk over a map's group sections that hands every
// decoded line and mesh to the MapObjectVisitor of its parameters, planar,
// each mesh with a box made afresh from its points.
#pragma once

#include <cstdint>

#include "map/decode/ConsumerGeometry.h"
#include "map/decode/GroupConsumer.h"

namespace map {

class GroupSectionReader;

class VisitorConsumer {
public:
    static constexpr GroupConsumerKind kind = GroupConsumerKind::Visitor;

    VisitorConsumer(GroupSectionReader&, MapDrawParams& params) : params_(params) {}
    explicit VisitorConsumer(MapDrawParams& params) : params_(params) {}

    DecodedObject& object() { return object_; }
    bool wants(const DecodedObject& object, std::uint32_t cellOffset, std::uint32_t pos);
    void thickSegment(GeometryCall& call);
    void area(GeometryCall& call);
    // Every part goes into one batch, handed on by finish.
    void refinedPart(GeometryCall& call, std::uint16_t rings);
    bool outline(GeometryCall& call, std::uint16_t rings);
    void finish(GeometryCall& call, std::uint32_t cellOffset, std::uint32_t pos);

private:
    void handMesh(const MapDecodeContext& ctx, const DecodedShape& shape);

    MapDrawParams& params_;
    DecodedObject object_;
    // The object's cell offset plus its index.
    std::uint32_t meshKey_ = 0;
    DecodedShape batch_;
};

static_assert(GroupObjectConsumer<VisitorConsumer>);

}  // namespace map
