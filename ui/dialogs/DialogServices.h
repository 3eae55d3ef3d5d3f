// What dialogs need of the application beyond the toolkit's seams: timers,
// update requests that can ask for continuous redrawing, the deferred
// application messages and the image cache's pending-frame byte.  The notice
// after a skin or day/night change comes through app::AppListener
// (app/core/AppListener.h).
// Each hook does nothing (or answers 0) until the application installs it;
// tests install fakes.  Application thread only.
#pragma once

#include <cstdint>

namespace os {
class Functor;
class String;
}  // namespace os

namespace ui {

class DialogServices {
public:
    using UpdateRequest = void (*)(bool continuous);
    using DeferredMessages = void (*)();

    // Without an installed request the toolkit's plain repaint request goes.
    static void setUpdateRequest(UpdateRequest request) { updateRequest_ = request; }
    static UpdateRequest updateRequest() { return updateRequest_; }
    static void requestUpdate(bool continuous = false);

    static void setDeferredMessages(DeferredMessages post) { deferredMessages_ = post; }
    static DeferredMessages deferredMessages() { return deferredMessages_; }
    static void postDeferredMessages() {
        if (deferredMessages_) deferredMessages_();
    }

    // The image cache's byte that tells a frame is still being produced.
    static std::uint8_t imagePendingFrame() { return imagePendingFrame_; }
    static void setImagePendingFrame(std::uint8_t value) { imagePendingFrame_ = value; }

private:
    static inline UpdateRequest updateRequest_ = nullptr;
    static inline DeferredMessages deferredMessages_ = nullptr;
    static inline std::uint8_t imagePendingFrame_ = 0;
};

}  // namespace ui
