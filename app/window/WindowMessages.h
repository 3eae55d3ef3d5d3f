// The messages of the main window: the window thread's own numbers for what
// the windowing system tells it, the names registered for work that other
// threads hand to the window thread, and the packing of their two words.
#pragma once

#include <cstdint>

namespace app {

// What the system tells the window.  Registered messages are numbered from
// kFirstRegisteredMessage up, so they never meet these.
enum WindowMessage : std::uint32_t {
    kMessageCreate = 1,
    kMessageDestroy,
    // wParam: kInactive, kActive or kClickActive.
    kMessageActivate,
    // wParam 0: the window is shown as inactive; anything else: as active.
    kMessageNcActivate,
    // wParam: kShowWindowFlag, kHideWindowFlag or neither (moved or sized).
    kMessageWindowPosChanged,
    kMessagePaint,
    kMessageEraseBackground,
    kMessageClose,
    // lParam: packPoint (x, y); wParam of the move: kPrimaryHeld | kSecondaryHeld.
    kMessagePointerDown,
    kMessagePointerUp,
    kMessagePointerMove,
    kMessageSecondaryDown,
    kMessageSecondaryUp,
    // wParam: the virtual key; lParam: packKeyState.  The system keys are
    // those pressed with Alt.
    kMessageKeyDown,
    kMessageKeyUp,
    kMessageSysKeyDown,
    kMessageSysKeyUp,
    // wParam: one UTF-16 unit.
    kMessageChar,
    kMessageHelp,
    // wParam: what changed (kDeviceRemoveComplete).
    kMessageDeviceChange,
    // wParam: the command; lParam: the payload, an os::ByteBuffer.
    kMessageCopyData,
    // Another thread's setBounds; lParam: the payload, an os::Rect.
    kMessageSetBounds,
    // wParam: packWheelSteps, the notches turned (positive away from the
    // user).
    kMessageWheel,
    // wParam: the finger (the platform's id of it, the same from touch to
    // lift); lParam: packPoint (x, y).
    kMessageTouchDown,
    kMessageTouchMove,
    kMessageTouchUp,
};

// Activation states of kMessageActivate.
constexpr std::uintptr_t kInactive = 0;
constexpr std::uintptr_t kActive = 1;
constexpr std::uintptr_t kClickActive = 2;

// Flags of kMessageWindowPosChanged.
constexpr std::uintptr_t kShowWindowFlag = 0x40;
constexpr std::uintptr_t kHideWindowFlag = 0x80;

// Buttons held during kMessagePointerMove.
constexpr std::uintptr_t kPrimaryHeld = 1;
constexpr std::uintptr_t kSecondaryHeld = 2;

// kMessageDeviceChange: a device was removed.
constexpr std::uintptr_t kDeviceRemoveComplete = 0x8004;

// Show commands of the registered show message.
constexpr std::uintptr_t kShowHide = 0;
constexpr std::uintptr_t kShowNormal = 1;
constexpr std::uintptr_t kShowMinimize = 6;

// x and y in the low and high 16 bits, each read back sign-extended.
constexpr std::intptr_t packPoint(std::int32_t x, std::int32_t y) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                                      ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}
constexpr std::int32_t pointX(std::intptr_t lParam) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(lParam) & 0xFFFFu);
}
constexpr std::int32_t pointY(std::intptr_t lParam) {
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFFu);
}

// A signed count in an unsigned word and back.
constexpr std::uintptr_t packWheelSteps(std::int32_t steps) {
    return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(steps));
}
constexpr std::int32_t wheelSteps(std::uintptr_t wParam) {
    return static_cast<std::int32_t>(static_cast<std::intptr_t>(wParam));
}

// Key state word: the repeat count in the low 16 bits, bit 29 when Alt is
// held, bit 30 when the key was already down.
constexpr std::uint32_t kKeyAltBit = 1u << 29;
constexpr std::uint32_t kKeyWasDownBit = 1u << 30;
constexpr std::intptr_t packKeyState(std::uint32_t repeatCount, bool alt, bool wasDown) {
    return static_cast<std::intptr_t>((repeatCount & 0xFFFFu) | (alt ? kKeyAltBit : 0u) |
                                      (wasDown ? kKeyWasDownBit : 0u));
}

constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;

// The process-wide number of the name: the same name always gives the same
// number, different names different ones.  Any thread.
std::uint32_t registerWindowMessage(const char16_t* name);

// The five registered messages, numbered by static initialisers.
namespace messages {
// Ends the message loop.
std::uint32_t closeWindow();
// lParam: the payload, an os::String: the window's new title.
std::uint32_t updateTitle();
// Starts the application thread.
std::uint32_t startOsMain();
// wParam: kShowHide, kShowNormal or kShowMinimize.
std::uint32_t showWindow();
// Repaints the window now.
std::uint32_t updateWindow();
}  // namespace messages

}  // namespace app
