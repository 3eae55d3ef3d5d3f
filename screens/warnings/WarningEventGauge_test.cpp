// The event gauge: which warnings take its rows and in which order, how many
// rows its height holds, the rows' backgrounds and distance texts, and what a
// tap on a row asks for.  Pictures and fonts come from a skin of fixed
// sizes; the golden shows a column of four rows as boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/testing/WarningDisplayFakes.h"
#include "screens/warnings/WarningEventGauge.h"
#include "ui/core/UIEvent.h"
#include "ui/testing/RecordingCanvas.h"

namespace screens {
namespace {

using testing::FakeGaugeEnvironment;
using testing::FakeWarning;
using testing::FakeWarningSkin;
using testing::warningListOf;

// Narrows each UTF-16 unit to one char so the result can be compared with the std::string texts
// the fake skin records. That holds for ASCII only; a unit above 0x7F would not come through as
// the same text.
std::string eventAscii(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(text.c_str()[i]));
    return out;
}

// Plain pointers let EXPECT_EQ compare identity and order in one step. They own nothing, so the
// warnings must outlive the returned vector; in these tests the local pointers keep them alive.
std::vector<const warnings::WarningObject*> rowsOf(const WarningEventGauge& gauge) {
    std::vector<const warnings::WarningObject*> out;
    for (const os::RefPtr<warnings::WarningObject>& row : gauge.shownRows()) out.push_back(row.get());
    return out;
}

class WarningEventGaugeTest : public ::testing::Test {
protected:
    // The picture size has to be known before setSize, because the gauge takes its width from the
    // picture: 90 is asked for here and the first test finds 150.
    WarningEventGaugeTest() : gauge_(nullptr, skin_, environment_) {
        skin_.sizes["re_event_gauge.png"] = {150, 40};
        gauge_.setPosition(ui::Point{0, 0});
        gauge_.setSize(ui::Size{90, 200});
    }

    // Declared before gauge_, which is constructed with references to both: members are built in
    // this order and destroyed in reverse, so the gauge does not outlive what it refers to.
    FakeWarningSkin skin_;
    FakeGaugeEnvironment environment_;
    WarningEventGauge gauge_;
    ui::testing::RecordingCanvas canvas_;
};

TEST_F(WarningEventGaugeTest, TheRowsTheHeightHoldsAtMostFour) {
    EXPECT_EQ(gauge_.width(), 150) << "the row picture's width";
    // With rows 40 high, 200 would hold five and is capped at four, 159 holds three whole rows and
    // 39 none. A height of 0 is a case of its own and gives the full four. For 100 the answer is
    // two at a pitch of 44 as well as at 36.
    const struct Case {
        std::int32_t height;
        std::int32_t spacing;
        std::int32_t rows;
    } cases[] = {{200, 0, 4}, {159, 0, 3}, {80, 0, 2}, {39, 0, 0}, {0, 0, 4}, {100, 4, 2}, {100, -4, 2}};
    // The spacing is set before setSize in each round, so the gauge is sized under the same
    // spacing that rowCount is then asked about.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " spacing " + std::to_string(c.spacing));
        skin_.spacing = c.spacing;
        gauge_.setSize(ui::Size{150, c.height});
        EXPECT_EQ(gauge_.rowCount(), c.rows);
    }
}

TEST_F(WarningEventGaugeTest, ActiveWarningsComeFirstThenTheNearestOnes) {
    const auto c1 = FakeWarning::camera(0, 100.0f, 1, 50);
    const auto c2 = FakeWarning::camera(2, 200.0f, 2);
    const auto c3 = FakeWarning::camera(25, 300.0f, 3);
    const auto c4 = FakeWarning::camera(8, 400.0f, 4);
    const auto c5 = FakeWarning::camera(20, 500.0f, 5);
    const auto c6 = FakeWarning::camera(31, 600.0f, 6);
    // The nearest of all at 50 m, yet not to be shown: it must not take a row from the others.
    const auto hidden = FakeWarning::camera(9, 50.0f, 7);
    hidden->shown = false;
    const warnings::WarningList all = warningListOf({c1, c2, c3, c4, c5, c6, hidden});
    // The active list is handed over in the order 400 m, 200 m, while the rows come out as 200 m,
    // 400 m. The two rows left go to the nearest inactive ones, at 100 m and 300 m.
    gauge_.setLists(all, warningListOf({c4, c2}));
    EXPECT_EQ(rowsOf(gauge_),
              (std::vector<const warnings::WarningObject*>{c2.get(), c4.get(), c1.get(), c3.get()}));
    EXPECT_EQ(environment_.updates, 1);

    // A new size selects the rows again without new lists. 80 / 40 leaves two rows, and both stay
    // with the active warnings although c1 is nearer at 100 m.
    gauge_.setSize(ui::Size{150, 80});
    EXPECT_EQ(rowsOf(gauge_), (std::vector<const warnings::WarningObject*>{c2.get(), c4.get()}))
        << "a lower gauge keeps the active ones";
}

// The zone end is in neither list here; the gauge reaches it through the camera's link. It is then
// ordered by its own 700 m, behind the other camera at 300 m, and does not inherit the passed
// camera's first place.
TEST_F(WarningEventGaugeTest, APassedCameraGivesItsRowToItsZoneEnd) {
    const auto camera = FakeWarning::camera(1, -20.0f, 1, 80);
    const auto end = FakeWarning::camera(43, 700.0f, 2, 80);
    camera->linked = os::RefPtr<warnings::WarningObject>(end.get());
    const auto other = FakeWarning::camera(2, 300.0f, 3);
    gauge_.setLists(warningListOf({camera, other}), {});
    EXPECT_EQ(rowsOf(gauge_), (std::vector<const warnings::WarningObject*>{other.get(), end.get()}));
    // The end is active through its camera.
    gauge_.setLists(warningListOf({camera, other}), warningListOf({camera}));
    EXPECT_EQ(rowsOf(gauge_), (std::vector<const warnings::WarningObject*>{end.get(), other.get()}));

    // A shown camera passed between two list updates: the next progress
    // event puts its zone end in its place; while none is passed the rows
    // stay.
    camera->ahead = 40.0f;
    gauge_.setLists(warningListOf({camera, other}), {});
    EXPECT_EQ(rowsOf(gauge_), (std::vector<const warnings::WarningObject*>{camera.get(), other.get()}));
    // The other camera is now nearer, 10 m against 40 m, but nothing shown has been passed, so the
    // progress event must not reorder the rows.
    other->ahead = 10.0f;
    gauge_.onProgress();
    EXPECT_EQ(rowsOf(gauge_), (std::vector<const warnings::WarningObject*>{camera.get(), other.get()}));
    camera->ahead = -2.0f;
    gauge_.onProgress();
    EXPECT_EQ(rowsOf(gauge_), (std::vector<const warnings::WarningObject*>{other.get(), end.get()}));
}

// The order of picking differs from the order of showing. The camera is picked first, the warning
// at 500 m next and the zone end last, but once all three have a row the active zone end stands
// before the inactive one. With two rows the picking ends before the zone end's turn.
TEST_F(WarningEventGaugeTest, TwoActiveWarningsAtOneSpotShareTheFirstPass) {
    const auto camera = FakeWarning::camera(2, 300.0f, 5);
    const auto end = FakeWarning::camera(43, 300.0f, 5, 80);
    const auto later = FakeWarning::camera(8, 500.0f, 6);
    const warnings::WarningList all = warningListOf({camera, end, later});
    gauge_.setLists(all, warningListOf({camera, end}));
    EXPECT_EQ(rowsOf(gauge_),
              (std::vector<const warnings::WarningObject*>{camera.get(), end.get(), later.get()}))
        << "the second at the spot comes in the third pass";
    gauge_.setSize(ui::Size{150, 80});
    EXPECT_EQ(rowsOf(gauge_), (std::vector<const warnings::WarningObject*>{camera.get(), later.get()}));
}

// Halves round up: 1010 / 20 is 50.5 and gives 51 steps, 1020 m, while 129 / 20 is 6.45 and gives
// 120 m. The expected texts are made by the same unit helper from the rounded metres, so the test
// does not depend on how a distance is worded.
TEST_F(WarningEventGaugeTest, RowsShowTheirDistanceToTheNearestTwentyMetres) {
    const struct Case {
        float metres;
        float shown;
    } cases[] = {{1010.0f, 1020.0f}, {1009.0f, 1000.0f}, {129.0f, 120.0f}, {130.0f, 140.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        const auto camera = FakeWarning::camera(2, c.metres, 1);
        gauge_.setLists(warningListOf({camera}), {});
        // Drops what was drawn for the previous case, so the two texts counted below, value then
        // unit, belong to this paint.
        skin_.clear();
        gauge_.paint(canvas_);
        os::String value, unit;
        os::Units::distanceParts(value, unit, c.shown, environment_.units());
        ASSERT_EQ(skin_.texts.size(), 2u);
        EXPECT_EQ(skin_.texts[0].text, eventAscii(value));
        EXPECT_EQ(skin_.texts[1].text, eventAscii(unit));
    }
}

TEST_F(WarningEventGaugeTest, ActiveCameraRowsTakeTheWarningOrTheAlertBackground) {
    // The level of 3 is what sets this row apart from the next: both are active cameras, but the
    // one without a raised level gets the warning background.
    const auto alert = FakeWarning::camera(0, 100.0f, 1, 50);
    alert->record.overspeedLevel = 3;
    const auto warn = FakeWarning::camera(2, 200.0f, 2);
    const auto hazard = FakeWarning::camera(25, 300.0f, 3);
    const auto quiet = FakeWarning::camera(4, 400.0f, 4);
    gauge_.setLists(warningListOf({alert, warn, hazard, quiet}), warningListOf({alert, warn, hazard}));
    skin_.clear();
    gauge_.paint(canvas_);
    // One frame is drawn for each row, in row order, so the index into frames is the row number.
    // The prefix keeps icons and other pictures out of the count.
    const std::vector<FakeWarningSkin::Drawn> frames = skin_.drawnStarting("frame ");
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].image, "frame re_event_gauge_alert.png");
    EXPECT_EQ(frames[1].image, "frame re_event_gauge_warn.png");
    EXPECT_EQ(frames[2].image, "frame re_event_gauge.png") << "a hazard is no camera";
    EXPECT_EQ(frames[3].image, "frame re_event_gauge.png") << "not active";
    EXPECT_EQ(frames[1].rect, ui::Rect(0, 40, 150, 80));
    // The icons in the round look, in each row's icon area.
    EXPECT_EQ(skin_.drawnStarting("re_warn_2_circle.vgpb on camera_base.vgpb").size(), 1u);
    EXPECT_EQ(gauge_.rowRects().size(), 4u);

    environment_.state = WarningGaugeEnvironment::kCalculatingRoute;
    skin_.clear();
    gauge_.paint(canvas_);
    EXPECT_TRUE(skin_.drawn.empty()) << "nothing while a route is calculated";
}

// The tap areas are filled by paint, so the gauge is painted before the first event. With a
// spacing of 2 the areas meet at y = 42, and a tap between two rows still belongs to one of them.
TEST_F(WarningEventGaugeTest, ATapRestoresTheAlertsOrShowsTheRowsObject) {
    skin_.spacing = 2;
    gauge_.setSize(ui::Size{150, 200});
    const auto active = FakeWarning::camera(0, 100.0f, 1, 50);
    const auto station = FakeWarning::camera(2, 300.0f, 2);
    gauge_.setLists(warningListOf({active, station}), warningListOf({active}));
    gauge_.paint(canvas_);
    ASSERT_EQ(gauge_.rowRects().size(), 2u);
    // Rows grow upward by the spacing and right by the shift.
    EXPECT_EQ(gauge_.rowRects()[0], ui::Rect(0, 0, 150, 42));
    EXPECT_EQ(gauge_.rowRects()[1], ui::Rect(0, 42, 150, 84));

    ui::UIEvent onActive(ui::UIEvent::kClick, ui::Point{20, 20});
    gauge_.handleEvent(onActive);
    EXPECT_EQ(onActive.handled, 1);
    ASSERT_EQ(onActive.commands.size(), 1u);
    // The value carries the address of the gauge's ui::Widget part. The gauge has two base
    // classes, so the expected pointer is cast to that base before it becomes a number.
    EXPECT_EQ(onActive.commands[0]->id, 33);
    EXPECT_EQ(onActive.commands[0]->value,
              reinterpret_cast<std::intptr_t>(static_cast<ui::Widget*>(&gauge_)));

    ui::UIEvent onOther(ui::UIEvent::kClick, ui::Point{20, 60});
    gauge_.handleEvent(onOther);
    ASSERT_EQ(onOther.commands.size(), 1u);
    EXPECT_EQ(onOther.commands[0]->id, 31);
    const auto* show = dynamic_cast<WarningObjectCommand*>(onOther.commands[0]);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->warning.get(), station.get());

    // y = 150 lies inside the gauge's height of 200 but below the last row's end at 84, so the
    // event stays unhandled and gets no command.
    ui::UIEvent outside(ui::UIEvent::kClick, ui::Point{20, 150});
    gauge_.handleEvent(outside);
    EXPECT_EQ(outside.handled, 0);
    EXPECT_EQ(outside.commands.size(), 0u);

    // The covered area is one rectangle around both rows, ending at 84, and not the gauge's whole
    // 200 pixels.
    os::Vector<ui::Rect> covered;
    gauge_.collectRects(covered);
    ASSERT_EQ(covered.size(), 1u);
    EXPECT_EQ(covered[0], ui::Rect(0, 0, 150, 84));
}

TEST(WarningEventGaugeLookTest, FourRowsActiveFirst) {
    FakeWarningSkin skin;
    skin.sizes["re_event_gauge.png"] = {150, 40};
    // Each background gets a colour of its own, so the golden shows which kind a row was given.
    skin.colours["re_event_gauge.png"] = 0xFF304050u;
    skin.colours["re_event_gauge_warn.png"] = 0xFFC08020u;
    skin.colours["re_event_gauge_alert.png"] = 0xFFC02020u;
    FakeGaugeEnvironment environment;
    WarningEventGauge gauge(nullptr, skin, environment);
    gauge.setPosition(ui::Point{5, 5});
    // 170 / 40 holds four rows. The position of 5, 5 leaves a margin of five pixels on each side
    // of the 160 x 180 page, where drawing outside the gauge would show.
    gauge.setSize(ui::Size{150, 170});
    const auto alert = FakeWarning::camera(0, 240.0f, 1, 50);
    alert->record.overspeedLevel = 3;
    const auto warn = FakeWarning::camera(9, 420.0f, 2);
    const auto bump = FakeWarning::camera(25, 120.0f, 3);
    const auto crossing = FakeWarning::camera(20, 800.0f, 4);
    // The list runs by distance, 120, 240, 420 and 800 m. The two active ones must move above the
    // bump at 120 m.
    gauge.setLists(warningListOf({bump, alert, warn, crossing}), warningListOf({alert, warn}));

    graphics::Painter page(graphics::Argb32, 160, 180);
    page.fillRect({0, 0, page.width(), page.height()}, 0xFF101418u);
    graphics::PainterCanvas canvas(&page);
    gauge.paint(canvas);
    EXPECT_EQ(gauge.rowRects().size(), 4u);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "warning_event_gauge").empty());
    EXPECT_EQ(graphics::testing::compareWithGolden(page, __FILE__, "warning_event_gauge"), "");
}

}  // namespace
}  // namespace screens
