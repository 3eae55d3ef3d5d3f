#include "ui/testing/TestWidget.h"

#include <utility>

#include "base/system/Exception.h"
#include "ui/core/UIEvent.h"

namespace ui::testing {

TestWidget::TestWidget(Widget* parent, std::string name, Log* log, std::int32_t flags)
    : Widget(parent, flags), name_(std::move(name)), log_(log) {}

TestWidget::~TestWidget() { note("destroyed"); }

void TestWidget::note(const std::string& what) {
    if (log_) log_->push_back(name_ + "." + what);
}

bool TestWidget::takes(UIEvent& event, const char* handler) {
    note(handler);
    if ((handles & bit(event.type)) == 0) return false;
    event.handled = 1;
    if (command != 0) event.postCommand(new Command(command, this));
    return true;
}

void TestWidget::setSize(const Size& size) {
    Widget::setSize({keptSize.width > 0 ? keptSize.width : size.width,
                     keptSize.height > 0 ? keptSize.height : size.height});
}

void TestWidget::layout() {
    ++layouts;
    note("layout");
    Widget::layout();
}

bool TestWidget::canFocus(Widget* candidate) {
    if (focusable && candidate == this) return !isDisabled() && !isHidden();
    return Widget::canFocus(candidate);
}

void TestWidget::onFocusChanged() {
    ++focusChanges;
    note(isFocused() ? "focused" : "unfocused");
}

void TestWidget::onClick(UIEvent& e) {
    if (!takes(e, "onClick")) Widget::onClick(e);
}
void TestWidget::onLongTap(UIEvent& e) {
    if (!takes(e, "onLongTap")) Widget::onLongTap(e);
}
void TestWidget::onDrag(UIEvent& e) {
    if (!takes(e, "onDrag")) Widget::onDrag(e);
}
void TestWidget::onKey(UIEvent& e) {
    if (!takes(e, "onKey")) Widget::onKey(e);
}
void TestWidget::onChar(UIEvent& e) {
    if (!takes(e, "onChar")) Widget::onChar(e);
}
void TestWidget::onPress(UIEvent& e) {
    if (!takes(e, "onPress")) Widget::onPress(e);
}
void TestWidget::onRelease(UIEvent& e) {
    if (!takes(e, "onRelease")) Widget::onRelease(e);
}
void TestWidget::onHold(UIEvent& e) {
    if (!takes(e, "onHold")) Widget::onHold(e);
}
void TestWidget::onFling(UIEvent& e) {
    if (!takes(e, "onFling")) Widget::onFling(e);
}
void TestWidget::onBlink(UIEvent& e) {
    if (!takes(e, "onBlink")) Widget::onBlink(e);
}
void TestWidget::onType9(UIEvent& e) {
    if (!takes(e, "onType9")) Widget::onType9(e);
}
void TestWidget::onFocusOut(UIEvent& e) {
    if (!takes(e, "onFocusOut")) Widget::onFocusOut(e);
}
void TestWidget::onFocusIn(UIEvent& e) {
    if (!takes(e, "onFocusIn")) Widget::onFocusIn(e);
}
void TestWidget::onActivate(UIEvent& e) {
    if (!takes(e, "onActivate")) Widget::onActivate(e);
}

void TestWidget::paint(graphics::Canvas&) {
    note("paint");
    paintedAt.push_back(position());
    Point scroll;
    getScrollOffset(scroll);
    scrollWhenPainted.push_back(scroll);
    if (throwsOnPaint) throw os::Exception(u"paint failed");
}

void TestWidget::onChildAdded(Widget* child) {
    const auto* named = dynamic_cast<TestWidget*>(child);
    note("onChildAdded " + (named ? named->name() : std::string("?")));
}

void TestWidget::onParentSet(Widget* parent) {
    const auto* named = dynamic_cast<TestWidget*>(parent);
    note("onParentSet " + (named ? named->name() : std::string("?")));
}

void TestWidget::onChildRemoved(Widget* child) {
    removedChildren.push_back(child);
    note("onChildRemoved");
}

}  // namespace ui::testing
