// The window layer's events.  The platform window and the main window raise
// most of them on the window thread; the host carries them to the
// application thread through its queues.  Coordinates are client pixels of
// the main window.
#pragma once

#include <cstdint>

#include "base/collections/ByteBuffer.h"
#include "base/threads/EventHandlers.h"

namespace os {
class Functor;
}

namespace app {

// A key: kind 1 for the named keys (Backspace, Tab, Return, Escape, Space,
// the arrows), 0 for the others; the code; modifiers 2 Control, 4 Shift.
struct KeyEvent : os::EventBase {
    KeyEvent(std::uint8_t kind, std::uint8_t code, std::int32_t modifiers)
        : kind(kind), code(code), modifiers(modifiers) {}
    // The 16-bit key value windows get: kind low, code high.
    std::uint16_t keyValue() const { return static_cast<std::uint16_t>(kind | (code << 8)); }

    std::uint8_t kind;
    std::uint8_t code;
    std::int32_t modifiers;
};

struct KeyDownEvent : os::TypedEvent<KeyDownEvent, KeyEvent> {
    using TypedEvent::TypedEvent;
};
struct KeyUpEvent : os::TypedEvent<KeyUpEvent, KeyEvent> {
    using TypedEvent::TypedEvent;
};

// A typed character; its modifiers carry 8 besides Control and Shift.
struct CharEvent : os::TypedEvent<CharEvent> {
    static constexpr std::int32_t kCharacterFlag = 8;
    CharEvent(char16_t character, std::int32_t modifiers) : character(character), modifiers(modifiers) {}
    char16_t character;
    std::int32_t modifiers;
};

// A request another start of the program handed over.
struct InstanceCommandEvent : os::TypedEvent<InstanceCommandEvent> {
    InstanceCommandEvent(std::uint32_t command, const os::ByteBuffer& data) : command(command), data(data) {}
    std::uint32_t command;
    os::ByteBuffer data;
};

struct HelpRequestEvent : os::TypedEvent<HelpRequestEvent> {};
struct DeviceRemovedEvent : os::TypedEvent<DeviceRemovedEvent> {};
// Raised on the window thread and subscribed to directly, never queued.
struct EraseBackgroundEvent : os::TypedEvent<EraseBackgroundEvent> {};

// A pointer event: the pointer id (1 for the stylus or the mouse, 2 and up
// for the fingers on a touch screen) is the target word the queue merges
// moves by.
struct PointerEvent : os::TargetedEvent {
    PointerEvent(std::int32_t pointerId, std::int32_t x, std::int32_t y)
        : TargetedEvent(static_cast<std::uint32_t>(pointerId)), x(x), y(y) {}
    std::int32_t pointerId() const { return static_cast<std::int32_t>(target()); }
    std::int32_t x;
    std::int32_t y;
};

struct PointerDownEvent : os::TypedEvent<PointerDownEvent, PointerEvent> {
    using TypedEvent::TypedEvent;
};
struct PointerUpEvent : os::TypedEvent<PointerUpEvent, PointerEvent> {
    using TypedEvent::TypedEvent;
};
struct PointerMoveEvent : os::TypedEvent<PointerMoveEvent, PointerEvent> {
    using TypedEvent::TypedEvent;
    // A slow frame must not leave a backlog of stale moves.
    static void postTo(os::EventQueue& queue, PointerMoveEvent* copy, os::EventDispatcher* source) {
        queue.postMove(copy, source, PointerDownEvent::staticClassId());
    }
};
struct SecondaryDownEvent : os::TypedEvent<SecondaryDownEvent, PointerEvent> {
    using TypedEvent::TypedEvent;
};
struct SecondaryUpEvent : os::TypedEvent<SecondaryUpEvent, PointerEvent> {
    using TypedEvent::TypedEvent;
};
struct SecondaryMoveEvent : os::TypedEvent<SecondaryMoveEvent, PointerEvent> {
    using TypedEvent::TypedEvent;
    static void postTo(os::EventQueue& queue, SecondaryMoveEvent* copy, os::EventDispatcher* source) {
        queue.postMove(copy, source, SecondaryDownEvent::staticClassId());
    }
};

// The mouse wheel turned by steps notches (never 0), positive away from the
// user.  Each SDL event is one of these, so notches in opposite directions
// are never merged away.
struct WheelEvent : os::TypedEvent<WheelEvent> {
    explicit WheelEvent(std::int32_t steps) : steps(steps) {}
    std::int32_t steps;
};

struct WindowResizedEvent : os::TypedEvent<WindowResizedEvent> {
    WindowResizedEvent(std::int32_t width, std::int32_t height) : width(width), height(height) {}
    std::int32_t width;
    std::int32_t height;
    // Only the last of a storm of sizes matters.
    static void postTo(os::EventQueue& queue, WindowResizedEvent* copy, os::EventDispatcher* source) {
        queue.postSize(copy, source);
    }
};

struct WindowActivatedEvent : os::TypedEvent<WindowActivatedEvent> {
    WindowActivatedEvent(std::int32_t width, std::int32_t height) : width(width), height(height) {}
    std::int32_t width;
    std::int32_t height;
};

struct SurfaceCreatedEvent : os::TypedEvent<SurfaceCreatedEvent> {};
struct SurfaceDestroyedEvent : os::TypedEvent<SurfaceDestroyedEvent> {};
struct WindowDeactivatedEvent : os::TypedEvent<WindowDeactivatedEvent> {};
struct CloseRequestEvent : os::TypedEvent<CloseRequestEvent> {};

struct ApplicationMessageEvent : os::TypedEvent<ApplicationMessageEvent> {
    ApplicationMessageEvent(std::int32_t id, std::intptr_t parameter) : id(id), parameter(parameter) {}
    std::int32_t id;
    std::intptr_t parameter;
};

// Raised by the host on the application's own dispatcher, delivered directly.
struct ApplicationResumedEvent : os::TypedEvent<ApplicationResumedEvent> {};
struct ApplicationSuspendedEvent : os::TypedEvent<ApplicationSuspendedEvent> {};
struct SceneSurfaceBoundEvent : os::TypedEvent<SceneSurfaceBoundEvent> {};

}  // namespace app
