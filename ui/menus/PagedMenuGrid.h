// The popup menu opened from map buttons: a header with the title over one
// item button per row and a Cancel row, in the middle of the screen and at
// most two thirds of its width.  Every page of a long popup ends with
// "Next", and the pages go round.
#pragma once

#include <cstdint>

#include "ui/menus/MenuGrid.h"

namespace ui {

class GridLayout;
class ImageWidget;
class TextLabel;

class PagedMenuGrid : public MenuGrid {
public:
    // What the popup menu dialog passes.
    static constexpr std::int32_t kTitleFont = 52;  // "PopupMenuTitleFont"
    static constexpr std::int32_t kItemFont = 53;   // "PopupMenuButtonFont"

    // Cancel sends cancelCommand.
    PagedMenuGrid(std::uint16_t cancelCommand, const std::uint8_t* style, const std::uint32_t* firstColour,
                  const std::uint32_t* secondColour, std::int32_t titleFont, std::int32_t itemFont);

    bool canFocus(Widget* candidate) override;
    bool focusCurrent() override;
    void addItem(const os::String& caption, const graphics::ImageSpec& icon,
                 const graphics::ImageSpec& pressedIcon, const graphics::ImageSpec& disabledIcon,
                 std::uint16_t commandId, bool disabled) override;
    void setTitle(const os::String& text) override;
    void restyle() override;
    void createControls() override;
    void onButtonClicked(Widget* button, UIEvent& event) override;
    void arrangeGrid() override;
    std::int32_t pageCapacity() override;
    // A popup never shows Previous.
    bool hasPreviousPage(std::int32_t capacity) override;
    bool hasNextPage(std::int32_t capacity, bool hasPrevious) override;
    const graphics::ImageSpec& buttonImage() override;
    const graphics::ImageSpec& buttonPressedImage() override;
    const graphics::ImageSpec& buttonDisabledImage() override;

    // --- Virtual operations after the menu grid's ---------------------------------
    virtual const graphics::ImageSpec& cancelImage();
    virtual const graphics::ImageSpec& cancelPressedImage();
    virtual const graphics::ImageSpec& cancelIcon();
    virtual const graphics::ImageSpec& cancelPressedIcon();
    virtual const graphics::ImageSpec& nextIcon();
    virtual const graphics::ImageSpec& nextPressedIcon();

    ImageButton* cancelButton() const { return cancel_; }
    ImageWidget* header() const { return header_; }
    ImageWidget* body() const { return body_; }
    TextLabel* titleLabel() const { return titleLabel_; }
    Widget* topFiller() const { return topFiller_; }

private:
    std::int32_t headerHeight();
    std::int32_t cancelHeight();

    ImageButton* cancel_ = nullptr;
    GridLayout* listGrid_ = nullptr;
    GridLayout* outerGrid_ = nullptr;
    ImageWidget* header_ = nullptr;
    ImageWidget* body_ = nullptr;
    TextLabel* titleLabel_ = nullptr;
    Widget* topFiller_ = nullptr;
    Widget* bottomFiller_ = nullptr;
};

}  // namespace ui
