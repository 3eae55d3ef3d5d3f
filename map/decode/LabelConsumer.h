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

class GroupSectionReader;

class LabelConsumer {
public:
    static constexpr GroupConsumerKind kind = GroupConsumerKind::Label;

    LabelConsumer(GroupSectionReader& reader, MapDrawParams& params);
    // cache: the map's decoded objects; null for none.
    LabelConsumer(MapDrawParams& params, DecodedObjectCache* cache) : params_(params), cache_(cache) {}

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

    // The cache row of the key, kept in row(); true when there is one.
    bool probe(std::uint32_t key);
    // Labels the object from the row probed; nothing else is labelled for
    // it (the decoder still reads its header and passes it over).
    void fromRow(GeometryCall& call, std::uint32_t pos);
    // The anchor the skipping reader gave for an area or thick segment that
    // was passed over.
    void anchor(GeometryCall& call, os::Point3 at);

    // Labels a named object by its row: a line row along its points, a type
    // labelled at its box center at the center of the row's rectangle
    // raised by its height, any other row as an area over the row's ring.
    void labelRow(const DecodedObject& row, std::uint32_t key);
    const DecodedObject& row() const { return row_; }

private:
    void pointLabel(os::Point3 anchor, std::uint8_t height, const os::String& text, std::uint16_t type);
    void takeMesh(const MapDecodeContext& ctx, const DecodedShape& shape);
    bool labelledFromRow(std::uint32_t cellOffset, std::uint32_t pos) const;

    MapDrawParams& params_;
    DecodedObjectCache* cache_ = nullptr;
    DecodedObject object_;
    DecodedObject row_;
    // The object labelled from its row, by its address.
    bool fromRow_ = false;
    std::uint32_t rowAddress_ = 0;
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

static_assert(CachingGroupConsumer<LabelConsumer> && AnchoringGroupConsumer<LabelConsumer>);

}  // namespace map
