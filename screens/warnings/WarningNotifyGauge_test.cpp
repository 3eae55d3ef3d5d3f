// The notify gauge and its road strip: the header's one icon per type, the
// speed line, where the strip places warnings and which it leaves out, the
// distance under it (rounded to 20 m, passed ones with the behind marker),
// the alert look, dead reckoning between updates, the squeezing of value
// and unit, and the tap.  Pictures and fonts come from a skin of fixed
// sizes; the golden shows the panel as boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "app/fixdispatch/GpsFix.h"
#include "app/testing/QuietRouteManager.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/WarningDisplayFakes.h"
#include "screens/warnings/WarningNotifyGauge.h"
#include "ui/core/UIEvent.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

using testing::FakeGaugeEnvironment;
using testing::FakeWarning;
using testing::FakeWarningSkin;
using testing::warningListOf;

// Narrows unit by unit with a plain cast, which suits the digits and unit letters compared here; a
// character that needs more than one byte would not survive it.
std::string notifyAscii(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(text.c_str()[i]));
    return out;
}

// The distance texts as the formatter gives them for those metres.
std::vector<std::string> distanceTexts(float metres, const os::UnitPreferences& units) {
    // The expected texts come from the same formatter and the environment's own unit preferences,
    // so the tests pin down the metres that are shown and not how they are written.
    os::String value, unit;
    os::Units::distanceParts(value, unit, metres, units);
    return {notifyAscii(value), notifyAscii(unit)};
}

// Matches a whole drawn text, not a part of one: looking for "72" does not find "720", and "-"
// does not find a negative number. The checks that a text is absent depend on this.
bool notifyHasText(const FakeWarningSkin& skin, const std::string& text) {
    const std::vector<std::string> texts = skin.drawnTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Paints one gauge onto a recording canvas with a fake skin and environment. The gauge keeps
// references to both, so they are declared before it: members are built in order of declaration
// and destroyed in reverse.
class WarningNotifyGaugeTest : public ::testing::Test {
protected:
    // A panel as tall as a map side: the header icons take 60 % of the
    // height (or the whole width), the strip what is left.
    WarningNotifyGaugeTest() : gauge_(nullptr, skin_, environment_), canvas_({0, 0, 800, 600}) {
        // The frame picture's size has to be known before setSize, because the gauge takes its
        // width from that picture. The 300 asked for below is deliberately different from the 120
        // it ends up with.
        skin_.sizes["re_notify_gauge.png"] = {120, 40};
        gauge_.setPosition(ui::Point{0, 0});
        gauge_.setSize(ui::Size{300, 560});
    }

    // Sets both lists, then empties the skin's record just before painting, so what a test reads
    // afterwards comes from this one paint.
    void paint(const warnings::WarningList& all, const warnings::WarningList& active) {
        gauge_.setLists(all, active);
        skin_.clear();
        gauge_.paint(canvas_);
    }

    FakeWarningSkin skin_;
    FakeGaugeEnvironment environment_;
    WarningNotifyGauge gauge_;
    ui::testing::RecordingCanvas canvas_;
};

TEST_F(WarningNotifyGaugeTest, TakesTheFramesWidthAndClearsTheMotionOnANewHeight) {
    EXPECT_EQ(gauge_.width(), 120) << "the frame picture's width, not the one asked for";
    EXPECT_EQ(gauge_.height(), 560);
    environment_.speedValid = true;
    environment_.speed = 72.0f;
    environment_.ticks = 1000;
    // The gauge passes advance on to its strip, which samples the environment's speed there.
    // Setting the fake's speed alone changes nothing until this call.
    gauge_.advance(0.0f);
    EXPECT_EQ(gauge_.strip().speed(), 72.0f);
    gauge_.setSize(ui::Size{120, 560});
    EXPECT_EQ(gauge_.strip().speed(), 72.0f) << "same height keeps it";
    gauge_.setSize(ui::Size{120, 200});
    EXPECT_EQ(gauge_.strip().speed(), 0.0f);
    // Picks the speed up again after the new height cleared it; otherwise the check after hiding
    // would pass on a value that was already zero.
    gauge_.advance(0.0f);
    gauge_.setHidden(true);
    EXPECT_EQ(gauge_.strip().speed(), 0.0f) << "hiding clears it too";
}

TEST_F(WarningNotifyGaugeTest, TheHeaderShowsOneIconPerTypeAtMostThree) {
    const auto a = FakeWarning::camera(0, 300.0f, 1, 50);
    const auto b = FakeWarning::camera(0, 400.0f, 2, 50);
    const auto c = FakeWarning::camera(8, 350.0f, 3);
    const auto d = FakeWarning::camera(21, 380.0f, 4);
    const auto e = FakeWarning::camera(25, 390.0f, 5);
    // Four active warnings but only three types: a and b are both type 0, so b gets no icon of its
    // own although it lies at another distance. The first of a type in list order stands for it.
    const warnings::WarningList active = warningListOf({a, b, c, d});
    paint(active, active);
    ASSERT_EQ(gauge_.headerWarnings().size(), 3u);
    EXPECT_EQ(gauge_.headerWarnings()[0].get(), a.get());
    EXPECT_EQ(gauge_.headerWarnings()[1].get(), c.get());
    EXPECT_EQ(gauge_.headerWarnings()[2].get(), d.get());

    // The icons overlap; the first is drawn last, leftmost, on top.
    const std::vector<FakeWarningSkin::Drawn> header = skin_.drawnStarting("re_warn_");
    // The prefix also matches the round icons on the strip, so there may be more than three. The
    // header's icons come first in the record, which is why indices 0 to 2 are theirs.
    ASSERT_GE(header.size(), 3u);
    // Only the start of the name is compared, since the record may append the base picture, as in
    // "re_warn_2_circle.vgpb on camera_base.vgpb". Entry 0 was drawn first and is the third
    // warning, d; entry 2 is a.
    EXPECT_EQ(header[0].image.substr(0, 14), "re_warn_21.vgp");
    EXPECT_EQ(header[2].image.substr(0, 17), "re_warn_0_50.vgpb");
    EXPECT_LT(header[2].rect.x0, header[1].rect.x0);
    EXPECT_LT(header[1].rect.x0, header[0].rect.x0);
    EXPECT_LT(header[1].rect.x0, header[2].rect.x1) << "overlapping";

    // Now the active list holds four different types, so it is the limit of three that drops one,
    // not the merging of equal types as above.
    paint(warningListOf({a, b, c, d, e}), warningListOf({a, c, d, e}));
    EXPECT_EQ(gauge_.headerWarnings().size(), 3u) << "never more than three";
}

TEST_F(WarningNotifyGaugeTest, TheSpeedLineShowsTheSpeedThatMatters) {
    const auto fixed = FakeWarning::camera(0, 300.0f, 1, 50);
    paint(warningListOf({fixed}), warningListOf({fixed}));
    EXPECT_TRUE(notifyHasText(skin_, "-")) << "no GPS speed";

    environment_.speedValid = true;
    environment_.speed = 72.0f;
    paint(warningListOf({fixed}), warningListOf({fixed}));
    EXPECT_TRUE(notifyHasText(skin_, "72"));
    EXPECT_FALSE(notifyHasText(skin_, "-"));

    const auto average = FakeWarning::camera(1, 300.0f, 1, 80);
    // The GPS speed is still 72 here, so finding 87 and not 72 shows that the record's own value
    // replaces the fix speed for this type instead of standing beside it.
    average->record.displayedSpeed = 87;
    paint(warningListOf({average}), warningListOf({average}));
    EXPECT_TRUE(notifyHasText(skin_, "87")) << "the average measured in the zone";
    EXPECT_FALSE(notifyHasText(skin_, "72"));

    // The fix is still valid at 72 km/h, so the absent text comes from the warning's type and not
    // from a lack of speed.
    const auto bump = FakeWarning::camera(25, 300.0f, 1);
    paint(warningListOf({bump}), warningListOf({bump}));
    EXPECT_FALSE(notifyHasText(skin_, "72")) << "no speed line for a hazard";
}

TEST_F(WarningNotifyGaugeTest, TheStripPlacesWarningsByDistanceWithinItsRange) {
    const auto near = FakeWarning::camera(2, 350.0f, 1);
    const auto far = FakeWarning::camera(3, 1000.0f, 2);
    paint(warningListOf({near, far}), warningListOf({near, far}));
    const WarningRoadStrip& strip = gauge_.strip();
    const std::int32_t r = strip.roadWidth();
    // An odd width gives the road a true middle pixel. Row positions count from there, with r / 2
    // rounding down: a road of 53 has 26 pixels on either side of its middle.
    EXPECT_EQ(r % 2, 1);
    // One road width is taken off the strip's height before it is divided by the range, which
    // leaves half a road width at each end. A warning at 0 m or at 700 m is thus centred half a
    // road width inside the strip.
    EXPECT_FLOAT_EQ(strip.scale(), static_cast<float>(strip.stripBox().height() - r) / 700.0f);
    // Both warnings get a row, including the one beyond 700 m. Being out of range only keeps its
    // icon from being drawn.
    ASSERT_EQ(strip.rows().size(), 2u);
    ASSERT_EQ(strip.rowPositions().size(), 2u);
    // y grows downward, so the distance is subtracted from the bottom; adding 0.5 before the cast
    // rounds to the nearest pixel. 350 m is half the range and lands halfway up the scaled height.
    EXPECT_EQ(strip.rowPositions()[0],
              strip.stripBox().y1 - r / 2 - static_cast<std::int32_t>(strip.scale() * 350.0f + 0.5f));

    // The round icon of the camera 350 m ahead is on the strip; the one
    // 1000 m ahead lies above it and is not drawn.
    EXPECT_EQ(skin_.drawnStarting("re_warn_2_circle.vgpb on camera_base.vgpb").size(), 1u);
    EXPECT_TRUE(skin_.drawnStarting("re_warn_3_circle.vgpb").empty());
    // The distance under the strip is the nearest one's.
    for (const std::string& text : distanceTexts(360.0f, environment_.units()))
        EXPECT_TRUE(notifyHasText(skin_, text)) << text;

    // Alone, it leads the strip: its distance is shown, its icon still not
    // (the single header icon leaves a shorter strip here, so farther out).
    const auto alone = FakeWarning::camera(3, 1300.0f, 2);
    paint(warningListOf({alone}), warningListOf({alone}));
    EXPECT_TRUE(skin_.drawnStarting("re_warn_3_circle.vgpb").empty());
    // The strip keeps the unrounded metres; rounding to 20 m applies to the text only.
    EXPECT_FLOAT_EQ(gauge_.strip().remainingDistance(), 1300.0f);
    for (const std::string& text : distanceTexts(1300.0f, environment_.units()))
        EXPECT_TRUE(notifyHasText(skin_, text)) << text;
}

TEST_F(WarningNotifyGaugeTest, APassedCameraWithItsZoneAfterItShowsWhatRemains) {
    // Wide enough for the behind marker (1.8 tenths) beside the text.
    skin_.sizes["re_notify_gauge.png"] = {300, 40};
    // Sets the size again so that the gauge reads the new picture width; changing the skin's entry
    // alone would leave it at 120.
    gauge_.setSize(ui::Size{300, 560});
    const auto passed = FakeWarning::camera(2, -35.0f, 1);
    passed->record.directionMode = 1;
    passed->endDistance = 200.0f;
    paint(warningListOf({passed}), warningListOf({passed}));
    EXPECT_TRUE(skin_.drawnStarting("re_warn_2_circle").empty()) << "not on the strip";
    EXPECT_FLOAT_EQ(gauge_.strip().remainingDistance(), -35.0f) << "still the strip's first";
    // -35 / 20 + 0.5 = -1.25, truncated to -1, gives -20. The text carries the 20 without a sign,
    // and the marker checked below says that it lies behind.
    for (const std::string& text : distanceTexts(20.0f, environment_.units()))
        EXPECT_TRUE(notifyHasText(skin_, text)) << "-35 m rounds toward zero: " << text;
    EXPECT_EQ(skin_.drawnStarting("re_behind_marker.vgpb").size(), 1u);

    // With a zone end the text shows the way to it.
    const auto end = FakeWarning::camera(43, 200.0f, 9);
    // The end warning is in neither list and is reached only through the link. Its 200 m replace
    // the camera's -35 m, and as that is a distance ahead, the behind marker goes.
    passed->linked = os::RefPtr<warnings::WarningObject>(end.get());
    paint(warningListOf({passed}), warningListOf({passed}));
    EXPECT_FLOAT_EQ(gauge_.strip().remainingDistance(), 200.0f);
    EXPECT_TRUE(skin_.drawnStarting("re_behind_marker.vgpb").empty());
}

// The same kind of passed camera leads the strip when it is alone, as in the test before. With
// another warning ahead it gives up the lead, so the distance reads 420 m and not -10 m.
TEST_F(WarningNotifyGaugeTest, TheStripsFirstWarningSkipsPassedOnesWhoseZoneLiesAfterThem) {
    const auto passed = FakeWarning::camera(2, -10.0f, 1);
    passed->record.directionMode = 1;
    passed->endDistance = 150.0f;
    const auto ahead = FakeWarning::camera(5, 420.0f, 2);
    paint(warningListOf({passed, ahead}), warningListOf({passed, ahead}));
    EXPECT_FLOAT_EQ(gauge_.strip().remainingDistance(), 420.0f);
}

TEST_F(WarningNotifyGaugeTest, OverspeedLevelThreeTurnsTheWholePanelToTheAlertLook) {
    const struct Case {
        std::int32_t level;
        const char* frame;
        const char* cursor;
        const char* ray;
        const char* zone;
    } cases[] = {
        {3, "frame re_notify_gauge_alert.png", "re_cursor_white.vgpb", "re_trapray_white_forward.vgpb",
         "re_ray_white.vgpb"},
        {2, "frame re_notify_gauge.png", "re_cursor_black.vgpb", "re_trapray_yellow_forward.vgpb",
         "re_ray_yellow.vgpb"},
    };
    // The level 3 case runs first on the same gauge, so the level 2 case also shows that the alert
    // look does not stick once the level drops.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const auto camera = FakeWarning::camera(0, 300.0f, 1, 50);
        camera->record.overspeedLevel = c.level;
        camera->alertDistance = 100.0f;
        const auto zone = FakeWarning::camera(1, 250.0f, 2, 80);
        const auto end = FakeWarning::camera(43, 550.0f, 3, 80);
        // Only the zone's start is in the lists; the end at 550 m gets its row through this link.
        zone->linked = os::RefPtr<warnings::WarningObject>(end.get());
        paint(warningListOf({camera, zone}), warningListOf({camera, zone}));
        EXPECT_EQ(skin_.drawnStarting("frame ").at(0).image, c.frame);
        EXPECT_EQ(skin_.drawnStarting(c.cursor).size(), 1u);
        const auto rays = skin_.drawnStarting(c.ray);
        ASSERT_EQ(rays.size(), 1u) << "the alert span of the point camera";
        // From the camera's row toward the vehicle, as long as the span.
        const WarningRoadStrip& strip = gauge_.strip();
        // 200 m is the camera's 300 m less its alertDistance of 100 m, turned into pixels with the
        // same rounding as the row positions.
        EXPECT_EQ(rays[0].rect.height(), static_cast<std::int32_t>(strip.scale() * 200.0f + 0.5f));
        const auto zones = skin_.drawnStarting(c.zone);
        ASSERT_EQ(zones.size(), 1u) << "one zone line from the zone's start to its end";
        // Rows run from near to far whatever the list order: 0 is the zone's start at 250 m, 1 the
        // camera at 300 m, 2 the zone's end at 550 m. Nearer rows have the larger y, so the
        // difference is positive.
        EXPECT_EQ(zones[0].rect.height(), strip.rowPositions()[0] - strip.rowPositions()[2]);
        EXPECT_EQ(std::string(c.cursor).find("white") != std::string::npos, strip.alertLook());
    }
}

TEST_F(WarningNotifyGaugeTest, NothingIsDrawnWhileARouteIsCalculatedOrNothingIsActive) {
    const auto camera = FakeWarning::camera(0, 300.0f, 1, 50);
    // The camera is active in this paint, so the route state alone keeps the panel blank; in the
    // next one it is the empty active list.
    environment_.state = WarningGaugeEnvironment::kCalculatingRoute;
    paint(warningListOf({camera}), warningListOf({camera}));
    EXPECT_TRUE(skin_.drawn.empty());
    environment_.state = 0;
    paint(warningListOf({camera}), {});
    EXPECT_TRUE(skin_.drawn.empty());
    paint(warningListOf({camera}), warningListOf({camera}));
    EXPECT_FALSE(skin_.drawn.empty());
    // Counted over all three paints, not just the last one, so repeated painting must not ask for
    // a repaint each time.
    EXPECT_EQ(environment_.repaints, 1);
    // The strip clips the canvas to its box while it draws. A clip left behind would cut off
    // whatever is painted next on the same canvas.
    EXPECT_EQ(canvas_.getClip(), canvas_.getBounds()) << "the clip put back";
}

TEST_F(WarningNotifyGaugeTest, ATapDismissesTheAlerts) {
    ui::UIEvent tap(ui::UIEvent::kClick, ui::Point{10, 10});
    gauge_.handleEvent(tap);
    EXPECT_EQ(tap.handled, 1);
    ASSERT_EQ(tap.commands.size(), 1u);
    EXPECT_EQ(tap.commands[0]->id, 32);
    // The gauge has two base classes, so its address as a ui::Widget is converted first and only
    // then turned into an integer. A receiver has to turn the value back into a ui::Widget*, not
    // into another type.
    EXPECT_EQ(tap.commands[0]->value, reinterpret_cast<std::intptr_t>(static_cast<ui::Widget*>(&gauge_)));
    // A press is marked as handled but issues no command, so the warnings go only with the
    // completed click.
    ui::UIEvent press(ui::UIEvent::kPress, ui::Point{10, 10});
    gauge_.handleEvent(press);
    EXPECT_EQ(press.handled, 1);
    EXPECT_EQ(press.commands.size(), 0u);
}

// --- The strip alone ----------------------------------------------------------------------

class WarningRoadStripTest : public ::testing::Test {
protected:
    // Mode 0 is the notify gauge's. The strip keeps references to the skin and the environment,
    // hence their place before it in the class.
    WarningRoadStripTest() : strip_(0, skin_, environment_) {}

    FakeWarningSkin skin_;
    FakeGaugeEnvironment environment_;
    WarningRoadStrip strip_;
    ui::testing::RecordingCanvas canvas_;
};

// 45 % of the width is truncated, and an even result loses one more pixel: 120 gives 54, so 53;
// 111 gives 49.95, so 49. When the margins cannot be equal the left one gets the extra pixel: 120
// - 53 = 67 splits into 34 and 33.
TEST_F(WarningRoadStripTest, TheRoadIsAnOddFortyFivePercentOfTheBox) {
    const struct Case {
        std::int32_t width;
        std::int32_t road;
        std::int32_t left;
    } cases[] = {{100, 45, 28}, {101, 45, 28}, {120, 53, 34}, {111, 49, 31}, {20, 9, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        strip_.begin(canvas_, ui::Rect(0, 0, c.width, 200), 700.0f);
        EXPECT_EQ(strip_.roadWidth(), c.road);
        // This and the text height stay the same in all five cases, so they follow the box's
        // height of 200 and not its width. The strip, in contrast, ends one road width above the
        // bottom.
        EXPECT_EQ(strip_.tenth(), 20);
        EXPECT_EQ(strip_.roadBox().x0, c.left);
        EXPECT_EQ(strip_.roadBox().width(), c.road);
        EXPECT_EQ(strip_.stripBox().y1, 200 - c.road);
        EXPECT_EQ(strip_.textHeight(), 22);
        // Puts the clip back before the next case begins its own pass on the same canvas.
        strip_.end();
    }
}

// Between updates the offset is the speed times the time since the last one, plus the last error
// fading linearly to nothing over one second. Half a second after the update that is 20 * 0.5 = 10
// m plus 5 * 0.5 = 2.5 m. Fading the 5 m keeps the picture from jumping back when the engine
// reports less than was estimated.
TEST_F(WarningRoadStripTest, DeadReckoningGlidesAndFadesTheLastErrorWithinASecond) {
    environment_.speedValid = true;
    environment_.speed = 72.0f;  // 20 m/s
    environment_.ticks = 1000;
    strip_.advance(0.0f);
    environment_.ticks = 2000;
    strip_.advance(15.0f);  // estimated 20 m, the engine says 15
    EXPECT_FLOAT_EQ(strip_.offset(), 5.0f);
    const struct Case {
        std::uint32_t ticks;
        float offset;
    } cases[] = {{2000, 5.0f}, {2500, 2.5f + 10.0f}, {3000, 20.0f}, {4000, 40.0f}};
    for (const Case& c : cases) {
        environment_.ticks = c.ticks;
        // The offset is worked out anew from the tick counter when a pass begins, so a pass has to
        // be started before it can be read for a new time.
        strip_.begin(canvas_, ui::Rect(0, 0, 100, 200), 700.0f);
        EXPECT_FLOAT_EQ(strip_.offset(), c.offset) << c.ticks;
        strip_.end();
    }
    // The low speed takes effect at the next advance, which samples it; from then on the strip
    // stands still instead of creeping on GPS noise.
    environment_.speed = 4.0f;
    environment_.ticks = 5000;
    strip_.advance(0.0f);
    EXPECT_EQ(strip_.speed(), 0.0f) << "5 km/h and below count as standing";
    strip_.clearMotion();
    EXPECT_EQ(strip_.offset(), 0.0f);
}

TEST_F(WarningRoadStripTest, ValueAndUnitLoseTheirSpacesThenShrinkToHalfButNeverFurther) {
    // No road is needed here, so the range is 0; the boxes to fit into are passed to drawValueUnit
    // directly.
    strip_.begin(canvas_, ui::Rect(0, 0, 100, 200), 0.0f);
    const os::String value(u"1 000");  // 50 px at size 20
    const os::String unit(u"m");       // 6 px at size 12
    const struct Case {
        std::int32_t width;
        const char* shown;
        std::int32_t dataSize;
        float factor;
    } cases[] = {
        {60, "1 000", 20, 1.0f},  // fits as it is
        {54, "1000", 20, 1.0f},   // without its spaces
        // The factors fall by 0.1 in single precision, and sizes are
        // truncated: 18, 15, 13, 11 and 9 of 20.
        {30, "1000", 13, 0.7f},  // 24 + 4 at 70 %
        {10, "1000", 9, 0.5f},   // nothing fits: the last factor, near half
    };
    // At 30 px the factor 0.8 is still too wide: size 15 gives 4 * 7 = 28 px and the unit 4 more,
    // 32 in all. At 0.5 the texts still take about 18 px, more than the 10 of the last case, and
    // they are drawn all the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        skin_.clear();
        strip_.drawValueUnit(ui::Rect(0, 0, c.width, 30), value, unit, 0xFFFFFFFFu, 0xFFFFFFFFu, false);
        // The value is recorded first, the unit second. Spaces are dropped before any shrinking,
        // so a shrunken value never has them.
        ASSERT_EQ(skin_.texts.size(), 2u);
        EXPECT_EQ(skin_.texts[0].text, c.shown);
        EXPECT_EQ(skin_.texts[0].pixelSize, c.dataSize);
        EXPECT_EQ(skin_.texts[1].text, "m");
        EXPECT_FLOAT_EQ(strip_.lastFontFactor(), c.factor);
    }
    // The narrowest box tried five factors, 0.9 to 0.5, and not 0.4.
    std::vector<std::int32_t> dataSizes;
    // Only the last case's measurements are looked at, as the skin is cleared before each one.
    // Sizes below 20 in the data font are those tried with a factor under 1.
    for (const auto& [font, size] : skin_.widthSizes)
        if (font == WarningSkin::kDataFont && size < 20) dataSizes.push_back(size);
    // Removes only neighbouring repeats, such as one size measured twice in a row. The order stays
    // as tried, so the comparison also checks that the sizes fall step by step.
    dataSizes.erase(std::unique(dataSizes.begin(), dataSizes.end()), dataSizes.end());
    EXPECT_EQ(dataSizes, (std::vector<std::int32_t>{18, 15, 13, 11, 9}));
    strip_.end();
}

// Half a step is added before truncating, so 10 m goes up to 20 (0.5 + 0.5 = 1) and 9.9 m down to
// 0 (0.995). Behind the vehicle the same sum leans toward zero: -35 m becomes -20, although -40 is
// nearer, and -9 m becomes 0 (0.05).
TEST(WarningRoundingTest, DistancesGoToTheNearestTwentyMetresTowardZeroBehind) {
    const struct Case {
        float metres;
        float rounded;
    } cases[] = {{1010.0f, 1020.0f}, {1009.0f, 1000.0f}, {10.0f, 20.0f}, {9.9f, 0.0f},
                 {-35.0f, -20.0f},   {-9.0f, 0.0f},      {0.0f, 0.0f},   {715.0f, 720.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(roundTo20Metres(c.metres), c.rounded) << c.metres;
}

// --- The live environment ---------------------------------------------------------------

class NotifyFixes final : public app::FixProcessorAccess {
public:
    bool lastFixPosition(std::int32_t&, std::int32_t&) override { return false; }
    // Copies the public member on each call, so a test can change the fix after the environment
    // was built and the next read sees it.
    void publishedFix(app::GpsFix& out) override { out = fix; }
    app::GpsFix fix;
};

class NotifyRoute final : public app::testing::QuietRouteManager {
public:
    std::int32_t getState() override { return state; }
    std::int32_t state = 0;
};

TEST(LiveWarningGaugeEnvironmentTest, ReadsTheRouteStateAndTheFixSpeed) {
    // Without a route manager the state reads 0, which differs from kCalculatingRoute, so a gauge
    // over this environment is not kept blank by it.
    LiveWarningGaugeEnvironment none(nullptr, nullptr, nullptr);
    float kmh = -1.0f;
    EXPECT_EQ(none.routeState(), 0);
    EXPECT_FALSE(none.fixSpeed(kmh));

    NotifyFixes fixes;
    NotifyRoute route;
    route.state = WarningGaugeEnvironment::kCalculatingRoute;
    LiveWarningGaugeEnvironment live(nullptr, &route, &fixes);
    EXPECT_EQ(live.routeState(), 5);
    fixes.fix.speed = 48.0f;
    // The speed is filled in but only the position bit is set: the flag decides whether the value
    // counts, not the value itself.
    fixes.fix.flags = app::GpsFix::FIX_POSITION;
    EXPECT_FALSE(live.fixSpeed(kmh)) << "a speed without its bit";
    fixes.fix.flags |= app::GpsFix::FIX_SPEED;
    // Stops the test here on failure, since kmh has no meaning unless fixSpeed returned true.
    ASSERT_TRUE(live.fixSpeed(kmh));
    EXPECT_EQ(kmh, 48.0f);
}

// --- A look ------------------------------------------------------------------------------

TEST(WarningNotifyGaugeLookTest, TheNotifyGaugeWithItsStrip) {
    FakeWarningSkin skin;
    skin.sizes["re_notify_gauge.png"] = {120, 40};
    skin.colours["re_notify_gauge.png"] = 0xFF283848u;
    skin.colours["re_road_blue.vgpb"] = 0xFF3060E0u;
    skin.colours["re_road_blue_fadein.vgpb"] = 0xFF2040A0u;
    skin.colours["re_road_blue_fadeout.vgpb"] = 0xFF2040A0u;
    FakeGaugeEnvironment environment;
    WarningNotifyGauge gauge(nullptr, skin, environment);
    gauge.setPosition(ui::Point{0, 0});
    gauge.setSize(ui::Size{120, 480});

    const auto camera = FakeWarning::camera(0, 300.0f, 1, 50);
    camera->alertDistance = 120.0f;
    const auto zone = FakeWarning::camera(1, 180.0f, 2, 80);
    const auto end = FakeWarning::camera(43, 560.0f, 3, 80);
    zone->linked = os::RefPtr<warnings::WarningObject>(end.get());
    const auto bump = FakeWarning::camera(25, 450.0f, 4);
    // The bump is in the full list but not among the active ones, so this look also covers a
    // warning that is known without being active.
    gauge.setLists(warningListOf({zone, camera, bump}), warningListOf({camera, zone}));

    graphics::Painter page(graphics::Argb32, 120, 480);
    page.fillRect({0, 0, page.width(), page.height()}, 0xFF101418u);
    graphics::PainterCanvas canvas(&page);
    gauge.paint(canvas);
    // Checked before the picture is compared, so that a look without its road stops with a clear
    // reason instead of a mere pixel difference.
    ASSERT_FALSE(skin.drawnStarting("re_road_blue_fadeout.vgpb").empty());
    EXPECT_EQ(skin.drawnStarting("re_ray_yellow.vgpb").size(), 1u);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "warning_notify_gauge").empty());
    // Halved to fit a golden; pixel-exact all the same.
    EXPECT_EQ(graphics::testing::compareScreenWithGolden(page, __FILE__, "warning_notify_gauge", 0, 0), "");
}

}  // namespace
}  // namespace screens
