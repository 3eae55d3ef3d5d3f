/*
 * Arranges image buttons in equal cells and turns a button's click into a command that names the
 * panel. Buttons enter through addButton, which records them in buttons_ and makes them children.
 * The layout measures the visible ones, picks the column count, places them and then sets the
 * panel's own size from the result. Event handling lets the base class run first, then looks the
 * clicked button up in the same list.
 */
#include "ui/controls/ButtonPanel.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "graphics/skin/NamedImages.h"
#include "ui/controls/ImageButtons.h"

namespace ui {

namespace {

bool landscapeScreen() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return false;
    const app::ScreenSize screen = application->screenSize();
    return screen.width > screen.height;
}

}  // namespace

ButtonPanel::ButtonPanel(Widget* parent, std::int32_t flags, bool spanLast, std::int32_t fontIndex)
    : Widget(parent, flags), fontIndex_(fontIndex), spanLast_(spanLast ? 1 : 0) {}

ButtonPanel::~ButtonPanel() = default;

void ButtonPanel::addButton(ImageButton* button, std::uint16_t id) {
    if (!button) return;
    button->setFlags(kFillWidth);
    button->setCommandId(id);
    buttons_.push_back(button);
    addChild(button);
}

ImageButton* ButtonPanel::addNewButton(const os::String& text, const graphics::ImageSpec& icon,
                                       const graphics::ImageSpec* pressedIcon, std::uint16_t id) {
    ImageButton* button = createButton(nullptr, text, graphics::img::kSmMenuButton,
                                       &graphics::img::kSmMenuButtonP, icon, pressedIcon, fontIndex_);
    addButton(button, id);
    return button;
}

void ButtonPanel::onChildRemoved(Widget* child) {
    // The entry goes before the base class runs, by comparing pointers without touching the child.
    // A pointer left here would still be used by the next layout or click.
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), child), buttons_.end());
    Widget::onChildRemoved(child);
}

void ButtonPanel::layout() {
    std::vector<ImageButton*> visible;
    for (ImageButton* button : buttons_)
        if (!button->isHidden()) visible.push_back(button);
    const std::int32_t w = width_;
    const std::int32_t half = w / 2;

    // Two columns are assumed from the screen and the count, and one button that is too wide ends
    // the loop. With w 401, half is 200: a measured 200 still fits, 201 does not.
    bool two = landscapeScreen() && visible.size() >= 2;
    for (std::size_t i = 0; two && i < visible.size(); ++i)
        if (visible[i]->invoke(true, half).width > half) two = false;
    columns_ = two ? 2 : 1;

    const std::int32_t column = two ? half : w;
    std::int32_t rowHeight = 0;
    std::int32_t cell = column;
    for (ImageButton* button : visible) {
        const Size s = button->invoke(true, column);
        rowHeight = std::max(rowHeight, s.height);
        // A button wider than its column widens the cell for all: in a panel 100 wide, one
        // measuring 120 makes the cells, and then the panel, 120 wide.
        cell = std::max(cell, s.width);
    }

    std::int32_t row = 0;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        ImageButton* button = visible[i];
        std::int32_t left = x_;
        std::int32_t cellWidth = cell;
        if (two) {
            const bool right = (i % 2) == 1;
            if (right)
                left = x_ + cell;
            else if (i + 1 == visible.size() && spanLast_)
                cellWidth = 2 * cell;
        }
        button->setPosition(Point{left, y_ + row * rowHeight});
        button->setSize(Size{cellWidth, rowHeight});
        // In two columns the row advances after a right-hand cell, so indexes 0 and 1 share row 0
        // and index 2 opens row 1.
        if (!two || (i % 2) == 1) ++row;
    }

    const auto count = static_cast<std::int32_t>(visible.size());
    const std::int32_t rows = two ? (count + 1) / 2 : count;
    const Size size{two ? 2 * cell : cell, rowHeight * rows};
    if (size.width != width_ || size.height != height_) dirty_ = 1;
    width_ = size.width;
    height_ = size.height;
}

void ButtonPanel::handleEvent(UIEvent& event) {
    Widget::handleEvent(event);
    if (!event.handled || event.commands.size() == 0) return;
    const Command* last = event.commands[event.commands.size() - 1];
    if (last->id != ImageButton::kClickCommand) return;
    for (ImageButton* button : buttons_) {
        // The command holds a widget address as an integer, so the button is cast to Widget*
        // before its address is compared.
        if (last->value != reinterpret_cast<std::intptr_t>(static_cast<Widget*>(button))) continue;
        event.postCommand(new ButtonPanelCommand(this, button->commandId()));
        return;
    }
}

}  // namespace ui
