#include "platform/SdlPresenter.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/XErrorFilter.h"

namespace platform {

SdlPresenter::SdlPresenter(const char* title) : title_(title ? title : "") {
    installXErrorFilter();
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

SdlPresenter::SdlPresenter(SDL_Window* window) : ownsWindow_(false), window_(window) {
    video_ = window_ != nullptr && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Now, while the window may still be hidden: whatever the renderer
    // changes about the window is done before anyone sees it.
    if (video_) makeRenderer();
}

SdlPresenter::~SdlPresenter() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_ && ownsWindow_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::uint32_t SdlPresenter::pixelFormatFor(std::int32_t bitCount, std::uint32_t red, std::uint32_t green,
                                           std::uint32_t blue) {
    if (bitCount == 32 && red == 0xFF && green == 0xFF00 && blue == 0xFF0000)
        return SDL_PIXELFORMAT_ABGR8888;  // bytes R, G, B, A in memory
    if (bitCount == 16 && red == 0xF800 && green == 0x07E0 && blue == 0x001F) return SDL_PIXELFORMAT_RGB565;
    if (bitCount == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F) return SDL_PIXELFORMAT_RGB555;
    if (bitCount != 16 && bitCount != 24 && bitCount != 32) return SDL_PIXELFORMAT_UNKNOWN;
    return SDL_MasksToPixelFormatEnum(bitCount, red, green, blue, 0);
}

bool SdlPresenter::makeRenderer() {
    if (renderer_) return true;
    // The frame is drawn in memory and only copied: the software renderer
    // over the window's own buffer (shared memory on X11) does that without
    // GL.  An accelerated renderer loads and starts a GL driver first (where
    // the machine has none, a software rasteriser with its compiler and a
    // thread per core), which took most of a start's way to its main
    // window, and makes SDL destroy the window and put a GL window in its
    // place.
    // Nor may the window's buffer ask GL whether it is fast (SDL's default
    // on Linux opens a test window and a context for that); a setting in
    // the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    // A video driver that cannot give the window a buffer of its own
    // shows frames only through a renderer of its own choosing.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    return renderer_ != nullptr;
}

bool SdlPresenter::prepare(std::int32_t width, std::int32_t height, std::uint32_t format) {
    if (!window_) {
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                   height, SDL_WINDOW_SHOWN);
        if (!window_) return false;
    } else if (ownsWindow_ && (width != width_ || height != height_)) {
        SDL_SetWindowSize(window_, width, height);
    }
    if (!makeRenderer()) return false;
    if (texture_ && (width != width_ || height != height_ || format != format_)) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (!texture_) {
        texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) return false;
        // The frame's alpha byte is not a transparency of the window.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    width_ = width;
    height_ = height;
    format_ = format;
    return true;
}

bool SdlPresenter::copyTexture() const {
    // A window of our own has the frame's size; another's keeps its size and
    // shows the frame unscaled in its corner.
    const SDL_Rect place{0, 0, width_, height_};
    return SDL_RenderCopy(renderer_, texture_, nullptr, ownsWindow_ ? nullptr : &place) == 0;
}

bool SdlPresenter::coversOutput() const {
    if (ownsWindow_) return true;
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
    return width <= width_ && height <= height_;
}

std::int32_t SdlPresenter::present(const FrameDescription& frame) {
    if (!video_ || !frame.pixels || frame.width <= 0 || frame.height <= 0) return 0;
    const std::uint32_t format =
        pixelFormatFor(frame.bitCount, frame.redMask, frame.greenMask, frame.blueMask);
    if (format == SDL_PIXELFORMAT_UNKNOWN) return 0;
    const std::int64_t rowBytes = static_cast<std::int64_t>(frame.width) * (frame.bitCount / 8);
    const std::int64_t stride = frame.stride < 0 ? -frame.stride : frame.stride;
    if (stride < rowBytes) return 0;
    if (!prepare(frame.width, frame.height, format)) return 0;

    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return 0;
    const auto* source = static_cast<const std::uint8_t*>(frame.pixels);
    auto* dest = static_cast<std::uint8_t*>(target);
    for (std::int32_t y = 0; y < frame.height; ++y)
        std::memcpy(dest + static_cast<std::int64_t>(y) * pitch, source + y * frame.stride,
                    static_cast<std::size_t>(rowBytes));
    SDL_UnlockTexture(texture_);

    // The copy replaces every pixel it covers (no blending): only a window
    // larger than the frame has anything left to clear.
    if (!coversOutput()) SDL_RenderClear(renderer_);
    if (!copyTexture()) return 0;
    SDL_RenderPresent(renderer_);
    shown_ = true;
    return frame.height;
}

bool SdlPresenter::readBack(void* rgba, std::int32_t pitch) const {
    if (!shown_ || !renderer_ || !rgba) return false;
    // Read what the texture holds: the window's own buffer is undefined
    // after a presentation.
    SDL_RenderClear(renderer_);
    if (!copyTexture()) return false;
    const SDL_Rect all{0, 0, width_, height_};
    return SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ABGR8888, rgba, pitch) == 0;
}

}  // namespace platform
