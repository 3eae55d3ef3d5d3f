// A label tile owner for tests: record pools, a recording drawing target,
// skin values set by the test, an optional mask that covers everything,
// and neighbour requests recorded (and answered as the test says).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/geometry/Geometry.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "render/labels/LabelRecords.h"
#include "render/labels/LabelTile.h"
#include "render/testing/RecordingLabelTarget.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"

namespace render::testing {

class TestLabelOwner : public LabelTileOwner {
public:
    struct NeighbourRequest {
        LabelTile* from = nullptr;
        os::Rect outside;
        std::int32_t direction = 0;
        std::int32_t index = 0;
        bool coarse = false;
    };
    struct PathRequest {
        LabelTile* from = nullptr;
        std::int32_t key = 0;
        std::int32_t halfHeight = 0;
        std::vector<PathPoint> points;
    };
    struct IconChoice {
        std::int32_t icon = -1;
        bool centered = true;
    };

    TestLabelOwner();
    ~TestLabelOwner() override;

    LabelRecordPools& recordPools() override { return pools; }
    StreetRegistry* streetRegistry() override { return registry; }
    LabelDrawTarget& drawTarget() override { return target; }
    const os::Rect& screenRect() const override { return screen; }
    const os::Rect& screenRect16() const override { return screen16; }
    bool hasScreenMask() const override { return masked; }
    bool isMasked(std::int32_t, std::int32_t) const override { return masked; }
    bool overlapsExcluded(const os::Rect& rect16) const override {
        return !excluded.isEmpty() && excluded.overlaps(rect16);
    }
    bool queueNeighbourLabel(LabelTile& from, const MapViewport& view, const os::Rect& outside,
                             std::int32_t direction, std::int32_t index, const MapLabel& newcomer,
                             bool coarse) override;
    bool reserveLinePath(LabelTile& from, std::int32_t key, std::int32_t halfHeight, const PathPoint* points,
                         std::uint32_t count, bool& suspended) override;

    std::int32_t scaleFactor() const override { return scale; }
    std::uint32_t mapStyleWord(std::int32_t word) const override;
    os::Point userPointMarkerSize() const override { return marker; }
    void pointIcon(const MapViewport& view, std::uint16_t type, const os::String& iconName,
                   std::uint8_t variant, LabelIconSpec& out, bool& centered) override;
    void labelIcon(MapRenderContext& frame, std::uint16_t type, const os::String& iconName,
                   std::uint8_t variant, std::int32_t screenRow, bool alternate, LabelIconSpec& out,
                   bool& centered) override;
    std::uint16_t iconSizeClass(MapRenderContext& frame, std::int32_t screenRow) override;
    bool hasOwnLabelIn(const os::String& text, const os::Rect& nameBox) const override;

    // The screen rectangles (pixels and 16.16) of a screen of that size.
    void setScreen(std::int32_t width, std::int32_t height);
    // The icon for a type: icon number (its size set on the target) and
    // whether it is centred.
    void setIcon(std::uint16_t type, std::int32_t icon, std::int32_t width, std::int32_t height,
                 bool centered);

    LabelRecordPools pools;
    RecordingLabelTarget target;
    StreetRegistry* registry = nullptr;
    os::Rect screen{0, 0, 480, 272};
    os::Rect screen16{0, 0, 480 << 16, 272 << 16};
    os::Rect excluded;
    bool masked = false;
    std::int32_t scale = 1;
    os::Point marker{8, 8};
    std::map<std::int32_t, std::uint32_t> styleWords;
    std::map<std::uint16_t, IconChoice> icons;
    // The alternate icon of contested labels: this number instead.
    std::int32_t alternateIcon = -1;
    std::uint16_t sizeClass = 0;
    // The layout's own labels: text and map point.
    std::vector<std::pair<os::String, os::Point>> ownLabels;

    // Neighbour requests answer this; the reservation of street paths too.
    bool acceptNeighbours = true;
    bool acceptPaths = true;
    bool suspendPaths = false;
    std::vector<NeighbourRequest> neighbourRequests;
    std::vector<PathRequest> pathRequests;
    std::int32_t labelIconCalls = 0;
};

// A frame begun over the calibrated 480 x 272 top-down view, for the
// label code's frame arguments.
class LabelFrame {
public:
    static constexpr FrameScreen kFrameScreen{480, 272, 0};

    explicit LabelFrame(const MapViewport& view = calibratedView());
    ~LabelFrame();
    LabelFrame(const LabelFrame&) = delete;
    LabelFrame& operator=(const LabelFrame&) = delete;

    // The calibrated view at one tile pixel per map unit (at the equator),
    // for tiles whose pixels are easy to count.
    static MapViewport unitView();
    // The map point at the centre of the calibrated view.
    static os::Point viewCenter();

    graphics::Bitmap page;
    FixedUnits units;
    MapRenderContext ctx;
};

}  // namespace render::testing
