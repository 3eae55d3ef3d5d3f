// Everything tied to the windowing system that is not a drawing surface:
// the keyboard and system events of the main window, message boxes, the
// wait cursor, the three-answer question, hand-over to other running
// instances, the display, and the table of optional platform extensions.
// Other areas reach it only through instance() and these operations.
#pragma once

#include <cstdint>
#include <memory>

#include "base/collections/PtrArray.h"
#include "base/threads/EventDispatcher.h"

namespace os {
class String;
}

namespace app {

class Display;

// An optional service of the platform (audio output, music player, FM
// transmitter, link source).  Slots are numbered during start-up; the
// program fills the link source's.
class PlatformExtension {
public:
    virtual ~PlatformExtension() = default;
};

// A native window registered with the platform window besides the main one.
class RegisteredNativeWindow {
public:
    virtual ~RegisteredNativeWindow() = default;
    virtual void minimize() = 0;
};

class PlatformWindow {
public:
    // Answers of askYesNoNever.
    static constexpr std::int32_t kYes = 0;
    static constexpr std::int32_t kNo = 1;
    static constexpr std::int32_t kNever = 2;

    // Null before the constructor ran and after the destructor.
    static PlatformWindow* instance();

    PlatformWindow();
    virtual ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    virtual os::EventDispatcher& eventDispatcher() { return events_; }
    virtual Display* display() = 0;
    virtual void setWaitCursor(bool) {}
    // Block the calling thread until the user answers.
    virtual void messageBox(const os::String& caption, const os::String& text) = 0;
    virtual std::int32_t askYesNoNever(const os::String& caption, const os::String& text,
                                       const os::String& yes, const os::String& no,
                                       const os::String& never) = 0;
    virtual void sendToOtherInstances(std::uint32_t, const void*, std::uint32_t) {}
    virtual void notify(std::int32_t) {}
    // Ends the message loop; any thread.
    virtual void close() = 0;

    // The extension in the slot, or null.
    PlatformExtension* extension(std::uint32_t slot);
    // Puts the extension in the slot, deleting what was there; a slot that
    // was never numbered is ignored (the extension goes).
    void setExtension(std::uint32_t slot, std::unique_ptr<PlatformExtension> extension);
    // Each call numbers the next slot; call it from a static initialiser.
    static std::uint32_t nextExtensionSlot();
    static std::uint32_t extensionSlotCount();

    os::PtrArray<RegisteredNativeWindow>& nativeWindows() { return nativeWindows_; }

private:
    os::EventDispatcher events_;
    os::PtrArray<RegisteredNativeWindow> nativeWindows_{true};
    os::PtrArray<PlatformExtension> extensions_{true};
};

}  // namespace app
