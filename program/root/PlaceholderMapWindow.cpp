#include "program/root/PlaceholderMapWindow.h"

#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "program/root/Navigator.h"

namespace program {

PlaceholderMapWindow::PlaceholderMapWindow(Navigator& navigator)
    : StdDlg(navigator.productName(), true, false, false, true), navigator_(navigator) {}

void PlaceholderMapWindow::show() {
    StdDlg::show();
    if (shown_) return;
    shown_ = true;
    // A false answer means the user ended the start-up; the exit sequence
    // is on its way then and closes this window.  Otherwise the window is
    // ready, and with no map to draw first, the splash fades now, which
    // also makes the application ready.
    if (navigator_.initializeMaps()) navigator_.setSplashMode(0, 0);
}

void PlaceholderMapWindow::paint(graphics::Painter& painter) {
    painter.fillRect(graphics::Rect(0, 0, painter.target->width, painter.target->height), kEmptyMapColour);
    StdDlg::paint(painter);
}

bool PlaceholderMapWindow::onCommand(std::int32_t id, std::intptr_t value) {
    if (id == kCloseCommand) return true;
    return StdDlg::onCommand(id, value);
}

void PlaceholderMapWindow::reject() { navigator_.quit(false, false); }

void PlaceholderMapWindow::back() { reject(); }

}  // namespace program
