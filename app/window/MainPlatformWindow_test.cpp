/*
 * Opens a window through a harness, feeds it keys, text, system messages and requests from other
 * instances, and compares the events that come out as lines of text. Most cases follow one path:
 * push the input, pump the message loop, take the recorded lines. The later tests add a second
 * thread and check on which thread work runs, that no caller is left waiting, and how the
 * application thread's run starts, returns or fails. Values shared with that thread are atomic or
 * are read after a join or wait.
 */
#include "app/window/MainPlatformWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/testing/WindowHarness.h"
#include "app/window/InstanceMessage.h"
#include "app/window/WindowMessages.h"
#include "base/streams/CrashReport.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/PlatformScopedEnv.h"
#include "base/testing/TempFolder.h"
#include "base/threads/SystemThread.h"
#include "platform/testing/SdlInjection.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;
using platform::testing::KeyModifiers;

class PlatformWindowTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running without a window. Lines recorded
    // while the window opened are dropped, so that exact comparisons see the test's own input
    // alone.
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        harness.events.clear();
    }

    // Expects the loop to be still running after the pump, then takes the lines. Taking them also
    // empties the record, so each case in a loop compares its own events.
    Lines pumped() {
        EXPECT_TRUE(harness.pump());
        return harness.events.take();
    }

    testing::WindowHarness harness;
};

// An expected line reads event, kind, code, modifiers. Control counts 2 and Shift 4, so both give
// 6; Alt adds nothing to the number and shows only in that its repeats are swallowed.
TEST_F(PlatformWindowTest, KeysBecomeKindCodeAndModifiers) {
    struct Case {
        const char* key;
        bool down;
        bool repeat;
        KeyModifiers modifiers;
        Lines expected;
    };
    const KeyModifiers none;
    // The members stand in the order Alt, Control, Shift.
    const KeyModifiers control{false, true, false};
    const KeyModifiers shift{false, false, true};
    const KeyModifiers both{false, true, true};
    const KeyModifiers alt{true, false, false};
    const Case cases[] = {
        {"Escape", true, false, none, {"KeyDown 1 3 0"}},
        {"Space", true, false, none, {"KeyDown 1 2 0"}},
        {"Backspace", true, false, none, {"KeyDown 1 8 0"}},
        {"Tab", true, false, none, {"KeyDown 1 9 0"}},
        {"Return", true, false, none, {"KeyDown 1 13 0"}},
        {"Left", true, false, none, {"KeyDown 1 37 0"}},
        {"Up", true, false, none, {"KeyDown 1 38 0"}},
        {"Right", true, false, none, {"KeyDown 1 39 0"}},
        {"Down", true, false, none, {"KeyDown 1 40 0"}},
        {"A", true, false, none, {"KeyDown 0 65 0"}},
        {"Z", true, false, control, {"KeyDown 0 90 2"}},
        {"5", true, false, shift, {"KeyDown 0 53 4"}},
        {"F1", true, false, both, {"KeyDown 0 112 6"}},
        // Held keys repeat, except with Alt.
        {"A", true, true, none, {"KeyDown 0 65 0"}},
        {"A", true, false, alt, {"KeyDown 0 65 0"}},
        {"A", true, true, alt, {}},
        {"Escape", false, false, none, {"KeyUp 1 3 0"}},
        {"A", false, false, alt, {"KeyUp 0 65 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.down ? " down" : " up") + (c.repeat ? " repeat" : "") +
                     (c.modifiers.alt ? " alt" : ""));
        ASSERT_TRUE(platform::testing::pushKey(harness.windowId(), c.key, c.down, c.repeat, c.modifiers));
        // The whole list is compared, so an extra event fails a case as a missing one does, and an
        // empty list demands silence.
        EXPECT_EQ(pumped(), c.expected);
    }
}

// A line holds one UTF-16 unit and its flags: 8 marks a character and Shift adds 4, so a shifted
// "A" is 65 with 12. The code point 1F600 leaves F600 after subtracting 10000 (hexadecimal), which
// splits into D83D and DE00, the 55357 and 56832 below.
TEST_F(PlatformWindowTest, TextBecomesCharactersWithTheCharacterFlag) {
    struct Case {
        const char* text;
        KeyModifiers modifiers;  // of the key typed before the text
        Lines expected;
    };
    const Case cases[] = {
        {"a", {}, {"Char 97 8"}},
        {"A", {false, false, true}, {"Char 65 12"}},
        {"\xc3\xa9\xe2\x82\xac", {}, {"Char 233 8", "Char 8364 8"}},
        // Outside the basic plane: both halves of the pair.
        {"\xf0\x9f\x98\x80", {}, {"Char 55357 8", "Char 56832 8"}},
        // Control characters come as keys, never as characters.
        {"\t", {}, {}},
        {"\x7f", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Pushed text carries no modifiers of its own; the key event before it supplies them. A
        // release is used, so that exactly one known line precedes the characters.
        ASSERT_TRUE(platform::testing::pushKey(harness.windowId(), "Q", false, false, c.modifiers));
        ASSERT_TRUE(platform::testing::pushText(harness.windowId(), c.text));
        Lines lines = pumped();
        // Erasing the first element of an empty vector is undefined, so the case stops here if
        // even the release is absent.
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());  // the key's release
        EXPECT_EQ(lines, c.expected);
    }
}

TEST_F(PlatformWindowTest, SystemMessagesBecomeTheirEvents) {
    ASSERT_TRUE(platform::testing::pushKey(harness.windowId(), "Help", true, false));
    EXPECT_EQ(pumped(), Lines{"HelpRequest"});

    // A dispatch runs the hooks before it returns, so the events are taken below without pumping.
    harness.description.dispatch(kMessageDeviceChange, kDeviceRemoveComplete);
    harness.description.dispatch(kMessageDeviceChange, 0x8000);  // arrival: nothing
    EXPECT_EQ(harness.events.take(), Lines{"DeviceRemoved"});

    ASSERT_TRUE(
        platform::testing::pushWindowEvent(harness.windowId(), platform::testing::WindowChange::Exposed));
    const Lines exposed = pumped();
    ASSERT_FALSE(exposed.empty());
    // Only the first line is fixed: an exposure may bring further events after the erase.
    EXPECT_EQ(exposed.front(), "EraseBackground");
}

// A request another instance handed over is raised on the window thread,
// whichever thread received it.
TEST_F(PlatformWindowTest, InstanceRequestsAreRaisedOnTheWindowThread) {
    std::thread listener([&] {
        const char text[] = "\\Maps\\city.map";
        // The size less one leaves out the terminating zero, so 14 bytes are sent and the line
        // ends with the file name.
        EXPECT_TRUE(harness.platformWindow.postInstanceCommand(54, os::ByteBuffer(sizeof(text) - 1, text)));
    });
    // Joining first makes sure the request is queued before the single pump below. The sending
    // thread and its local text are gone when the event is raised.
    listener.join();
    EXPECT_EQ(pumped(), Lines{"InstanceCommand 54 \\Maps\\city.map"});
}

// The system's dialogs and cursors live on the window thread: the
// application thread's question is asked there and its answer comes back.
TEST_F(PlatformWindowTest, DialogsOfTheApplicationThreadRunOnTheWindowThread) {
    std::atomic<std::uint64_t> ranOn{0};
    std::atomic<bool> finished{false};
    // Needs no atomic: it is read after the join, which orders the other thread's write before the
    // read.
    std::int32_t answer = -1;
    std::thread application([&] {
        harness.platformWindow.callOnWindowThread([&] { ranOn = os::currentThreadId(); });
        // Headless, the real question answers No.
        answer = harness.platformWindow.askYesNoNever(u"Orvalis", u"Delete?", u"Yes", u"No", u"Never");
        harness.platformWindow.setWaitCursor(true);
        // Set last, so that the window thread keeps serving messages until all three calls have
        // returned; stopping earlier would leave one of them blocked.
        finished = true;
    });
    while (!finished) harness.description.runOnce(10);
    application.join();
    EXPECT_EQ(ranOn, os::currentThreadId());
    EXPECT_EQ(answer, PlatformWindow::kNo);
}

// A later start's request crosses the per-user channel and is raised on the
// window thread.
TEST_F(PlatformWindowTest, LaterStartsReachTheWindowThroughTheChannel) {
    os::testing::TempFolder runtime("runtime");
    // Points the per-user runtime folder at one of the test's own before the channel is opened,
    // which keeps it apart from a running program's. Being declared after the folder, the setting
    // is undone before the folder goes.
    os::testing::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path().c_str());
    ASSERT_TRUE(harness.platformWindow.listenForInstances());
    // No data is sent, hence the expected line ends right after the blank that follows the
    // command.
    EXPECT_TRUE(sendInstanceMessage(65, nullptr, 0));
    Lines seen;
    while (seen.empty()) {
        // The request arrives at a time of its own, so short turns of the loop repeat until a line
        // is there.
        harness.description.runOnce(10);
        seen = harness.events.take();
    }
    EXPECT_EQ(seen, Lines{"InstanceCommand 65 "});
}

// A call whose message is dropped unrun, because the loop ended first, does
// not leave its caller waiting.
TEST(PlatformWindow, ACallDroppedWithTheWindowReleasesItsCaller) {
    std::atomic<bool> ran{false};
    std::thread application;
    {
        testing::WindowHarness harness;
        // The window must exist: without one, the work would run at once on the calling thread and
        // nothing would be queued to drop.
        ASSERT_TRUE(harness.open());
        application = std::thread([&] { harness.platformWindow.callOnWindowThread([&] { ran = true; }); });
        while (harness.description.queuedCount() == 0) std::this_thread::yield();
    }
    // The harness was destroyed with the call still queued. A caller left waiting would show as a
    // hang here.
    application.join();
    EXPECT_FALSE(ran);
}

TEST(PlatformWindow, ApplicationThreadStartsAfterCreationAndItsReturnEndsTheLoop) {
    testing::WindowHarness harness;
    std::atomic<std::uint64_t> runThread{0};
    std::atomic<bool> windowExisted{false};
    std::atomic<int> argumentCount{-1};
    ApplicationEntry entry;
    // The lambda writes to locals of the test, which stay valid because the loop below ends only
    // after the run has returned.
    entry.startup = [&](const os::String&, const os::Vector<os::String>& arguments) {
        runThread = os::currentThreadId();
        windowExisted = harness.description.hasWindow();
        argumentCount = static_cast<int>(arguments.size());
        return 7;
    };
    // The entry has to be in place before the window is created, since creation posts the start of
    // the run.
    harness.setEntry(std::move(entry));
    ASSERT_TRUE(harness.description.createWindow());
    // Creation only posted the start.
    EXPECT_EQ(runThread, 0u);
    // Returns because the run, once over, asks the loop to end; the test itself never closes the
    // window.
    harness.runLoop();
    EXPECT_NE(runThread, 0u);
    EXPECT_NE(runThread, os::currentThreadId());
    EXPECT_TRUE(windowExisted);
    EXPECT_EQ(argumentCount, 0);
    EXPECT_EQ(harness.platformWindow.applicationThread().result(), 7);
    EXPECT_NE(*harness.platformWindow.windowHandleCell(), 0u);
}

std::atomic<int> gCrashReports{0};
// The exception takes a plain function, which cannot capture anything, so the count lives in a
// global.
int countCrashReport(const os::String&, std::uintptr_t) {
    ++gCrashReports;
    return 0;
}

// A failed run goes to the application's terminate path while there is an
// application; either way it ends the loop.
TEST(PlatformWindow, FailedRunsTerminateTheApplicationOrCloseTheWindow) {
    enum class Failure { Fault, ProgramException, OtherException };
    struct Case {
        const char* name;
        Failure failure;
        bool application;
    };
    const Case cases[] = {
        {"fault with application", Failure::Fault, true},
        {"fault without application", Failure::Fault, false},
        {"program exception with application", Failure::ProgramException, true},
        {"program exception without application", Failure::ProgramException, false},
        {"other exception with application", Failure::OtherException, true},
        {"other exception without application", Failure::OtherException, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<os::testing::FakeApplication> application;
        // Created before the harness and therefore destroyed after it, so the application object
        // outlasts the thread whose failure handling looks for it.
        if (c.application) application = std::make_unique<os::testing::FakeApplication>();
        testing::WindowHarness harness;
        std::atomic<int> checks{0};
        std::vector<std::int32_t> terminations;
        // The counter is shared by all cases and must start each one at zero.
        gCrashReports = 0;
        ApplicationEntry entry;
        entry.startup = [&](const os::String&, const os::Vector<os::String>&) -> std::int32_t {
            switch (c.failure) {
            case Failure::Fault: {
                os::ExceptionRecord record;
                record.code = 0xC0000005u;
                throw os::ESEH(0, record, 0, &countCrashReport);
            }
            case Failure::ProgramException:
                throw os::Exception(u"failed");
            case Failure::OtherException:
                throw std::runtime_error("failed");
            }
            return 0;
        };
        entry.checkInstallation = [&] { ++checks; };
        // Records the code and returns, where a real terminate ends the process; this lets the
        // test see what happens afterwards.
        entry.terminate = [&](std::int32_t code) { terminations.push_back(code); };
        harness.setEntry(std::move(entry));
        ASSERT_TRUE(harness.description.createWindow());
        // The one queued message: the start of the run.
        ASSERT_TRUE(harness.description.runOnce(0));
        // The run must be over before the plain vector of terminations is read.
        ASSERT_TRUE(harness.platformWindow.applicationThread().waitFor(-1));
        // The run posted the close, which ends the loop, even where the
        // terminate path returned (as the recording one here does).
        EXPECT_FALSE(harness.pump());
        // Terminate is called once, with 0 and not the fault exit code, and only where an
        // application exists.
        EXPECT_EQ(terminations, c.application ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{});
        // The installation check needs both a fault and an application; the crash report below
        // needs the fault alone.
        EXPECT_EQ(checks, c.application && c.failure == Failure::Fault ? 1 : 0);
        EXPECT_EQ(gCrashReports, c.failure == Failure::Fault ? 1 : 0);
        // The startup threw instead of returning, so the result keeps its initial value.
        EXPECT_EQ(harness.platformWindow.applicationThread().result(), -1);
    }
}

}  // namespace
}  // namespace app
