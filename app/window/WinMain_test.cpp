#include "app/window/WinMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/testing/StandardErrorCapture.h"
#include "app/window/Display.h"
#include "app/window/InstanceMessage.h"
#include "app/window/NativeWindow.h"
#include "base/system/Exception.h"
#include "base/system/SingleInstance.h"
#include "base/testing/PlatformScopedEnv.h"
#include "base/testing/Printers.h"
#include "base/testing/TempFolder.h"
#include "base/threads/SystemThread.h"
#include "platform/testing/SdlInjection.h"

namespace app {
namespace {

// The lock and the hand-over channel in a folder of the test's own, so that
// no running copy of the program is seen or disturbed.
class WinMainTest : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::useHeadlessVideo(); }

    os::testing::TempFolder runtime_{"winmain"};
    os::testing::ScopedEnv runtimeFolder_{"XDG_RUNTIME_DIR", runtime_.path().c_str()};
};

// The first start: the application thread runs with the whole window layer
// in place, hears a later start, and its return ends the program.
TEST_F(WinMainTest, TheApplicationRunsOnItsOwnThreadWithTheWindowLayerInPlace) {
    os::SingleInstance guard(runtime_.path().c_str());
    ASSERT_TRUE(guard.hasMutex());
    ASSERT_FALSE(guard.isAlreadyRunning());
    std::atomic<std::uint64_t> ranOn{0};
    std::atomic<bool> layerInPlace{false};
    std::atomic<bool> heard{false};
    ApplicationEntry entry;
    entry.startup = [&](const os::String&, const os::Vector<os::String>&) {
        ranOn = os::currentThreadId();
        PlatformWindow* platform = PlatformWindow::instance();
        layerInPlace = platform != nullptr && platform->display() != nullptr &&
                       platform->display()->mainWindow() != nullptr;
        heard = sendInstanceMessage(65, nullptr, 0);
        return 0;
    };
    EXPECT_EQ(winMain(std::move(entry), guard), 0);
    EXPECT_NE(ranOn, 0u);
    EXPECT_NE(ranOn, os::currentThreadId());
    EXPECT_TRUE(layerInPlace);
    EXPECT_TRUE(heard);
    EXPECT_EQ(PlatformWindow::instance(), nullptr);
}

// The arguments main hands over reach the application thread in order.
TEST_F(WinMainTest, TheArgumentsOfTheEntryReachTheApplication) {
    os::SingleInstance guard(runtime_.path().c_str());
    ASSERT_TRUE(guard.hasMutex());
    std::vector<std::string> received;
    ApplicationEntry entry;
    entry.arguments.pushBack(os::String(u"-StartInBG"));
    entry.arguments.pushBack(os::String(u"/maps/a b.ym7"));
    entry.startup = [&](const os::String&, const os::Vector<os::String>& arguments) {
        for (const os::String& argument : arguments) received.push_back(os::testing::toUtf8(argument));
        return 0;
    };
    EXPECT_EQ(winMain(std::move(entry), guard), 0);
    EXPECT_EQ(received, (std::vector<std::string>{"-StartInBG", "/maps/a b.ym7"}));
}

// A start that failed ends the process with its status, so that whoever
// started it can tell; a run that went on to its end is 0.
TEST_F(WinMainTest, TheApplicationsResultIsTheExitStatus) {
    for (const std::int32_t result : {0, 1, 2}) {
        SCOPED_TRACE(result);
        os::SingleInstance guard(runtime_.path().c_str());
        ASSERT_TRUE(guard.hasMutex());
        ApplicationEntry entry;
        entry.startup = [result](const os::String&, const os::Vector<os::String>&) { return result; };
        EXPECT_EQ(winMain(std::move(entry), guard), result);
    }
}

int ignoreCrashReport(const os::String&, std::uintptr_t) { return 0; }

// A run that ends by an exception or a fault is no normal end: the exit
// code says so, whether or not an application was there to terminate.
TEST_F(WinMainTest, ARunEndedByAnExceptionGivesTheFaultExitCode) {
    struct Case {
        const char* name;
        bool fault;
    };
    for (const Case& c : {Case{"program exception", false}, Case{"fault", true}}) {
        SCOPED_TRACE(c.name);
        os::SingleInstance guard(runtime_.path().c_str());
        ASSERT_TRUE(guard.hasMutex());
        ApplicationEntry entry;
        entry.startup = [&](const os::String&, const os::Vector<os::String>&) -> std::int32_t {
            if (c.fault) {
                os::ExceptionRecord record;
                record.code = 0xC0000005u;
                throw os::ESEH(0, record, 0, &ignoreCrashReport);
            }
            throw os::Exception(u"failed");
        };
        EXPECT_EQ(winMain(std::move(entry), guard), kFaultExitCode);
    }
}

// Whatever ends the run by escaping it is named on standard error in one
// line, by what the program can tell of it: a message with its class, a
// fault by its code and address, anything else by its type.
TEST_F(WinMainTest, AnExceptionOutOfTheRunIsNamedOnStandardError) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string line;
    };
    const Case cases[] = {
        {"program exception", [] { throw os::IOException(u"no card in the slot"); },
         "orvalis: the program stopped: no card in the slot (os::IOException)\n"},
        {"program exception without a message", [] { throw os::FormatException(u""); },
         "orvalis: the program stopped: os::FormatException without a message\n"},
        {"standard exception", [] { throw std::runtime_error("no room for the cache"); },
         "orvalis: the program stopped: no room for the cache (std::runtime_error)\n"},
        {"fault",
         [] {
             os::ExceptionRecord record;
             record.code = 0xC0000005u;
             record.address = 0xBEEF;
             throw os::ESEH(0, record, 0, &ignoreCrashReport);
         },
         "orvalis: the program stopped: hardware exception 0xC0000005 at 0xbeef\n"},
        {"anything else", [] { throw 7; }, "orvalis: the program stopped: an exception of type int\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::SingleInstance guard(runtime_.path().c_str());
        ASSERT_TRUE(guard.hasMutex());
        ApplicationEntry entry;
        entry.startup = [&c](const os::String&, const os::Vector<os::String>&) -> std::int32_t {
            c.fail();
            return 0;
        };
        testing::StandardErrorCapture capture;
        EXPECT_EQ(winMain(std::move(entry), guard), kFaultExitCode);
        EXPECT_EQ(capture.text(), c.line);
    }
}

// Without its lock or its window the program must not start at all, and
// whoever started it learns why rather than seeing a silent success.
TEST_F(WinMainTest, WithoutTheLockOrTheWindowNothingStartsAndStandardErrorSaysWhy) {
    struct Case {
        const char* label;
        bool lockable;
        const char* videoDriver;
        const char* said;
    };
    const Case cases[] = {
        {"no folder for the lock", false, "offscreen", "orvalis: cannot lock "},
        {"a video driver that does not exist", true, "no-such-driver",
         "orvalis: cannot open the main window: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = c.lockable ? runtime_.path() : runtime_.path() + "/no/such/folder";
        os::SingleInstance guard(folder.c_str());
        ASSERT_EQ(guard.hasMutex(), c.lockable);
        os::testing::ScopedEnv driver("SDL_VIDEODRIVER", c.videoDriver);
        bool ran = false;
        ApplicationEntry entry;
        entry.startup = [&](const os::String&, const os::Vector<os::String>&) {
            ran = true;
            return 0;
        };
        testing::StandardErrorCapture capture;
        EXPECT_EQ(winMain(std::move(entry), guard), kStartFailedExitCode);
        EXPECT_FALSE(ran);
        const std::string said = capture.text();
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        // The reason follows the colon: the lock's path and the system's
        // cause, or the driver's complaint.
        EXPECT_GT(said.size(), std::strlen(c.said) + 1) << said;
        EXPECT_EQ(said.back(), '\n');
        if (!c.lockable) {
            EXPECT_NE(said.find(folder), std::string::npos) << said;
        }
    }
}

}  // namespace
}  // namespace app
