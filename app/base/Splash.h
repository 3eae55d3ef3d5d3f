// What the application base needs of the splash screen that covers the
// start-up.  While a splash is held and not closed it is drawn in place of
// the window stack and takes no key input.
#pragma once

#include <cstdint>

namespace graphics {
class Painter;
}
namespace os {
class String;
}

namespace app {

class Splash {
public:
    virtual ~Splash() = default;
    // Told the screen size when the splash is shown.
    virtual void setSize(std::int32_t width, std::int32_t height) = 0;
    virtual void setMode(std::int32_t mode, std::intptr_t argument) = 0;
    virtual void setStatus(const os::String& text, std::intptr_t argument) = 0;
    virtual void paint(graphics::Painter& painter) = 0;
    // The screen size changed while the splash was held.
    virtual void onResize(std::int32_t width, std::int32_t height) = 0;
    // A hidden splash steps aside for a dialog and comes back later.
    virtual void setHidden(bool hidden) = 0;
    virtual std::uint32_t backgroundColour() = 0;

    bool closed = false;
};

}  // namespace app
