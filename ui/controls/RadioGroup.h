// An exclusive choice shown as a vertical column of framed options with a
// knob that slides to the selected one.  The knob can be dragged from option
// to option when the skin's option frames join without a gap (a zero top or
// bottom margin); a tap selects the option under it, and a group of two
// options flips to the other one on every tap.  A selection made by the user
// posts command 9 carrying the newly selected option.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"

namespace ui {

class RadioGroup;
class TextLabel;

class RadioItem : public ImageWidget {
public:
    // Posted with the option when it becomes selected through input.
    static constexpr std::int32_t kChosenCommand = 9;
    static constexpr std::int32_t kFont = 11;  // "ControlsFont"

    enum Kind : std::int32_t { kFirst = 0, kMiddle = 1, kLast = 2 };

    RadioItem(RadioGroup* group, const os::String& text, std::int32_t index, std::int32_t kind);

    bool canFocus(Widget* candidate) override;
    void setActive(bool active) override;
    void onActivate(UIEvent& event) override;
    void onFocusOut(UIEvent& event) override;
    void onFocusIn(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    void setSelected(bool selected);
    void setKind(std::int32_t kind);
    // The frame for the item's position, focus and selection.
    void updateImage();

    // The skin image of a state: kind + 3 when focused and active + 6 when selected.
    static const graphics::ImageSpec& imageFor(std::int32_t kind, bool focusedActive, bool selected);

    RadioGroup* group() const { return group_; }
    std::int32_t index() const { return index_; }
    std::int32_t kind() const { return kind_; }
    bool isSelected() const { return selected_ != 0; }
    bool isDraggable() const { return draggable_ != 0; }
    TextLabel* label() const { return label_; }

private:
    void applyLabelStyle();

    RadioGroup* group_;
    std::int32_t index_;
    std::int32_t kind_;
    std::uint8_t selected_ = 0;
    TextLabel* label_ = nullptr;
    std::uint8_t draggable_ = 0;
};

class RadioGroup : public GridLayout {
public:
    explicit RadioGroup(Widget* parent);

    // Appends an option in the next row; the one that was last before
    // becomes a middle option.
    RadioItem* addItem(const os::String& text);

    // Makes index the current option; with an event, a change posts command
    // 9 with the new option and handles the event.  The knob moves to the
    // option in any case.  An index outside the options changes nothing.
    void select(std::int32_t index, UIEvent* event);
    // Leaves no option selected and hides the knob, for a value none of the
    // options stands for; a layout does not pick the first option then.
    void selectNone();
    // Selects the first option holding the point: 1 when that changed the
    // current option, 0 otherwise (also when no option holds it).
    std::int32_t selectAt(std::int32_t x, std::int32_t y, UIEvent* event);
    // The knob's y, kept between its places at the first and the last option.
    void setKnobY(std::int32_t y);
    // Where the knob stands beside option index.
    std::int32_t knobPosition(std::int32_t index) const;
    std::int32_t knobX() const;

    void handleEvent(UIEvent& event) override;
    void onClick(UIEvent& event) override;
    void onDrag(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void layout() override;
    void setDisabled(bool disabled) override;
    void draw(graphics::Canvas& canvas) override;

    std::int32_t currentIndex() const { return current_; }
    std::uint32_t itemCount() const { return static_cast<std::uint32_t>(items_.size()); }
    RadioItem* itemAt(std::uint32_t index) const { return items_[index]; }
    std::int32_t indexOf(const Widget* widget) const;
    std::int32_t knobY() const { return knobY_; }
    std::int32_t knobWidth() const { return knobWidth_; }
    std::int32_t knobHeight() const { return knobHeight_; }
    bool isDragging() const { return dragging_ != 0; }
    bool isTracking() const { return tracking_ != 0; }

private:
    bool knobPressedLook() const;
    void readKnobSize();

    std::vector<RadioItem*> items_;
    std::int32_t current_ = -1;
    std::int32_t knobY_ = 0;
    std::int32_t knobWidth_ = 0;
    std::int32_t knobHeight_ = 0;
    std::uint8_t dragging_ = 0;
    std::uint8_t tracking_ = 0;
    std::uint8_t tapConsumed_ = 1;
    std::uint8_t noneChosen_ = 0;
};

}  // namespace ui
