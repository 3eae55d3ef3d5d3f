// The screen the main window covers.  On this platform that is the
// configured screen: ORVALIS_SCREEN (800x480 by default) and
// ORVALIS_PIXEL_FORMAT (graphics/display/Screen.h), read once when the
// display is made.  The density is ORVALIS_DPI when it is set, else what SDL
// says of the window's display, else the configured default.
#pragma once

#include <cstdint>

#include "app/window/Display.h"

namespace app {

class MainWindow;
class WindowClassInfo;

class MainDisplay final : public Display {
public:
    MainDisplay(WindowClassInfo& description, MainWindow& mainWindow);

    Metrics metrics() override;
    // 1 (32-bit), 2 (RGB565) or 3 (RGB555).
    std::int32_t pixelFormat() override { return pixelFormat_; }
    NativeWindow* mainWindow() override;
    // Nothing to calibrate here: canCalibrateTouch stays false.

private:
    WindowClassInfo& description_;
    MainWindow& mainWindow_;
    Metrics configured_;
    bool densityConfigured_;
    std::int32_t pixelFormat_;
};

}  // namespace app
