// The developer's screenshot button over the map: a press saves what the
// screen shows as the lowest free "Screenshot<n>.bmp" in the content root.
// It is shown only while the screenshot developer command is on, and it is
// not drawn while it captures, so that it is never in its own picture.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/mapscreen/controls/FramedButtons.h"

namespace screens {

class ScreenshotButton final : public FramedButton {
public:
    explicit ScreenshotButton(ui::Widget* parent);

    // Stays hidden while the developer command is off, whatever is asked.
    bool setHidden(bool hidden) override;
    // Nothing while a capture runs.
    void paint(graphics::Canvas& canvas) override;
    // The map layer runs a tap of the button (never one of a disabled
    // button) here: it captures the screen.
    void onTap() override { capture(); }

    // Draws the window stack into a painter of the screen's size, from the
    // first window that covers the whole screen up to the top, and saves it;
    // then the screen is redrawn with the button.  A file that cannot be
    // written ends the capture with the os::IOException, the button ready
    // again.
    void capture();
    bool isBusy() const { return busy_ != 0; }

private:
    std::uint8_t busy_ = 0;
};

}  // namespace screens
