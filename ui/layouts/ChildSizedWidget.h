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

    // --- As the page-dot indicator ----------------------------------------------
    // More pages than this show no more dots.
    static constexpr std::uint32_t kMaxDots = 10;
    // A new row of min(count, kMaxDots) dots replaces the old one; the
    // widget takes the row's size.
    void setPageCount(std::uint32_t count);
    // The page is stored whatever its value; only the first kMaxDots pages
    // have a dot to mark.
    void setCurrentPage(std::uint32_t index);
    std::uint32_t currentPage() const { return static_cast<std::uint32_t>(index_); }
    // While disabled no dot is marked.
    void setDisabled(bool disabled) override;
    // The dots, first page first.
    const os::Vector<Widget*>& dots() const { return pages_; }

protected:
    // The dot at index, when it is one of those shown, takes the marked or
    // the plain picture.
    void markDot(std::uint32_t index, bool marked);

    Widget* sizingChild_ = nullptr;
    os::Vector<Widget*> pages_;
    std::int32_t index_ = 0;
};

}  // namespace ui
