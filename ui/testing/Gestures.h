// The gestures widget tests perform: taps, drags, clicks and keys, delivered
// the way the dialog delivers them, so that every test drives its widgets
// alike.  Gestures that post commands return them, owned past the events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"

namespace app {
class Window;
}

namespace ui::testing {

// The commands an event posted, taken over from it.
class Posted {
public:
    Posted() = default;
    explicit Posted(UIEvent& event);

    // Takes the event's commands over after those already held.
    void append(UIEvent& event);

    std::size_t size() const { return commands_.size(); }
    bool empty() const { return commands_.empty(); }
    const Command& operator[](std::size_t i) const { return *commands_[i]; }

    // The commands of one kind, in posting order.
    template <class T>
    std::vector<const T*> of() const {
        std::vector<const T*> out;
        for (const auto& command : commands_)
            if (const auto* c = dynamic_cast<const T*>(command.get())) out.push_back(c);
        return out;
    }

private:
    std::vector<std::unique_ptr<Command>> commands_;
};

// One event at a point straight into the widget's handleEvent; the point
// is also the event's current one.  Whether it was handled.
bool send(Widget& widget, std::int32_t type, Point at);
// One drag step from one point to the next.  Whether it was handled.
bool dragStep(Widget& widget, Point from, Point to);

// A press, a release and a click at one point into the widget.  The
// click's commands.
Posted tap(Widget& widget, Point at);
// A press at `from`, a drag step to each move, and the release where the
// last step ended.
void drag(Widget& widget, Point from, const std::vector<Point>& moves);

// A click offered from the root down the tree, aimed at the target when
// there is one.  Its commands.
Posted click(Widget* root, Point at, Widget* target = nullptr);
// A click with no position, aimed at the target.
Posted click(Widget* root, Widget* target);

// A press offered from the root; when some widget took it, the release and
// the click at the same point aimed at that widget.  The click's commands
// (none when the press was not taken).
Posted tapTaken(Widget* root, Point at);
// A press at one point and a release at another, both offered from the
// root.  The release's commands.
Posted pressRelease(Widget* root, Point down, Point up);

// What typing into a widget did: how many characters it took, and the
// commands they posted, in typing order.
struct Typed {
    std::size_t taken = 0;
    Posted posted;
};

// The text typed into the widget: one character event for each UTF-16 unit,
// straight into its handleEvent.  Only a focused widget, the widget itself or
// one below it, takes them.
Typed typeText(Widget& widget, std::u16string_view text);

// A tap on a window: the pointer down and up at one point.
void tap(app::Window& window, Point at);
// A key on a window: down and up.
void pressKey(app::Window& window, std::uint16_t key);
// The text typed on a window, one UTF-16 unit at a time.  How many
// characters it took.
std::size_t typeText(app::Window& window, std::u16string_view text);

}  // namespace ui::testing
