// A screen of widgets as a settings page shows them, drawn with whatever skin
// is installed: a title, a grid of captions with their values and check
// buttons, and a row of dialog buttons, on the dialog background.  The look
// test draws it with the default skin; the widget bench measures it.
//
// Compiled by path into the benches as well, so it needs nothing of the test
// framework.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
class CheckButton;
class ImageButton;
class Widget;
}  // namespace ui

namespace skin::testing {

struct WidgetScreen {
    // Owns the whole tree.
    std::unique_ptr<ui::Widget> root;
    std::vector<ui::CheckButton*> checkButtons;
    std::vector<ui::ImageButton*> buttons;  // the dialog buttons, check buttons excluded
    std::uint32_t widgetCount = 0;          // every widget of the tree, the root included
};

// Built and laid out at width x height.  The skin services, the toolkit's
// image cache and the frame services must be installed first.
WidgetScreen makeWidgetScreen(std::int32_t width, std::int32_t height);

}  // namespace skin::testing
