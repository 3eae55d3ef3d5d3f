/*
 * Turns a released Escape or Back into a quit request and leaves other keys unhandled.
 */
#include "program/PlaceholderMapWindow.h"

#include "program/Navigator.h"

namespace program {

bool PlaceholderMapWindow::keyUp(std::uint16_t key) {
    if (key != kEscapeKey && key != kBackKey) return false;
    navigator_.quit(false, true);
    return true;
}

}  // namespace program
