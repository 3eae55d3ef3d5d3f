// The label pass over a map's group sections: hands the names (or numbers)
// of objects to the render context's label layout.  Lines and other objects
// that are not areas are decoded for their points; areas and thick segments
// are only passed over, and the skipping reader's anchor places their
// label.  Objects whose row the map's object cache holds are labelled from
// the row without their geometry.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "map/decode/ConsumerGeometry.h"
#include "map/decode/GroupConsumer.h"

namespace map {

class LabelConsumer {
public:
    explicit LabelConsumer(MapDrawParams& params) : params_(params) {}

    DecodedObject& object() { return object_; }
    // Areas and thick segments (class 0) are not decoded.
    bool wants(const DecodedObject& object, std::uint32_t cellOffset, std::uint32_t pos);
    void thickSegment(GeometryCall& call);
    void area(GeometryCall& call);
    void refinedPart(GeometryCall& call, std::uint16_t rings);
    // Fills the line label: the points only while the object's box is
    // visible.
    bool outline(GeometryCall& call, std::uint16_t rings);
    void finish(GeometryCall& call, std::uint32_t cellOffset, std::uint32_t pos);

    // The anchor the skipping reader gave for an area or thick segment that
    // was passed over (the first part's, for several parts).
    void passedOver(const os::Point3& anchor);
    // Labels a named object from its cached row (the object read from it).
    void labelRow(const DecodedObject& row, std::uint32_t key);

private:
    void pointLabel(os::Point3 anchor, std::uint8_t height, const os::String& text, std::uint16_t type);
    void takeMesh(const MapDecodeContext& ctx, const DecodedShape& shape);

    MapDrawParams& params_;
    DecodedObject object_;
    std::uint32_t key_ = 0;
    // The line label record.
    bool lineReady_ = false;
    const os::Point* linePoints_ = nullptr;
    std::uint32_t lineCount_ = 0;
    // Where a point label goes.
    bool hasAnchor_ = false;
    os::Point3 anchor_;
    DecodedShape batch_;
    os::String text_;
};

static_assert(GroupObjectConsumer<LabelConsumer>);

}  // namespace map
