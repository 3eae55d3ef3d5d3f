#include "ui/layouts/ChildSizedWidget.h"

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
    for (std::uint32_t i = pages_.size(); i-- > 0;) {
        if (pages_[i] == child) pages_.eraseAt(i);
    }
}

void ChildSizedWidget::setSizingChild(Widget* child) {
    if (child && child->parent() == this) sizingChild_ = child;
}

}  // namespace ui
