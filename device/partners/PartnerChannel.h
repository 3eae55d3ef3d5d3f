// What the voice prompt notices need of the system: the partner programs'
// windows, found by title or reached all at once, and the partner audio
// device that takes a control value.
#pragma once

#include <cstdint>

namespace os {
class String;
}

namespace device {

class PartnerChannel {
public:
    using WindowId = std::uintptr_t;
    // Every top-level window.
    static constexpr WindowId kBroadcast = 0xFFFF;
    static constexpr WindowId kNoWindow = 0;

    virtual ~PartnerChannel();
    // The number of a message name, the same for the same name.
    virtual std::uint32_t registerMessage(const char16_t* name) = 0;
    // The top-level window whose title is exactly title; kNoWindow when none.
    virtual WindowId findWindow(const os::String& title) = 0;
    // Posts without waiting for the window to handle it.
    virtual void postMessage(WindowId target, std::uint32_t message, std::int32_t wParam,
                             std::int32_t lParam) = 0;
    // Opens the named device, sends it the control code with the 4-byte
    // value and closes it.  False when the device cannot be opened.
    virtual bool controlDevice(const char16_t* name, std::uint32_t code, std::uint32_t value) = 0;
};

// This desktop has no partner programs that listen for the notices, and no
// partner audio device: no window is found, what is posted reaches nobody
// and the device never opens.  Message names are numbered as the window
// layer numbers them.
class NoPartners final : public PartnerChannel {
public:
    std::uint32_t registerMessage(const char16_t* name) override;
    WindowId findWindow(const os::String&) override { return kNoWindow; }
    void postMessage(WindowId, std::uint32_t, std::int32_t, std::int32_t) override {}
    bool controlDevice(const char16_t*, std::uint32_t, std::uint32_t) override { return false; }

    static NoPartners& instance();
};

}  // namespace device
