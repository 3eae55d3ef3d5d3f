// The waypoints on the map: each one's icon of its type on its point while
// the frame draws the tracks, its label as its label mode says in the label
// pass; removed waypoints and those outside the frame draw nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/frame/MapFrame.h"
#include "render/testing/RecordingFrameParts.h"
#include "render/testing/SkinFilesProvider.h"
#include "render/testing/SkinnedFrame.h"
#include "settings/Settings.h"
#include "tracks/trips/TripMapLayer.h"
#include "tracks/waypoints/WaypointStore.h"

namespace tracks {
namespace {

using render::testing::SkinnedFrame;

// The skin's waypoint icons: a 9 x 9 square of its own colour per type.
class WaypointIconSkin final : public render::testing::FontPackage {
public:
    // Adding a type twice replaces its icon.
    void add(std::int32_t type, graphics::Color colour) {
        icons_[type] = render::testing::solidBitmap(9, 9, colour);
    }
    // Asked with an id from the skin's common numbering, so the first id of the waypoint block is
    // taken off to get the type. waypointBitmap below gets the type itself.
    bool hasImage(std::int32_t id) override {
        return icons_.count(id - graphics::skinImageBlockFirst(graphics::SkinImageBlock::Wp)) != 0;
    }
    os::RefPtr<graphics::Bitmap> waypointBitmap(std::int32_t n) override {
        const auto found = icons_.find(n);
        return found == icons_.end() ? nullptr : found->second;
    }

private:
    std::map<std::int32_t, os::RefPtr<graphics::Bitmap>> icons_;
};

// The texts a label pass places, with their map points.
class PlacedTexts final : public render::testing::RecordingLabelLayout {
public:
    // Records the request and places nothing; the order of the calls is kept, since the label test
    // compares it.
    void queueTextLabel(const os::Point& p, const os::String& text) override { placed.emplace_back(p, text); }
    std::vector<std::pair<os::Point, os::String>> placed;
};

// One row of the table below. The place is given in frame pixels and turned into a map point once
// the frame is open.
struct LayerWaypoint {
    const char16_t* name;
    const char16_t* description;
    std::int32_t type;
    std::int32_t labelMode;
    os::Point pixel;
    bool removed;
};

// Mode 0, 1 and 2, one removed and one right of the frame.
const LayerWaypoint kLayerWaypoints[] = {
    {u"Quiet", u"says nothing", 5, 0, {60, 40}, false}, {u"Mill", u"by the river", 18, 1, {120, 70}, false},
    {u"Oak", u"Big oak", 221, 2, {180, 100}, false},    {u"Gone", u"was here", 7, 1, {90, 100}, true},
    {u"Far", u"out of sight", 9, 1, {400, 70}, false},
};

// Draws a small store of waypoints into a real frame. The rows differ in position, so none merges
// with another and waypoints_[i] belongs to row i of the table.
class WaypointLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        // Types 7 and 9 get icons although their waypoints must not appear: without one, drawing
        // the removed waypoint by mistake would leave no trace to find.
        icons_.add(5, graphics::Color(0xFF0000FFu));
        icons_.add(18, graphics::Color(0xFF00FF00u));
        icons_.add(221, graphics::Color(0xFFFF0000u));
        icons_.add(7, graphics::Color(0xFF00FFFFu));
        icons_.add(9, graphics::Color(0xFFFF00FFu));
        frame_.skin = os::RefPtr<render::Skin>::adopt(new render::Skin(icons_, skinData_.data()));
        frame_.open();
        for (const LayerWaypoint& l : kLayerWaypoints) {
            const os::String name(l.name), description(l.description);
            // Added to the store, which owns it from here on. Creating sets type 18 and label mode
            // 1, so the row's own values have to be set afterwards.
            Waypoint* w = store_.create(frame_.mapPoint(l.pixel.x, l.pixel.y), os::DateTime::fromUnixTime(0),
                                        0.0f, false, &name, &description, true);
            w->setType(l.type);
            w->setLabelMode(l.labelMode);
            if (l.removed) w->markRemoved();
            waypoints_.push_back(w);
        }
        // Taken before anything is drawn, at a pixel that none of the icons covers.
        background_ = frame_.pixel(1, 1);
    }
    void TearDown() override {
        frame_.close();
        app::testing::dropSettings();
    }

    // The colour of the type's icon as the frame holds it.
    std::uint32_t iconColour(std::int32_t type) {
        // Reads the middle of the 9 x 9 icon and forces full opacity, to compare with what the
        // frame's pixels hold.
        const os::RefPtr<graphics::Bitmap> icon = icons_.waypointBitmap(type);
        return graphics::testing::nativeAt(*icon, 4, 4) | 0xFF000000u;
    }

    WaypointIconSkin icons_;
    render::testing::SkinDataBuilder frameData_;
    render::testing::SkinDataBuilder skinData_;
    // Built from frameData_, so it must be declared after it.
    SkinnedFrame frame_{frameData_};
    WaypointStore store_;
    // Borrowed pointers: the store deletes the waypoints.
    std::vector<Waypoint*> waypoints_;
    std::uint32_t background_ = 0;
};

TEST_F(WaypointLayerTest, IconsStandOnTheirPointsAndNoLabelIsPlaced) {
    auto texts = std::make_unique<PlacedTexts>();
    // Taken before the move: the context gets ownership, but the object stays where it is, so the
    // reference still reads what was recorded.
    PlacedTexts& placed = *texts;
    frame_.ctx.setLabelLayout(std::move(texts));
    store_.drawLayer(frame_.ctx);
    graphics::testing::saveForLooking(frame_.painter, "waypoint_layer_icons");

    EXPECT_TRUE(placed.placed.empty());
    for (const LayerWaypoint& l : kLayerWaypoints) {
        // The row at x 400 lies beyond the frame, where there is no pixel to read.
        if (l.pixel.x >= SkinnedFrame::kSize.x) continue;
        const std::int32_t x = l.pixel.x, y = l.pixel.y;
        if (l.removed) {
            EXPECT_EQ(frame_.pixel(x, y), background_) << "removed " << l.type;
            continue;
        }
        // The 9-pixel icon's middle is the point: 4 pixels each way.
        const std::uint32_t colour = iconColour(l.type);
        for (const os::Point p : {os::Point{x, y}, os::Point{x - 4, y - 4}, os::Point{x + 4, y + 4}})
            EXPECT_EQ(frame_.pixel(p.x, p.y), colour) << l.type << " at " << p.x << "," << p.y;
        // One pixel further out is background again: around x 60 the icon covers 56 to 64, so 55
        // and 65 must be free.
        for (const os::Point p :
             {os::Point{x - 5, y}, os::Point{x + 5, y}, os::Point{x, y - 5}, os::Point{x, y + 5}})
            EXPECT_EQ(frame_.pixel(p.x, p.y), background_) << l.type << " at " << p.x << "," << p.y;
    }
}

TEST_F(WaypointLayerTest, TheLabelPassPlacesWhatTheLabelModeSays) {
    auto texts = std::make_unique<PlacedTexts>();
    PlacedTexts& placed = *texts;
    // The label pass's area is the frame's.
    const std::vector<os::Point> corners = frame_.box(0, 0, SkinnedFrame::kSize.x, SkinnedFrame::kSize.y);
    os::Rect area;
    for (const os::Point& p : corners) area.extendByPoint(p);
    // Has to be set before the move in the next statement, which leaves texts empty.
    texts->area = area;
    frame_.ctx.setLabelLayout(std::move(texts));

    struct Case {
        std::int32_t oakMode;
        const char16_t* oakText;
    };
    // Mode 3 must act like 2, the description. Mode 0 has a null text, meaning that no label is
    // expected for this waypoint.
    for (const Case c : {Case{2, u"Big oak"}, Case{3, u"Big oak"}, Case{1, u"Oak"}, Case{0, nullptr}}) {
        waypoints_[2]->setLabelMode(c.oakMode);
        // The recorder keeps adding, so each case starts from an empty list.
        placed.placed.clear();
        {
            // Label mode lasts to the end of this block, so drawLayer queues texts here and draws
            // no icons.
            render::LabelModeScope scope(frame_.ctx, false);
            store_.drawLayer(frame_.ctx);
        }
        std::vector<std::pair<os::Point, os::String>> expected;
        // New waypoints go to the head of the list, so the third row comes before the second. The
        // others add nothing: the first has mode 0, the fourth is removed and the fifth is out of
        // sight.
        if (c.oakText) expected.emplace_back(waypoints_[2]->position, os::String(c.oakText));
        expected.emplace_back(waypoints_[1]->position, os::String(u"Mill"));
        // Newest first: the store's list order.
        EXPECT_EQ(placed.placed, expected) << "mode " << c.oakMode;
    }
    // Nothing reached the screen in the label pass.
    for (const LayerWaypoint& l : kLayerWaypoints) {
        if (l.pixel.x < SkinnedFrame::kSize.x) {
            EXPECT_EQ(frame_.pixel(l.pixel.x, l.pixel.y), background_);
        }
    }
}

// The frame draws the icons with the tracks, while "ShowWaypoints" is on.
TEST_F(WaypointLayerTest, TheFrameDrawsTheIconsWithTheTracksWhileTheyAreShown) {
    TripMapLayer layer(nullptr, store_);
    render::TrackModule::install(&layer);
    const std::int32_t x = kLayerWaypoints[1].pixel.x, y = kLayerWaypoints[1].pixel.y;
    // Off is tested first: an icon once drawn would stay in the frame and spoil the background
    // check.
    settings::Settings::instance().ShowWaypoints.set(false);
    render::MapFrame::drawTracks(frame_.ctx);
    EXPECT_EQ(frame_.pixel(x, y), background_);
    settings::Settings::instance().ShowWaypoints.set(true);
    render::MapFrame::drawTracks(frame_.ctx);
    EXPECT_EQ(frame_.pixel(x, y), iconColour(18));
    // The layer is a local object, so it is taken out before it goes out of scope and later tests
    // cannot reach it.
    render::TrackModule::install(nullptr);
}

}  // namespace
}  // namespace tracks
