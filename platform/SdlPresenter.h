// Shows frames in an SDL2 window through a streaming texture.  The window is
// opened on the first frame at the frame's size and follows later sizes;
// or the presenter draws into a window that someone else made, which then
// keeps its own size and gets each frame at (0, 0), unscaled.
// Works headless under SDL's offscreen or dummy video driver.
//
// Frames are described plainly (size, bits per pixel, channel masks, row
// stride, pixels) so that the drawing code above can adapt its own headers.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

struct FrameDescription {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitCount = 0;  // 16 or 32
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    // Bytes from one row to the next; negative for rows stored bottom-up
    // (pixels then points at the top row, the last in memory).
    std::int64_t stride = 0;
    const void* pixels = nullptr;
};

class SdlPresenter {
public:
    explicit SdlPresenter(const char* title = "Orvalis");
    // Into the window, which must outlive the presenter; on the thread that
    // made it, best before the window is shown.
    explicit SdlPresenter(SDL_Window* window);
    ~SdlPresenter();
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    // Copies the frame into the window.  Returns the number of rows shown,
    // 0 when the frame cannot be shown (unknown layout, no video).
    std::int32_t present(const FrameDescription& frame);

    // The last frame shown, read back as bytes R, G, B, A (alpha 255) into
    // width x height pixels with the given row pitch; false when nothing was
    // shown or the renderer cannot read.
    bool readBack(void* rgba, std::int32_t pitch) const;

    // The SDL pixel format the masks map to; 0 (unknown) when none does.
    static std::uint32_t pixelFormatFor(std::int32_t bitCount, std::uint32_t red, std::uint32_t green,
                                        std::uint32_t blue);

private:
    bool makeRenderer();
    bool prepare(std::int32_t width, std::int32_t height, std::uint32_t format);
    bool copyTexture() const;
    // Whether the frame's copy reaches every pixel of the renderer's output.
    bool coversOutput() const;

    std::string title_;
    bool video_ = false;
    bool ownsWindow_ = true;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t format_ = 0;
    bool shown_ = false;
};

}  // namespace platform
