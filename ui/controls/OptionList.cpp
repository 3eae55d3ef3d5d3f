/*
 * Puts a set of options into a captioned frame in one of two modes, fixed at construction: check
 * buttons placed in a grid and tracked in items_, or a radio group that keeps its own items. Calls
 * branch on grouped_, and only the matching one of grid_ and group_ is non-null. A value is stored
 * only after its option was accepted, so an option and its value share one index in both modes.
 */
#include "ui/controls/OptionList.h"

#include <algorithm>

#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/RadioGroup.h"
#include "ui/core/SkinMetrics.h"
#include "ui/layouts/GridLayout.h"

namespace ui {

namespace img = graphics::img;

// --- LineBox -----------------------------------------------------------------------------

LineBox::LineBox(Widget* parent, std::int32_t horizontal, std::int32_t vertical, graphics::Color colour)
    : PaddingBox(parent, horizontal, vertical), colour_(colour) {}

void LineBox::paint(graphics::Canvas& canvas) {
    if (width_ <= 0 || height_ <= 0) return;
    canvas.fillRect(bounds(), colour_);
}

// --- OptionList --------------------------------------------------------------------------

OptionList::OptionList(Widget* parent, const os::String& caption, bool grouped, bool header)
    : grouped_(grouped ? 1 : 0) {
    // The content must exist before init, which reads its flags and throws on null; that is why
    // the row's base starts out empty.
    Widget* content = nullptr;
    if (grouped_) {
        group_ = new RadioGroup(nullptr);
        content = group_;
    } else {
        const std::int32_t spacing = 4 * skinLogPixel();
        grid_ = new GridLayout(nullptr, spacing, spacing, kFillWidth);
        content = grid_;
    }
    init(parent, caption, content, img::kNpGroupBoxAltBody, header ? &img::kNpGroupBoxAltHeader : nullptr,
         kCaptionFont);
}

OptionList::~OptionList() = default;

void OptionList::addOption(const os::String& text, std::int32_t value, std::int32_t column) {
    // Option columns 0 and 1 map to grid columns 0 and 2, which keeps grid column 1 free for the
    // divider.
    const std::int32_t c = column == 0 ? 0 : 1;
    const std::int32_t row = counters_[c];
    addOptionAt(text, c == 0 ? 0u : 2u, static_cast<std::uint32_t>(row), value);
    ++counters_[c];
}

void OptionList::addOptionAt(const os::String& text, std::uint32_t gridColumn, std::uint32_t row,
                             std::int32_t value) {
    if (grouped_) {
        // Returning here keeps values_ in step with the group when it takes no item.
        if (!group_->addItem(text)) return;
    } else {
        auto* button = new CheckButton(nullptr, text, 0, kOptionFont);
        button->setFlags(kFillWidth);
        // A button added while the list is disabled starts out disabled too.
        button->setDisabled(disabled_ != 0);
        if (!grid_->addWidget(button, gridColumn, row, 1, 1)) {
            // A refused button may already have a parent, so it is detached before the delete to
            // leave no pointer to it there.
            if (button->parent()) button->parent()->removeChild(button);
            delete button;
            return;
        }
        items_.push_back(button);
    }
    values_.push_back(value);
}

void OptionList::addColumnDivider() {
    if (!grid_ || counters_[1] == 0) return;
    const std::int32_t unit = skinLogPixel();
    auto* divider = new LineBox(nullptr, unit, 0, skinColour(kSeparatorColour));
    divider->setFlags(kFillHeight);
    divider->setSize(Size{2 * unit, 1});
    // Spans the longer column: 3 options beside 1 give 3 rows. Only options added through
    // addOption are counted, and later ones do not lengthen the line, so call this after them.
    const auto rows = static_cast<std::uint32_t>(std::max(counters_[0], counters_[1]));
    if (!grid_->addWidget(divider, 1, 0, 1, rows)) {
        if (divider->parent()) divider->parent()->removeChild(divider);
        delete divider;
    }
}

std::uint32_t OptionList::optionCount() const {
    return grouped_ ? group_->itemCount() : static_cast<std::uint32_t>(items_.size());
}

bool OptionList::isChecked(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= optionCount()) return false;
    if (grouped_) return group_->currentIndex() == index;
    return items_[static_cast<std::size_t>(index)]->isChecked();
}

void OptionList::setChecked(std::int32_t index, bool checked) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= optionCount()) return;
    if (grouped_) {
        // No event is passed, so a choice made from code posts no command.
        group_->select(index, nullptr);
        return;
    }
    items_[static_cast<std::size_t>(index)]->setChecked(checked ? 1 : 0);
}

void OptionList::selectNone() {
    if (grouped_) {
        group_->selectNone();
        return;
    }
    for (CheckButton* button : items_) button->setChecked(0);
}

Widget* OptionList::optionAt(std::int32_t index) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= optionCount()) return nullptr;
    if (grouped_) return group_->itemAt(static_cast<std::uint32_t>(index));
    return items_[static_cast<std::size_t>(index)];
}

std::int32_t OptionList::indexOf(const Widget* widget) const {
    if (grouped_) return group_->indexOf(widget);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == widget) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t OptionList::currentIndex() const { return grouped_ ? group_->currentIndex() : -1; }

void OptionList::setDisabled(bool disabled) {
    disabled_ = disabled ? 1 : 0;
    if (grouped_) {
        group_->setDisabled(disabled);
        return;
    }
    for (CheckButton* button : items_) button->setDisabled(disabled);
}

void OptionList::setFlags(std::int32_t flags) {
    // The content gets the flags first because the row's next layout copies them back from it; set
    // on the row alone, they would be lost then. Before init there is no content yet.
    if (Widget* content = control()) content->setFlags(flags);
    LabeledRow::setFlags(flags);
}

std::int32_t OptionList::orderFocus(Widget* root, std::int32_t position) {
    if (!root) return position;
    for (std::uint32_t i = 0; i < optionCount(); ++i) {
        Widget* option = optionAt(static_cast<std::int32_t>(i));
        root->joinFocusChain(option);
        // A negative result leaves position as it is, so the next option tries the same place. Two
        // options placed from 0 land at 0 and 1, and 2 is returned.
        const std::int32_t used = root->moveInFocusOrder(option, position);
        if (used >= 0) position = used + 1;
    }
    return position;
}

}  // namespace ui
