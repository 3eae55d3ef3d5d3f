// The demo town through the label pass: its drawing map, as the atlas tool
// writes it, walked by the map painter in label mode at the view level that
// shows the whole town on an 800 x 480 page in the default skin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/system/Clock.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "map/decode/MapPainter.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/ModelMap.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/InstalledVectorMapClasses.h"
#include "map/testing/TestMap.h"
#include "render/context/MapRenderContext.h"
#include "render/labels/LabelRecords.h"
#include "render/labels/LabelTile.h"
#include "render/labels/RoadNameParts.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/RecordingFrameParts.h"
#include "render/testing/RecordingLabelTarget.h"
#include "render/testing/ViewFixtures.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/DrawnTypes.h"
#include "tools/demoatlas/TownGenerator.h"

namespace render {
namespace {

constexpr std::int32_t W = 800;
constexpr std::int32_t H = 480;
constexpr os::Point kSize{W, H};
constexpr FrameScreen kScreen{W, H, 0};
// The whole town on the page.
constexpr float kLevel = 8;
// The nearest view level that reads the drawing map's town level, where its
// roads are (the near level's roads are another map's to draw).
constexpr float kStreetsLevel = 7;
// A level that reads the drawing map's near level: its points of interest.
constexpr float kNearLevel = 5;

// The town of seed 1 and its drawing data.
struct DemoTown {
    map::demo::Model model = map::demo::generateTown(1);
    map::demo::DrawingMap drawing = map::demo::writeTownDrawingMap(model, 0);
};

// The drawing map opened as the program opens it, with its names; its
// block is null when it does not open.
struct OpenedTown {
    explicit OpenedTown(const map::demo::DrawingMap& drawing) {
        map::MapFileLocation location;
        location.path = os::String(u"\\maps\\drawing.y3d");
        map.reset(map::MapFormatRegistry::instance().createMap(new map::testing::MemorySource(drawing.bytes),
                                                               location, 0x1C, 0, nullptr));
        if (auto* model = dynamic_cast<map::ModelMap*>(map.get())) {
            // Its names in the main language, as the tests compare them.
            model->setLanguage(map::demo::kGerman);
            block = model->block();
        }
    }
    std::unique_ptr<map::Map> map;
    map::TinsDataBlock* block = nullptr;
};

DemoTown& demoTown() {
    static DemoTown town;
    return town;
}

MapViewport townView(const os::Point& centre, float level = kLevel) {
    MapViewport view;
    const testing::FixedUnits metric;
    view.setScreenRect(kSize, 0);
    view.setScale(kSize, metric, nullptr, level);
    view.setCenter(nullptr, centre);
    return view;
}

// The label seam's side of a label pass: the lines that reach it, with
// their names, over a decode area of the whole town, all of it collected in
// one pass.
class LineCollectingLayout final : public testing::RecordingLabelLayout {
public:
    struct Line {
        std::uint16_t type;
        std::u16string name;
        std::uint32_t points;
    };

    void endCollect(bool dirtyOnly) override {
        RecordingLabelLayout::endCollect(dirtyOnly);
        missingTiles = false;
    }
    void queueLineLabel(MapRenderContext&, std::uint16_t type, std::int32_t, const os::String& text,
                        std::int32_t, const os::Point*, std::uint32_t count, std::int32_t, std::int32_t,
                        std::int32_t) override {
        lines.push_back({type, std::u16string(text.c_str(), text.length()), count});
    }

    std::vector<Line> lines;
};

class TownLabels : public testing::DefaultMapSkinLook {
protected:
    TownLabels() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, W, H) {
        map::registerModelAndTextureMapClasses();
    }

    // One frame of the label protocol: the frame opened, the label pass run
    // while the layout misses tiles, visibility and the labels drawn.
    // Returns the label passes run.
    std::int32_t labelFrame(MapRenderContext& ctx, const MapViewport& view, map::MapPainter& walker,
                            map::TinsDataBlock& block) {
        ctx.begin(&page_, os::Rect(0, 0, W, H), view, os::RefPtr<Skin>(skin_->skin()), kScreen, nullptr,
                  false, false);
        ctx.beginDraw();
        ctx.beginLabelFrame();
        std::int32_t passes = 0;
        while (ctx.hasMissingTiles() && passes < 64) {
            ctx.prepareLabelPass(false, false);
            {
                LabelModeScope scope(ctx, false);
                walker.drawInContext(ctx, block);
            }
            ++passes;
        }
        ctx.updateLabelVisibility();
        ctx.drawLabels();
        ctx.endFrame();
        return passes;
    }

    // The drawing map's near level holds no roads (the routing map's): the
    // roads come to the pass here as a map would hand them over, each with
    // the name the drawing map gives it, its line type and its index as the
    // key of its pieces.
    void queueTownRoads(MapRenderContext& ctx) {
        const map::demo::Model& model = demoTown().model;
        std::vector<os::Point> points;
        for (std::size_t i = 0; i < model.roads.size(); ++i) {
            const map::demo::Road& road = model.roads[i];
            const std::u16string name = map::demo::drawnRoadName(road);
            if (name.empty() || road.kind == map::demo::RoadKind::Footway) continue;
            points.clear();
            for (const std::uint32_t n : road.nodes) points.push_back({model.nodes[n].x, model.nodes[n].y});
            ctx.queueLineLabel(map::demo::roadLineType(road.kind), 0,
                               os::String(name.c_str(), static_cast<std::uint32_t>(name.size())),
                               static_cast<std::int32_t>(i), points.data(),
                               static_cast<std::uint32_t>(points.size()), static_cast<std::int32_t>(i), 0);
        }
    }

    map::testing::InstalledVectorMapClasses classes_;
    graphics::Painter page_{graphics::Argb32, W, H};
    testing::FixedUnits units_;
};

// The town's roads reach the label seam under the names the drawing map
// gives them: the motorway as its number behind the motorway's shield code,
// which the name splitter reads as one road number; the ring road and the
// streets as their street names.
TEST_F(TownLabels, RoadsReachTheLabelPassWithTheirNamesAndNumbers) {
    DemoTown& town = demoTown();
    OpenedTown opened(town.drawing);
    ASSERT_NE(opened.block, nullptr);
    map::TinsDataBlock* block = opened.block;
    const map::demo::Town& place = town.model.towns.at(0);
    auto labels = std::make_unique<LineCollectingLayout>();
    LineCollectingLayout& layout = *labels;
    layout.area = os::Rect(place.min.x, place.min.y, place.max.x, place.max.y);
    layout.missingTiles = true;
    // Every node of the map overlaps the area partly: the walk goes down.
    layout.classification = 2;
    MapRenderContext ctx(kScreen, nullptr, &units_, nullptr, false);
    ctx.setLabelLayout(std::move(labels));
    map::MapPainter walker;
    EXPECT_EQ(labelFrame(ctx, townView(os::Point{place.centre.x, place.centre.y}, kStreetsLevel), walker,
                         *block),
              1);

    std::u16string motorwayRef, ringName;
    std::set<std::u16string> streetNames;
    for (const map::demo::Road& r : town.model.roads) {
        if (r.kind == map::demo::RoadKind::Motorway) motorwayRef = r.ref;
        if (r.kind == map::demo::RoadKind::Primary) ringName = r.name.de;
        if (!r.name.de.empty()) streetNames.insert(r.name.de);
    }
    std::map<std::uint16_t, std::set<std::u16string>> namesByType;
    for (const LineCollectingLayout::Line& line : layout.lines) {
        EXPECT_GE(line.points, 2u);
        namesByType[line.type].insert(line.name);
    }
    const std::uint16_t motorway = map::demo::roadLineType(map::demo::RoadKind::Motorway);
    const std::uint16_t primary = map::demo::roadLineType(map::demo::RoadKind::Primary);
    ASSERT_EQ(namesByType[motorway].size(), 1u);
    const std::u16string shielded = *namesByType[motorway].begin();
    EXPECT_TRUE(shielded == u"\x01" + motorwayRef);
    RoadNameParts parts;
    splitRoadName(os::String(shielded.c_str(), static_cast<std::uint32_t>(shielded.size())), parts);
    EXPECT_EQ(parts.kind, RoadNameParts::Kind::RoadNumbers);
    EXPECT_EQ(parts.numberCount, 1);
    EXPECT_EQ(parts.shieldKinds[0], 1);
    EXPECT_TRUE(std::u16string(parts.numbers[0].c_str(), parts.numbers[0].length()) == motorwayRef);
    EXPECT_TRUE(namesByType[primary] == std::set<std::u16string>{ringName});
    // The streets' names are plain text, each split as a street label.
    std::size_t streets = 0;
    for (const auto& [type, names] : namesByType) {
        if (type == motorway) continue;
        for (const std::u16string& name : names) {
            if (type != map::demo::kRiverLineType) {
                EXPECT_EQ(streetNames.count(name), 1u);
                ++streets;
            }
            splitRoadName(os::String(name.c_str(), static_cast<std::uint32_t>(name.size())), parts);
            EXPECT_EQ(parts.kind, RoadNameParts::Kind::Street);
        }
    }
    EXPECT_GT(streets, 10u);
}

// --- The tiled layout over the town ------------------------------------------------------

constexpr std::size_t kPlentyOfMemory = 0x10000000;
using Record = testing::RecordingLabelTarget::Record;
using Call = testing::RecordingLabelTarget::Call;

std::u16string textOf(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

bool overlaps(const os::Rect& a, const os::Rect& b) {
    // Touching boxes do not collide.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool inside(const os::Rect& inner, const os::Rect& outer) {
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

// The town's labels in frames of the tiled layout, drawn into a recording
// target with glyphs of fixed width.
class TownLabelPass : public TownLabels {
protected:
    TownLabelPass() {
        target_.setDefaultFont(7, 14);
        // Every icon the skin may name is a 16-pixel square.
        for (std::int32_t icon = 0; icon < 4096; ++icon) target_.setIconSize(icon, 16, 16);
        auto layout = std::make_unique<TiledLabelLayout>(kPlentyOfMemory, &target_);
        layout_ = layout.get();
        ctx_.setLabelLayout(std::move(layout));
    }

    void SetUp() override {
        TownLabels::SetUp();
        opened_ = std::make_unique<OpenedTown>(demoTown().drawing);
        ASSERT_NE(opened_->block, nullptr);
        const map::demo::Town& place = demoTown().model.towns.at(0);
        view_ = townView(os::Point{place.centre.x, place.centre.y});
    }

    // A frame of the view; the records it drew.
    std::int32_t frame(const MapViewport& view) {
        target_.clear();
        return labelFrame(ctx_, view, walker_, *opened_->block);
    }

    // Draws a frame of the view: at least least boxes (shields and texts
    // outside them), none overlapping another.
    void expectNoOverlaps(const MapViewport& view, std::size_t least);

    std::vector<LabelTile*> tiles() const {
        std::vector<LabelTile*> out;
        for (LabelTile* t : layout_->tilesOfLevel(layout_->currentLevel())) out.push_back(t);
        return out;
    }

    os::ManualTickSource clock_{1000};
    os::ScopedTickSource ticks_{clock_};
    testing::RecordingLabelTarget target_;
    MapRenderContext ctx_{kScreen, nullptr, &units_, nullptr, false};
    TiledLabelLayout* layout_ = nullptr;
    map::MapPainter walker_;
    std::unique_ptr<OpenedTown> opened_;
    MapViewport view_;
};

// One frame of the whole town with its roads: every street name stands at
// most once in a tile, and the motorway shows its number in a shield.
TEST_F(TownLabelPass, EachStreetOnceInATileAndTheMotorwayInItsShield) {
    EXPECT_GT(frame(view_), 0);
    const map::demo::Model& model = demoTown().model;
    std::set<std::u16string> streetNames;
    std::u16string motorwayRef;
    for (const map::demo::Road& r : model.roads) {
        if (!r.name.de.empty()) streetNames.insert(r.name.de);
        if (r.kind == map::demo::RoadKind::Motorway) motorwayRef = r.ref;
    }
    // The river's name is written along it as a street's is.
    for (const map::demo::Waterway& w : model.waterways)
        if (!w.name.de.empty()) streetNames.insert(w.name.de);

    std::size_t placedStreets = 0, placedNumbers = 0;
    for (LabelTile* tile : tiles()) {
        std::map<std::u16string, std::int32_t> perName;
        for (const StreetLabel* street : tile->streets_) {
            if (!street->hasStyle || street->pathStart == StreetLabel::kUnplaced) continue;
            const std::u16string name = textOf(street->main);
            EXPECT_EQ(streetNames.count(name), 1u);
            EXPECT_EQ(++perName[name], 1) << "placed twice in one tile";
            ++placedStreets;
        }
        for (const RoadNumberLabel* number : tile->roadNumbers_) {
            if ((number->flags & RoadNumberLabel::kPlaced) == 0) continue;
            ++placedNumbers;
            EXPECT_EQ(number->shieldKinds[0], 1);
            EXPECT_TRUE(textOf(number->numbers[0]) == motorwayRef);
        }
    }
    EXPECT_GT(placedStreets, 5u);
    EXPECT_GT(placedNumbers, 0u);
    std::size_t along = 0, shields = 0;
    for (const Record& r : target_.records()) {
        along += r.call == Call::TextAlong;
        shields += r.call == Call::Box;
    }
    EXPECT_GT(along, 5u) << "street names drawn along their streets";
    EXPECT_GT(shields, 0u);
}

// A frame of the whole town, with its roads, and one of its centre at the
// near level, with its points: the boxes of what was drawn never overlap
// (a top-down view settles collisions in the tiles' grids, not on the
// screen); a shield's number stands inside its shield.
TEST_F(TownLabelPass, NoTwoPlacedBoxesOverlap) {
    const map::demo::Town& place = demoTown().model.towns.at(0);
    // The whole town shows its roads' shields, the centre its points.
    const std::pair<float, std::size_t> frames[] = {{kLevel, 1}, {kNearLevel, 4}};
    for (const auto& [level, least] : frames) {
        SCOPED_TRACE(level);
        expectNoOverlaps(townView(os::Point{place.centre.x, place.centre.y}, level), least);
    }
}

void TownLabelPass::expectNoOverlaps(const MapViewport& view, std::size_t least) {
    EXPECT_GT(frame(view), 0);
    // Shields, and the texts that do not stand in one.
    std::vector<os::Rect> shields, boxes;
    std::size_t shieldTexts = 0;
    for (const Record& r : target_.records())
        if (r.call == Call::Box) shields.push_back(r.box);
    for (const Record& r : target_.records()) {
        if (r.call != Call::Text) continue;
        if (std::any_of(shields.begin(), shields.end(),
                        [&](const os::Rect& s) { return inside(r.box, s); })) {
            ++shieldTexts;
            continue;
        }
        boxes.push_back(r.box);
    }
    EXPECT_EQ(shieldTexts, shields.size()) << "each shield holds its number";
    EXPECT_GE(boxes.size() + shields.size(), least);
    boxes.insert(boxes.end(), shields.begin(), shields.end());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(overlaps(boxes[i], boxes[j]))
                << "boxes " << i << " and " << j << ": " << boxes[i].x0 / 65536.0 << ","
                << boxes[i].y0 / 65536.0 << " and " << boxes[j].x0 / 65536.0 << "," << boxes[j].y0 / 65536.0;
}

// What a frame drew, as (call, text) with its 16.16 box.
std::multimap<std::pair<int, std::string>, os::Rect> drawn(const testing::RecordingLabelTarget& target) {
    std::multimap<std::pair<int, std::string>, os::Rect> out;
    for (const Record& r : target.records()) out.insert({{static_cast<int>(r.call), r.text}, r.box});
    return out;
}

// Every label the first frame drew well inside the screen is drawn by the
// second at the same place moved by (dx, dy) 16.16, within a pixel.
void expectSameLabelsMoved(const std::multimap<std::pair<int, std::string>, os::Rect>& before,
                           const std::multimap<std::pair<int, std::string>, os::Rect>& after, std::int32_t dx,
                           std::int32_t dy) {
    constexpr std::int32_t kMargin = 40 << 16;
    const os::Rect well(kMargin, kMargin, (W << 16) - kMargin, (H << 16) - kMargin);
    std::size_t compared = 0;
    for (const auto& [key, box] : before) {
        const os::Rect moved(box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy);
        if (!inside(box, well) || !inside(moved, well)) continue;
        ++compared;
        const auto [from, to] = after.equal_range(key);
        const bool found = std::any_of(from, to, [&](const auto& entry) {
            const os::Rect& b = entry.second;
            return std::abs(b.x0 - moved.x0) <= 0x10000 && std::abs(b.y0 - moved.y0) <= 0x10000 &&
                   std::abs(b.x1 - moved.x1) <= 0x10000 && std::abs(b.y1 - moved.y1) <= 0x10000;
        });
        EXPECT_TRUE(found) << "\"" << key.second << "\" (call " << key.first << ") at " << box.x0 / 65536.0
                           << "," << box.y0 / 65536.0 << " did not move with the view";
    }
    EXPECT_GE(compared, 4u);
}

// A pan of 10 pixels moves the labels with the map: the tiles stay, and
// so do the labels in them.
TEST_F(TownLabelPass, APanOfTenPixelsMovesTheSameLabelsWithTheMap) {
    frame(view_);
    const auto before = drawn(target_);
    MapViewport panned = view_;
    os::Point centre;
    view_.screenToMap(W / 2 + 10, H / 2, centre);
    panned.setCenter(nullptr, centre);
    // The shift the pan gives a map point, in 16.16.
    const map::demo::Town& place = demoTown().model.towns.at(0);
    os::Point a, b;
    view_.mapToScreenQ16(place.centre.x, place.centre.y, a);
    panned.mapToScreenQ16(place.centre.x, place.centre.y, b);
    ASSERT_LE(std::abs(b.x - a.x + (10 << 16)), 0x10000);
    ASSERT_LE(std::abs(b.y - a.y), 0x10000);
    frame(panned);
    expectSameLabelsMoved(before, drawn(target_), b.x - a.x, b.y - a.y);
}

// The tiles of a level stay cached while another level is shown: back at
// the first level no label pass runs and the same labels come back.
TEST_F(TownLabelPass, ACachedLevelsLabelsComeBackAtOnceAfterZoomingOutAndIn) {
    ASSERT_GT(frame(view_), 0);
    const auto first = drawn(target_);
    const std::int32_t level = layout_->currentLevel();
    MapViewport out = view_;
    const testing::FixedUnits metric;
    out.setScale(kSize, metric, nullptr, kLevel + 1);
    out.setCenter(nullptr, view_.center);
    EXPECT_GT(frame(out), 0) << "the other level decodes its own tiles";
    EXPECT_NE(layout_->currentLevel(), level);
    EXPECT_EQ(frame(view_), 0) << "no label pass for the cached level";
    EXPECT_EQ(layout_->currentLevel(), level);
    expectSameLabelsMoved(first, drawn(target_), 0, 0);
    EXPECT_EQ(drawn(target_).size(), first.size());
}

// The town's labels over its areas and roads, drawn with the skin's fonts
// on the frame's painter, for a person to look at (text is kept out of the
// goldens).
TEST_F(TownLabels, TheTownsLabelsOverItsMapForLooking) {
    OpenedTown opened(demoTown().drawing);
    ASSERT_NE(opened.block, nullptr);
    map::TinsDataBlock* block = opened.block;
    const map::demo::Town& place = demoTown().model.towns.at(0);
    const MapViewport view = townView(os::Point{place.centre.x, place.centre.y});
    MapRenderContext ctx(kScreen, nullptr, &units_, nullptr, false);
    ctx.setLabelLayout(std::make_unique<TiledLabelLayout>(kPlentyOfMemory));
    map::MapPainter walker;
    const os::RefPtr<Skin> skin(skin_->skin());
    ctx.begin(&page_, os::Rect(0, 0, W, H), view, skin, kScreen, nullptr, false, false);
    ctx.beginDraw();
    page_.fillRect(os::Rect(0, 0, W, H), ctx.backgroundColour());
    for (const std::int32_t stage : {2, 1}) {
        ctx.setStage(stage);
        walker.drawInContext(ctx, *block);
        ctx.finishMapPasses();
    }
    // The near level's roads are another map's to draw: they are drawn
    // here from the model in the skin's colours, wider for the main ones.
    const map::demo::Model& model = demoTown().model;
    for (const map::demo::Road& road : model.roads) {
        if (road.kind == map::demo::RoadKind::Footway) continue;
        std::vector<graphics::Point> screen;
        for (const std::uint32_t n : road.nodes) {
            os::Point p;
            view.mapToScreenInt(model.nodes[n].x, model.nodes[n].y, p);
            screen.push_back(p);
        }
        const bool main = road.kind <= map::demo::RoadKind::Primary;
        page_.drawPolylineBordered(screen.data(), static_cast<std::uint32_t>(screen.size()),
                                   skin->lineColor1(view, map::demo::roadLineType(road.kind), 0), 0xFF9E9E9Eu,
                                   main ? 7 : 5, 1);
    }
    ctx.beginLabelFrame();
    std::int32_t passes = 0;
    while (ctx.hasMissingTiles() && passes < 64) {
        ctx.prepareLabelPass(false, false);
        {
            LabelModeScope scope(ctx, false);
            walker.drawInContext(ctx, *block);
            queueTownRoads(ctx);
        }
        ++passes;
    }
    ctx.updateLabelVisibility();
    ctx.drawLabels();
    ctx.endFrame();
    EXPECT_GT(passes, 0);
    EXPECT_NE(graphics::testing::saveForLooking(page_, "town_labels"), "");
}

}  // namespace
}  // namespace render
