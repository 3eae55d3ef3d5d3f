// Presents device-independent bitmaps in the SDL window of the platform
// layer.
#pragma once

#include "graphics/display/Screen.h"
#include "platform/SdlPresenter.h"

namespace graphics {

class SdlDibPresenter : public Presenter {
public:
    explicit SdlDibPresenter(const char* title = "Orvalis") : window_(title) {}
    // Into a window the platform layer made (see platform::SdlPresenter).
    explicit SdlDibPresenter(SDL_Window* window) : window_(window) {}

    // Bit-field headers of 16 and 32 bits with the masks of the three pixel
    // formats (or other masks SDL knows); rows dibStride bytes apart,
    // top-down or bottom-up by the height's sign.
    std::int32_t present(const BitmapInfo& info, const void* pixels) override;

    platform::SdlPresenter& window() { return window_; }

private:
    platform::SdlPresenter window_;
};

}  // namespace graphics
