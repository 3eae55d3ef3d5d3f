// A set of image buttons in one column, or in two on a landscape screen when
// every caption fits half the width.  The panel tells its dialog which button
// was tapped with command 25, carrying the panel and the button's id.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"

namespace ui {

class ImageButton;

// Command 25: value is the panel, buttonId the tapped button's command id.
class ButtonPanelCommand : public Command {
public:
    ButtonPanelCommand(const Widget* panel, std::uint16_t id) : Command(kId, panel), buttonId(id) {}
    static constexpr std::int32_t kId = 25;
    std::uint16_t buttonId;
};

class ButtonPanel : public Widget {
public:
    // spanLast: a last button that starts a row alone takes both columns.
    ButtonPanel(Widget* parent, std::int32_t flags, bool spanLast, std::int32_t fontIndex);
    // The buttons are children and die with the tree.
    ~ButtonPanel() override;

    // The button fills its cell's width and reports id; it becomes a child.
    void addButton(ImageButton* button, std::uint16_t id);
    // A menu button face with the icon and caption in the panel's font.
    ImageButton* addNewButton(const os::String& text, const graphics::ImageSpec& icon,
                              const graphics::ImageSpec* pressedIcon, std::uint16_t id);

    void layout() override;
    void handleEvent(UIEvent& event) override;
    // A removed button leaves the panel's lists.
    void onChildRemoved(Widget* child) override;

    std::uint32_t buttonCount() const { return static_cast<std::uint32_t>(buttons_.size()); }
    ImageButton* buttonAt(std::uint32_t index) const { return buttons_[index]; }
    // The column count of the last layout.
    std::int32_t columns() const { return columns_; }

private:
    std::int32_t fontIndex_;
    std::vector<ImageButton*> buttons_;
    std::uint8_t spanLast_;
    std::int32_t columns_ = 1;
};

}  // namespace ui
