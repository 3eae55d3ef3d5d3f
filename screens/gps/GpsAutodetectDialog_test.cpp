/*
 * Runs the autodetect dialog against a real source hub whose providers hand out scripted sources,
 * so a test decides what the search finds and how long it lasts. The fixture lets the hub create
 * the sources and keeps plain pointers to them; a test sets their flags first and then starts the
 * search thread with create(). From there it either pumps the application thread until the posted
 * result was handled, or leaves the dialog while a source is held in its search. The checks
 * compare the dialog's texts, buttons and answer with what it left in the settings. Sources and
 * settings are shared by the cases of one test, so each loop sets them anew.
 */
#include "screens/gps/GpsAutodetectDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/text/Encoding.h"
#include "base/threads/Progress.h"
#include "gps/source/GpsSourceHub.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/LookPng.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ProgressBar.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WidgetFrames.h"
#include "ui/layouts/TextLabel.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens {
namespace {

settings::Settings& options() { return settings::Settings::instance(); }
std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Three colours that differ from each other, so that a label's colour tells which skin entry it
// was taken from. The drawing test also looks for kSuccesses among the painted pixels.
constexpr graphics::Color kErrors = 0xFFC02020u;
constexpr graphics::Color kSuccesses = 0xFF20A020u;
constexpr graphics::Color kText = 0xFF202020u;

// A source whose search the test scripts.  Its describe tells entries apart
// by their port.
class ScriptedSource final : public gps::FixSource {
public:
    ScriptedSource(std::int32_t kind, bool simulation) : kind_(kind), simulation_(simulation) {}
    os::String name() const override { return gps::sourceKindName(kind_); }
    // True for the demo source alone. The expected lists hold it as "Demo track:-1" after a search
    // that ran to its end, although its finds stays false.
    bool isSimulation() override { return simulation_; }
    std::int32_t searchSteps() override { return 1; }
    // Called on the dialog's search thread. A find is reported in both places, in result and as a
    // copy appended to found, so the chosen source and the list agree. With blocksUntilCancelled
    // and finds both set it still reports its find after the cancel, which is how a test gets a
    // receiver that turns up late.
    bool search(os::ProgressBase* progress, gps::GpsSourceConfig& result, std::int32_t&, std::int32_t,
                gps::GpsSourceConfigList& found, bool) override {
        // Set before the wait: a test that spins on this flag knows that the search thread has
        // reached this source and, with blocksUntilCancelled, stays in it until the cancel.
        searching.store(true);
        // Holds on until the dialog cancels: the search is still running
        // when the left button is pressed.
        if (blocksUntilCancelled)
            while (progress != nullptr && !progress->isCancelled()) std::this_thread::yield();
        // A miss leaves result and found as they were, so what an earlier source reported is kept.
        if (!finds) return false;
        result.kind = kind_;
        result.port = port;
        gps::GpsSourceConfig entry = result;
        found.pushBack(entry);
        return true;
    }
    // Kind name and port, for example "COM ports:1". The expected detail lines and stored lists
    // are written in this form, joined by a semicolon where a list has several entries.
    os::String describe(const gps::GpsSourceConfig& config, bool) override {
        return os::String::format(u"%ls:%d", name(), config.port);
    }
    // The plain members are read by the search thread without a lock, so a test has to set them
    // before create() starts it. Only searching is atomic, because it is polled while that thread
    // runs.
    bool finds = false;
    bool blocksUntilCancelled = false;
    std::int32_t port = 0;
    std::atomic<bool> searching{false};

private:
    std::int32_t kind_;
    bool simulation_;
};

// Slot makes the three providers three distinct types although their code is the same.
template <int Slot>
class ScriptedProvider final : public gps::GpsSourceProvider {
public:
    ScriptedProvider(std::int32_t kind, bool simulation, ScriptedSource** made)
        : kind_(kind), simulation_(simulation), made_(made) {}
    // Hands the new source out twice: to the hub as the return value and to the test through
    // made_, which points at one of the fixture's pointers. The test only borrows it and does not
    // delete it.
    gps::FixSource* createSource() override {
        *made_ = new ScriptedSource(kind_, simulation_);
        return *made_;
    }

private:
    std::int32_t kind_;
    bool simulation_;
    ScriptedSource** made_;
};

class GpsAutodetectDlgTest : public app::testing::HostTest {
protected:
    GpsAutodetectDlgTest() : frames_(cache_) {
        app::testing::freshSettings();
        // The search's status entry reports from its thread.
        app.onCommand = [this](std::int32_t id, std::intptr_t parameter) {
            app.runStatusCommand(id, parameter);
        };
        // Both setters are static and are given fixture members. The destructor sets them back to
        // null, so that no pointer to a destroyed cache or frame set stays behind for the next
        // test.
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        graphics::testing::FakeSkin& skin = skin_.skin();
        skin.setColour(GpsAutodetectDlg::kErrorsColour, kErrors);
        skin.setColour(GpsAutodetectDlg::kSuccessesColour, kSuccesses);
        skin.setColour(GpsAutodetectDlg::kTextColour, kText);
        skin.iconMarker = 0xFFE8E8E0u;  // the dialog background
        skin.setFont(GpsAutodetectDlg::kResultFont, skin.getFont(16, 1, 1, 0));
        skin.setFont(GpsAutodetectDlg::kTextFont, skin.getFont(12, 0, 1, 0));
        skin.setFont(ui::BaseDlg::kTitleFont, skin.getFont(16, 0, 1, 0));
        skin.setFont(ui::BaseDlg::kTitleButtonFont, skin.getFont(12, 0, 1, 0));
        namespace img = graphics::img;
        cache_.add(img::kDlgTitle.named.id, ui::testing::NinePatchBuilder(40, 30, 0xFF505060u)
                                                .stretchColumns(10, 20)
                                                .contentColumns(0, 40)
                                                .contentRows(0, 30)
                                                .build());
        for (const graphics::ImageSpec* button :
             {&img::kTmBack, &img::kTmBackP, &img::kTmBackD, &img::kTmCancel, &img::kTmCancelP,
              &img::kTmCancelD, &img::kTmOk, &img::kTmOkP})
            cache_.add(button->named.id, ui::testing::NinePatchBuilder(60, 30, 0xFF8080A0u).build());
        // This image gets a lighter fill than the other buttons, so the saved picture shows when
        // it is the one in use.
        cache_.add(img::kTmOkD.named.id, ui::testing::NinePatchBuilder(60, 30, 0xFFB0B0B0u).build());

        // Provider order is search order: the system's GPS, the serial
        // receivers, the demo track.
        hub.addProvider(new ScriptedProvider<0>(gps::kSourceGpsApi, false, &gpsApi));
        hub.addProvider(new ScriptedProvider<1>(gps::kSourceComPorts, false, &comPorts));
        hub.addProvider(new ScriptedProvider<2>(gps::kSourceDemoTrack, true, &demo));
        // The providers have made their sources once this call returns, so comPorts and gpsApi may
        // be used only below it. count goes in as the room in the array, four for three sources.
        gps::FixSource* listed[4];
        std::uint32_t count = 4;
        hub.listSources(listed, count);
        // Different ports show which source an entry came from: 1 is the serial receiver, 7 the
        // system's GPS. The demo source keeps 0, so an expected "Demo track:-1" is not an entry
        // made by its scripted search.
        comPorts->port = 1;
        gpsApi->port = 7;
    }
    ~GpsAutodetectDlgTest() override {
        // The status entries the searches posted.
        pump();
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
        app::testing::dropSettings();
    }

    // Runs the application thread until the dialog has its result.
    void finish(GpsAutodetectDlg& dialog) {
        // The 20 seconds only bound a search that hangs. isSearching() stays true until the posted
        // result was handled on this very thread, so the loop has to pump; waiting alone would run
        // into the limit.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (dialog.isSearching() && std::chrono::steady_clock::now() < until) {
            pump();
            std::this_thread::yield();
        }
        // A fatal failure here returns from this helper only; the calling test goes on with its
        // own checks.
        ASSERT_FALSE(dialog.isSearching());
    }
    // Gives the click straight to the dialog, past hit testing and past the button's disabled
    // state. That way a click on a disabled Ok can be tried, and the dialog itself has to refuse
    // it.
    void click(GpsAutodetectDlg& dialog, ui::Widget* button) {
        ui::Command command(ui::ClickableImage::kClickCommand, button);
        dialog.onWidgetCommand(button, command);
    }

    graphics::testing::ScopedSkin skin_;
    // Declared before frames_, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the cache outlives its user.
    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
    gps::GpsSourceHub hub{app};
    ScriptedSource* gpsApi = nullptr;
    ScriptedSource* comPorts = nullptr;
    ScriptedSource* demo = nullptr;
};

TEST_F(GpsAutodetectDlgTest, TheOutcomeIsToldAndStoredAsTheModeAndButtonsSay) {
    struct Case {
        const char* name;
        bool automatic;
        bool receiverFinds;
        bool cancelFirst;
        const char* storedBefore;
        // "" for no click, "left" or "right".
        const char* press;
        bool found;
        bool cancelled;
        const char* result;
        const char* detail;
        graphics::Color resultColour;
        bool closed;
        std::int32_t source;  // GpsSource afterwards, -1 none
        const char* stored;
    };
    // In the first case gpsApi finds nothing and comPorts reports port 1, so the dialog accepts
    // itself and stores the serial kind with both list entries. The left button depends on what
    // was stored before: with an empty list the demo track is stored and chosen, with "COM
    // ports:3" both settings stay as they were. A source of -1 means GpsSource is still unset.
    const Case cases[] = {
        {"automatic with a receiver found accepts itself", true, true, false, "", "", true, false,
         "Your GPS settings were successfully detected!", "COM ports:1", kSuccesses, true,
         gps::kSourceComPorts, "COM ports:1;Demo track:-1"},
        {"interactive with a receiver found waits for Ok", false, true, false, "", "", true, false,
         "Your GPS settings were successfully detected!", "COM ports:1", kSuccesses, false, -1, ""},
        {"interactive, Ok stores", false, true, false, "", "right", true, false,
         "Your GPS settings were successfully detected!", "COM ports:1", kSuccesses, true,
         gps::kSourceComPorts, "COM ports:1;Demo track:-1"},
        {"nothing found: Ok is no way out", false, false, false, "", "right", false, false,
         "GPS was not found!", "Please try again.", kErrors, false, -1, ""},
        {"nothing found, left with no list stored stores the other sources", false, false, false, "", "left",
         false, false, "GPS was not found!", "Please try again.", kErrors, true, gps::kSourceDemoTrack,
         "Demo track:-1"},
        {"left after a search while a list is stored stores nothing", false, true, false, "COM ports:3",
         "left", true, false, "Your GPS settings were successfully detected!", "COM ports:1", kSuccesses,
         true, -1, "COM ports:3"},
        {"a cancelled search never stores", true, true, true, "", "left", false, true, "GPS was not found!",
         "Cancelled by user.", kErrors, true, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the case before stored must go: a list left behind would change what the left
        // button stores in this one.
        options().GpsSource.reset();
        options().GpsDetectedSources.set(os::fromUtf8(c.storedBefore, std::strlen(c.storedBefore)));
        options().Enable_COM.reset();
        // Assigned in each case, also when false, because the sources are the same objects
        // throughout the loop.
        comPorts->finds = c.receiverFinds;
        // A search that is to be cancelled must still be running when the
        // cancel comes, or it may have found the receiver already.
        gpsApi->blocksUntilCancelled = c.cancelFirst;
        comPorts->blocksUntilCancelled = c.cancelFirst;
        GpsAutodetectDlg dialog(hub, c.automatic, &app);
        EXPECT_TRUE(dialog.rightButton()->isDisabled()) << "Ok waits for a receiver";
        dialog.create();
        ASSERT_NE(dialog.progress(), nullptr);
        // Has to come before finish(): the progress belongs to the dialog and is gone once the
        // result was handled.
        if (c.cancelFirst) dialog.progress()->cancel();
        finish(dialog);
        EXPECT_EQ(dialog.found(), c.found);
        EXPECT_EQ(dialog.cancelled(), c.cancelled);
        EXPECT_EQ(dialog.progress(), nullptr) << "the status entry ends with the search";
        EXPECT_EQ(utf8(dialog.resultLine()->text()), c.result);
        EXPECT_EQ(utf8(dialog.detailLine()->text()), c.detail);
        EXPECT_EQ(dialog.resultLine()->colour(), c.resultColour);
        EXPECT_EQ(dialog.rightButton()->isDisabled(), !c.found);
        if (std::string(c.press) == "left") click(dialog, dialog.leftButton());
        if (std::string(c.press) == "right") click(dialog, dialog.rightButton());
        EXPECT_EQ(dialog.closed, c.closed);
        // A dialog still open has no answer yet. In a closed one the result follows from the
        // answer, -1 for accepted and 0 for rejected.
        if (dialog.closed) {
            EXPECT_EQ(dialog.result, dialog.answer == ui::StdDlg::kAccepted ? -1 : 0);
        }
        EXPECT_EQ(static_cast<std::int32_t>(options().GpsSource.get()), c.source);
        EXPECT_EQ(utf8(options().GpsDetectedSources.get()), c.stored);
    }
}

// The automatic dialog accepts itself, so no click is needed. The receiver sits on port 1, and of
// the ports 0 to 19 that one alone may be enabled afterwards.
TEST_F(GpsAutodetectDlgTest, AcceptingASerialReceiverEnablesOnlyItsPort) {
    comPorts->finds = true;
    GpsAutodetectDlg dialog(hub, true, &app);
    dialog.create();
    finish(dialog);
    ASSERT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.foundConfig().kind, gps::kSourceComPorts);
    for (std::uint32_t port = 0; port < 20; ++port)
        EXPECT_EQ(options().Enable_COM.getAt(port, true), port == 1) << port;
}

// The left button while the search still runs: the search is cancelled and
// its thread waited for before anything is stored, so what it adds after
// the press (the receiver it was still talking to) is in the stored list
// and nothing writes the list while it is read.
TEST_F(GpsAutodetectDlgTest, LeavingDuringTheSearchStopsItBeforeStoring) {
    // Two finds make the order visible: the system's GPS reports at once, the serial source only
    // after the cancel. Both have to be in the stored list, and the first find has to be the
    // chosen one.
    gpsApi->finds = true;
    comPorts->finds = true;
    comPorts->blocksUntilCancelled = true;
    GpsAutodetectDlg dialog(hub, false, &app);
    dialog.create();
    while (!comPorts->searching.load()) std::this_thread::yield();
    ASSERT_TRUE(dialog.isSearching());
    // The click handler waits for the search thread within this call, which is why the next line
    // can expect the search to be over without a pump.
    click(dialog, dialog.leftButton());
    EXPECT_FALSE(dialog.isSearching());
    EXPECT_TRUE(dialog.closed);
    // COM ports:1 was added after the press and is still stored. The demo track, whose turn comes
    // after the serial source, is not in the list.
    EXPECT_EQ(utf8(options().GpsDetectedSources.get()), "Operating system (GPS API):7;COM ports:1");
    EXPECT_EQ(static_cast<std::int32_t>(options().GpsSource.get()), gps::kSourceGpsApi);
    // The result the thread posted on its way out finds a closed dialog.
    pump();
    EXPECT_EQ(utf8(dialog.resultLine()->text()), "");
}

// Puts the key code in the high byte and 1 in the low one: code 0x1B gives 0x1B01. This is the
// form in which the tests below pass kRejectKey and kBackKey to keyDown and keyUp.
std::uint16_t named(std::uint8_t code) { return static_cast<std::uint16_t>(code << 8 | 1); }

// A search takes as long as its sources do (minutes with a silent serial
// port).  With its status entry shown on the dialog, as the application
// shows the newest entry on the top window, the left button, Escape and
// Back still leave it in both modes; the entry's bar is the dialog's own.
TEST_F(GpsAutodetectDlgTest, TheSearchCanBeLeftAtAnyTimeAndShowsItsProgress) {
    struct Case {
        const char* name;
        bool automatic;
        const char* how;  // "tap" the left button, or the key "escape" or "back"
    };
    const Case cases[] = {
        {"interactive, Back tapped", false, "tap"},   {"interactive, Escape", false, "escape"},
        {"interactive, the Back key", false, "back"}, {"automatic, Cancel tapped", true, "tap"},
        {"automatic, Escape", true, "escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options().GpsSource.reset();
        options().GpsDetectedSources.set(os::String());
        // Still true from the case before. Without the reset the wait below would pass before the
        // new search has reached the serial source.
        comPorts->searching.store(false);
        comPorts->blocksUntilCancelled = true;
        GpsAutodetectDlg dialog(hub, c.automatic, &app);
        // The tap takes its position from the left button's bounds, so the dialog gets a size
        // first.
        dialog.setScreenSize(320, 240);
        dialog.create();
        while (!comPorts->searching.load()) std::this_thread::yield();
        // From here the test plays the application's part and hands the dialog a status entry with
        // the search's own flags. They are taken now because progress() is null once the search
        // has ended.
        const os::StatusFlagsRef flags = dialog.progress()->flags();
        dialog.beginStatus(u"Find: COM ports", u"GPS", flags);
        dialog.setStatusValue(40, flags);
        ASSERT_NE(dialog.progressBar(), nullptr);
        EXPECT_FALSE(dialog.progressBar()->isHidden()) << "the search shows its progress";
        EXPECT_EQ(dialog.progressBar()->value, 40);
        EXPECT_EQ(utf8(dialog.progressBar()->text), "Find: COM ports");
        EXPECT_EQ(dialog.statusPanel(), nullptr) << "nothing covers the dialog's buttons";
        EXPECT_FALSE(dialog.leftButton()->isDisabled());

        const std::string how = c.how;
        if (how == "tap") {
            // The tap goes to the middle of the button by position, for example x 40 for edges at
            // 10 and 70. Unlike click() it passes through hit testing, so it would fail if the
            // status entry covered the button.
            const ui::Rect button = dialog.leftButton()->bounds();
            const std::int32_t x = (button.x0 + button.x1) / 2, y = (button.y0 + button.y1) / 2;
            dialog.pointerDown(x, y);
            dialog.pointerUp(x, y);
        } else {
            const std::uint8_t code = how == "escape" ? ui::StdDlg::kRejectKey : ui::StdDlg::kBackKey;
            dialog.keyDown(named(code));
            dialog.keyUp(named(code));
        }
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, ui::StdDlg::kRejected);
        EXPECT_FALSE(dialog.isSearching()) << "the search is stopped before the dialog goes";
        // The demo track is not chosen here, as it is when the left button follows a search that
        // ran to its end.
        EXPECT_EQ(static_cast<std::int32_t>(options().GpsSource.get()), -1);
        // The entry may end after the dialog was left, so a closed dialog still has to take this
        // call and hide its bar.
        dialog.endStatus();
        EXPECT_TRUE(dialog.progressBar()->isHidden());
        // Runs the result posted by the stopped search while this case's dialog still exists, so
        // that nothing is carried into the next case.
        pump();
    }
}

// Without a screen the outcome goes to whoever runs the program and the
// dialog answers as its focused button would: it must not wait for a press
// nobody can make.
TEST_F(GpsAutodetectDlgTest, UnattendedTheOutcomeIsToldAndAnswered) {
    struct Case {
        const char* name;
        bool receiverFinds;
        const char* told;
        std::int32_t answer;
        std::int32_t source;
        const char* stored;
    };
    // The told line is the result line and the detail line joined by a space.
    const Case cases[] = {
        {"a receiver found is taken", true, "Your GPS settings were successfully detected! COM ports:1",
         ui::StdDlg::kAccepted, gps::kSourceComPorts, "COM ports:1;Demo track:-1"},
        {"nothing found leaves as the left button does", false, "GPS was not found! Please try again.",
         ui::StdDlg::kRejected, gps::kSourceDemoTrack, "Demo track:-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options().GpsSource.reset();
        options().GpsDetectedSources.set(os::String());
        comPorts->finds = c.receiverFinds;
        comPorts->blocksUntilCancelled = false;
        // A list, so that a second line told would fail the comparison just as a wrong one does.
        // It is declared before the dialog because the callback refers to it for as long as the
        // dialog lives.
        std::vector<std::string> told;
        GpsAutodetectDlg dialog(hub, true, &app);
        // Set before create(), so that it is in place when the result arrives.
        dialog.answerUnattended([&told](const os::String& line) { told.push_back(utf8(line)); });
        dialog.create();
        finish(dialog);
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, c.answer);
        EXPECT_EQ(told, std::vector<std::string>{c.told});
        EXPECT_EQ(static_cast<std::int32_t>(options().GpsSource.get()), c.source);
        EXPECT_EQ(utf8(options().GpsDetectedSources.get()), c.stored);
    }
}

TEST_F(GpsAutodetectDlgTest, TheDrawnDialogShowsTheDetectedReceiver) {
    comPorts->finds = true;
    GpsAutodetectDlg dialog(hub, false, &app);
    dialog.create();
    finish(dialog);
    // The detail line takes the skin's text colour here, while the result line has to keep its
    // success colour for the pixel search below.
    dialog.resume();
    EXPECT_EQ(dialog.detailLine()->colour(), kText);
    dialog.setScreenSize(320, 240);
    graphics::Painter page(graphics::Argb32, 320, 240);
    // Starts from black, which is none of the skin's test colours, so a pixel in the success
    // colour can come only from the dialog's own painting.
    page.fillRect(graphics::Rect(0, 0, 320, 240), 0xFF000000u);
    dialog.paint(page);
    EXPECT_FALSE(graphics::testing::saveForLooking(page, "gps_autodetect_dialog").empty());
    // The result line's success colour is drawn somewhere.
    bool success = false;
    // The match is exact. Edges of letters may be blended with the background, but one fully
    // covered pixel is enough and ends both loops.
    for (std::int32_t y = 0; y < 240 && !success; ++y)
        for (std::int32_t x = 0; x < 320 && !success; ++x) {
            graphics::Color colour = 0;
            page.getPixel(colour, x, y);
            success = colour == kSuccesses;
        }
    EXPECT_TRUE(success);
}

}  // namespace
}  // namespace screens
