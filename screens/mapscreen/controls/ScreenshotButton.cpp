/*
 * Saves what the screen shows as a bitmap in the content root, with the button kept out of its own
 * picture. The busy flag links the two halves: capture sets it and has the window stack draw into
 * an offscreen painter, and paint, reached from that same draw, returns at once while it is set.
 */
#include "screens/mapscreen/controls/ScreenshotButton.h"

#include "app/base/ApplicationBase.h"
#include "app/content/ContentFolders.h"
#include "app/modules/DevCommandModule.h"
#include "base/files/Path.h"
#include "graphics/codecs/BitmapFile.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/controls/OffscreenPainters.h"

namespace screens {

ScreenshotButton::ScreenshotButton(ui::Widget* parent)
    : FramedButton(parent, graphics::img::kMbZoomIn, graphics::img::kMbZoomInP, graphics::img::kMbZoomInD,
                   os::TrText{nullptr, nullptr}, 0, FramedFont::kDialogButton) {
    layoutFlags_ = kAlignTop;
}

bool ScreenshotButton::setHidden(bool hidden) {
    return FramedButton::setHidden(hidden || !app::DevCommandFlags::screenshotAllowed());
}

void ScreenshotButton::paint(graphics::Canvas& canvas) {
    if (busy_ != 0) return;
    FramedButton::paint(canvas);
}

void ScreenshotButton::capture() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    {
        // Set before drawVisible, because that call may come back into paint.
        busy_ = 1;
        // Ready again however the capture ends.
        struct Ready {
            std::uint8_t& busy;
            ~Ready() { busy = 0; }
        } ready{busy_};
        const os::Path path = graphics::BitmapFile::screenshotPath(app::ContentFolders::root());
        const app::ScreenSize size = application->screenSize();
        // With -1 the painter takes the screen's own pixel format.
        ScreenPainter picture(size.width, size.height, -1);
        application->windowStack().drawVisible(picture);
        graphics::BitmapFile::save(path, picture);
    }
    // Not busy any more, so that this redraw shows the button again.
    application->redraw(true);
}

}  // namespace screens
