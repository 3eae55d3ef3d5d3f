// The framed box of choices on settings pages: independent check buttons in
// one or two columns, or (grouped) an exclusive radio group.  Each option
// carries a 32-bit value, kept in the order the options were added.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "ui/controls/LabeledRow.h"
#include "ui/layouts/BoxLayout.h"

namespace ui {

class CheckButton;
class GridLayout;
class RadioGroup;

// A box drawn in one colour: the column divider of option lists.  Its
// flags and size are the caller's.
class LineBox : public PaddingBox {
public:
    LineBox(Widget* parent, std::int32_t horizontal, std::int32_t vertical, graphics::Color colour);

    void paint(graphics::Canvas& canvas) override;
    graphics::Color colour() const { return colour_; }

private:
    graphics::Color colour_;
};

class OptionList : public LabeledRow {
public:
    static constexpr std::int32_t kCaptionFont = 76;      // "SettingsHeading2Font"
    static constexpr std::int32_t kOptionFont = 11;       // "ControlsFont"
    static constexpr std::int32_t kSeparatorColour = 40;  // "SeparatorColor"

    // grouped: a radio group; otherwise check buttons in a grid.  header
    // shows the caption in its own panel above the box.
    OptionList(Widget* parent, const os::String& caption, bool grouped, bool header);
    ~OptionList() override;

    // The next row of column 0 or 1 (any other column counts as 1).
    void addOption(const os::String& text, std::int32_t value, std::int32_t column);
    // A grouped list ignores the grid position.
    void addOptionAt(const os::String& text, std::uint32_t gridColumn, std::uint32_t row, std::int32_t value);
    // A line between the columns, once column 1 has options.
    void addColumnDivider();

    std::uint32_t optionCount() const;
    // False outside the options.
    bool isChecked(std::int32_t index) const;
    // Nothing outside the options; a grouped list selects index whatever
    // the flag.
    virtual void setChecked(std::int32_t index, bool checked);
    // Unchecks every option; a grouped list is left with no current option.
    void selectNone();
    // The position of an option's widget, -1 when it is none of them.
    std::int32_t indexOf(const Widget* widget) const;
    // The group's current option; -1 for an independent list.
    std::int32_t currentIndex() const;
    // The option widget at index, null outside the options.
    Widget* optionAt(std::int32_t index) const;
    std::int32_t valueAt(std::uint32_t index) const { return values_[index]; }
    std::uint32_t valueCount() const { return static_cast<std::uint32_t>(values_.size()); }

    // Stored as the widget's own disabled byte (the options inside it are
    // not reached while it is set) and passed on to every option.
    void setDisabled(bool disabled) override;
    void setFlags(std::int32_t flags) override;
    // Puts the options into the root's focus chain from position on, in
    // option order; returns the position after the last one.
    std::int32_t orderFocus(Widget* root, std::int32_t position);

    RadioGroup* group() const { return group_; }
    GridLayout* grid() const { return grid_; }

private:
    std::vector<CheckButton*> items_;
    std::vector<std::int32_t> values_;
    GridLayout* grid_ = nullptr;
    RadioGroup* group_ = nullptr;
    std::int32_t counters_[2] = {0, 0};
    std::uint8_t grouped_;
};

}  // namespace ui
