#include "app/window/WinMain.h"

#include "app/window/MainDisplay.h"
#include "app/window/MainWindow.h"
#include "app/window/WindowClassInfo.h"
#include "base/system/SingleInstance.h"

namespace app {

std::int32_t winMain(ApplicationEntry entry, os::SingleInstance& guard) {
    if (!guard.hasMutex()) return 0;
    // Built in this order so that for each message the platform window's
    // hooks run before the main window's; torn down in reverse.
    WindowClassInfo description(os::String(u"orvalis"), os::String(u"Orvalis Navigator (Auto)"));
    MainPlatformWindow platformWindow(description);
    MainWindow mainWindow(description);
    MainDisplay display(description, mainWindow);
    platformWindow.setDisplay(&display);
    platformWindow.setArguments(entry.arguments);
    platformWindow.setApplicationEntry(std::move(entry));
    if (!guard.isAlreadyRunning()) platformWindow.listenForInstances();
    runMessageLoop(description);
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
