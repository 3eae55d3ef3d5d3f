// The object search over a map's group sections: every object that is
// decoded, visible and passes the walk's search filter adds its address
// (the cell's bit offset, the index in the cell from bit 27) to the walk's
// result list, once even when it is found twice in a row.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "map/decode/ConsumerGeometry.h"
#include "map/decode/GroupConsumer.h"

namespace map {

class GroupSectionReader;

class SearchConsumer {
public:
    static constexpr GroupConsumerKind kind = GroupConsumerKind::Search;

    SearchConsumer(GroupSectionReader&, MapDrawParams& params) : params_(params) {}
    explicit SearchConsumer(MapDrawParams& params) : params_(params) {}

    DecodedObject& object() { return object_; }
    // Lines whose type the view does not draw at their z-row are passed over.
    bool wants(const DecodedObject& object, std::uint32_t cellOffset, std::uint32_t pos);
    void thickSegment(GeometryCall& call);
    void area(GeometryCall& call);
    void refinedPart(GeometryCall& call, std::uint16_t rings);
    bool outline(GeometryCall& call, std::uint16_t rings);
    void finish(GeometryCall& call, std::uint32_t cellOffset, std::uint32_t pos);

    // The search record of the last shape decoded, until finish: its
    // counts (the points planar, from the context's point buffer; the
    // indices in its index vector) and whether its box is out of view.
    const DecodedShape& shape() const { return shape_; }
    bool hidden() const { return hidden_; }

private:
    void take(MapDecodeContext& ctx, const DecodedShape& shape);
    bool passesFilter(const MapDecodeContext& ctx);

    MapDrawParams& params_;
    DecodedObject object_;
    DecodedShape shape_;
    DecodedShape batch_;
    ObjectBox box_;
    bool hidden_ = false;
    os::String text_;
};

static_assert(GroupObjectConsumer<SearchConsumer>);

}  // namespace map
