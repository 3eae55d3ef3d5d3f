// The screen: its size, density and pixel format, and the main window on it.
#pragma once

#include <cstdint>

#include "base/threads/EventDispatcher.h"

namespace app {

class NativeWindow;

class Display {
public:
    // Pixel formats: 32-bit with red in the low byte, RGB565, RGB555.
    static constexpr std::int32_t kFormat32 = 1;
    static constexpr std::int32_t kFormat565 = 2;
    static constexpr std::int32_t kFormat555 = 3;
    // Orientations: 0, 90, 180 and 270 degrees; 5 when the system cannot tell.
    static constexpr std::int32_t kOrientationUnknown = 5;

    struct Metrics {
        std::int32_t width;
        std::int32_t height;
        std::int32_t dotsPerInch;
    };

    Display() = default;
    virtual ~Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    virtual bool isPortrait() { return metrics().width < metrics().height; }
    virtual Metrics metrics() = 0;
    virtual std::int32_t pixelFormat() = 0;
    virtual NativeWindow* mainWindow() = 0;
    virtual void calibrateTouch() {}
    virtual bool canCalibrateTouch() { return false; }
    virtual std::int32_t currentOrientation() { return kOrientationUnknown; }

    os::EventDispatcher& eventDispatcher() { return events_; }

private:
    os::EventDispatcher events_;
};

}  // namespace app
