// The demo town as the map screen draws it at 800 x 480: the town's maps
// opened as the program opens them and whole frames drawn by the frame
// driver in the default skin, top-down and tilted by 25 degrees, the whole
// town and a few of its streets.  The pictures go to look/ (they hold text:
// no golden); the frames must draw the maps without an error and cover the
// page with more than the land.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "map/formats/Map.h"
#include "render/context/RenderCounters.h"
#include "render/draw/Skin.h"
#include "render/frame/FrameSeams.h"
#include "render/labels/LabelRecords.h"
#include "render/labels/LabelTile.h"
#include "render/labels/MapLabel.h"
#include "render/labels/TiledLabelLayout.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/ViewFixtures.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/TownModel.h"

namespace render {
namespace {

using testing::DemoTownFrame;

// The plain host, noting every message drawn on the map.
class NotingHost final : public MapScreenHost {
public:
    NotingHost() { MapScreenHost::install(this); }
    ~NotingHost() override { MapScreenHost::install(nullptr); }
    void drawError(MapRenderContext& ctx, const os::String& message) override {
        errors.push_back(std::u16string(message.c_str(), message.length()));
        MapScreenHost::drawError(ctx, message);
    }
    std::vector<std::u16string> errors;
};

// The pixels in another colour than the page's commonest one (the land).
std::int32_t pixelsOffTheLand(const graphics::Painter& page) {
    std::map<std::uint32_t, std::int32_t> counts;
    for (std::int32_t y = 0; y < DemoTownFrame::kHeight; ++y)
        for (std::int32_t x = 0; x < DemoTownFrame::kWidth; ++x)
            ++counts[graphics::testing::nativeAt(page, x, y) | 0xFF000000u];
    std::int32_t land = 0;
    for (const auto& [colour, n] : counts) land = std::max(land, n);
    return DemoTownFrame::kWidth * DemoTownFrame::kHeight - land;
}

class DemoTownFrames : public testing::DefaultMapSkinLook {
protected:
    DemoTownFrames()
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, DemoTownFrame::kWidth, DemoTownFrame::kHeight) {}
};

TEST_F(DemoTownFrames, TheTownTopDownAndTiltedWithItsStreets) {
    testing::RecordedScene scene;
    NotingHost host;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    struct Case {
        float level;
        std::int32_t tilt;
        const char* name;
    };
    for (const Case& c : {Case{DemoTownFrame::kTownLevel, 90, "demo_town_top_down"},
                          Case{DemoTownFrame::kTownLevel, 25, "demo_town_tilted"},
                          Case{DemoTownFrame::kStreetLevel, 90, "demo_town_streets_top_down"},
                          Case{DemoTownFrame::kStreetLevel, 25, "demo_town_streets_tilted"}}) {
        SCOPED_TRACE(c.name);
        const MapViewport view = town.view(c.level, c.tilt);
        EXPECT_NE(view.tiltInUse == 90, c.tilt != 90);
        // The label passes of the first frames decode the tiles; a frame
        // drawn from them all is complete.
        bool complete = false;
        for (int i = 0; i < 8 && !complete; ++i) complete = town.frame(view);
        EXPECT_TRUE(complete);
        graphics::testing::saveForLooking(town.page(), c.name);
        EXPECT_TRUE(host.errors.empty())
            << std::string(host.errors.front().begin(), host.errors.front().end());
        EXPECT_GT(RenderCounters::at(RenderCounters::kPolygonsRendered), 0u);
        // Roads at every level: the drawing map's coarse levels hold them
        // where the routing map draws none.
        EXPECT_GT(RenderCounters::at(RenderCounters::kPolylinesRendered), 0u);
        EXPECT_GT(pixelsOffTheLand(town.page()), DemoTownFrame::kWidth * DemoTownFrame::kHeight / 20);
    }
}

// At street level the streets are the routing map's roads, and their names
// come from it too: every level that draws them labels them, top-down and
// tilted, as the coarser levels label the drawing map's streets.
TEST_F(DemoTownFrames, TheStreetLevelsLabelTheirStreets) {
    testing::RecordedScene scene;
    NotingHost host;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    // Every level from the nearest to the last one the routing map draws.
    for (std::int32_t level = 0; level <= 6; ++level) {
        for (const std::int32_t tilt : {90, 25}) {
            const std::string name =
                "demo_town_street_names_" + std::to_string(level) + (tilt == 90 ? "" : "_tilted");
            SCOPED_TRACE(name);
            const MapViewport view = town.view(static_cast<float>(level), tilt);
            ASSERT_EQ(view.level, static_cast<std::uint32_t>(level));
            std::uint32_t streetLabels = 0;
            bool complete = false;
            for (int i = 0; i < 8 && !complete; ++i) {
                complete = town.frame(view);
                streetLabels += RenderCounters::at(RenderCounters::kLabelsInPolylinesRendered);
            }
            EXPECT_TRUE(complete);
            graphics::testing::saveForLooking(town.page(), name);
            EXPECT_TRUE(host.errors.empty());
            EXPECT_GT(streetLabels, 0u);
            // And their names are placed in the tiles about the page's middle.
            auto* tiled = dynamic_cast<TiledLabelLayout*>(town.context().labelLayout());
            ASSERT_NE(tiled, nullptr);
            std::int32_t placed = 0;
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                const LabelTile* tile =
                    tiled->tileAt(os::Point{view.center.x + dx * tiled->tileSide(), view.center.y});
                if (tile == nullptr) continue;
                for (const StreetLabel* street : tile->streets_)
                    if (street->pathStart != StreetLabel::kUnplaced) ++placed;
            }
            EXPECT_GT(placed, 0);
        }
    }
}

// The town's maps name what they label in the map language they are set to:
// at street level the streets come from the routing map and the points of
// interest from the drawing map, at the town level both from the drawing
// map; no label is in the other language.
TEST_F(DemoTownFrames, EveryMapsLabelsAreInTheMapLanguage) {
    testing::RecordedScene scene;
    NotingHost host;
    const std::u16string empty;
    struct Language {
        std::uint16_t id;
        const char* name;
    };
    for (const Language& language :
         {Language{map::demo::kGerman, "German"}, Language{map::demo::kEnglish, "English"}}) {
        for (const float level : {DemoTownFrame::kStreetLevel, 6.0f, 7.0f}) {
            SCOPED_TRACE(std::string(language.name) + " at level " + std::to_string(level));
            DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
            map::Map::currentMap()->setLanguage(language.id);
            // The names of the other language that this one does not share.
            std::set<std::u16string> wanted, other;
            const auto add = [&](const map::demo::Names& names) {
                const bool german = language.id == map::demo::kGerman;
                const std::u16string& mine = german ? names.de : names.en;
                const std::u16string& theirs = german ? names.en : names.de;
                if (!mine.empty()) wanted.insert(mine);
                if (!theirs.empty() && theirs != mine) other.insert(theirs);
            };
            for (const map::demo::Road& road : town.model().roads) add(road.name);
            for (const map::demo::Poi& poi : town.model().pois) add(poi.name);
            for (const std::u16string& name : wanted) other.erase(name);

            const MapViewport view = town.view(level, 90);
            bool complete = false;
            for (int i = 0; i < 8 && !complete; ++i) complete = town.frame(view);
            EXPECT_TRUE(complete);
            graphics::testing::saveForLooking(town.page(), std::string("demo_town_names_") + language.name +
                                                               "_" + std::to_string(static_cast<int>(level)));
            auto* tiled = dynamic_cast<TiledLabelLayout*>(town.context().labelLayout());
            ASSERT_NE(tiled, nullptr);
            std::size_t streets = 0, points = 0;
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                for (std::int32_t dy = -1; dy <= 1; ++dy) {
                    const LabelTile* tile = tiled->tileAt(os::Point{view.center.x + dx * tiled->tileSide(),
                                                                    view.center.y + dy * tiled->tileSide()});
                    if (tile == nullptr) continue;
                    for (const StreetLabel* street : tile->streets_) {
                        const std::u16string text(street->main.c_str(), street->main.length());
                        EXPECT_EQ(other.count(text), 0u) << os::testing::toUtf8(street->main);
                        streets += wanted.count(text);
                    }
                    for (const MapLabel* label : tile->labels()) {
                        const std::u16string text(label->text.c_str(), label->text.length());
                        EXPECT_EQ(other.count(text), 0u) << os::testing::toUtf8(label->text);
                        points += wanted.count(text);
                    }
                }
            }
            EXPECT_GT(streets, 0u);
            EXPECT_GT(points, 0u);
            EXPECT_TRUE(host.errors.empty());
        }
    }
}

// The streets of the top-down street view: the middle of every road
// segment on the page shows the road, not what lies under it.  Each probe
// is compared with the same frame drawn without the routing map's roads
// (the roads are white over a nearly white land: the picture alone is easily
// misread).
TEST_F(DemoTownFrames, TheTopDownStreetViewShowsItsRoads) {
    NotingHost host;
    // One town at a time: each is the current map while it lives.
    std::vector<std::uint32_t> under;
    {
        DemoTownFrame withoutRoads{os::RefPtr<Skin>(skin_->skin()), 1, false, false};
        withoutRoads.frame(withoutRoads.view(DemoTownFrame::kStreetLevel, 90));
        under = graphics::testing::pixelsOf(withoutRoads.page());
    }
    DemoTownFrame withRoads{os::RefPtr<Skin>(skin_->skin()), 1, false, true};
    const MapViewport view = withRoads.view(DemoTownFrame::kStreetLevel, 90);
    ASSERT_EQ(view.tiltInUse, view.topDownTilt());
    withRoads.frame(view);
    EXPECT_TRUE(host.errors.empty());
    graphics::testing::saveForLooking(withRoads.page(), "demo_town_streets_top_down_no_labels");

    const map::demo::Model& model = withRoads.model();
    constexpr std::int32_t kMargin = 12;
    std::int32_t probes = 0, onRoads = 0;
    std::map<std::uint32_t, std::int32_t> roadColours;
    for (const map::demo::Road& road : model.roads) {
        for (std::size_t i = 0; i + 1 < road.nodes.size(); ++i) {
            const map::demo::Node& a = model.nodes.at(road.nodes[i]);
            const map::demo::Node& b = model.nodes.at(road.nodes[i + 1]);
            os::Point at{0, 0};
            view.mapToScreenInt(static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
                                static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2), at);
            if (at.x < kMargin || at.y < kMargin || at.x >= DemoTownFrame::kWidth - kMargin ||
                at.y >= DemoTownFrame::kHeight - kMargin)
                continue;
            ++probes;
            const std::uint32_t drawn = graphics::testing::nativeAt(withRoads.page(), at.x, at.y);
            if (drawn != under.at(static_cast<std::size_t>(at.y) * DemoTownFrame::kWidth + at.x)) {
                ++onRoads;
                ++roadColours[drawn];
            }
        }
    }
    // Without labels nothing lies over the roads: every probe shows the
    // road's fill, one colour.
    ASSERT_GE(probes, 10);
    EXPECT_EQ(onRoads, probes);
    EXPECT_EQ(roadColours.size(), 1u);
}

// The icons a frame of the street view draws are what a tap finds in the
// next one, each where it stands on the page; the object selected from one
// of them is drawn on top at its place, and is gone once cleared.
TEST_F(DemoTownFrames, AFramesIconsAreFoundByATapAndTheSelectionIsDrawnAtItsObject) {
    NotingHost host;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    const MapViewport view = town.view(DemoTownFrame::kStreetLevel, 90);
    MapRenderContext& ctx = town.context();
    const auto frames = [&] {
        bool complete = false;
        for (int i = 0; i < 8 && !complete; ++i) complete = town.frame(view);
        EXPECT_TRUE(complete);
    };
    frames();
    ASSERT_TRUE(host.errors.empty());
    const std::vector<PlacedLabel> icons(ctx.placedLabels().begin(), ctx.placedLabels().end());
    ASSERT_GE(icons.size(), 3u) << "the street view shows points of interest";

    // Each icon stands on its object's point, and nothing else lies under
    // the middle of an icon that stands alone.
    const PlacedLabel* alone = nullptr;
    for (const PlacedLabel& icon : icons) {
        os::Point s{0, 0};
        view.mapToScreenInt(icon.point.x, icon.point.y, s);
        os::Rect around = icon.rect;
        around.inflate(1, 1);
        EXPECT_TRUE(around.containsPoint(s)) << "icon at " << icon.rect.x0 << "," << icon.rect.y0;
        const os::Point mid{(icon.rect.x0 + icon.rect.x1) / 2, (icon.rect.y0 + icon.rect.y1) / 2};
        const os::Rect square = ctx.tapSquare(mid);
        const auto others = std::count_if(icons.begin(), icons.end(), [&](const PlacedLabel& other) {
            return other.rect.overlapsPixels(square);
        });
        if (alone == nullptr && others == 1) alone = &icon;
    }
    ASSERT_NE(alone, nullptr);
    const os::Point tap{(alone->rect.x0 + alone->rect.x1) / 2, (alone->rect.y0 + alone->rect.y1) / 2};
    std::uint16_t type = 0;
    os::Point position{0, 0};
    std::uint8_t id = 0;
    ASSERT_TRUE(ctx.iconAt(tap, type, position, id));
    EXPECT_EQ(type, alone->type);
    EXPECT_EQ(position, alone->point);
    EXPECT_EQ(id, alone->flag);
    // A tap on bare ground finds nothing.
    bool bare = false;
    for (std::int32_t y = 10; y < DemoTownFrame::kHeight && !bare; y += 20)
        for (std::int32_t x = 10; x < DemoTownFrame::kWidth && !bare; x += 20) {
            const os::Rect square = ctx.tapSquare(os::Point{x, y});
            if (std::none_of(icons.begin(), icons.end(),
                             [&](const PlacedLabel& i) { return i.rect.overlapsPixels(square); })) {
                bare = true;
                EXPECT_FALSE(ctx.iconAt(os::Point{x, y}, type, position, id));
            }
        }
    EXPECT_TRUE(bare);

    // Selected, the object is drawn over its own icon in the next frame.
    ctx.selectObject(alone->type, os::String(u"Picked"), alone->point, 255);
    // Until the next frame it stands where the icon it was picked on stood.
    os::Rect shown;
    ASSERT_TRUE(ctx.selectionRect(shown));
    EXPECT_EQ(shown, alone->rect);
    town.frame(view);
    ASSERT_TRUE(ctx.selectionRect(shown));
    os::Point object{0, 0};
    view.mapToScreenInt(alone->point.x, alone->point.y, object);
    shown.inflate(1, 1);
    EXPECT_TRUE(shown.containsPoint(object)) << "drawn where the object's icon stands";
    EXPECT_TRUE(ctx.selectionHit(tap));
    EXPECT_FALSE(ctx.selectionHit(os::Point{shown.x1 + 40, shown.y1 + 40}));
    graphics::testing::saveForLooking(town.page(), "demo_town_streets_selection");
    // The selection is also an icon a tap finds.
    ASSERT_TRUE(ctx.iconAt(tap, type, position, id));
    EXPECT_EQ(position, alone->point);

    EXPECT_TRUE(ctx.clearSelection());
    town.frame(view);
    EXPECT_FALSE(ctx.selectionRect(shown));
    EXPECT_FALSE(ctx.selectionHit(tap));
}

// The places of the whole town's frame that can carry weather icons are the
// points of settlement types its labels show.  The demo town has no
// settlement points of its own, and its houses are address points, not the
// smallest settlement class: at the town level no weather icon stands on a
// house.
TEST_F(DemoTownFrames, TheWholeTownsFrameHandsNoHouseToTheOverlaysAsAWeatherPlace) {
    NotingHost host;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    MapRenderContext& ctx = town.context();
    for (const float level : {DemoTownFrame::kTownLevel, DemoTownFrame::kStreetLevel}) {
        SCOPED_TRACE(level);
        const MapViewport view = town.view(level, 90);
        bool complete = false;
        for (int i = 0; i < 8 && !complete; ++i) complete = town.frame(view);
        ASSERT_TRUE(complete);
        // The frame after the complete one: its overlays saw the places the
        // labels of the last frame hold.
        town.frame(view);
        EXPECT_TRUE(ctx.weatherPlaces().isEmpty()) << ctx.weatherPlaces().size() << " places";
    }
}

// The default skin's icons of the town's points of interest are drawn at a
// size a finger can tap, at the street level top-down and tilted alike;
// the town at that level shows them.
TEST_F(DemoTownFrames, TheDefaultSkinsPointIconsHaveARealSize) {
    NotingHost host;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    const MapViewport view = town.view(DemoTownFrame::kStreetLevel, 90);
    Skin& skin = *skin_->skin();
    struct Case {
        std::uint16_t type;
        const char16_t* brand;
        std::uint8_t stars;
    };
    std::vector<Case> cases;
    for (int c = 0; c < map::demo::kPoiCategoryCount; ++c)
        cases.push_back({static_cast<std::uint16_t>(
                             map::demo::poiCategoryType(static_cast<map::demo::PoiCategory>(c)).typeCode),
                         u"", 0});
    // A brand's own icon, and the hotels' by their stars up to the last icon
    // of the package.
    cases.push_back({0x2F01, u"Fuel", 0});
    for (std::uint8_t stars = 1; stars <= 5; ++stars) cases.push_back({0x2B01, u"", stars});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.type << " " << int(c.stars));
        for (const bool topDown : {true, false}) {
            IconSpec icon;
            std::uint8_t flag = 0;
            if (topDown)
                skin.pointIcon(c.type, os::String(c.brand), c.stars, view, false, icon, flag);
            else
                skin.pointIconAtLevel(c.type, os::String(c.brand), c.stars,
                                      static_cast<std::int32_t>(DemoTownFrame::kStreetLevel), false, icon,
                                      flag);
            ASSERT_GE(icon.iconA, 0);
            os::Rect content{0, 0, 0, 0};
            const os::RefPtr<graphics::Bitmap> image = skin.provider().iconBitmap(icon, content);
            ASSERT_NE(image, nullptr);
            EXPECT_GE(image->width(), 16);
            EXPECT_GE(image->height(), 16);
            EXPECT_GE(content.width(), 16);
        }
    }
    // The frame places them at that size, where a tap finds them.
    bool complete = false;
    for (int i = 0; i < 8 && !complete; ++i) complete = town.frame(view);
    EXPECT_TRUE(complete);
    const os::Vector<PlacedLabel>& placed = town.context().placedLabels();
    ASSERT_GE(placed.size(), 3u);
    for (const PlacedLabel& icon : placed) {
        EXPECT_GE(icon.rect.width(), 16);
        EXPECT_GE(icon.rect.height(), 16);
    }
    graphics::testing::saveForLooking(town.page(), "demo_town_streets_point_icons");
}

}  // namespace
}  // namespace render
