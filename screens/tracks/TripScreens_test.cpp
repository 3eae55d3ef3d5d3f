// The trip screens over a real trips store in a temporary data folder, on a
// fake clock and in a fixed time zone: the rows of a trip in progress and of
// finished trips under their day headers, deleting and toggling rows, the
// Trip dialog's selection, closing and buttons, and the gauges' values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/QuietApplication.h"
#include "base/datetime/DateTime.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/skin/NamedImages.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/tracks/TripScreens.h"
#include "settings/Settings.h"
#include "tracks/trips/TripManager.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using tracks::TripManager;
using tracks::TripPoint;
using tracks::TripRecord;

// Three hours east of UTC all year: 21:30 UTC is already the next local day.
constexpr const char* kTripZone = "TRP-3";
// Has to agree with kTripZone. In a POSIX zone string the sign is reversed, so the -3 there is
// three hours ahead of UTC.
constexpr std::int32_t kZoneSeconds = 3 * 3600;

// Seconds since 1970 of a local wall-clock time in kTripZone.
std::int32_t tripLocal(int year, int month, int day, int hour, int minute) {
    // Reads the fields as if they were UTC, then takes off the zone's lead: 00:30 on 11 March
    // becomes 21:30 UTC on 10 March.
    const os::DateTime utc = os::DateTime::fromFields(year, month, day, hour, minute, 0, 0, true);
    return static_cast<std::int32_t>(utc.toUnixTime()) - kZoneSeconds;
}

// Gives every point the same place. The rows are expected to show "Market Square", which is the
// address, and not "Town".
class TripPlaces final : public tracks::TripPlaceNames {
public:
    bool nearestPlace(const os::Point&, float, std::uint32_t, tracks::TripPlace& out) override {
        out.place = u"Town";
        out.namePair = u"Market Square";
        out.address = u"Market Square";
        return true;
    }
    os::String describe(const os::Point&) override { return u"somewhere"; }
};

// A global because the hook is a plain function pointer and cannot carry the fixture. SetUp sets
// it back to 0 for each test.
int gMapShown = 0;
void countTripMapShown() { ++gMapShown; }

// Runs the screens over a real manager whose surroundings the test controls: now_ is the clock,
// answer_ the reply to questions, and saved_ and asked_ record what the dialogs did. Helpers store
// finished trips directly, or drive the recorder for a trip in progress.
class TripScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        hadZone_ = old != nullptr;
        if (hadZone_) oldZone_ = old;
        // Set before the manager and the screens exist, so that all the dates and times in a test
        // are worked out in the same zone.
        setenv("TZ", kTripZone, 1);
        // The gauge test changes the distance unit in the shared settings; a fresh start keeps
        // that from reaching the next test.
        app::testing::freshSettings();
        tracks::TripRoots::setBuilder(nullptr);
        // The returned path is not needed here. storeTrip() writes its stream files with
        // std::ofstream, which does not create missing folders.
        tracks::TripRoots::dataFolder();
        // Reads now_ on each call, so a test moves the time by assigning to it.
        services_.clock = [this] { return now_; };
        services_.names = &places_;
        services_.showError = [](const os::String&) {};
        manager_ = std::make_unique<TripManager>(services_);
        gMapShown = 0;
        ui::MapWindowHooks::setShowOnTop(&countTripMapShown);
    }
    void TearDown() override {
        // The hook is cleared first; the manager then goes while the settings and the time zone it
        // ran with are still there.
        ui::MapWindowHooks::setShowOnTop(nullptr);
        manager_.reset();
        tracks::TripRoots::setBuilder(nullptr);
        app::testing::dropSettings();
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
    }

    // Host path of a file in the temporary device's data folder, for writing or checking it with
    // the standard streams.
    std::string data(const std::string& name) const { return root_.hostOf("OrvalisContent/Data/" + name); }

    // A finished trip stored in front of the others; its stream file holds
    // bytes bytes, or is missing when bytes is negative.
    TripRecord& storeTrip(std::int32_t start, std::int32_t finish, const char16_t* from, const char16_t* to,
                          int bytes = 33) {
        TripRecord r;
        TripPoint a, b;
        a.time = start;
        a.x = os::geo::degreesToUnits(30.30f);
        a.y = os::geo::degreesToUnits(59.93f);
        a.name = from;
        b.time = finish;
        // The finish is greater than the start on both axes, so the two points can serve directly
        // as the corners of the bounds below.
        b.x = a.x + 40000;
        b.y = a.y + 20000;
        b.name = to;
        r.points = {a, b};
        r.streamFileName = TripRecord::streamNameFor(a);
        // The gauge test's expected texts follow from these two values, 12345 m and 42 km/h.
        r.distance = 12345;
        r.averageSpeed = 42;
        r.bounds = os::Rect(a.x, a.y, b.x, b.y);
        // Covers three cases: a negative count writes no file, 0 leaves an empty one and 33 a file
        // with content. TripDlg::hasStream() looks at the size alone, so the content is just
        // filler.
        if (bytes >= 0) {
            std::ofstream out(data(toUtf8(r.streamFileName)), std::ios::binary | std::ios::trunc);
            out << std::string(static_cast<std::size_t>(bytes), '\x01');
        }
        manager_->addTrip(r);
        // The new trip is at index 0. The reference is good only until the store changes again,
        // because adding or removing a trip moves the records.
        return manager_->tripAt(0);
    }

    // The recorder starts a trip at time.
    void startTrip(std::int32_t time) {
        app::GpsFix fix;
        fix.time = os::DateTime::fromUnixTime(static_cast<std::uint32_t>(time));
        fix.longitude = 30.31f;
        fix.latitude = 59.94f;
        fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
        // The recorder answers the change to moving by starting a trip at this fix. The check
        // after it ends only this helper when it fails, not the test that called it.
        manager_->recorder().onStateChanged(tracks::TripDetector::kMoving, fix);
        ASSERT_NE(manager_->currentTrip(), nullptr);
    }

    // The recorder ends the trip in progress at time, long enough to be kept.
    void finishTrip(std::int32_t time) {
        manager_->currentTrip()->distance = 1500;
        app::GpsFix fix;
        fix.time = os::DateTime::fromUnixTime(static_cast<std::uint32_t>(time));
        fix.longitude = 30.35f;
        fix.latitude = 59.95f;
        fix.flags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION;
        // The change to parked ends the trip. The recorder then moves it to the store, so the list
        // keeps its row but no longer as the current one.
        manager_->recorder().onStateChanged(tracks::TripDetector::kParked, fix);
    }

    // Replaces what the dialog would do outside the test: no map is built, a save notes the
    // stream's name, and a question is noted and answered with answer_. The hooks point to the
    // fixture and must not outlive it.
    TripScreenHooks noPreview() {
        TripScreenHooks hooks;
        hooks.clock = [this] { return now_; };
        hooks.makePreview = [](ui::Widget*) -> ui::Widget* { return nullptr; };
        hooks.save = [this](const TripRecord& trip) { saved_.push_back(toUtf8(trip.streamFileName)); };
        hooks.askYesNo = [this](const os::String& question) {
            asked_.push_back(toUtf8(question));
            return answer_;
        };
        return hooks;
    }

    // Declared first and therefore destroyed last, after everything that works with files in it.
    os::testing::TempDeviceRoot root_;
    TripPlaces places_;
    tracks::TripServices services_;
    std::uint32_t now_ = 0;
    std::unique_ptr<TripManager> manager_;
    std::vector<std::string> saved_;
    std::vector<std::string> asked_;
    bool answer_ = true;

private:
    bool hadZone_ = false;
    std::string oldZone_;
};

// Deletes both kinds of row through the same call: the current row discards the recorder's trip
// and leaves the store alone, a stored row removes the record together with its stream file.
TEST_F(TripScreensTest, TheTripInProgressLeadsAndDeletingItDiscardsIt) {
    storeTrip(tripLocal(2026, 3, 9, 8, 0), tripLocal(2026, 3, 9, 9, 15), u"Home", u"Office");
    startTrip(tripLocal(2026, 3, 10, 7, 5));
    TripListModel model(manager_.get());

    ASSERT_EQ(model.count(), 2);
    EXPECT_TRUE(model.isCurrentRow(0));
    EXPECT_EQ(model.tripAt(0), manager_->currentTrip());
    EXPECT_EQ(toUtf8(model.timesLine(0)), "07:05 - now");
    EXPECT_EQ(toUtf8(model.namesLine(0)), "Market Square - Not finished yet");
    EXPECT_EQ(toUtf8(model.timesLine(1)), "08:00 - 09:15");
    EXPECT_EQ(toUtf8(model.namesLine(1)), "Home - Office");
    EXPECT_EQ(model.selectedRow(), 0) << "the first row is highlighted";

    model.deleteRow(0);
    EXPECT_EQ(manager_->currentTrip(), nullptr);
    ASSERT_EQ(model.count(), 1);
    EXPECT_FALSE(model.isCurrentRow(0));
    EXPECT_EQ(toUtf8(model.namesLine(0)), "Home - Office");
    EXPECT_EQ(manager_->trips().size(), 1u) << "the stored trip stays";

    // A finished trip's row goes from the store, its files with it.
    const std::string stream = toUtf8(manager_->tripAt(0).streamFileName);
    model.deleteRow(0);
    EXPECT_EQ(model.count(), 0);
    EXPECT_TRUE(manager_->trips().empty());
    EXPECT_FALSE(std::ifstream(data(stream)).good());
}

// One model lives through the whole test, so the changing row counts show that it follows the
// manager without being rebuilt.
TEST_F(TripScreensTest, TheListFollowsTheRecorder) {
    TripListModel model(manager_.get());
    EXPECT_EQ(model.count(), 0);
    startTrip(tripLocal(2026, 3, 10, 7, 5));
    EXPECT_EQ(model.count(), 1);
    EXPECT_TRUE(model.isCurrentRow(0));
    finishTrip(tripLocal(2026, 3, 10, 8, 20));
    // Still one row: the trip has moved from the recorder to the store and is neither lost nor
    // listed twice.
    ASSERT_EQ(model.count(), 1);
    EXPECT_FALSE(model.isCurrentRow(0));
    EXPECT_EQ(toUtf8(model.timesLine(0)), "07:05 - 08:20");
}

TEST_F(TripScreensTest, TripsOfOneLocalDayShareAHeader) {
    // Stored newest first: rows 0 (after midnight), 1 and 2 (the same
    // day), 3 (no points).
    TripRecord pointless;
    pointless.streamFileName = u"000000000000000000000000";
    // Added first and so ends up last, behind the three trips stored after it.
    manager_->addTrip(pointless);
    storeTrip(tripLocal(2026, 3, 10, 9, 0), tripLocal(2026, 3, 10, 9, 40), u"A", u"B");
    storeTrip(tripLocal(2026, 3, 10, 18, 0), tripLocal(2026, 3, 10, 18, 30), u"B", u"C");
    // The trip that tells local from UTC days: it starts at 21:30 UTC on 10 March, so grouping by
    // UTC would put it under the same header as rows 1 and 2.
    storeTrip(tripLocal(2026, 3, 11, 0, 30), tripLocal(2026, 3, 11, 1, 0), u"C", u"D");
    TripListModel model(manager_.get());
    // A new model has its first row highlighted, while the table below expects only the plain
    // middle and last backgrounds.
    model.setFocusLook(false);

    // What one row should show. A day with a single trip has both a header and the last
    // background, as rows 0 and 3 do; row 1 opens its day and row 2 closes it.
    struct Row {
        bool header;
        const char* headerText;
        bool lastOfDay;
    };
    const Row rows[] = {
        {true, "11 March 2026, Wed", true},
        {true, "10 March 2026, Tue", false},
        {false, "10 March 2026, Tue", true},
        {true, "", true},
    };
    ASSERT_EQ(model.count(), 4);
    for (std::int32_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.hasHeader(row), rows[row].header);
        EXPECT_EQ(toUtf8(model.headerText(row)), rows[row].headerText);
        // startsGroup() and backgroundFor() take no row; they answer for the one set here, until
        // endIteration().
        model.setCurrent(row);
        EXPECT_EQ(model.startsGroup(), rows[row].header);
        EXPECT_EQ(model.backgroundFor(),
                  rows[row].lastOfDay ? ui::ListAdapter::kLast : ui::ListAdapter::kMiddle);
        model.endIteration();
    }
    EXPECT_EQ(toUtf8(model.timesLine(0)), "00:30 - 01:00") << "local times";
    // Without points both ends fall back to fixed texts, and the missing finish reads like that of
    // a trip still running.
    EXPECT_EQ(toUtf8(model.timesLine(3)), "No start time - now");
    EXPECT_EQ(toUtf8(model.namesLine(3)), "No start label - Not finished yet");
}

TEST_F(TripScreensTest, AStoreThatCannotBeUsedShowsWhy) {
    {
        TripListModel model(nullptr);
        EXPECT_EQ(model.count(), 0);
        EXPECT_FALSE(model.usable());
        EXPECT_EQ(toUtf8(model.emptyText()), "No items found");
        // Without a manager there is nothing to delete or toggle, and the calls have to return
        // without doing anything.
        model.deleteRow(0);
        model.toggleRow(0);
    }
    storeTrip(100000, 101000, u"A", u"B");
    manager_->setStorageUnavailable();
    {
        TripListModel model(manager_.get());
        EXPECT_EQ(model.count(), 0) << "the store's trips are not shown";
        EXPECT_EQ(toUtf8(model.emptyText()), "No access to sdcard, can not write trips data.");
        // The row is not there for the model although the store still has the trip, so the
        // deletion must not reach the store.
        model.deleteRow(0);
        EXPECT_EQ(manager_->trips().size(), 1u);
    }
    // Once the storage is back, a new model shows the trip again and the empty text returns to the
    // ordinary one.
    manager_->resume();
    TripListModel model(manager_.get());
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(toUtf8(model.emptyText()), "No items found");
}

TEST_F(TripScreensTest, TheCheckBoxShowsAndTogglesTheTripOnTheMap) {
    // Ends up on row 2: the trip with a stream is stored after it and goes in front, and the trip
    // in progress takes row 0.
    storeTrip(100000, 101000, u"no stream", u"B", -1);
    storeTrip(200000, 201000, u"stream", u"B");
    startTrip(300000);
    TripListModel model(manager_.get());
    ASSERT_EQ(model.count(), 3);
    namespace img = graphics::img;

    // Compares addresses, since rowImage() returns a reference to one of the skin's named images.
    // The second argument picks the pressed look, the images whose names end in P.
    EXPECT_EQ(&model.rowImage(1, false), &img::kListItemCheckboxOff);
    model.toggleRow(1);
    EXPECT_TRUE(model.tripAt(1)->visible);
    EXPECT_EQ(&model.rowImage(1, false), &img::kListItemCheckboxOn);
    EXPECT_EQ(&model.rowImage(1, true), &img::kListItemCheckboxOnP);
    model.toggleRow(1);
    EXPECT_FALSE(model.tripAt(1)->visible);
    EXPECT_EQ(&model.rowImage(1, true), &img::kListItemCheckboxOffP);

    model.toggleRow(2);
    EXPECT_FALSE(model.tripAt(2)->visible) << "a trip without its stream cannot be shown";

    // The trip in progress is toggled through the recorder, once its
    // positions are there.
    std::ofstream(data(toUtf8(manager_->currentTrip()->streamFileName))) << std::string(33, '\x01');
    // The test asks only that the value flips, so it does not depend on whether a new trip starts
    // out visible.
    const bool before = manager_->currentTrip()->visible;
    model.toggleRow(0);
    EXPECT_NE(manager_->currentTrip()->visible, before);
    // A row past the end gets the disabled box rather than an access outside the list.
    EXPECT_EQ(&model.rowImage(7, false), &img::kListItemCheckboxD);
}

TEST_F(TripScreensTest, TheTripDialogSelectsItsTripUntilItCloses) {
    storeTrip(tripLocal(2026, 3, 9, 8, 0), tripLocal(2026, 3, 9, 9, 0), u"A", u"B");
    storeTrip(tripLocal(2026, 3, 10, 8, 0), tripLocal(2026, 3, 10, 9, 0), u"C", u"D");
    TripListModel model(manager_.get());
    {
        // No trip is in progress yet, so row 1 of the list is index 1 of the store: the trip of 9
        // March, which was stored first.
        TripDlg dialog(*model.tripAt(1), model, 1, noPreview());
        EXPECT_EQ(manager_->selectedTrip(), &manager_->tripAt(1));
        EXPECT_EQ(toUtf8(dialog.caption()), "09 March 2026, Mon");
        EXPECT_EQ(toUtf8(dialog.sourceCaption()), "Trip");
        EXPECT_FALSE(dialog.isCurrent());
    }
    // The dialog has gone out of scope, and its destructor cleared the selection.
    EXPECT_EQ(manager_->selectedTrip(), nullptr);

    // The trip in progress is never the selected one.
    startTrip(tripLocal(2026, 3, 11, 8, 0));
    TripDlg dialog(*model.tripAt(0), model, 0, noPreview());
    EXPECT_TRUE(dialog.isCurrent());
    EXPECT_EQ(manager_->selectedTrip(), nullptr);
}

// Opens the dialog on a stored trip, changes the trips behind it and expects it to close by
// itself. The result tells the two causes apart: a change of the trips or a change of the
// manager's state.
TEST_F(TripScreensTest, TheTripDialogClosesWhenTheTripsChangeUnderIt) {
    struct Case {
        const char* what;
        std::int32_t result;
    };
    const Case cases[] = {{"finish", TripDlg::kClosedByTrip},
                          {"discard", TripDlg::kClosedByTrip},
                          {"state", TripDlg::kClosedByState}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears a trip that an earlier pass may have left in progress. The stored trips add up
        // from pass to pass, but the newest is always first in the store and so on row 1 of the
        // list.
        manager_->discardCurrentTrip();
        storeTrip(tripLocal(2026, 3, 9, 8, 0), tripLocal(2026, 3, 9, 9, 0), u"A", u"B");
        startTrip(tripLocal(2026, 3, 10, 8, 0));
        TripListModel model(manager_.get());
        TripDlg dialog(*model.tripAt(1), model, 1, noPreview());
        EXPECT_FALSE(dialog.closed);
        // A string, so that the comparisons below look at the text and not at pointers.
        const std::string what = c.what;
        if (what == "finish") {
            finishTrip(tripLocal(2026, 3, 10, 9, 0));
        } else if (what == "discard") {
            manager_->discardCurrentTrip();
        } else {
            manager_->setStorageUnavailable();
            manager_->resume();
        }
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.result, c.result);
    }
}

TEST_F(TripScreensTest, SaveAndTheMapSwitchNeedTheTripsPositions) {
    struct Case {
        const char* what;
        int bytes;
        bool usable;
    };
    const Case cases[] = {{"missing", -1, false}, {"empty", 0, false}, {"present", 33, true}};
    std::int32_t start = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeTrip(start, start + 600, u"A", u"B", c.bytes);
        // Moves each trip 1000 seconds on, more than its length of 600, so the trips do not
        // overlap and have different start points to name their streams from.
        start += 1000;
        TripListModel model(manager_.get());
        TripDlg dialog(*model.tripAt(0), model, 0, noPreview());
        dialog.setScreenSize(800, 480);
        dialog.show();
        ASSERT_NE(dialog.saveButton(), nullptr);
        EXPECT_EQ(dialog.hasStream(), c.usable);
        EXPECT_EQ(dialog.saveButton()->isDisabled(), !c.usable);
        EXPECT_EQ(dialog.showButton()->isDisabled(), !c.usable);
        EXPECT_FALSE(dialog.deleteButton()->isDisabled());
        // saveTrip() is then called directly, past the disabled button, which shows that the
        // method checks for the stream itself.
        saved_.clear();
        dialog.saveTrip();
        EXPECT_EQ(saved_.size(), c.usable ? 1u : 0u);
    }
}

// Records what the trip export asks the file picker, and cancels.
class TripSavePicker final : public FilePicker {
public:
    // Puts itself in place of the file picker for as long as it lives, so a test only has to
    // declare one before it saves.
    TripSavePicker() { FileDlg::install(this); }
    ~TripSavePicker() override { FileDlg::install(nullptr); }
    bool open(const os::String&, const FilterRows&, os::String&) override { return false; }
    std::int32_t save(const os::String& key, const FilterRows&, os::String& path, std::int32_t) override {
        // The path arrives filled with the suggested name, so it is noted here before -1 reports
        // that the user cancelled.
        keys.push_back(toUtf8(key));
        paths.push_back(toUtf8(path));
        return -1;
    }
    std::vector<std::string> keys;
    std::vector<std::string> paths;
};

TEST_F(TripScreensTest, SaveWithoutAHookRunsTheTripExport) {
    storeTrip(100000, 100600, u"A", u"B");
    TripListModel model(manager_.get());
    TripScreenHooks hooks = noPreview();
    // With this hook empty, saveTrip() goes on to exportTrip(), which asks the file picker. The
    // dialog need not be shown for that, because saving uses no widgets.
    hooks.save = nullptr;
    TripDlg dialog(*model.tripAt(0), model, 0, hooks);
    TripSavePicker picker;
    dialog.saveTrip();
    ASSERT_EQ(picker.keys.size(), 1u);
    EXPECT_EQ(picker.keys[0], "TripExportFormat");
    EXPECT_NE(picker.paths[0].find("Exported Trip"), std::string::npos) << picker.paths[0];
}

TEST_F(TripScreensTest, TheTripDialogShowsTheEndsAndDeletesOnYes) {
    storeTrip(tripLocal(2026, 3, 9, 8, 0), tripLocal(2026, 3, 9, 9, 10), u"Home", u"Office");
    startTrip(tripLocal(2026, 3, 10, 7, 45));
    TripListModel model(manager_.get());
    {
        TripDlg dialog(*model.tripAt(1), model, 1, noPreview());
        dialog.setScreenSize(800, 480);
        dialog.show();
        EXPECT_EQ(toUtf8(dialog.startTimeLabel()->text()), "08:00");
        EXPECT_EQ(toUtf8(dialog.startNameLabel()->text()), "Home");
        EXPECT_EQ(toUtf8(dialog.finishTimeLabel()->text()), "09:10");
        EXPECT_EQ(toUtf8(dialog.finishNameLabel()->text()), "Office");
        ASSERT_EQ(dialog.gauges().size(), 3u);

        // A no and then a yes on the same dialog: the first must change nothing, the second
        // deletes the trip and closes. Both questions are counted after the block.
        answer_ = false;
        dialog.deleteTrip();
        EXPECT_FALSE(dialog.closed);
        EXPECT_EQ(manager_->trips().size(), 1u);
        answer_ = true;
        dialog.deleteTrip();
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.result, TripDlg::kClosedByTrip);
        EXPECT_TRUE(manager_->trips().empty()) << "the row after the trip in progress is the store's first";
        EXPECT_NE(manager_->currentTrip(), nullptr);
    }
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[0], "Are you sure you want to delete this trip?");

    // Only the trip in progress is left, on row 0. The model is the same one as before, which has
    // followed the deletion.
    TripDlg dialog(*model.tripAt(0), model, 0, noPreview());
    dialog.setScreenSize(800, 480);
    dialog.show();
    EXPECT_EQ(dialog.preview(), nullptr);
    EXPECT_EQ(toUtf8(dialog.startTimeLabel()->text()), "07:45");
    EXPECT_EQ(toUtf8(dialog.finishTimeLabel()->text()), "");
    EXPECT_EQ(toUtf8(dialog.finishNameLabel()->text()), "Not finished yet");
    dialog.deleteTrip();
    EXPECT_EQ(manager_->currentTrip(), nullptr) << "deleting the trip in progress discards it";
}

TEST_F(TripScreensTest, GaugesShowDurationDistanceAndSpeedInTheUsersUnits) {
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the gauge leaves the seconds out.
    const TripRecord& trip = storeTrip(100000, 100000 + 3725, u"A", u"B");
    struct Case {
        std::int32_t kind;
        bool imperial;
        const char* title;
        std::vector<std::string> values;
        std::vector<std::string> units;
    };
    // Worked from 12345 m and 42 km/h: 12.345 km is shown as 12.35 and, at 1.609344 km to the
    // mile, as 7.67 mi, while 42 km/h comes to 26.1 and is shown as 26 mph.
    const std::vector<Case> cases = {
        {TripGaugeWidget::kTime, false, "Time", {"1", "2"}, {"h", "m"}},
        {TripGaugeWidget::kDistance, false, "Distance", {"12.35"}, {"km"}},
        {TripGaugeWidget::kAverageSpeed, false, "Av. speed", {"42"}, {"km/h"}},
        {TripGaugeWidget::kDistance, true, "Distance", {"7.67"}, {"mi"}},
        {TripGaugeWidget::kAverageSpeed, true, "Av. speed", {"26"}, {"mph"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Set before the gauge is made, so that its texts are worked out in the unit of this case.
        settings::Settings::instance().OptionDistanceUnit.set(c.imperial ? 2 : 0);
        // Made without a clock, as a finished trip has its own finish time.
        TripGaugeWidget gauge(nullptr, trip, c.kind);
        EXPECT_EQ(toUtf8(gauge.title()), c.title);
        std::vector<os::String> values, units;
        gauge.valueTexts(values, units);
        std::vector<std::string> v, u;
        for (const os::String& s : values) v.push_back(toUtf8(s));
        for (const os::String& s : units) u.push_back(toUtf8(s));
        EXPECT_EQ(v, c.values);
        EXPECT_EQ(u, c.units);
    }

    // A trip in progress runs until now.
    startTrip(200000);
    // Two days and three hours after the start. From this length on the gauge is expected to show
    // days and hours instead of hours and minutes.
    now_ = 200000 + 2 * 86400 + 3 * 3600;
    TripGaugeWidget running(nullptr, *manager_->currentTrip(), TripGaugeWidget::kTime,
                            [this] { return now_; });
    std::vector<os::String> values, units;
    running.valueTexts(values, units);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(toUtf8(values[0]), "2");
    EXPECT_EQ(toUtf8(values[1]), "3");
}

// Records the dialogs the screens run instead of a modal loop.
class TripsApplication final : public app::testing::QuietApplication {
public:
    explicit TripsApplication(TripManager& manager) : manager_(manager) {}
    // Returns at once instead of waiting for the dialog to close. Opening a row from the list
    // comes back here with the trip's dialog, so one runMyTrips() call can note "list 2" and then
    // the trip.
    void runModal(app::Window* window) override {
        if (auto* list = dynamic_cast<TripsDlg*>(window)) {
            runs.push_back("list " + std::to_string(list->model().count()));
            if (openRow >= 0) list->openRow(openRow);
        } else if (auto* trip = dynamic_cast<TripDlg*>(window)) {
            runs.push_back("trip " + toUtf8(trip->caption()) + (trip->isCurrent() ? " current" : ""));
            // Noted while the dialog is still alive, because the selection is cleared when it
            // goes.
            selected.push_back(manager_.selectedTrip());
        }
    }
    // The row to open from the list; a negative value opens none.
    std::int32_t openRow = -1;
    std::vector<std::string> runs;
    std::vector<const TripRecord*> selected;

private:
    TripManager& manager_;
};

TEST_F(TripScreensTest, ActivatingARowRunsTheTripDialogOfItsTrip) {
    storeTrip(tripLocal(2026, 3, 9, 8, 0), tripLocal(2026, 3, 9, 9, 0), u"A", u"B");
    startTrip(tripLocal(2026, 3, 10, 7, 0));
    TripsApplication application(*manager_);
    // Row 1 of the list is index 0 of the store, because the trip in progress holds row 0.
    application.openRow = 1;
    runMyTrips(manager_.get(), noPreview());
    ASSERT_EQ(application.runs, (std::vector<std::string>{"list 2", "trip 09 March 2026, Mon"}));
    EXPECT_EQ(application.selected[0], &manager_->tripAt(0)) << "the stored trip, not the one in progress";
    EXPECT_EQ(manager_->selectedTrip(), nullptr);

    application.runs.clear();
    application.openRow = 0;
    runMyTrips(manager_.get(), noPreview());
    EXPECT_EQ(application.runs, (std::vector<std::string>{"list 2", "trip 10 March 2026, Tue current"}));

    // Nothing opens past the rows, nor without a store.
    application.runs.clear();
    // Past the two rows, so the list is noted but no trip dialog follows.
    application.openRow = 5;
    runMyTrips(manager_.get(), noPreview());
    application.openRow = 0;
    // Without a manager the list still runs, with no rows, and asking for row 0 opens nothing.
    runMyTrips(nullptr, noPreview());
    EXPECT_EQ(application.runs, (std::vector<std::string>{"list 2", "list 0"}));
}

TEST_F(TripScreensTest, MyTripsClosesOnTheStateEventAndItsMapButtonShowsTheMap) {
    storeTrip(100000, 101000, u"A", u"B");
    TripsDlg dialog(manager_.get());
    EXPECT_EQ(dialog.model().count(), 1);
    EXPECT_EQ(toUtf8(dialog.caption()), "My trips");
    // A click made by hand and passed straight to the dialog, so no painting or mouse position is
    // needed. The map button calls the hook that SetUp installed and leaves the dialog open.
    ui::Command click(ui::ClickableImage::kClickCommand, dialog.rightButton());
    dialog.onWidgetCommand(dialog.rightButton(), click);
    EXPECT_EQ(gMapShown, 1);
    EXPECT_FALSE(dialog.closed);
    // Taking the storage away and bringing it back raises the manager's state event, on which the
    // list closes with the result 0.
    manager_->setStorageUnavailable();
    manager_->resume();
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.result, 0);
}

}  // namespace
}  // namespace screens
