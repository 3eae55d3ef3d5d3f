/*
 * Lets one child decide the widget's size, and builds a row of page dots on that rule.
 * setPageCount makes the row the sizing child, and markDot swaps a dot's picture whenever the page
 * or the disabled state changes. The dots in pages_ belong to the row.
 */
#include "ui/layouts/ChildSizedWidget.h"

#include <algorithm>

#include "graphics/skin/NamedImages.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ImageWidgets.h"

namespace ui {

ChildSizedWidget::ChildSizedWidget(Widget* parent) : Widget(parent, kFillWidth) {}

ChildSizedWidget::~ChildSizedWidget() = default;

void ChildSizedWidget::setSize(const Size& size) {
    if (!sizingChild_) {
        Widget::setSize(size);
        return;
    }
    sizingChild_->setPosition(position());
    sizingChild_->setSize(size);
    // The comparison must come before the new size is stored, or a change would never set dirty_.
    const Size taken = sizingChild_->size();
    if (taken != this->size()) dirty_ = 1;
    width_ = taken.width;
    height_ = taken.height;
    Widget::layout();
}

void ChildSizedWidget::onChildAdded(Widget* child) {
    if (!sizingChild_) sizingChild_ = child;
}

void ChildSizedWidget::onChildRemoved(Widget* child) {
    if (child == sizingChild_) sizingChild_ = nullptr;
    // Runs backwards because eraseAt moves the later entries down.
    for (std::uint32_t i = pages_.size(); i-- > 0;) {
        if (pages_[i] == child) pages_.eraseAt(i);
    }
}

void ChildSizedWidget::setSizingChild(Widget* child) {
    if (child && child->parent() == this) sizingChild_ = child;
}

void ChildSizedWidget::setPageCount(std::uint32_t count) {
    // Emptied before the old row is deleted, since the dots die with it.
    pages_.resize(0);
    if (sizingChild_ != nullptr) {
        // Kept in a local, as onChildRemoved clears sizingChild_ during the removal.
        Widget* old = sizingChild_;
        removeChild(old);
        delete old;
    }
    auto* row = new HBox(nullptr, 0, 0);
    const std::uint32_t current = static_cast<std::uint32_t>(index_);
    for (std::uint32_t i = 0; i < std::min(count, kMaxDots); ++i) {
        auto* dot = new ImageBox(nullptr, i == current ? graphics::img::kSearchResultsObjectPointP
                                                       : graphics::img::kSearchResultsObjectPoint);
        row->addWidget(dot, 0);
        pages_.pushBack(dot);
    }
    addChild(row);
    sizingChild_ = row;
    // The row has no fill flags, so this shrinks it to its dots before its size is taken.
    row->layout();
    setSize(row->size());
}

void ChildSizedWidget::markDot(std::uint32_t index, bool marked) {
    if (index >= kMaxDots || index >= pages_.size()) return;
    static_cast<ImageBox*>(pages_[index])
        ->setImage(marked ? graphics::img::kSearchResultsObjectPointP
                          : graphics::img::kSearchResultsObjectPoint);
}

void ChildSizedWidget::setCurrentPage(std::uint32_t index) {
    // The old dot is cleared while index_ still names it.
    markDot(static_cast<std::uint32_t>(index_), false);
    index_ = static_cast<std::int32_t>(index);
    markDot(index, !isDisabled());
}

void ChildSizedWidget::setDisabled(bool disabled) {
    Widget::setDisabled(disabled);
    markDot(static_cast<std::uint32_t>(index_), !disabled);
}

}  // namespace ui
