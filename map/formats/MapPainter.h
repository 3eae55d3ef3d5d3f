// The door from the 3D model maps to the map renderer.  The renderer decodes
// and draws TINS drawing data; the maps only fill a request (DrawStyle) and
// hand it over.  The renderer lives above the map area, so the map area
// declares what it needs here and the renderer installs itself at start-up.
// Until one is installed, a 3D model map describes, lists and draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry/Geometry.h"
#include "map/formats/MapObjectSink.h"

namespace os {
class LocalizedNames;
}

namespace map {

class AdditionalIndex;
class MapRenderContext;
class ObjectSelection;
class TinsDataBlock;
class VectorMapBase;
struct SearchItem;

// Limits a walk to the objects near a point: those within radius metres of
// center whose type the selection admits (null admits every type).
class ProximityQuery {
public:
    ProximityQuery(const os::Point& center, std::int32_t radius, ObjectSelection* selection);

    const os::Point& center() const { return center_; }
    std::int32_t radius() const { return radius_; }
    ObjectSelection* selection() const { return selection_; }
    // The map units that the radius covers around the center.
    std::int32_t width() const { return area_.width(); }
    std::int32_t height() const { return area_.height(); }

private:
    os::Point center_;
    std::int32_t radius_;
    ObjectSelection* selection_;
    os::Rect area_;
};

// The request record of one renderer run.
struct DrawStyle {
    enum Mode : std::uint8_t { kDescribe = 1, kDraw = 2 };

    TinsDataBlock* data = nullptr;
    std::uint8_t mode = kDraw;
    // 0: the first tree of the data, 1: the second.
    std::uint8_t tree = 0;
    std::uint8_t flagByte = 1;
    // The record mode 1 fills; with no object id set in it, a mode-1 run
    // collects the ids of every object into objectIds.
    SearchItem* info = nullptr;
    std::uint32_t requestFlags = 0;
    os::Point extraPoint{0, 0};
    std::uint8_t level = 0;
    std::uint8_t detail = 0;
    // The object's level index and point count, for decoding its points.
    std::uint8_t levelIndex = 0;
    std::uint32_t pointCount = 0;
    // Receives pointCount points when an object's points are decoded.
    os::Point* pointsOut = nullptr;
    // Mode 2 within this rectangle (empty: the whole data).
    os::Rect area;
    // The view's level scale, from the render context.
    std::int32_t levelScale = 0;
    // Collect what the walk produces for the later label and model passes.
    bool collect = false;
    os::Rect secondArea;
    MapObjectSink* sink = nullptr;
    std::vector<std::uint32_t>* objectIds = nullptr;
    ObjectSelection* selection = nullptr;
    const ProximityQuery* proximity = nullptr;
    void* labelSink = nullptr;
    std::int32_t pass = 0;
    std::int32_t lineWidthFactor = 0;
    std::int32_t value = 0;
};

// Fills what a frame gives every request: the level scale, the skin's line
// width factor and the clip rectangle widened by the search margin.
void prepareDrawStyle(DrawStyle& style, const MapRenderContext& context);

// What the renderer knows of the last object it described: its district
// record, category, street record and code list reference (0 = none).
struct DescribedObjectReferences {
    std::uint32_t district = 0;
    std::uint32_t category = 0;
    std::uint32_t street = 0;
    std::uint32_t codeList = 0;
};

// The renderer's working record for one 3D model map.  The map creates,
// prepares and frees it; only the renderer fills it.
struct ObjectDrawingCache {
    static constexpr std::uint32_t kEmptySlot = 0x00FFFFFF;

    std::vector<std::uint32_t> slots;
    std::uint32_t mask = 0;
    std::vector<std::uint8_t> records;  // 48 bytes each
    std::vector<os::Point> points;
    std::vector<std::uint8_t> names;
    std::uint32_t counter = 0;
    os::Rect bounds;

    // Counter 0, bounds empty and, on the first call, 8192 empty slots.
    void prepare();
};

class MapPainter {
public:
    virtual ~MapPainter();

    // Runs a request over its data: mode 1 describes (or lists) objects,
    // mode 2 draws them into the request's sink and ids.
    virtual void drawMap(TinsDataBlock& data, DrawStyle& style) = 0;
    // Draws the data straight onto the context's screen painter.
    virtual void drawPlain(MapRenderContext& context, TinsDataBlock& data) = 0;
    // drawMap, then finishes what the request's sink collected.
    virtual void drawAndFinish(TinsDataBlock& data, DrawStyle& style) = 0;
    virtual DescribedObjectReferences lastReferences() const = 0;
    // The code list reading and the additional index contribution of the
    // maps whose object codes only the renderer understands.
    virtual bool readObjectCodesChecked(VectorMapBase& map, const SearchItem& item,
                                        std::vector<os::LocalizedNames>& out) = 0;
    virtual void contributeAdditionalIndex(VectorMapBase& map, TinsDataBlock& data,
                                           AdditionalIndex& index) = 0;

    // The installed renderer; null until one is installed.  Not owned.
    static MapPainter* installed();
    static void install(MapPainter* painter);

protected:
    MapPainter() = default;
    MapPainter(const MapPainter&) = default;
    MapPainter& operator=(const MapPainter&) = default;
};

}  // namespace map
