// The demo town as the map screen shows it: the town of a seed written as
// the demo atlas writes its maps (the classic, routing and drawing maps),
// opened from memory as the program opens each map and drawn as one map
// set, the current map while this lives; whole frames of it drawn by the
// frame driver into a render context with a tiled label layout, in the
// skin given.  The routing map's roads are found through the tests' road
// spatial index while this lives.
//
// In GL mode the frames draw their 3D objects as the map screen does over
// OpenGL ES: the raised areas as lit walls and roofs, the draw state's mesh
// batches, into a GL scene over a pbuffer beside the page that the frame lays
// over the page.
#pragma once

#include <cstdint>
#include <memory>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/Painter.h"
#include "render/context/MapRenderContext.h"
#include "render/frame/FrameSeams.h"
#include "render/testing/ViewFixtures.h"
#include "render/view/MapViewport.h"
#include "tools/demoatlas/TownModel.h"

namespace map {
class Map;
namespace testing {
class ScopedTestRoadSpatialIndex;
}
}  // namespace map

namespace render {

class Skin;

namespace testing {

class GLFrameScene;

class DemoTownFrame {
public:
    static constexpr std::int32_t kWidth = 800;
    static constexpr std::int32_t kHeight = 480;
    // The level at which the whole town fits on the page, and one at which
    // a few streets fill it.
    static constexpr float kTownLevel = 8;
    static constexpr float kStreetLevel = 4;
    // The number of the routing map in the town's map set, as the atlas
    // numbers the map it draws.
    static constexpr std::int32_t kRoutingMapNumber = 2;

    // Without labels the context has no label layout; without roads the
    // routing map has no road spatial index and draws no roads.  Throws
    // std::runtime_error when a map of the town does not open.
    // The page is kWidth x kHeight unless a size is given.
    explicit DemoTownFrame(os::RefPtr<Skin> skin, std::uint32_t seed = 1, bool labels = true,
                           bool roads = true, os::Point size = os::Point{kWidth, kHeight});
    // The frames of maps opened elsewhere (the atlas the program opens over
    // the demo atlas, say) in place of the town's map set: they must be of
    // the town of the seed, and are the current map while this lives.
    DemoTownFrame(os::RefPtr<Skin> skin, std::unique_ptr<map::Map> maps, std::uint32_t seed, bool labels,
                  bool roads, os::Point size = os::Point{kWidth, kHeight});
    ~DemoTownFrame();
    DemoTownFrame(const DemoTownFrame&) = delete;
    DemoTownFrame& operator=(const DemoTownFrame&) = delete;

    // The page's view of the town's centre at the level, tilted by tilt
    // degrees (90: top-down).
    MapViewport view(float level, std::int32_t tilt) const;
    // One whole frame of the view, with the routes and the jams given (none:
    // null); true when the frame reports itself complete.
    bool frame(const MapViewport& view, const FrameRouteList* routes = nullptr, JamOverlay* jams = nullptr);

    // Turns GL mode on (a GLFrameScene of the page's size, whose draw state
    // every frame gets); false, and the frames stay without GL, when GL
    // cannot be had.
    bool useGL();

    const map::demo::Model& model() const { return model_; }
    graphics::Painter& page() { return page_; }
    os::Point size() const { return size_; }
    MapRenderContext& context() { return ctx_; }

private:
    map::demo::Model model_;
    // The routing map finds its roads through a road spatial index; the
    // town's routing map here is written without its stored one (the demo
    // atlas's carries it), so the tests' index over every edge stands in.
    std::unique_ptr<map::testing::ScopedTestRoadSpatialIndex> roadIndex_;
    std::unique_ptr<map::Map> maps_;
    os::RefPtr<Skin> skin_;
    FixedUnits units_;
    os::Point size_;
    graphics::Painter page_;
    // Made after the page and gone before it: the scene binds a painter of
    // its own, of the page's size.
    std::unique_ptr<GLFrameScene> gl_;
    MapRenderContext ctx_;
};

}  // namespace testing
}  // namespace render
