// The trip screens drawn with the default skin at 800 x 480 over the demo
// town and saved to be looked at: "My trips" with a trip in progress and two
// days of finished trips (my_trips.png), and the Trip dialog of a finished
// trip with its map preview (trip_dialog.png).  The tests check what was
// drawn where, not the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "app/fixdispatch/GpsFix.h"
#include "base/datetime/DateTime.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"
#include "render/frame/FrameSeams.h"
#include "screens/mapscreen/mapcontrol/MapControl.h"
#include "screens/testing/TownMapWindow.h"
#include "screens/tracks/TripScreens.h"
#include "tracks/trips/PositionStream.h"
#include "tracks/trips/TripManager.h"
#include "tracks/trips/TripMapLayer.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using tracks::TripManager;
using tracks::TripPoint;
using tracks::TripRecord;
using tracks::TripRoots;

// Also the screen size given to the dialogs in the first two tests. Since 800 is not less than
// 480, TripDlg::buildBody takes its wide layout there and puts the preview beside the panel.
constexpr std::int32_t kLookWidth = 800;
constexpr std::int32_t kLookHeight = 480;
// Painted over the whole page before a dialog draws. pixelsOtherThan() then counts what differs
// from it within a widget's bounds, so a count above zero shows that something was drawn there.
constexpr graphics::Color kLookBlank = 0xFF00FF00u;

// Answers each place query with the same text, whatever the point or radius, so the name of the
// trip in progress can be compared exactly.
class TripLookNames final : public tracks::TripPlaceNames {
public:
    bool nearestPlace(const os::Point&, float, std::uint32_t, tracks::TripPlace& out) override {
        out.address = u"Station Road, Demo Town";
        return true;
    }
    os::String describe(const os::Point&) override { return u"Demo Town"; }
};

// Sets up a trips store over the demo town. install() fixes the time zone and fills the services
// before it builds the manager; uninstall() takes these down in the reverse order. Tests store
// finished trips with storeLookTrip() and start one through the manager's recorder.
class TripScreensLook : public testing::TownMapWindowTest {
protected:
    TripScreensLook() : TownMapWindowTest(kLookWidth, kLookHeight) {}

    void install() override {
        const char* old = std::getenv("TZ");
        hadZone_ = old != nullptr;
        // Copied into a string, because the pointer from getenv may stop being valid once setenv
        // replaces the variable.
        if (hadZone_) oldZone_ = old;
        // at() builds its times as UTC while the screens show local time. With a zero offset, a
        // trip stored for 17:40 is also shown as 17:40.
        setenv("TZ", "UTC0", 1);
        tracks::TripRoots::setBuilder(nullptr);
        services_.names = &names_;
        services_.clock = [] { return kNow; };
        services_.showError = [](const os::String&) {};
        // Built last, from services that already hold the names, the clock and the error callback.
        manager_ = std::make_unique<TripManager>(services_);
    }
    void uninstall() override {
        // The manager goes first, while the names it was given and the test's time zone are still
        // in place.
        manager_.reset();
        tracks::TripRoots::setBuilder(nullptr);
        // A variable that was unset before the test is removed again rather than left as an empty
        // string, which is a different state.
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
    }

    // The middle of the model's first town, in map units. at(0) throws if the model has no towns,
    // instead of reading past the end.
    os::Point townCentre() const {
        const map::demo::Node centre = town_->model().towns.at(0).centre;
        return os::Point{centre.x, centre.y};
    }

    // A trip across the town's middle, with its stream file.
    void storeLookTrip(std::int32_t start, std::int32_t minutes, const char16_t* from, const char16_t* to,
                       std::uint32_t metres) {
        const os::Point c = townCentre();
        TripPoint a, b;
        a.time = start;
        // The two ends span 320000 by 140000 units around a point 10000 units off the centre on
        // both axes. The start has the smaller x and the smaller y, and both the bounds below and
        // the preview test's sampling rely on that.
        a.x = c.x - 150000;
        a.y = c.y - 60000;
        a.name = from;
        b.time = start + minutes * 60;
        b.x = c.x + 170000;
        b.y = c.y + 80000;
        b.name = to;
        // The drive's fixes: east along the start's row, then up to the
        // finish, so that the line bends inside the bounds.
        {
            // The file is named from the start point, the same point the record below is built
            // from. TripDlg::hasStream() finds the trip's positions by this name.
            os::BufferedOutputStream out(
                new os::FileOutputStream(TripRoots::dataFolder().join(TripRecord::streamNameFor(a)).text(),
                                         true),
                4096);
            tracks::PositionStreamWriter writer(out);
            constexpr std::int32_t kLegFixes = 30;
            // Both ends are included, which gives 61 fixes: 0 to 30 on the eastward leg and 30 to
            // 60 on the other, with fix 30 on the corner.
            for (std::int32_t i = 0; i <= 2 * kLegFixes; ++i) {
                // Multiplying before dividing keeps the integer steps even. Fix 15 lies 160000
                // units east on the start's row, fix 30 at (b.x, a.y), fix 45 lies 70000 units
                // further along y, and fix 60 is exactly the finish.
                const os::Point at = i <= kLegFixes
                                         ? os::Point{a.x + (b.x - a.x) * i / kLegFixes, a.y}
                                         : os::Point{b.x, a.y + (b.y - a.y) * (i - kLegFixes) / kLegFixes};
                app::GpsFix fix;
                // Spreads the fixes evenly over the trip: 25 minutes are 1500 seconds, so each of
                // the 60 steps takes 25 seconds.
                fix.time = os::DateTime::fromUnixTime(
                    static_cast<std::uint32_t>(start + (b.time - start) * i / (2 * kLegFixes)));
                fix.longitude = static_cast<float>(os::geo::unitsToDegrees(at.x));
                fix.latitude = static_cast<float>(os::geo::unitsToDegrees(at.y));
                fix.speed = 30.0f;
                fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_SPEED;
                writer.write(fix);
            }
            // Pushes out what is still buffered. The enclosing block then ends the writer and the
            // stream before the trip is added to the store, so nothing reads a half-written file.
            out.flush();
        }
        TripRecord r(a);
        // The second point is what makes the trip a finished one: TripDlg shows a finish time and
        // name only from two points on.
        r.points.push_back(b);
        r.distance = metres;
        // Metres per second times 3.6 gives km/h, and adding 0.5 before the cast rounds to the
        // nearest whole number. For 14200 m in 25 minutes that is 34.08, stored as 34.
        r.averageSpeed = static_cast<std::int32_t>(metres * 3.6f / static_cast<float>(minutes * 60) + 0.5f);
        r.bounds = os::Rect(a.x, a.y, b.x, b.y);
        r.refreshCache();
        manager_->addTrip(r);
    }

    // Unix time of a wall-clock time in May 2026, read as UTC.
    static std::int32_t at(int day, int hour, int minute) {
        return static_cast<std::int32_t>(
            os::DateTime::fromFields(2026, 5, day, hour, minute, 0, 0, true).toUnixTime());
    }

    // Later than all the times the tests pass to at(), so a trip in progress started before now.
    static constexpr std::uint32_t kNow = 1779000000u;

    TripLookNames names_;
    tracks::TripServices services_;
    std::unique_ptr<TripManager> manager_;

private:
    bool hadZone_ = false;
    std::string oldZone_;
};

TEST_F(TripScreensLook, MyTripsWithATripInProgressAndTwoDays) {
    // Stored oldest first, because the store puts each new trip in front. With the trip in
    // progress on row 0, the list then has 12 May's morning trip on row 1 and 11 May's trips on
    // rows 2 and 3.
    storeLookTrip(at(11, 8, 10), 25, u"Home", u"Office", 14200);
    storeLookTrip(at(11, 17, 40), 32, u"Office", u"Market Square", 16900);
    storeLookTrip(at(12, 7, 55), 28, u"Home", u"Office", 14100);
    // Index 1 in the store is row 2 in the list, as the trip in progress takes a row ahead of the
    // stored ones. This is the row whose check box is tapped below.
    manager_->tripAt(1).setVisible(true);
    app::GpsFix fix;
    fix.time = os::DateTime::fromUnixTime(static_cast<std::uint32_t>(at(12, 17, 35)));
    fix.longitude = static_cast<float>(os::geo::unitsToDegrees(townCentre().x));
    fix.latitude = static_cast<float>(os::geo::unitsToDegrees(townCentre().y));
    fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
    // The kMoving state makes the recorder start a trip at this fix. The fix carries no name, so
    // the start label comes from the place names service.
    manager_->recorder().onStateChanged(tracks::TripDetector::kMoving, fix);

    TripsDlg dialog(manager_.get());
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.show();
    graphics::Painter page(graphics::Argb32, kLookWidth, kLookHeight);
    page.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
    dialog.paint(page);
    graphics::testing::saveForLooking(page, "my_trips");

    TripListModel& model = dialog.model();
    ASSERT_EQ(model.count(), 4);
    EXPECT_EQ(toUtf8(model.timesLine(0)), "17:35 - now");
    EXPECT_EQ(toUtf8(model.namesLine(0)), "Station Road, Demo Town - Not finished yet");
    EXPECT_EQ(toUtf8(model.headerText(0)), "12 May 2026, Tue");
    EXPECT_FALSE(model.hasHeader(1)) << "the morning trip of the same day";
    EXPECT_TRUE(model.hasHeader(2));
    EXPECT_EQ(toUtf8(model.headerText(2)), "11 May 2026, Mon");
    const ui::ListView* list = dialog.listView();
    ASSERT_GT(list->height(), 0);
    EXPECT_GT(pixelsOtherThan(page, list->bounds(), kLookBlank), 0);

    // A tap on a row's check box hides its shown trip, a tap beside it
    // leaves the row to the list.
    TripRowDecorator& boxes = dialog.decorator();
    // Stays in use for all the taps below, so it is checked for null before its corners are read.
    const graphics::Rect* box = boxes.boxOf(2);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(model.tripAt(2)->visible);
    const os::Point inside{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
    // One tap arrives as three events. The decorator takes the press and the click but lets the
    // release through, and after the click the trip is hidden.
    ui::UIEvent press(ui::UIEvent::kPress, inside);
    EXPECT_TRUE(boxes.onPress(2, press));
    ui::UIEvent release(ui::UIEvent::kRelease, inside);
    EXPECT_FALSE(boxes.onRelease(2, release)) << "the list goes on with the release";
    ui::UIEvent tap(ui::UIEvent::kClick, inside);
    EXPECT_TRUE(boxes.onClick(2, tap));
    EXPECT_FALSE(model.tripAt(2)->visible);
    // Same height as the tap before and 40 pixels right of the box, so only the horizontal
    // position can be the reason for the refusal.
    ui::UIEvent beside(ui::UIEvent::kClick, os::Point{box->x1 + 40, inside.y});
    EXPECT_FALSE(boxes.onClick(2, beside));
    EXPECT_FALSE(model.tripAt(2)->visible);
}

// Paints the dialog twice, without and with the trips' layer, and compares the two pages pixel by
// pixel to find the trip's line. The rest checks the end markers, the labels, the preview's place,
// centre and zoom, a tap on it, and the gauges.
TEST_F(TripScreensLook, TheTripDialogOfAFinishedTripWithItsPreview) {
    storeLookTrip(at(11, 17, 40), 32, u"Office", u"Market Square", 16900);
    TripListModel model(manager_.get());
    TripScreenHooks hooks;
    hooks.clock = [] { return kNow; };
    TripDlg dialog(*model.tripAt(0), model, 0, hooks);
    dialog.setScreenSize(kLookWidth, kLookHeight);
    dialog.show();
    // No makePreview hook is set, so the dialog builds its own map. The cast gives null for a
    // missing or different preview.
    auto* map = dynamic_cast<mapcontrol::MapControl*>(dialog.preview());
    ASSERT_NE(map, nullptr);
    // Set before the first painting so that both are drawn with the same label setting and stay
    // comparable.
    map->renderContext().setLabelLayout(nullptr);

    // The preview without the trips' layer: the town alone.
    graphics::Painter plain(graphics::Argb32, kLookWidth, kLookHeight);
    plain.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
    dialog.paint(plain);

    // With it, as the program draws the map: the dialog's trip is the
    // selected one, drawn alone.
    tracks::WaypointStore waypoints;
    tracks::TripMapLayer layer(manager_.get(), waypoints);
    // The module holds a plain pointer to this local layer, so it is cleared again right after the
    // painting. No ASSERT stands in between that could return early and leave the pointer behind.
    render::TrackModule::install(&layer);
    graphics::Painter page(graphics::Argb32, kLookWidth, kLookHeight);
    page.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
    // Only the installed layer has changed since the first painting, not the view, so the map is
    // told to draw itself again.
    map->markDirty();
    dialog.paint(page);
    render::TrackModule::install(nullptr);
    graphics::testing::saveForLooking(page, "trip_dialog");

    // The trip's line changes the preview along its bend, and only there.
    const os::Rect& trip = manager_->tripAt(0).bounds;
    std::int32_t onLine = 0, offLine = 0;
    // Nine samples at tenths of the width, leaving out both ends. Each has a point on the start's
    // row, where the first leg runs, and one at half height, which the line misses because its
    // second leg runs along the right edge.
    for (std::int32_t i = 1; i < 10; ++i) {
        os::Point along, across;
        map->view().mapToScreen(trip.x0 + (trip.x1 - trip.x0) * i / 10, trip.y0, false, along);
        map->view().mapToScreen(trip.x0 + (trip.x1 - trip.x0) * i / 10, trip.y0 + (trip.y1 - trip.y0) / 2,
                                false, across);
        const auto changed = [&](os::Point p) {
            // mapToScreen() answers relative to the map, while the pages cover the whole screen,
            // so the map's own position is added.
            return graphics::testing::nativeAt(page, map->x() + p.x, map->y() + p.y) !=
                   graphics::testing::nativeAt(plain, map->x() + p.x, map->y() + p.y);
        };
        onLine += changed(along) ? 1 : 0;
        offLine += changed(across) ? 1 : 0;
    }
    EXPECT_GE(onLine, 8) << "the selected trip is drawn in the preview";
    EXPECT_EQ(offLine, 0);

    // The ends' rows show the start and finish markers of the skin.
    for (const auto& [box, marker] : {std::pair{dialog.startMarker(), &graphics::img::kReStartVgpb},
                                      std::pair{dialog.finishMarker(), &graphics::img::kReFinishVgpb}}) {
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->image().kind, 12);
        EXPECT_EQ(box->image().vector.contentId, marker->named.id);
        ASSERT_GT(box->width(), 0);
        ASSERT_GT(box->height(), 0);
        // The row's face is one colour: the marker's drawing adds others.
        const graphics::Rect r = box->bounds();
        // One pixel right of the box lies in the 4 pixel gap between the marker and the texts,
        // where only the row's face shows.
        const graphics::Color face = graphics::testing::nativeAt(page, r.x1 + 1, r.y0);
        std::int32_t inked = 0;
        for (std::int32_t y = r.y0; y < r.y1; ++y)
            for (std::int32_t x = r.x0; x < r.x1; ++x)
                inked += graphics::testing::nativeAt(page, x, y) != face ? 1 : 0;
        // More than a tenth of the box must differ from the face: for a box of 40 by 40 pixels,
        // more than 160.
        EXPECT_GT(inked, box->width() * box->height() / 10);
    }

    EXPECT_EQ(toUtf8(dialog.caption()), "11 May 2026, Mon");
    EXPECT_EQ(toUtf8(dialog.startTimeLabel()->text()), "17:40");
    EXPECT_EQ(toUtf8(dialog.finishNameLabel()->text()), "Market Square");
    EXPECT_FALSE(dialog.saveButton()->isDisabled());

    // Beside the info panel on a wide screen, centred on the trip and zoomed
    // so that the trip's corners are inside.
    ASSERT_GT(map->width(), 0);
    ASSERT_GT(map->height(), 0);
    EXPECT_GT(map->x(), dialog.saveButton()->x());
    const os::Rect& b = manager_->tripAt(0).bounds;
    // Matches exactly because fitPreview() widens the bounds by the same margin on both sides,
    // which leaves the midpoint where it was.
    EXPECT_EQ(map->view().center.x, b.x0 + (b.x1 - b.x0) / 2);
    EXPECT_EQ(map->view().center.y, b.y0 + (b.y1 - b.y0) / 2);
    // The corners serve two checks: both lie inside the map, and they are at least a quarter of
    // its width or height apart. The integer division gives 0 below that: at a width of 400, 99
    // pixels give 396 / 400 = 0 and 100 give 1.
    os::Point corners[2];
    map->view().mapToScreen(b.x0, b.y0, false, corners[0]);
    map->view().mapToScreen(b.x1, b.y1, false, corners[1]);
    for (const os::Point& screen : corners) {
        EXPECT_GE(screen.x, 0);
        EXPECT_LT(screen.x, map->width());
        EXPECT_GE(screen.y, 0);
        EXPECT_LT(screen.y, map->height());
    }
    // Not zoomed out further than it needs: the trip spans a good part of
    // the preview.
    EXPECT_GT(std::max(std::abs(corners[1].x - corners[0].x) * 4 / map->width(),
                       std::abs(corners[1].y - corners[0].y) * 4 / map->height()),
              0);
    EXPECT_GT(pixelsOtherThan(page, map->bounds(), kLookBlank), 0);
    // A tap on the preview puts the map's cursor on the point under it.
    os::Point tapped;
    // screenToMap() takes a position inside the map while the event carries one on the screen,
    // hence the map's x and y are added for the event only.
    map->view().screenToMap(map->width() / 4, map->height() / 4, tapped);
    ui::UIEvent tap(ui::UIEvent::kClick,
                    os::Point{map->x() + map->width() / 4, map->y() + map->height() / 4});
    map->onClick(tap);
    EXPECT_EQ(map->cursorCard().point().x, tapped.x);
    EXPECT_EQ(map->cursorCard().point().y, tapped.y);

    for (const TripGaugeWidget* gauge : dialog.gauges()) {
        ASSERT_GT(gauge->width(), 0);
        EXPECT_GT(pixelsOtherThan(page, gauge->bounds(), kLookBlank), 0);
    }
}

// Checks the layout alone. The hook supplies a plain widget, so the dialog's cast to a map control
// fails and no centring or zooming takes place.
TEST_F(TripScreensLook, ThePreviewStandsBesideThePanelOnAWideScreenAndBelowOnATallOne) {
    storeLookTrip(at(11, 17, 40), 32, u"Office", u"Market Square", 16900);
    struct Case {
        std::int32_t width, height;
        bool beside;
    };
    const Case cases[] = {{800, 480, true}, {480, 800, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TripListModel model(manager_.get());
        TripScreenHooks hooks;
        hooks.makePreview = [](ui::Widget* parent) { return new ui::Widget(parent, ui::Widget::kFillBoth); };
        TripDlg dialog(*model.tripAt(0), model, 0, hooks);
        dialog.setScreenSize(c.width, c.height);
        dialog.show();
        const ui::Widget* preview = dialog.preview();
        ASSERT_NE(preview, nullptr);
        const ui::Widget* save = dialog.saveButton();
        ASSERT_GT(preview->width(), 0);
        ASSERT_GT(preview->height(), 0);
        if (c.beside) {
            // The preview has to begin at or after the Save button's right edge, or below its
            // bottom edge in the tall case, so the two cannot overlap.
            EXPECT_GE(preview->x(), save->x() + save->width());
        } else {
            EXPECT_GE(preview->y(), save->y() + save->height());
        }
    }
}

}  // namespace
}  // namespace screens
