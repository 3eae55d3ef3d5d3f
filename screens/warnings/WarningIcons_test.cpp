// The warning icons: the picture of every type in the gauges' two looks and
// on the map, the speed signs in the user's unit, route points and places
// with their badges, and the camera arrow's angle.  Pictures come from a
// skin of fixed sizes; the golden shows every type's icon as boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/pictures/SpeedSignImages.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/WarningDisplayFakes.h"
#include "screens/warnings/WarningIcons.h"
#include "ui/testing/RecordingCanvas.h"
#include "warnings/objects/WarningObject.h"

namespace screens {
namespace {

using testing::describeWarningImage;
using testing::FakeWarning;
using testing::FakeWarningSkin;

class MilesPerHour final : public graphics::SpeedUnitSource {
public:
    std::int32_t speedUnit() const override { return 2; }
};

TEST(WarningIconsTest, EachTypeHasItsPictureInBothLooksOfTheGauges) {
    FakeWarningSkin skin;
    const struct Case {
        std::int32_t type;
        std::int32_t limit;
        bool plain;
        const char* icon;
    } cases[] = {
        {0, 50, false, "re_warn_0_50.vgpb on camera_base.vgpb 40x1"},
        {0, 50, true, "re_warn_0_50.vgpb 1x30"},
        {0, 170, false, "re_point.vgpb on camera_base.vgpb 40x1"},
        {1, 80, false, "re_warn_1_80.vgpb on camera_base_avg.vgpb 40x1"},
        {43, 80, false, "re_warn_1_80.vgpb on camera_base_avg.vgpb 40x1"},
        {2, 0, false, "re_warn_2_circle.vgpb on camera_base.vgpb 40x1"},
        {2, 0, true, "re_warn_2.vgpb 1x30"},
        {9, 0, false, "re_warn_9_circle.vgpb on camera_base.vgpb 40x1"},
        {8, 0, false, "re_warn_8.vgpb on camera_base.vgpb 40x1"},
        {17, 0, false, "re_warn_17.vgpb on camera_base.vgpb 40x1"},
        {18, 0, false, "re_warn_18.vgpb 1x30"},
        {25, 0, false, "re_warn_25.vgpb 1x30"},
        {26, 0, false, "re_warn_26.vgpb 1x30"},
        {26, 60, false, "re_warn_0_60.vgpb 1x30"},
        {41, 0, false, "re_warn_41.vgpb 1x30"},
        {42, 0, false, "re_point.vgpb 1x30"},
        {44, 0, false, "re_warn_43.vgpb 1x30"},
        {45, 0, false, "re_warn_44.vgpb 1x30"},
        {47, 0, false, "re_point.vgpb 1x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.plain ? " plain" : " round"));
        const os::RefPtr<FakeWarning> camera = FakeWarning::camera(c.type, 500.0f, 0, c.limit);
        EXPECT_EQ(describeWarningImage(WarningIcons::gaugeIcon(*camera, 40, 30, c.plain, skin)), c.icon);
    }
}

TEST(WarningIconsTest, TheSpeedSignFollowsTheUsersSpeedUnit) {
    MilesPerHour miles;
    graphics::SpeedUnitSource* before = graphics::SpeedUnitSource::current();
    graphics::SpeedUnitSource::setCurrent(&miles);
    warnings::SpeedcamAlertRecord record;
    record.speedLimit = 50;  // 31 mph
    const std::string sign = describeWarningImage(WarningIcons::symbol(record, false));
    graphics::SpeedUnitSource::setCurrent(before);
    EXPECT_EQ(sign, "re_warn_0_30.vgpb");
}

TEST(WarningIconsTest, MapIconsStandOnTheirBaseAtTheLayersSize) {
    FakeWarningSkin skin;
    skin.sizes["warn_cam.png"] = {28, 28};
    warnings::SpeedcamAlertRecord camera;
    camera.speedLimit = 50;
    EXPECT_EQ(describeWarningImage(WarningIcons::mapIcon(camera, 36, skin)),
              "re_warn_0_50.vgpb on camera_base.vgpb 36x1");
    EXPECT_EQ(describeWarningImage(WarningIcons::mapIcon(camera, 0, skin)),
              "re_warn_0_50.vgpb on camera_base.vgpb 28x1")
        << "without a size the natural width of warn_cam.png";
    skin.missing.insert("warn_cam.png");
    EXPECT_EQ(describeWarningImage(WarningIcons::mapIcon(camera, 0, skin)),
              "re_warn_0_50.vgpb on camera_base.vgpb 16x1");

    warnings::SpeedcamAlertRecord bump;
    bump.type = 25;
    EXPECT_EQ(describeWarningImage(WarningIcons::mapIcon(bump, 36, skin)), "re_warn_25.vgpb 36x1");
    warnings::SpeedcamAlertRecord round;
    round.type = 3;
    EXPECT_EQ(describeWarningImage(WarningIcons::mapIcon(round, 36, skin)),
              "re_warn_3_circle.vgpb on camera_base.vgpb 36x1");
}

TEST(WarningIconsTest, RoutePointsShowTheirMarkerOrTheirColourBox) {
    FakeWarningSkin skin;
    skin.colourNames.insert("Teal");
    // Bit 28 of the bits word is flag 0x100; kMarked makes a marked entry.
    constexpr std::uint32_t kColourFlag = WarningIcons::kColourNameBit >> 20;
    const struct Case {
        const char* name;
        std::int32_t toEnd;
        std::uint32_t flags;
        const char* icon;
    } cases[] = {
        {"Home", 0, 0, "re_finish.vgpb 1x30"},
        {"Via", 2500, 0, "re_checkpoint.vgpb 1x30"},
        {"Teal", 2500, kColourFlag, "box 40x40"},
        // A colour the skin does not know falls back to the marker.
        {"Plum", 0, kColourFlag, "re_finish.vgpb 1x30"},
        // Marked entries: the name is a colour index, its low 8 bits.
        {"1", 900, guidance::RoutePoint::kMarked, "box 40x41"},
        {"257", 900, guidance::RoutePoint::kMarked, "box 40x41"},
        {"7", 900, guidance::RoutePoint::kMarked, "re_checkpoint.vgpb 1x30"},
        {"1", 900, 0, "re_checkpoint.vgpb 1x30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::RefPtr<FakeWarning> point = os::RefPtr<FakeWarning>::adopt(new FakeWarning());
        guidance::RoutePoint record;
        for (const char* p = c.name; *p != 0; ++p) record.name.appendChar(static_cast<char16_t>(*p));
        record.distance = c.toEnd;
        record.setFlags(c.flags);
        point->useRoutePoint(record, c.flags == guidance::RoutePoint::kMarked
                                         ? warnings::kRouteEntryCategory
                                         : warnings::kRoutePointCategory);
        EXPECT_EQ(describeWarningImage(WarningIcons::gaugeIcon(*point, 40, 30, false, skin)), c.icon);
    }
}

TEST(WarningIconsTest, ABrandedPlaceGetsItsBadgeAtSixtyPercentOfTheBox) {
    FakeWarningSkin skin;
    skin.brands[7] = "Fuelco";
    os::RefPtr<FakeWarning> station = os::RefPtr<FakeWarning>::adopt(new FakeWarning());
    station->categoryValue = warnings::kFuelCategory;
    station->brand = 7;
    ui::testing::RecordingCanvas canvas;

    const ui::Rect box(100, 50, 150, 100);
    WarningIcons::drawInBox(canvas, *station, box, false, skin);
    ASSERT_EQ(skin.drawn.size(), 2u);
    // The category icon at 90 % of the box, in its middle.
    EXPECT_EQ(skin.drawn[0].image, "exit_to_poi_fuel.png 45x1");
    EXPECT_EQ(skin.drawn[0].rect, ui::Rect(102, 52, 147, 97));
    // The brand's badge fitted into 68 %, left edge at 60 % of the width,
    // its bottom the icon's margin above the box's bottom.
    EXPECT_EQ(skin.drawn[1].image, "exit_to_poi_food.png on exit_to_poi_bl.png 34x1");
    EXPECT_EQ(skin.drawn[1].rect, ui::Rect(130, 64, 164, 98));

    skin.clear();
    station->brand = 0;
    WarningIcons::drawInBox(canvas, *station, box, false, skin);
    EXPECT_EQ(skin.drawn.size(), 1u) << "no brand, no badge";
    skin.clear();
    station->brand = 65535;
    skin.brands[65535] = "Nobody";
    WarningIcons::drawInBox(canvas, *station, box, false, skin);
    EXPECT_EQ(skin.drawn.size(), 1u) << "65535 is no brand";
}

TEST(WarningIconsTest, TheArrowPointsAlongTheHeading) {
    const struct Case {
        std::int32_t heading;
        float degrees;
    } cases[] = {{90, 0.0f}, {0, 270.0f}, {45, 315.0f}, {450, 0.0f}, {-90, 180.0f}, {359, 269.0f}};
    for (const Case& c : cases) {
        warnings::SpeedcamAlertRecord record;
        record.heading = c.heading;
        EXPECT_FLOAT_EQ(WarningIcons::arrowAngle(record), c.degrees * 0.0174533f) << c.heading;
    }
}

TEST(WarningIconsTest, TheIconsOfEveryTypeAsAPicture) {
    FakeWarningSkin skin;
    constexpr std::int32_t kCell = 32;
    graphics::Painter page(graphics::Argb32, 8 * kCell, 6 * kCell * 2 / 2);
    page.fillRect({0, 0, page.width(), page.height()}, 0xFF202830u);
    graphics::PainterCanvas canvas(&page);
    for (std::int32_t type = 0; type <= 45; ++type) {
        const os::RefPtr<FakeWarning> camera = FakeWarning::camera(type, 500.0f, 0, 20 + 5 * (type % 20));
        const std::int32_t column = type % 8;
        const std::int32_t row = type / 8;
        const ui::Rect box(column * kCell + 2, row * kCell + 2, column * kCell + kCell - 2,
                           row * kCell + kCell - 2);
        WarningIcons::drawInBox(canvas, *camera, box, false, skin);
    }
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "warning_icons_by_type").empty());
    EXPECT_EQ(graphics::testing::compareWithGolden(page, __FILE__, "warning_icons_by_type"), "");
}

}  // namespace
}  // namespace screens
