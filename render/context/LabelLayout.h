// What the render context asks of the label layout of its map window: the
// area a label pass decodes, the tiles it keeps, the pinned labels and the
// queues labels go into.  The layout itself belongs to the label drawing;
// a context without one draws no labels and answers 0 for it.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "render/context/WeatherPlace.h"

namespace graphics {
class Painter;
}

namespace map {
struct PointLabelRequest;
}

namespace render {

class MapRenderContext;
struct LabelStyle;

// A label kept on the map while the user looks at its object.
struct PinnedLabel {
    os::String text;
    os::Point point{0, 0};
    // The pixel rectangle the label had when it was pinned.
    os::Rect rect;
    const void* object = nullptr;
    std::uint16_t type = 0;
    std::uint8_t flagA = 0;
    std::uint8_t flagB = 0;
    // Set while the layout holds a pinned label for this record.
    bool pinned = false;
};

class LabelLayout {
public:
    virtual ~LabelLayout() = default;

    // --- the label pass's area (map units) ---
    virtual os::Rect decodeArea() const = 0;
    virtual bool areaHoldsPoint(const os::Point& p) const = 0;
    virtual bool areaOverlaps(const os::Rect& r) const = 0;
    // Takes the layout's lock for a label pass, and leaves it.
    virtual void beginCollect() = 0;
    virtual void endCollect(bool dirtyOnly) = 0;

    // --- tiles ---
    virtual bool hasMissingTiles() const = 0;
    virtual bool hasDirtyTiles() const = 0;
    virtual void dirtyTileRects(os::Vector<os::Rect>& out) const = 0;
    virtual void markDirty(const os::Vector<os::Rect>& rects) = 0;
    virtual std::int32_t computeDecodeArea(MapRenderContext& ctx, bool limitByTime, bool force) = 0;
    virtual std::int32_t areaClassify(const os::Rect& r) const = 0;

    // --- the frame's passes ---
    virtual void beginFrame(MapRenderContext& ctx) = 0;
    virtual void updateVisibility(MapRenderContext& ctx) = 0;
    virtual void reset() = 0;
    virtual void drawPending(MapRenderContext& ctx) = 0;
    virtual void drawTextLabels(MapRenderContext& ctx) = 0;
    virtual void draw(MapRenderContext& ctx) = 0;
    virtual void queueTextLabel(const os::Point& p, const os::String& text) = 0;
    virtual void collectIconPoints(os::Vector<os::Point>& out) const = 0;
    // The settlements among the visible labels of the current level, as
    // places for the weather icons.
    virtual void collectWeatherPlaces(os::Vector<WeatherPlace>& out) const = 0;
    // Forgets the context it drew for (the owner changed).
    virtual void detach() = 0;

    // --- what the drawing entry points hand over ---
    virtual void addLineObstacle(const os::Point* points, std::uint32_t count, std::int32_t width,
                                 std::int32_t flags) = 0;
    // An area's label: the layout places it from the outline's points.
    virtual void queueAreaLabel(MapRenderContext& ctx, std::uint16_t type, const os::String& text,
                                std::int32_t nameId, const os::Point* points, std::uint32_t count,
                                bool flag) = 0;
    virtual void queueAreaPointLabel(MapRenderContext& ctx, std::uint16_t type, const os::String& text,
                                     const os::Point3& at) = 0;
    virtual void queueLineLabel(MapRenderContext& ctx, std::uint16_t type, std::int32_t roadClass,
                                const os::String& text, std::int32_t nameId, const os::Point* points,
                                std::uint32_t count, std::int32_t priority, std::int32_t wordA,
                                std::int32_t wordB) = 0;
    virtual void queueLineLabel3D(MapRenderContext& ctx, std::uint16_t type, std::int32_t roadClass,
                                  const os::String& text, std::int32_t nameId, const os::Point3* points,
                                  std::uint32_t count, std::int32_t priority, std::int32_t wordA,
                                  std::int32_t wordB) = 0;
    // The label and icon of a point object; typeRank orders the icons (lower
    // first), style is the skin's label style of the point.
    virtual void queuePointLabel(MapRenderContext& ctx, std::uint16_t typeRank, const LabelStyle& style,
                                 const map::PointLabelRequest& label) = 0;

    // --- pinned labels ---
    // The pixel rectangle of the visible pinned label of the record; false
    // when none shows.
    virtual bool pinnedScreenRect(const PinnedLabel& label, os::Rect& out) const = 0;
    virtual void addPinned(PinnedLabel& label) = 0;
    virtual void removePinned(const PinnedLabel& label) = 0;
    // The pinned label under the pixel rectangle: its type, point and flag.
    virtual bool pinnedAt(const os::Rect& square, std::uint16_t& type, os::Point& point,
                          std::uint8_t& flag) const = 0;

    // The layout's state bytes and its mask, read and set by the frame.
    std::uint8_t pendingMode = 0;
    std::uint8_t relayoutNeeded = 0;
    graphics::Painter* maskPainter = nullptr;
    std::uint32_t maskColour = 0;
    std::int32_t maskScale = 0;
};

}  // namespace render
