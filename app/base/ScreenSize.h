// A width and height in pixels: the main window's client area, its back
// buffer, the screen as the application sees it.
#pragma once

#include <cstdint>

namespace app {

struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend constexpr bool operator==(const ScreenSize& a, const ScreenSize& b) {
        return a.width == b.width && a.height == b.height;
    }
};

}  // namespace app
