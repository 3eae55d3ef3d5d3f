// The program's platform window on the window thread: it turns the
// keyboard and system messages of the main window into events, starts the
// application thread once the window exists, and serves the message box,
// the three-answer question, the wait cursor and the hand-over to other
// running instances.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "app/window/PlatformWindow.h"
#include "base/collections/ByteBuffer.h"
#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/Thread.h"

namespace platform {
class WaitCursor;
}

namespace app {

class InstanceListener;

class MainPlatformWindow;
class WindowClassInfo;

// What the application thread runs; the program's main installs it.
struct ApplicationEntry {
    // The whole run of the program; its result is the run's result.
    std::function<std::int32_t(const os::String& programPath, const os::Vector<os::String>& arguments)>
        startup;
    // After a hardware fault left the run: the application's check of its
    // installation.
    std::function<void()> checkInstallation;
    // The application's terminate path, which ends the process.
    std::function<void(std::int32_t code)> terminate;
    // The program's arguments (program name excluded) that winMain hands
    // the platform window; empty leaves the list empty.
    os::Vector<os::String> arguments;
};

// Replacements of the native dialogs and of the hand-over to other
// instances, for tests.  What is left empty is the real thing: the system's
// message boxes (on the window thread), the wait cursor, and the per-user
// channel to the running instance.
struct NativeServices {
    std::function<void(const os::String& caption, const os::String& text)> messageBox;
    std::function<std::int32_t(const os::String& caption, const os::String& text, const os::String& yes,
                               const os::String& no, const os::String& never)>
        askYesNoNever;
    std::function<void(bool on)> setWaitCursor;
    std::function<bool(std::uint32_t command, const void* data, std::uint32_t length)> sendInstanceMessage;
};

// The exit code of a program that could not start: no lock, no window, or
// a start that the application itself gave up.
constexpr std::int32_t kStartFailedExitCode = 1;
// The exit code of a program whose application run ended by a fault.
constexpr std::int32_t kFaultExitCode = 3;

// What the exception is, for a person: its message and its class, the code
// and address of a hardware exception, or the type of anything else thrown.
std::string describeException(std::exception_ptr exception);

// The program's second thread, on which everything the user sees is made.
class ApplicationThread final : public os::Thread {
public:
    static constexpr float kPriority = 0.2f;

    explicit ApplicationThread(MainPlatformWindow& platformWindow) : platformWindow_(platformWindow) {}
    // Waits until the run has returned.
    ~ApplicationThread() override;

    void setEntry(ApplicationEntry entry) { entry_ = std::move(entry); }
    // Keeps the path and a copy of the arguments, starts the thread and
    // returns once it runs.
    bool begin(const os::String& programPath, const os::Vector<os::String>& arguments);
    // -1 until the run has returned.
    std::int32_t result() const { return result_.load(std::memory_order_acquire); }
    const os::String& programPath() const { return programPath_; }
    const os::Vector<os::String>& arguments() const { return arguments_; }
    // True once a fault or exception ended the application's run: the
    // program's exit code is then kFaultExitCode, not 0.
    bool faulted() const { return faulted_.load(std::memory_order_acquire); }

    // What a fault or exception out of the application's run leads to:
    // a line on standard error that says what ended the run and, when the
    // caller knows it, where (for instance "during the start, after its
    // stage \"skin\""); for os::ESEH the installation check (only while the
    // application exists) and the crash text; then, while the application
    // exists, its terminate (0), which ends the process.  False when no
    // application was there to take it.  A startup whose application object
    // is a local of its own calls this from its handler while that object
    // still lives: by the time the exception reaches run, unwinding has
    // destroyed it.
    bool handleEscape(std::exception_ptr escaped, const std::string& where = std::string());

protected:
    // The entry's startup; then the loop is asked to end.  A fault or an
    // exception out of it goes to the application's terminate path when an
    // application exists; the loop is asked to end in every case, so that
    // a terminate that returns does not leave the program hanging.
    void run() override;

private:
    void terminateApplication();

    MainPlatformWindow& platformWindow_;
    ApplicationEntry entry_;
    os::String programPath_;
    os::Vector<os::String> arguments_;
    std::atomic<std::int32_t> result_{-1};
    std::atomic<bool> faulted_{false};
};

class MainPlatformWindow final : public PlatformWindow {
public:
    // A key as windows get it: kind 1 for the named keys, else 0; the code.
    struct KeyCode {
        std::uint8_t kind;
        std::uint8_t code;
    };

    // Null before the constructor ran and after the destructor.
    static MainPlatformWindow* instance();

    // Adds the hooks; build it before the main window, so that its hooks of
    // a message run first.
    explicit MainPlatformWindow(WindowClassInfo& description);
    // Waits for the application thread's run to return.
    ~MainPlatformWindow() override;

    Display* display() override { return display_; }
    void setDisplay(Display* display) { display_ = display; }
    void setWaitCursor(bool on) override;
    void messageBox(const os::String& caption, const os::String& text) override;
    std::int32_t askYesNoNever(const os::String& caption, const os::String& text, const os::String& yes,
                               const os::String& no, const os::String& never) override;
    void sendToOtherInstances(std::uint32_t command, const void* data, std::uint32_t length) override;
    // Ends the message loop; any thread.
    void close() override;

    // Hands a request another instance sent to the window thread, which
    // raises it as InstanceCommandEvent; any thread.  False when there is no
    // window to take it.
    bool postInstanceCommand(std::uint32_t command, const os::ByteBuffer& data);
    // Starts taking requests of later starts of the program from the
    // per-user channel; only the instance that holds the single-instance
    // lock may listen.  False when the channel cannot be opened.
    bool listenForInstances();

    // Runs the work on the window thread, where the system's dialogs and
    // cursors must be used, and returns when it is done.  Runs it at once on
    // the window thread itself or when there is no window.
    void callOnWindowThread(const std::function<void()>& work);

    // A word holding the main window's handle, filled on the first call and
    // kept (not refreshed) afterwards.
    std::uintptr_t* windowHandleCell();

    void setApplicationEntry(ApplicationEntry entry) { thread_.setEntry(std::move(entry)); }
    void setNativeServices(NativeServices services) { services_ = std::move(services); }
    ApplicationThread& applicationThread() { return thread_; }
    // The program's arguments; the system's command line is not used: the
    // program's main hands them over.  Set before the window is created.
    const os::Vector<os::String>& arguments() const { return arguments_; }
    void setArguments(const os::Vector<os::String>& arguments) { arguments_ = arguments; }
    os::EventConnections& connections() { return *connections_; }
    WindowClassInfo& description() { return description_; }

    static KeyCode translateKey(std::uintptr_t virtualKey);

private:
    void onCreate(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onHelp(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onDeviceChange(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onKeyDown(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onKeyUp(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onSysKeyDown(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam);
    void onChar(std::uint32_t, std::uintptr_t wParam, std::intptr_t);
    void onCopyData(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam);
    void onEraseBackground(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onStartOsMain(std::uint32_t, std::uintptr_t, std::intptr_t);
    void onWindowThreadCall(std::uint32_t, std::uintptr_t, std::intptr_t lParam);
    void onDestroy(std::uint32_t, std::uintptr_t, std::intptr_t);

    WindowClassInfo& description_;
    Display* display_ = nullptr;
    os::Vector<os::String> arguments_;
    NativeServices services_;
    std::unique_ptr<std::uintptr_t> handleCell_;
    std::unique_ptr<os::EventConnections> connections_;
    std::unique_ptr<platform::WaitCursor> waitCursor_;
    std::unique_ptr<InstanceListener> listener_;
    ApplicationThread thread_;
};

}  // namespace app
