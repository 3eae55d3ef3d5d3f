// The input record that travels through a widget tree: a type, an optional
// position, an optional target, the handled flag and the commands the
// handlers post for their dialog to run afterwards.
#pragma once

#include <cstdint>

#include "base/collections/PtrArray.h"
#include "base/collections/Vector.h"
#include "base/geometry/Geometry.h"

namespace ui {

class Widget;

// What a handler asks its dialog to do once the event has been delivered.
class Command {
public:
    Command(std::int32_t commandId, std::intptr_t commandValue) : id(commandId), value(commandValue) {}
    Command(std::int32_t commandId, const Widget* sender)
        : id(commandId), value(reinterpret_cast<std::intptr_t>(sender)) {}
    virtual ~Command();

    std::int32_t id;
    // The posting widget for the commands of the base classes.
    std::intptr_t value;
};

class UIEvent {
public:
    // The event types; each reaches the handler named after it.
    enum Type : std::int32_t {
        kClick = 1,
        kLongTap = 2,
        kDrag = 3,
        kKey = 4,
        kPress = 5,
        kRelease = 6,
        kBlink = 7,
        kActivate = 8,
        kType9 = 9,
        kFocusOut = 10,
        kFocusIn = 11,
        kChar = 12,
        kHold = 13,
        kFling = 14,
    };
    // The command a widget posts when the focus arrives on it.
    static constexpr std::int32_t kFocusEnteredCommand = 26;

    // Out of line: a constructor that throws destroys the held widgets'
    // list, which needs the whole widget.
    explicit UIEvent(std::int32_t eventType);
    UIEvent(std::int32_t eventType, const os::Point& position);
    UIEvent(const UIEvent&) = delete;
    UIEvent& operator=(const UIEvent&) = delete;
    // Deletes the commands still held.
    ~UIEvent();

    void setPosition(const os::Point& position) {
        x = position.x;
        y = position.y;
        hasPosition = 1;
    }
    os::Point position() const { return {x, y}; }

    // The event owns the command from here on.  The first command of a
    // gesture (clickDone 0) plays the key click.  Does not set handled.
    void postCommand(Command* command);
    // Posts from's commands into to, in order, and leaves from's list empty.
    static void transferCommands(UIEvent& from, UIEvent& to);

    std::int32_t type;
    std::int32_t x = 0;
    std::int32_t y = 0;
    os::Vector<Command*> commands;
    std::uint8_t clickDone = 1;
    // Null: routed by position.
    Widget* target = nullptr;
    std::uint8_t handled = 0;
    std::uint8_t hasPosition = 0;
    // Every widget the event was offered to, in order.
    os::PtrArray<Widget> path;

    // Drags: the current and the previous pointer position.
    os::Point current;
    os::Point previous;
    // Keys: the key word, virtual-key code in the high byte; characters: the
    // UTF-16 code unit.
    std::uint16_t key = 0;
    // Blinks: 0 or 1.
    std::uint8_t phase = 0;
    // Focus moves: the widget receiving (focus out) or losing (focus in) it.
    Widget* other = nullptr;
    // Flings, as the window layer measures them (pixels per millisecond).
    float velocityX = 0;
    float velocityY = 0;
};

// The release the map window sends to the widget that still holds the
// pointer when the window becomes active again: a plain event of type
// kRelease, addressed by whoever sends it.
class ReleaseEvent : public UIEvent {
public:
    ReleaseEvent() : UIEvent(kRelease) {}
};

}  // namespace ui
