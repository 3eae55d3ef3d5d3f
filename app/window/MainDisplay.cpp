/*
 * Reads the configured screen once, in the constructor; metrics() then starts from that copy at
 * each call and may replace its density with the window's.
 */
#include "app/window/MainDisplay.h"

#include <cstdlib>

#include "app/window/MainWindow.h"
#include "app/window/WindowClassInfo.h"
#include "graphics/display/Screen.h"

namespace app {

MainDisplay::MainDisplay(WindowClassInfo& description, MainWindow& mainWindow)
    : description_(description), mainWindow_(mainWindow) {
    const graphics::ConfiguredWindowHost configured = graphics::ConfiguredWindowHost::fromEnvironment();
    const graphics::ScreenMetrics screen = configured.metrics();
    configured_ = {screen.width, screen.height, screen.dpi};
    // Only presence counts: a variable set to an empty text still keeps the window's density out.
    densityConfigured_ = std::getenv("ORVALIS_DPI") != nullptr;
    pixelFormat_ = configured.pixelFormat();
}

Display::Metrics MainDisplay::metrics() {
    Metrics metrics = configured_;
    const std::int32_t reported = description_.window().dotsPerInch();
    // A report of 0 or less leaves the configured density.
    if (!densityConfigured_ && reported > 0) metrics.dotsPerInch = reported;
    return metrics;
}

NativeWindow* MainDisplay::mainWindow() { return &mainWindow_; }

}  // namespace app
