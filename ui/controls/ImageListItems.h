// Tappable list items drawn as a skin image in three looks (normal, pressed,
// disabled): the plain item, the item that stays toggled after a tap (with an
// optional icon and caption), and items that hold an image button in a grid.
// The search and traffic lists build them.
//
// The image pointers refer to descriptors that outlive the item (the
// registered skin images); a null pressed or disabled image shows the normal
// one.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/layouts/ImageWidgets.h"

namespace ui {

class GridLayout;
class ImageButton;

class DataListItem : public ImageWidget {
public:
    // Posted with the item by a tap.
    static constexpr std::int32_t kClickCommand = 1;

    DataListItem(Widget* parent, const graphics::ImageSpec* normalImage,
                 const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* disabledImage);

    // Unless disabled, the pressed look while active and the normal look otherwise.
    void setActive(bool active) override;
    void setDisabled(bool disabled) override;
    // Items take the keyboard focus while enabled and shown: their focus
    // looks and Enter on a focused item depend on it.
    bool canFocus(Widget* candidate) override;
    void onClick(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onFocusOut(UIEvent& event) override;
    void onFocusIn(UIEvent& event) override;

    const graphics::ImageSpec& normalImage() const { return *normalImage_; }
    const graphics::ImageSpec& pressedImage() const { return *pressedImage_; }
    const graphics::ImageSpec& disabledImage() const { return *disabledImage_; }

protected:
    void show(const graphics::ImageSpec& image);

    const graphics::ImageSpec* normalImage_;
    const graphics::ImageSpec* pressedImage_;
    const graphics::ImageSpec* disabledImage_;
};

// A tap toggles the item on and never off; the owner clears it with setToggled(false).
class ToggleListItem : public DataListItem {
public:
    // Posted with the item by every tap.
    static constexpr std::int32_t kToggledCommand = 9;
    // The skin font of the caption.
    static constexpr std::int32_t kCaptionFont = 53;

    ToggleListItem(Widget* parent, const graphics::ImageSpec* normalImage,
                   const graphics::ImageSpec* pressedImage);
    // With an icon drawn into the picture's content area (null: none) and a caption.
    ToggleListItem(Widget* parent, const graphics::ImageSpec* normalImage,
                   const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* icon,
                   const os::String& caption);

    void onClick(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onFocusOut(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    // Shows the pressed look when set, the normal look when not.
    void setToggled(bool toggled);
    bool isToggled() const { return toggled_ != 0; }
    const os::String& caption() const { return caption_; }

private:
    std::uint8_t toggled_ = 0;
    const graphics::ImageSpec* icon_ = nullptr;
    os::String caption_;
};

// An item with an image button at the left of a filling grid.
class CompoundButton : public DataListItem {
public:
    CompoundButton(Widget* parent, const os::String& caption, const graphics::ImageSpec* itemImage,
                   const graphics::ImageSpec* pressedItemImage, const graphics::ImageSpec& buttonImage,
                   const graphics::ImageSpec* pressedButtonImage, std::int32_t fontIndex);

    // The inner button follows the item.
    void setDisabled(bool disabled) override;
    // A click of the inner button is reported as the item's.
    void handleEvent(UIEvent& event) override;

    GridLayout* grid() const { return grid_; }
    ImageButton* button() const { return button_; }

private:
    GridLayout* grid_;
    ImageButton* button_;
};

// An item with an image button between two fillers: the button sits in the
// middle at its own width, or fills the item when it is compact.
class WideCompoundButton : public DataListItem {
public:
    WideCompoundButton(Widget* parent, const os::String& caption, const graphics::ImageSpec* itemImage,
                       const graphics::ImageSpec* pressedItemImage, const graphics::ImageSpec& buttonImage,
                       const graphics::ImageSpec* pressedButtonImage, std::int32_t fontIndex);

    // --- Virtual operations after DataListItem's ---------------------------------------
    // Compact when the button's natural width is more than 3/8 of availableWidth.
    virtual void fitWidth(std::int32_t availableWidth);
    // The button's measured size with the item image's margins around it.
    virtual Size measure(bool fit, std::int32_t width);

    // A click of the inner button is reported as the item's.
    void handleEvent(UIEvent& event) override;

    // Swaps the fill flags of the button and the fillers; nothing when unchanged.
    void setCompact(bool compact);
    bool isCompact() const { return compact_ != 0; }
    GridLayout* grid() const { return grid_; }
    Widget* leftFiller() const { return leftFiller_; }
    ImageButton* button() const { return button_; }
    Widget* rightFiller() const { return rightFiller_; }

private:
    GridLayout* grid_;
    Widget* leftFiller_;
    ImageButton* button_;
    Widget* rightFiller_;
    std::uint8_t compact_ = 0;
};

}  // namespace ui
