// A widget as large as one of its children: the child is laid out in the
// bounds the widget is given, and the widget then takes the child's size.
// The page-dot indicator builds on it with its pages and current index.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "ui/core/Widget.h"

namespace ui {

class ChildSizedWidget : public Widget {
public:
    explicit ChildSizedWidget(Widget* parent);
    ~ChildSizedWidget() override;

    void setSize(const Size& size) override;
    // The first child added gives the size until another is named.
    void onChildAdded(Widget* child) override;
    void onChildRemoved(Widget* child) override;

    // child must be one of this widget's children (else it is ignored).
    void setSizingChild(Widget* child);
    Widget* sizingChild() const { return sizingChild_; }

protected:
    Widget* sizingChild_ = nullptr;
    os::Vector<Widget*> pages_;
    std::int32_t index_ = 0;
};

}  // namespace ui
