// The demo town with traffic: the routing map's roads get a side line per
// direction of travel in the colour of the direction's traffic class, as
// the traffic sources' map source for the drawing gives it.  The pictures
// go to look/ (they hold text: no golden).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/modules/TrafficSource.h"
#include "app/testing/QuietTraffic.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/context/TrafficJamOverlay.h"
#include "render/draw/Skin.h"
#include "render/frame/FrameSeams.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "render/testing/DemoTownFrame.h"
#include "render/testing/ViewFixtures.h"

namespace render {
namespace {

using testing::DemoTownFrame;

// The routing map's traffic: every direction of travel gets a class by its
// element, so that every class shows; the jam layer lists none.
class TownTraffic final : public app::testing::QuietTrafficSource {
public:
    std::int32_t jamLevel(std::uint32_t element, std::int32_t&, std::int32_t&) override {
        ++asked;
        return static_cast<std::int32_t>((element / 2) % 6);  // 5: no traffic
    }
    std::int32_t asked = 0;
};

class TownSources final : public app::testing::QuietTrafficSource {
public:
    std::unique_ptr<app::TrafficSource> createMapSource(std::int32_t mapNumber,
                                                        std::int32_t purpose) override {
        if (mapNumber != DemoTownFrame::kRoutingMapNumber || purpose != kForDrawing) return nullptr;
        ++made;
        return std::make_unique<TownTraffic>();
    }
    std::int32_t made = 0;
};

// The pixels of the page in the colour given as 0xRRGGBB (alpha ignored;
// the page keeps its pixels with red in the low byte).
std::int32_t pixelsOf(const graphics::Painter& page, std::uint32_t rgb) {
    const std::uint32_t native = ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < DemoTownFrame::kHeight; ++y)
        for (std::int32_t x = 0; x < DemoTownFrame::kWidth; ++x)
            if ((graphics::testing::nativeAt(page, x, y) & 0xFFFFFFu) == native) ++n;
    return n;
}

class DemoTownTraffic : public testing::DefaultMapSkinLook {
protected:
    DemoTownTraffic()
        : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, DemoTownFrame::kWidth, DemoTownFrame::kHeight) {}
};

TEST_F(DemoTownTraffic, RoadsWithTrafficGetASideLinePerDirectionInTheirClassesColour) {
    testing::RecordedScene scene;
    DemoTownFrame town{os::RefPtr<Skin>(skin_->skin())};
    town.context().setShowJams(true);
    const MapViewport view = town.view(DemoTownFrame::kStreetLevel, 90);
    TownSources sources;
    TrafficJamOverlay jams(sources);

    // The day colours of the side lines of classes 0 (slowest) and 3 (free).
    const std::uint32_t slowest = 0xE02020;
    const std::uint32_t free = 0x30B030;
    const auto drawn = [&](JamOverlay* overlay) {
        bool complete = false;
        for (int i = 0; i < 8 && !complete; ++i) complete = town.frame(view, nullptr, overlay);
        EXPECT_TRUE(complete);
    };
    drawn(nullptr);
    const std::int32_t slowestBefore = pixelsOf(town.page(), slowest);
    const std::int32_t freeBefore = pixelsOf(town.page(), free);

    drawn(&jams);
    graphics::testing::saveForLooking(town.page(), "demo_town_traffic_side_lines");
    EXPECT_GT(sources.made, 0) << "the routing map asked for its traffic";
    EXPECT_GT(pixelsOf(town.page(), slowest), slowestBefore + 200);
    EXPECT_GT(pixelsOf(town.page(), free), freeBefore + 200);

    // With jams hidden the frame asks for none and draws none.
    town.context().setShowJams(false);
    const std::int32_t madeBefore = sources.made;
    drawn(&jams);
    EXPECT_EQ(sources.made, madeBefore);
    EXPECT_LE(pixelsOf(town.page(), slowest), slowestBefore);
}

}  // namespace
}  // namespace render
