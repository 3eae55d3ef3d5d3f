#include "app/window/WinMain.h"

#include <string>

#include "app/window/MainDisplay.h"
#include "app/window/MainWindow.h"
#include "app/window/NativeDialog.h"
#include "app/window/WindowClassInfo.h"
#include "base/system/SingleInstance.h"

namespace app {

namespace {

// The window class's name, which also names the program in its messages.
constexpr char16_t kClassName[] = u"orvalis";

// Whoever started the program learns why no window came, rather than a
// silent end that looks like success.
void sayCannotStart(const std::string& why) {
    writeToStandardError(toSystemText(os::String(kClassName)) + ": " + why + "\n");
}

}  // namespace

std::int32_t winMain(ApplicationEntry entry, os::SingleInstance& guard) {
    if (!guard.hasMutex()) {
        sayCannotStart(guard.failure() + "; the program cannot start");
        return kStartFailedExitCode;
    }
    // Built in this order so that for each message the platform window's
    // hooks run before the main window's; torn down in reverse.
    WindowClassInfo description(os::String(kClassName), os::String(u"Orvalis Navigator (Auto)"));
    MainPlatformWindow platformWindow(description);
    MainWindow mainWindow(description);
    MainDisplay display(description, mainWindow);
    platformWindow.setDisplay(&display);
    platformWindow.setArguments(entry.arguments);
    platformWindow.setApplicationEntry(std::move(entry));
    if (!guard.isAlreadyRunning()) platformWindow.listenForInstances();
    if (!runMessageLoop(description)) {
        const std::string& why = description.window().failure();
        sayCannotStart("cannot open the main window" + (why.empty() ? std::string() : ": " + why));
        return kStartFailedExitCode;
    }
    // The loop ends after the application thread has marked a fault.
    if (platformWindow.applicationThread().faulted()) return kFaultExitCode;
    // A start that failed says so by its result; -1 is a run that never
    // returned one.
    const std::int32_t result = platformWindow.applicationThread().result();
    return result > 0 ? result : 0;
}

std::int32_t winMain(ApplicationEntry entry) {
    return winMain(std::move(entry), os::SingleInstance::instance());
}

}  // namespace app
