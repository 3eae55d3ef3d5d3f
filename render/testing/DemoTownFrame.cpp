#include "render/testing/DemoTownFrame.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "map/testing/TestRoadSpatialIndex.h"
#include "render/draw/Skin.h"
#include "render/frame/MapFrame.h"
#include "render/gl/MapDrawStateGL.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/GLFrameScene.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/TownGenerator.h"

namespace render::testing {

namespace {

std::unique_ptr<map::Map> openTownMap(const map::demo::AtlasFile& file) {
    const std::u16string path = u"\\maps\\" + std::u16string(file.name.begin(), file.name.end());
    map::MapFileLocation location;
    location.path = os::String(path.c_str(), static_cast<std::uint32_t>(path.size()));
    std::unique_ptr<map::Map> opened(
        map::MapFormatRegistry::instance().createMap(new map::testing::MemorySource(file.bytes), location,
                                                     0x1C, 0, nullptr));
    if (!opened) throw std::runtime_error("the town's map " + file.name + " does not open");
    return opened;
}

// The files of one generated town.
struct TownMapFiles {
    std::vector<std::uint8_t> drawing;
    std::vector<std::uint8_t> classic;
    std::vector<std::uint8_t> routing;
};

// Each seed's town is written once for the whole test process: the writers
// give the same bytes for the same model (the demo atlas's own tests hold
// them to that), and writing the three maps under the sanitizers cost most
// of every drawn frame's fixture.  Each frame still opens maps of its own.
const TownMapFiles& townMapFiles(std::uint32_t seed, const map::demo::Model& model) {
    static std::mutex lock;
    static std::map<std::uint32_t, TownMapFiles> written;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = written.find(seed);
    if (found == written.end()) {
        TownMapFiles files;
        files.drawing = map::demo::writeTownDrawingMap(model, 0).bytes;
        files.classic = map::demo::writeClassicMap(model, 0);
        files.routing = map::demo::writeTownRoutingMap(model, map::demo::buildRoadGraph(model), 0);
        found = written.emplace(seed, std::move(files)).first;
    }
    return found->second;
}

// The town's maps drawn one after the other as the atlas draws a town's
// maps: the drawing map's areas and models first, then the classic map's
// points, then in the line pass the drawing map's roads (its coarse levels
// hold them) and the routing map's (the classic map hands on no roads; the
// routing map draws them at the finer levels).  The objects near a point and
// the nearest objects are the classic map's.
class TownMapSet final : public map::testing::TestMap {
public:
    // The town's three maps as the demo atlas writes them (the atlas's
    // earth texture, the slowest of its files, is not needed here).
    TownMapSet(const map::demo::Model& model, std::uint32_t seed) : TestMap(setLocation()) {
        if (model.towns.size() != 1) throw std::runtime_error("the model is not one town");
        const TownMapFiles& files = townMapFiles(seed, model);
        drawing_ = openTownMap({map::demo::drawingMapFileName(0, 1), files.drawing});
        classic_ = openTownMap({map::demo::classicMapFileName(0, 1), files.classic});
        routing_ = openTownMap({map::demo::routingMapFileName(0, 1), files.routing});
        // The atlas's bounds are those of its maps.
        os::Rect bounds = classic_->bounds();
        bounds.unionWith(routing_->bounds());
        setBounds(bounds);
    }

    // As the atlas does: the set's language is each map's.
    void setLanguage(std::uint16_t language) override {
        TestMap::setLanguage(language);
        drawing_->setLanguage(language);
        classic_->setLanguage(language);
        routing_->setLanguage(language);
    }

    void draw(map::MapRenderContextSeam& ctx, std::int32_t value) override { drawPasses(ctx, value); }
    void drawPasses(map::MapRenderContextSeam& ctx, std::int32_t value) override {
        const std::int32_t stage = ctx.stage();
        const bool flat = !ctx.is3D();
        ctx.setStage(2);
        drawing_->draw(ctx, 0);
        ctx.flushLevel();
        for (std::int32_t pass = flat ? 2 : 1; pass >= 1; --pass) {
            ctx.setStage(pass);
            classic_->draw(ctx, value);
        }
        ctx.setStage(1);
        drawing_->draw(ctx, 0);
        ctx.setCurrentMapNumber(DemoTownFrame::kRoutingMapNumber);
        routing_->draw(ctx, value);
        ctx.setCurrentMapNumber(-1);
        ctx.setStage(stage);
    }

    // The objects of a tap and of the cursor are the classic map's, as the
    // atlas gathers them from it (its roads come from the road spatial index).
    map::MapObjectList* findObjectsNear(const map::NearLevels& levels, std::int32_t x, std::int32_t y,
                                        std::int32_t radius, map::ObjectSelection* selection) override {
        return classic_->findObjectsNear(levels, x, y, radius, selection);
    }
    map::FoundObjectIterator* searchObjects(map::SearchRequest& request) override {
        return classic_->searchObjects(request);
    }

private:
    static map::MapFileLocation setLocation() {
        map::MapFileLocation location;
        location.path = os::String(u"\\maps\\town");
        location.streamSource = new map::testing::MemorySource({});
        return location;
    }

    std::unique_ptr<map::Map> drawing_;
    std::unique_ptr<map::Map> classic_;
    std::unique_ptr<map::Map> routing_;
};

}  // namespace

DemoTownFrame::DemoTownFrame(os::RefPtr<Skin> skin, std::uint32_t seed, bool labels, bool roads,
                             os::Point size)
    : model_(map::demo::generateTown(seed)),
      skin_(std::move(skin)),
      size_(size),
      page_(graphics::Argb32, size.x, size.y),
      ctx_(FrameScreen{size.x, size.y, 0}, nullptr, &units_, nullptr, false) {
    map::registerVectorMapClasses();
    map::registerModelAndTextureMapClasses();
    if (roads) roadIndex_ = std::make_unique<map::testing::ScopedTestRoadSpatialIndex>();
    maps_ = std::make_unique<TownMapSet>(model_, seed);
    map::Map::setCurrentMap(maps_.get());
    ctx_.setLabelLayout(labels ? std::make_unique<TiledLabelLayout>() : nullptr);
}

DemoTownFrame::DemoTownFrame(os::RefPtr<Skin> skin, std::unique_ptr<map::Map> maps, std::uint32_t seed,
                             bool labels, bool roads, os::Point size)
    : model_(map::demo::generateTown(seed)),
      maps_(std::move(maps)),
      skin_(std::move(skin)),
      size_(size),
      page_(graphics::Argb32, size.x, size.y),
      ctx_(FrameScreen{size.x, size.y, 0}, nullptr, &units_, nullptr, false) {
    if (!maps_) throw std::runtime_error("no maps to draw");
    if (roads) roadIndex_ = std::make_unique<map::testing::ScopedTestRoadSpatialIndex>();
    map::Map::setCurrentMap(maps_.get());
    ctx_.setLabelLayout(labels ? std::make_unique<TiledLabelLayout>() : nullptr);
}

DemoTownFrame::~DemoTownFrame() {
    if (map::Map::currentMap() == maps_.get()) map::Map::setCurrentMap(nullptr);
    maps_.reset();
}

bool DemoTownFrame::useGL() {
    if (!gl_) gl_ = std::make_unique<GLFrameScene>(size_);
    return gl_->ready();
}

MapViewport DemoTownFrame::view(float level, std::int32_t tilt) const {
    const os::Point size = size_;
    MapViewport view;
    view.setScreenRect(size, 0);
    view.setScale(size, units_, nullptr, level);
    const map::demo::Town& town = model_.towns.at(0);
    view.setCenter(nullptr, os::Point{town.centre.x, town.centre.y});
    if (tilt != 90) view.setTilt(size, tilt);
    return view;
}

bool DemoTownFrame::frame(const MapViewport& view, const FrameRouteList* routes, JamOverlay* jams) {
    FrameRequest request;
    request.routes = routes;
    request.jams = jams;
    request.painter = &page_;
    request.drawRect = os::Rect(0, 0, size_.x, size_.y);
    request.view = &view;
    request.skin = skin_;
    request.screen = FrameScreen{size_.x, size_.y, 0};
    request.isMain = false;
    if (gl_) request.drawState = gl_->drawStateFor(view);
    return MapFrame::runFrame(ctx_, request);
}

}  // namespace render::testing
