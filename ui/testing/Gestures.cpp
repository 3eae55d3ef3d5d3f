#include "ui/testing/Gestures.h"

#include <utility>

#include "app/window/Window.h"

namespace ui::testing {

Posted::Posted(UIEvent& event) { append(event); }

void Posted::append(UIEvent& event) {
    // Taken out of the event first, so that its destructor no longer owns them.
    os::Vector<Command*> taken(std::move(event.commands));
    for (Command* command : taken) commands_.emplace_back(command);
}

bool send(Widget& widget, std::int32_t type, Point at) {
    UIEvent event(type, at);
    event.current = at;
    widget.handleEvent(event);
    return event.handled != 0;
}

bool dragStep(Widget& widget, Point from, Point to) {
    UIEvent event(UIEvent::kDrag, to);
    event.previous = from;
    event.current = to;
    widget.handleEvent(event);
    return event.handled != 0;
}

Posted tap(Widget& widget, Point at) {
    send(widget, UIEvent::kPress, at);
    send(widget, UIEvent::kRelease, at);
    UIEvent click(UIEvent::kClick, at);
    click.current = at;
    widget.handleEvent(click);
    return Posted(click);
}

void drag(Widget& widget, Point from, const std::vector<Point>& moves) {
    send(widget, UIEvent::kPress, from);
    Point last = from;
    for (const Point& p : moves) {
        dragStep(widget, last, p);
        last = p;
    }
    send(widget, UIEvent::kRelease, last);
}

Posted click(Widget* root, Point at, Widget* target) {
    UIEvent event(UIEvent::kClick, at);
    event.target = target;
    Widget::offerEvent(root, event);
    return Posted(event);
}

Posted click(Widget* root, Widget* target) {
    UIEvent event(UIEvent::kClick);
    event.target = target;
    Widget::offerEvent(root, event);
    return Posted(event);
}

Posted tapTaken(Widget* root, Point at) {
    UIEvent press(UIEvent::kPress, at);
    Widget::offerEvent(root, press);
    if (!press.handled) return {};
    UIEvent release(UIEvent::kRelease, at);
    release.target = press.target;
    Widget::offerEvent(root, release);
    return click(root, at, press.target);
}

Posted pressRelease(Widget* root, Point down, Point up) {
    UIEvent press(UIEvent::kPress, down);
    Widget::offerEvent(root, press);
    UIEvent release(UIEvent::kRelease, up);
    Widget::offerEvent(root, release);
    return Posted(release);
}

Typed typeText(Widget& widget, std::u16string_view text) {
    Typed typed;
    for (char16_t unit : text) {
        UIEvent event(UIEvent::kChar);
        event.key = static_cast<std::uint16_t>(unit);
        widget.handleEvent(event);
        if (event.handled) ++typed.taken;
        typed.posted.append(event);
    }
    return typed;
}

void tap(app::Window& window, Point at) {
    window.pointerDown(at.x, at.y);
    window.pointerUp(at.x, at.y);
}

void pressKey(app::Window& window, std::uint16_t key) {
    window.keyDown(key);
    window.keyUp(key);
}

std::size_t typeText(app::Window& window, std::u16string_view text) {
    std::size_t taken = 0;
    for (char16_t unit : text)
        if (window.charInput(unit)) ++taken;
    return taken;
}

}  // namespace ui::testing
