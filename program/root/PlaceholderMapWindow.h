// The main window of the program while the map view is not part of it: the
// map's place stays empty under a title with the product's name.  It keeps
// the map window's duties at the edges: the second start-up stage on its
// first show, and Back or Escape as the way out of the program.
#pragma once

#include <cstdint>

#include "ui/dialogs/StdDlg.h"

namespace program {

class Navigator;

// The colour of the empty map place.
constexpr std::uint32_t kEmptyMapColour = 0xFFB4B4AAu;

class PlaceholderMapWindow final : public ui::StdDlg {
public:
    explicit PlaceholderMapWindow(Navigator& navigator);

    void show() override;
    // The map's place in a neutral colour, then the title.
    void paint(graphics::Painter& painter) override;
    // The window manager's close reaches the navigator on its own way, as a
    // quit without the question; the window does not close itself for it.
    bool onCommand(std::int32_t id, std::intptr_t value) override;
    // Only the exit sequence closes the map window: a dialog that closes
    // with everything beneath it stops here.
    bool closesWithChild() override { return false; }
    // The accept keys (Space among them) confirm what a dialog shows; the
    // main window has nothing to confirm and must not end the program.
    void accept() override {}
    // Back and Escape ask to quit, as the map window does; the window stays
    // until the exit sequence closes it.
    void reject() override;
    void back() override;

private:
    Navigator& navigator_;
    bool shown_ = false;
};

}  // namespace program
