// A widget for tree, routing and focus tests.  Every handler, focus change,
// paint and removal notice is logged as "<name>.<what>" into a log that the
// widgets of a test share; what the widget does on top is set by its
// fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/Widget.h"

namespace ui::testing {

class TestWidget : public Widget {
public:
    using Log = std::vector<std::string>;

    TestWidget(Widget* parent, std::string name, Log* log = nullptr, std::int32_t flags = 0);
    ~TestWidget() override;

    // The bit (1 << type) set: the handler for that event type marks the
    // event handled (and posts `command` when it is not 0) instead of
    // running the base behaviour.
    std::uint32_t handles = 0;
    std::int32_t command = 0;
    // canFocus answers true for the widget itself while it is enabled and
    // visible.
    bool focusable = false;
    // A width or height above 0 is what setSize keeps, whatever it is asked.
    Size keptSize;
    bool animated = false;
    // paint throws an os::Exception.
    bool throwsOnPaint = false;

    // Where paint saw the widget: its position, with its scroll offset.
    std::vector<Point> paintedAt;
    std::vector<Point> scrollWhenPainted;
    std::int32_t focusChanges = 0;
    std::int32_t layouts = 0;
    std::vector<Widget*> removedChildren;

    static std::uint32_t bit(std::int32_t type) { return 1u << type; }
    const std::string& name() const { return name_; }

    void setSize(const Size& size) override;
    void layout() override;
    bool canFocus(Widget* candidate) override;
    bool isAnimated() override { return animated; }
    void onFocusChanged() override;
    void onClick(UIEvent& event) override;
    void onLongTap(UIEvent& event) override;
    void onDrag(UIEvent& event) override;
    void onKey(UIEvent& event) override;
    void onChar(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void onHold(UIEvent& event) override;
    void onFling(UIEvent& event) override;
    void onBlink(UIEvent& event) override;
    void onType9(UIEvent& event) override;
    void onFocusOut(UIEvent& event) override;
    void onFocusIn(UIEvent& event) override;
    void onActivate(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;
    void onChildAdded(Widget* child) override;
    void onParentSet(Widget* parent) override;
    void onChildRemoved(Widget* child) override;

    using Widget::animation;
    using Widget::installAnimation;
    using Widget::setContainer;

private:
    void note(const std::string& what);
    // True when the widget takes the event itself.
    bool takes(UIEvent& event, const char* handler);

    std::string name_;
    Log* log_;
};

}  // namespace ui::testing
