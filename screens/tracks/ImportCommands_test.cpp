// The import commands over files the tests write: waypoints numbered by
// their place in the file and merged on a second import, the failures and
// what each says, the route choice shown or skipped, tracks listed, joined
// and reversed, a cancelled read, and the look of the route choice
// (route_import_dialog.png in the look folder).
#include "screens/tracks/ImportCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/datetime/DateTime.h"
#include "base/streams/Stream.h"
#include "base/system/Functor.h"
#include "base/system/Geo.h"
#include "base/testing/Printers.h"
#include "base/threads/Progress.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/filepicker/FileDlg.h"
#include "screens/testing/PageFixture.h"
#include "screens/tracks/RouteImportDlg.h"
#include "skin/testing/DefaultSkinLook.h"
#include "tracks/exchange/ExchangeFormats.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/OptionList.h"
#include "ui/controls/RadioGroup.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;

// The fixture's screen and the picture of the look test share this size, so the bounds of a laid
// out widget can be clipped against it directly.
constexpr std::int32_t kImportWidth = 800;
constexpr std::int32_t kImportHeight = 480;
// An opaque green the picture is filled with before the dialog paints; a pixel of any other colour
// was painted by the dialog.
constexpr graphics::Color kImportBlank = 0xFF00FF00u;

// Leaves the gpx element open: each test adds its waypoints or tracks and then the closing tag
// itself.
const std::string kGpxHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\">\n";

// A GPX track of the given points (latitude, longitude), named when name is
// not empty.
std::string gpxTrack(const std::string& name, const std::vector<std::pair<double, double>>& points) {
    std::string text = "<trk>";
    if (!name.empty()) text += "<name>" + name + "</name>";
    text += "<trkseg>";
    // std::to_string writes six decimals, so 50.125 goes out as 50.125000 and nothing of the
    // degrees is lost.
    for (const auto& [lat, lon] : points)
        text += "<trkpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"/>";
    return text + "</trkseg></trk>\n";
}

// Three points far apart, so that thinning keeps every one.
// Degrees that a float holds exactly, so that the expected units are exact.
const std::vector<std::pair<double, double>> kNorthTrack = {{50.0, 8.0}, {50.125, 8.25}, {50.0, 8.5}};
// Ten degrees south and five west of kNorthTrack, so that a position alone tells which of the two
// tracks a point came from.
const std::vector<std::pair<double, double>> kSouthTrack = {{40.0, 3.0}, {40.125, 3.25}, {40.0, 3.5}};

// The four header lines always come first, then the given lines, each ended by CR LF. An R line
// opens a route and the W lines after it are its points. An empty list gives a file whose format
// is still recognised but which holds no route.
std::string oziRoutes(const std::vector<std::string>& lines) {
    std::string text = "OziExplorer Route File Version 1.0\r\nWGS 84\r\nReserved 1\r\nReserved 2\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The message hooks are plain functions with no object to carry a list, so the texts collect in
// function statics. These outlive a fixture: SetUp empties them, and a test that runs several
// cases empties what it checks before each one.
std::vector<std::string>& shownErrors() {
    static std::vector<std::string> errors;
    return errors;
}
std::vector<std::string>& shownInfos() {
    static std::vector<std::string> infos;
    return infos;
}
void recordShownError(const os::String& /*caption*/, const os::String& text) {
    shownErrors().push_back(toUtf8(text));
}
bool recordShownInfo(const os::String& /*caption*/, const os::String& text) {
    shownInfos().push_back(toUtf8(text));
    return true;
}

// Answers the file picker with a path of the test's and keeps the keys.
class ImportPicker final : public FilePicker {
public:
    // Installing happens here and the destructor installs null, so two pickers must not overlap:
    // the end of one would take away the other. The fixture holds one for the whole test.
    ImportPicker() { FileDlg::install(this); }
    ~ImportPicker() override { FileDlg::install(nullptr); }

    // An empty answer stands for a user who backs out: the call returns false and path keeps its
    // value. The key is recorded before that check, so a cancelled call leaves its key as well.
    bool open(const os::String& key, const FilterRows& /*rows*/, os::String& path) override {
        keys.push_back(toUtf8(key));
        if (answer.empty()) return false;
        path = os::String(answer.c_str());
        return true;
    }
    // The imports only open files, so a save is always answered with -1 and leaves no key.
    std::int32_t save(const os::String&, const FilterRows&, os::String&, std::int32_t) override { return -1; }

    std::u16string answer;
    std::vector<std::string> keys;
};

// Drives commands that block in a modal run. A test can't act while RouteImport::run() waits for
// the choice, so what is to happen inside is posted as a message beforehand and carried out by the
// loop of the modal run itself.
class ImportCommandsTest : public skin::testing::DefaultSkinLook {
protected:
    ImportCommandsTest() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kImportWidth, kImportHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    // The hooks go in last, after the application is brought up, so the lists hold only what the
    // test itself causes to be shown.
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kImportWidth, kImportHeight);
        shownErrors().clear();
        shownInfos().clear();
        ui::setErrorBox(&recordShownError);
        ui::setUnseenMessages(&recordShownInfo);
    }
    void TearDown() override {
        // Steps still in the queue run here, while the objects they point to exist. This has to
        // come before the steps are unregistered and freed.
        app::testing::pumpAll(app_.host().pump());
        for (const std::unique_ptr<Step>& step : steps_) {
            std::int32_t id = step->id;
            app_.unregisterMessage(id);
        }
        // Freed only after every id is unregistered; the other way round the application would
        // hold pointers to dead steps.
        steps_.clear();
        ui::setUnseenMessages(nullptr);
        ui::setErrorBox(nullptr);
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    // Runs step on the innermost modal run once it has begun.
    void runInside(std::function<void()> step) {
        // The steps are held by pointer because registerMessage is given the address of one: when
        // a later push_back makes the vector grow, only the pointers move and the address stays
        // good until TearDown.
        steps_.push_back(std::make_unique<Step>());
        Step& posted = *steps_.back();
        posted.step = std::move(step);
        posted.id = app_.registerMessage(&posted);
        // This only queues the step. It runs when a message loop next turns, either the modal run
        // entered afterwards or a call of pumpAll.
        app_.postMessage(posted.id, 0);
    }
    // Null when no window is on top or when the top one is another kind of window, which is how a
    // step notices that no choice was shown.
    RouteImportDlg* shownChoice() { return dynamic_cast<RouteImportDlg*>(app_.topWindow()); }
    // The route import with the choice answered by answer, which gets the
    // shown dialog; the import's result.
    std::unique_ptr<app::RouteDescription> importRoute(const std::u16string& path,
                                                       std::function<void(RouteImportDlg&)> answer) {
        picker_.answer = path;
        // Cleared for each import, since one test may run several and the flag speaks only of the
        // latest.
        choiceShown_ = false;
        // Posted before run() is called, because run() does not return until the dialog has been
        // answered.
        runInside([this, answer] {
            RouteImportDlg* dialog = shownChoice();
            // No choice was opened: the step has come up in the later pumpAll instead, and the
            // flag stays false.
            if (dialog == nullptr) return;
            choiceShown_ = true;
            answer(*dialog);
        });
        std::unique_ptr<app::RouteDescription> route = RouteImport::run();
        // When the import ended without a dialog, the step is still queued. It has to be drained
        // here, or it would answer the dialog of the next import, and by then the locals that a
        // test's answer refers to could be gone.
        app::testing::pumpAll(app_.host().pump());
        return route;
    }
    // Hands the click command straight to the dialog, without pointer events or a look at whether
    // the widget is disabled. What a click on a disabled Ok does is therefore decided by the
    // dialog's own handler.
    static void clickOn(ui::BaseDlg& dialog, ui::Widget* widget) {
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        dialog.onWidgetCommand(widget, command);
    }
    static std::string optionText(RouteImportDlg& dialog, std::int32_t index) {
        auto* item = dynamic_cast<ui::RadioItem*>(dialog.options()->optionAt(index));
        return item != nullptr && item->label() != nullptr ? toUtf8(item->label()->text()) : "<none>";
    }
    // Sorted, so that the tests don't depend on the order of the store's list. Equal names are
    // kept, which lets a test see two waypoints both called "001".
    static std::vector<std::string> names(const tracks::WaypointStore& store) {
        std::vector<std::string> out;
        for (const tracks::Waypoint* w = store.head(); w != nullptr; w = w->next)
            out.push_back(toUtf8(w->name));
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<os::Point> positions(const app::RouteDescription& route) {
        std::vector<os::Point> out;
        for (const app::RoutePlanPoint& p : route.points) out.push_back(p.position());
        return out;
    }

    // The order of these members matters: display_ is built from nativeWindow_ and platform_ from
    // the address of display_. Members are destroyed in reverse, so each one goes before what it
    // refers to.
    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kImportWidth, kImportHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kImportWidth, kImportHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
    ImportPicker picker_;
    // Set by the posted step when it finds the dialog on top; false after an import means that the
    // answer was never called.
    bool choiceShown_ = false;

private:
    // Ties a test's function to a message. The message's arguments are ignored, and id is kept so
    // that TearDown can unregister it.
    class Step final : public os::Functor {
    public:
        void invoke(std::int32_t, std::intptr_t) override { step(); }
        std::function<void()> step;
        std::int32_t id = 0;
    };
    std::vector<std::unique_ptr<Step>> steps_;
};

// --- Waypoints --------------------------------------------------------------------------

TEST_F(ImportCommandsTest, UnnamedWaypointsAreNumberedAndASecondImportMergesThem) {
    root_.writeFile("three.gpx", kGpxHead +
                                     "<wpt lat=\"50.1\" lon=\"8.6\"/>\n<wpt lat=\"50.2\" lon=\"8.7\"/>\n"
                                     "<wpt lat=\"50.3\" lon=\"8.8\"/>\n</gpx>\n");
    picker_.answer = u"\\three.gpx";
    tracks::WaypointStore store;
    ASSERT_TRUE(WaypointImport::run(store));
    EXPECT_EQ(names(store), (std::vector<std::string>{"001", "002", "003"}));
    EXPECT_EQ(picker_.keys, (std::vector<std::string>{"WptImportFormat"}));
    EXPECT_TRUE(shownErrors().empty());

    // The same file again: its three points are already in the store, so the names must stay at
    // three and not grow to six.
    ASSERT_TRUE(WaypointImport::run(store));
    EXPECT_EQ(names(store), (std::vector<std::string>{"001", "002", "003"})) << "merged, not added";
    // The message counts the waypoints read, not those added, so the second import says 3 as well.
    EXPECT_EQ(shownInfos(),
              (std::vector<std::string>{"3 waypoint(s) are imported.", "3 waypoint(s) are imported."}));
}

TEST_F(ImportCommandsTest, AnUnnamedWaypointIsNumberedByItsPlaceInTheFile) {
    root_.writeFile("mixed.gpx", kGpxHead +
                                     "<wpt lat=\"50.1\" lon=\"8.6\"/>\n"
                                     "<wpt lat=\"50.2\" lon=\"8.7\"><name>Shop</name></wpt>\n"
                                     "<wpt lat=\"50.3\" lon=\"8.8\"/>\n</gpx>\n");
    picker_.answer = u"\\mixed.gpx";
    tracks::WaypointStore store;
    // A stored "001" does not move the numbers of the file.
    store.addOrMerge(store.create(os::Point{5, 5}, os::DateTime(true), 0, false, nullptr, nullptr, false));
    ASSERT_TRUE(WaypointImport::run(store));
    // Four waypoints: the stored one and three from the file. The file's first is "001" by its
    // place although that name is taken, and the two stay apart, so an equal name alone does not
    // merge. Shop uses up place 2 and the last one is "003".
    EXPECT_EQ(names(store), (std::vector<std::string>{"001", "001", "003", "Shop"}));
}

TEST_F(ImportCommandsTest, AFailedWaypointImportAddsNothingAndSaysWhy) {
    const std::string waypoints = kGpxHead +
                                  "<wpt lat=\"50.1\" lon=\"8.6\"><name>A</name></wpt>\n"
                                  "<wpt lat=\"50.2\" lon=\"8.7\"><name>B</name></wpt>\n</gpx>\n";
    // The text searched for is 15 characters long and 22 are kept from its start, so the file
    // breaks off inside the longitude of B. Waypoint A before it is complete, and the empty store
    // expected below shows that even A is not added when the rest can't be read.
    root_.writeFile("cut.gpx", waypoints.substr(0, waypoints.find("<wpt lat=\"50.2\"") + 22));
    // The name ends in .gpx but the content does not match, and the content is what decides the
    // format.
    root_.writeFile("notes.gpx", "Not a waypoint in sight, only plain words on many lines.\n");
    const std::string badFormat = "The file format is not supported or the file is damaged:\n'";
    // An error of "?" asks only for one box whose text is not the bad format message; any other
    // text has to match exactly.
    struct Case {
        const char* what;
        std::u16string path;
        std::string error;  // the start of the one error shown; empty: none
    } cases[] = {
        {"cancelled", u"", ""},
        {"truncated", u"\\cut.gpx", badFormat + "\\cut.gpx'."},
        {"no format", u"\\notes.gpx", badFormat + "\\notes.gpx'."},
        {"missing", u"\\missing.gpx", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shownErrors().clear();
        shownInfos().clear();
        picker_.answer = c.path;
        // A new store for each case, so an empty list is the outcome of this import alone.
        tracks::WaypointStore store;
        EXPECT_FALSE(WaypointImport::run(store));
        EXPECT_EQ(store.head(), nullptr);
        EXPECT_TRUE(shownInfos().empty());
        if (c.error.empty()) {
            EXPECT_TRUE(shownErrors().empty());
        } else {
            ASSERT_EQ(shownErrors().size(), 1u);
            if (c.error == "?") {
                // The failure's own message, not the format's.
                EXPECT_EQ(shownErrors()[0].find(badFormat), std::string::npos) << shownErrors()[0];
                EXPECT_FALSE(shownErrors()[0].empty());
            } else {
                EXPECT_EQ(shownErrors()[0], c.error);
            }
        }
    }
}

// --- Routes -----------------------------------------------------------------------------

TEST_F(ImportCommandsTest, AnOziFileOfOneRouteIsImportedWithoutAChoice) {
    root_.writeFile("tour.rte", oziRoutes({"R,1,Tour,Morning,", "W,1,1,1,Start,55.1,37.1,",
                                           "W,1,2,2,Middle,55.2,37.2,", "W,1,3,3,End,55.3,37.3,"}));
    // The answer rejects on purpose: if a choice were shown after all, the import would end with
    // null and the test would fail instead of waiting in the dialog for ever.
    std::unique_ptr<app::RouteDescription> route =
        importRoute(u"\\tour.rte", [](RouteImportDlg& d) { d.reject(); });
    EXPECT_FALSE(choiceShown_);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(toUtf8(route->name), "Tour");
    ASSERT_EQ(route->points.size(), 3u);
    EXPECT_EQ(toUtf8(route->points[0].name), "Start");
    EXPECT_EQ(toUtf8(route->points[2].name), "End");
    // 0 for points that come from a route; the track imports below expect 1.
    EXPECT_EQ(route->fromTrack, 0);
    EXPECT_EQ(picker_.keys, (std::vector<std::string>{"RteExportFormat"}));
    EXPECT_TRUE(shownErrors().empty());
}

TEST_F(ImportCommandsTest, ATrackFileOfOneTrackOffersTheReverseWithTheTrackChosen) {
    root_.writeFile("north.gpx", kGpxHead + gpxTrack("North", kNorthTrack) + "</gpx>\n");
    std::vector<std::string> offered;
    // The start values are the opposite of what is expected, so the checks fail if the answer
    // never ran: false for okEnabled, and an index for chosen that can't pass for 0.
    bool okEnabled = false;
    std::int32_t chosen = -2;
    std::unique_ptr<app::RouteDescription> route = importRoute(u"\\north.gpx", [&](RouteImportDlg& d) {
        for (std::uint32_t i = 0; i < d.options()->optionCount(); ++i)
            offered.push_back(optionText(d, static_cast<std::int32_t>(i)));
        okEnabled = !d.okButton()->isDisabled();
        chosen = d.options()->currentIndex();
        EXPECT_NE(d.reverseButton(), nullptr);
        // With a single item there is no separate "All items" row, as the list of offered texts
        // shows, so the item itself at index 0 stands for all.
        EXPECT_EQ(d.allItemsIndex(), 0);
        clickOn(d, d.okButton());
    });
    EXPECT_TRUE(choiceShown_);
    EXPECT_EQ(offered, (std::vector<std::string>{"North"}));
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(okEnabled);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(toUtf8(route->name), "North");
    EXPECT_EQ(route->fromTrack, 1);
    EXPECT_EQ(route->points.size(), 3u);
}

TEST_F(ImportCommandsTest, TwoUnnamedTracksAreListedAndJoinedOrReversed) {
    root_.writeFile("two.gpx", kGpxHead + gpxTrack("", kNorthTrack) + gpxTrack("", kSouthTrack) + "</gpx>\n");
    std::vector<std::string> offered;
    bool okBeforeChoice = true;
    std::unique_ptr<app::RouteDescription> joined = importRoute(u"\\two.gpx", [&](RouteImportDlg& d) {
        for (std::uint32_t i = 0; i < d.options()->optionCount(); ++i)
            offered.push_back(optionText(d, static_cast<std::int32_t>(i)));
        okBeforeChoice = !d.okButton()->isDisabled();
        // Ok does nothing before a choice.
        clickOn(d, d.okButton());
        d.choose(d.allItemsIndex());
        clickOn(d, d.okButton());
    });
    // Unnamed tracks are numbered from 000, unlike unnamed waypoints, which start at 001. "All
    // items" follows the tracks and so has index 2 here.
    EXPECT_EQ(offered, (std::vector<std::string>{"Track 000", "Track 001", "All items"}));
    EXPECT_FALSE(okBeforeChoice);
    ASSERT_NE(joined, nullptr);
    ASSERT_EQ(joined->points.size(), 6u) << "both tracks, one after the other";
    // A position has the longitude as x, while the pairs of the track constants start with the
    // latitude: {50.0, 8.0} is expected as x from 8.0 and y from 50.0.
    EXPECT_EQ(joined->points[0].position(),
              (os::Point{os::geo::degreesToUnits(8.0), os::geo::degreesToUnits(50.0)}));
    EXPECT_EQ(joined->points[5].position(),
              (os::Point{os::geo::degreesToUnits(3.5), os::geo::degreesToUnits(40.0)}));

    std::unique_ptr<app::RouteDescription> reversed = importRoute(u"\\two.gpx", [&](RouteImportDlg& d) {
        d.choose(d.allItemsIndex());
        d.reverseButton()->setChecked(1);
        clickOn(d, d.okButton());
    });
    ASSERT_NE(reversed, nullptr);
    // The joined list is turned round as a whole. With north points N1 N2 N3 and south points S1
    // S2 S3 the result is S3 S2 S1 N3 N2 N1; turning each track by itself would give N3 N2 N1 S3
    // S2 S1 and fail.
    std::vector<os::Point> expected = positions(*joined);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(positions(*reversed), expected);

    std::unique_ptr<app::RouteDescription> second = importRoute(u"\\two.gpx", [&](RouteImportDlg& d) {
        d.choose(1);
        clickOn(d, d.okButton());
    });
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->points.size(), 3u);
    EXPECT_EQ(second->points[0].position(),
              (os::Point{os::geo::degreesToUnits(3.0), os::geo::degreesToUnits(40.0)}));

    // Backing out of the choice gives null, as a failure does, but without a box. The error list
    // is not cleared between these four imports, so the check after this covers all of them.
    EXPECT_EQ(importRoute(u"\\two.gpx", [&](RouteImportDlg& d) { clickOn(d, d.cancelButton()); }), nullptr);
    EXPECT_TRUE(shownErrors().empty());
}

TEST_F(ImportCommandsTest, AllItemsAreNamedAfterTheLastTrackRead) {
    root_.writeFile("named.gpx",
                    kGpxHead + gpxTrack("North", kNorthTrack) + gpxTrack("South", kSouthTrack) + "</gpx>\n");
    std::unique_ptr<app::RouteDescription> route = importRoute(u"\\named.gpx", [](RouteImportDlg& d) {
        d.choose(d.allItemsIndex());
        clickOn(d, d.okButton());
    });
    ASSERT_NE(route, nullptr);
    // The points of both tracks are kept but only one name is: that of the second track, although
    // the first had one too.
    EXPECT_EQ(toUtf8(route->name), "South");
    EXPECT_EQ(route->points.size(), 6u);
}

TEST_F(ImportCommandsTest, EachFailedRouteImportSaysWhy) {
    root_.writeFile("notes.gpx", "Not a route in sight, only plain words on many more lines.\n");
    // Only the header lines: the format is recognised, so the message is the one about missing
    // routes and not the one about a bad format.
    root_.writeFile("empty.rte", oziRoutes({}));
    const std::string badFormat = "The file format is not supported or the file is damaged:\n'";
    struct Case {
        const char* what;
        std::u16string path;
        std::vector<std::string> errors;
    } cases[] = {
        {"cancelled", u"", {}},
        // A file that opens but that no format takes is not the recorder's.
        {"no format", u"\\notes.gpx", {badFormat + "\\notes.gpx'."}},
        {"missing",
         u"\\missing.gpx",
         {"File '\\missing.gpx' is used for track record. Select another file."}},
        {"no items", u"\\empty.rte", {"There is no routes in the file '\\empty.rte'."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shownErrors().clear();
        EXPECT_EQ(importRoute(c.path, [](RouteImportDlg& d) { d.reject(); }), nullptr);
        // Each case ends before a choice would open, so the posted step finds no dialog and the
        // reject in the answer is not called.
        EXPECT_FALSE(choiceShown_);
        EXPECT_EQ(shownErrors(), c.errors);
    }
}

// A reader of count routes of one point each; reading route cancelAt cancels
// the progress as the user would and fails.
class CancellingReader final : public tracks::ExchangeReader {
public:
    // The base gets null because the overrides here answer from the counters alone. A cancelAt of
    // -1 never equals current_, which starts at 0, so such a reader is never cancelled.
    CancellingReader(std::int32_t count, std::int32_t cancelAt)
        : ExchangeReader(nullptr), count_(count), cancelAt_(cancelAt) {}
    void rewind() override { current_ = 0; }
    // Names the item about to be read and is empty past the end. After the last of three routes
    // current_ is 3 and the name is gone, so the "R2" expected below can only come from asking
    // before the route is read.
    void currentName(os::String& out) override {
        out = atEnd() ? os::String() : os::String::format(u"R%d", current_);
    }
    // Passes over an item without reading it. readRoute moves on by itself, so calling both for
    // one item would skip the one after it.
    bool nextTrack() override { return ++current_ < count_; }
    bool readPoint(app::GpsFix&) override { return false; }
    bool trackEnded() override { return true; }
    bool atEnd() override { return current_ >= count_; }
    bool isRoute() override { return true; }
    bool readRoute(app::RouteDescription& route, os::ProgressBase& progress) override {
        if (current_ == cancelAt_) {
            // The progress is cancelled before false is returned, so the caller can tell this from
            // a damaged file and show no box.
            progress.cancel();
            return false;
        }
        // Both coordinates are the number of the route, so the order of the points shows the order
        // of the items.
        route.points.pushBack(app::RoutePlanPoint(os::Point{current_, current_}));
        ++current_;
        return true;
    }
    std::int32_t progress(std::int32_t scale) override { return count_ ? current_ * scale / count_ : 0; }

private:
    std::int32_t count_;
    std::int32_t cancelAt_;
    std::int32_t current_ = 0;
};

// Every item chosen, or one.
class FixedSelection final : public RouteImportSelection {
public:
    // A negative chosen selects every item; otherwise only the item of that index is selected.
    FixedSelection(std::int32_t count, std::int32_t chosen, bool reversed)
        : count_(count), chosen_(chosen), reversed_(reversed) {}
    bool isSelected(std::int32_t index) const override { return chosen_ < 0 || index == chosen_; }
    bool reverse() const override { return reversed_; }
    std::int32_t routeCount() const override { return count_; }

private:
    std::int32_t count_;
    std::int32_t chosen_;
    bool reversed_;
};

TEST_F(ImportCommandsTest, ReadingTheChosenItemsStopsQuietlyOnCancel) {
    // Reversing turns the points round but not the reading: "all reversed" expects 2, 1, 0 and
    // still the name R2, since route 2 is read last. In the cancelled case route 0 has already
    // been read, yet no route is expected at all.
    struct Case {
        const char* what;
        std::int32_t cancelAt;
        std::int32_t chosen;
        bool reversed;
        std::vector<std::int32_t> points;  // the x of each point; empty: no route
        std::string name;
    } cases[] = {
        {"all", -1, -1, false, {0, 1, 2}, "R2"},
        {"all reversed", -1, -1, true, {2, 1, 0}, "R2"},
        {"the second", -1, 1, false, {1}, "R1"},
        {"cancelled in the second", 1, -1, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shownErrors().clear();
        CancellingReader reader(3, c.cancelAt);
        std::unique_ptr<app::RouteDescription> route =
            RouteImport::readSelected(FixedSelection(3, c.chosen, c.reversed), reader);
        EXPECT_TRUE(shownErrors().empty()) << "a cancel says nothing";
        if (c.points.empty()) {
            EXPECT_EQ(route, nullptr);
            continue;
        }
        ASSERT_NE(route, nullptr);
        std::vector<std::int32_t> xs;
        for (const app::RoutePlanPoint& p : route->points) xs.push_back(p.x);
        EXPECT_EQ(xs, c.points);
        EXPECT_EQ(toUtf8(route->name), c.name);
    }
}

// Two tracks of three points; the user cancels while point cancelAt of the
// first is read.
class CancelledTrackReader final : public tracks::ExchangeReader {
public:
    // point_ runs from 0 to 5 over both tracks: 0 to 2 are the first, 3 to 5 the second, and 6 is
    // the end.
    explicit CancelledTrackReader(std::int32_t cancelAt) : ExchangeReader(nullptr), cancelAt_(cancelAt) {}
    void rewind() override { point_ = 0; }
    void currentName(os::String& out) override { out = atEnd() ? os::String() : os::String(u"Drive"); }
    bool nextTrack() override {
        // Goes to the start of the following track: from 1 to 3, and from 4 to 6, which is the
        // end. At 3 the second track already counts as the current one, so the next stop is 6.
        point_ = (point_ / 3 + 1) * 3;
        return !atEnd();
    }
    bool readPoint(app::GpsFix& fix) override {
        if (atEnd()) return false;
        // The cancel comes in the middle of the call, but the point is still delivered. With
        // cancelAt 1, points 0 and 1 arrive and the reading loop stops after them.
        if (point_ == cancelAt_ && sink_ != nullptr) sink_->cancel();
        fix.longitude = static_cast<float>(point_);
        // Alternates between 0 and 1, so the three points of a track don't lie on one line.
        fix.latitude = static_cast<float>(point_ % 2);
        fix.flags |= app::GpsFix::FIX_POSITION;
        ++point_;
        return true;
    }
    // True on every boundary: at 0 before anything is read, at 3 between the tracks and at 6.
    bool trackEnded() override { return point_ % 3 == 0; }
    bool atEnd() override { return point_ >= 6; }
    // Only notes the progress, so that readPoint can cancel it, and leaves the reading to the base
    // class. The loop under test is therefore the real one.
    bool readTrackAsRoute(app::RouteDescription& route, os::ProgressBase& progress) override {
        sink_ = &progress;
        return ExchangeReader::readTrackAsRoute(route, progress);
    }
    std::int32_t progress(std::int32_t scale) override { return point_ * scale / 6; }

private:
    std::int32_t cancelAt_;
    std::int32_t point_ = 0;
    os::ProgressBase* sink_ = nullptr;
};

TEST_F(ImportCommandsTest, ACancelWhileATrackIsReadKeepsThePointsReadSoFar) {
    // Unlike a cancelled route, a cancelled track keeps what it has. Both tracks are selected, but
    // the second is no longer begun.
    CancelledTrackReader reader(1);
    std::unique_ptr<app::RouteDescription> route =
        RouteImport::readSelected(FixedSelection(2, -1, false), reader);
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->points.size(), 2u) << "the first two points of the first track, and no more";
    // Point 1 has longitude 1 and latitude 1 % 2, which is 1, so both coordinates are one degree.
    EXPECT_EQ(route->points[1].position(),
              (os::Point{os::geo::degreesToUnits(1.0), os::geo::degreesToUnits(1.0)}));
    EXPECT_EQ(route->fromTrack, 1);
    EXPECT_TRUE(shownErrors().empty());
}

TEST_F(ImportCommandsTest, ReadingThatGivesNoPointSaysSo) {
    // A route file whose one route has no point.
    root_.writeFile("bare.rte", oziRoutes({"R,1,Bare,,"}));
    // The file does list a route, so it gets past the check that stops empty.rte; the failure
    // comes only from reading it.
    EXPECT_EQ(importRoute(u"\\bare.rte", [](RouteImportDlg& d) { d.reject(); }), nullptr);
    ASSERT_EQ(shownErrors().size(), 1u);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the message, whatever path follows.
    EXPECT_EQ(shownErrors()[0].rfind("The file format is not supported or the file is damaged:\n'", 0), 0u)
        << shownErrors()[0];
}

TEST_F(ImportCommandsTest, TheRouteChoiceIsDrawn) {
    RouteImportDlg dialog;
    dialog.addItem(os::String(u"Track 000"));
    dialog.addItem(os::String(u"Track 001"));
    // Called after the last addItem: the "All items" row comes behind the two tracks, as option 2.
    dialog.finish(true);
    EXPECT_TRUE(dialog.okButton()->isDisabled());
    // A tap on "All items", as the option group reports it.
    ui::UIEvent tap(ui::UIEvent::kClick);
    // No modal run is active to deliver commands, so they are collected in tap and handed to the
    // dialog by the loop below.
    dialog.options()->group()->select(dialog.allItemsIndex(), &tap);
    ASSERT_FALSE(tap.commands.isEmpty());
    // The value of each of these commands carries the sending widget as an integer, which is why
    // it is cast back to a pointer.
    for (ui::Command* command : tap.commands)
        dialog.onWidgetCommand(reinterpret_cast<ui::Widget*>(command->value), *command);
    EXPECT_FALSE(dialog.okButton()->isDisabled());
    // The size has to be known before painting, and the bounds checked at the end are taken on
    // this screen.
    dialog.setScreenSize(kImportWidth, kImportHeight);
    graphics::Painter picture(graphics::Argb32, kImportWidth, kImportHeight);
    picture.fillRect(graphics::Rect(0, 0, kImportWidth, kImportHeight), kImportBlank);
    dialog.paint(picture);
    graphics::testing::saveForLooking(picture, "route_import_dialog");
    // "All items" is a row of the list but not an item of the file: the count stays 2, and
    // choosing it selects both indexes.
    EXPECT_EQ(dialog.routeCount(), 2);
    EXPECT_TRUE(dialog.isSelected(0));
    EXPECT_TRUE(dialog.isSelected(1));
    // The casts give the braces a single element type, without which the loop would not compile.
    for (ui::Widget* widget :
         {dialog.options()->optionAt(0), dialog.options()->optionAt(2),
          static_cast<ui::Widget*>(dialog.reverseButton()), static_cast<ui::Widget*>(dialog.okButton())}) {
        ASSERT_NE(widget, nullptr);
        const graphics::Rect b = widget->bounds();
        // Cut to the picture, so that pixels are counted only inside it.
        const graphics::Rect r(std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, kImportWidth),
                               std::min(b.y1, kImportHeight));
        // Empty when the widget lies wholly outside the picture, or has no area.
        ASSERT_TRUE(r.x0 < r.x1 && r.y0 < r.y1);
        EXPECT_GT(pixelsOtherThan(picture, r, kImportBlank), 0);
    }
}

}  // namespace
}  // namespace screens
