// What the screen looks like, and how a finished frame reaches it.
//
// The window layer answers the screen questions through a WindowHost that it
// installs at start-up; until then (and in tools and tests) a host configured
// from the environment answers:
//   ORVALIS_SCREEN        "WxH", e.g. "480x272"       (default 800x480)
//   ORVALIS_DPI           dots per inch               (default 96)
//   ORVALIS_PIXEL_FORMAT  1 Argb32, 2 Rgb565, 3 Rgb555 (default 1)
// A value that does not parse, or is out of range, gives its default.
//
// DibOutput hands a painter's pixels, described by a device-independent
// bitmap header, to a Presenter: the SDL window (SdlDibPresenter) or a
// recording one in tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace graphics {

class Painter;

struct ScreenMetrics {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dpi = 0;
};

class WindowHost {
public:
    virtual ~WindowHost();
    // Width and height in pixels and dots per inch.
    virtual ScreenMetrics metrics() const = 0;
    // 1, 2 or 3 (PixelFormat), decided once when the host is built.
    virtual std::int32_t pixelFormat() const = 0;

    // The host that answers the screen questions: the installed one, else
    // the one configured from the environment.
    static WindowHost& current();
    // Not owned; it must outlive its installation.  Null goes back to the
    // configured host.
    static void install(WindowHost* host);
};

// The host of tools, tests and start-up, configured by the variables above.
class ConfiguredWindowHost : public WindowHost {
public:
    static constexpr std::int32_t kDefaultWidth = 800;
    static constexpr std::int32_t kDefaultHeight = 480;
    static constexpr std::int32_t kDefaultDpi = 96;
    static constexpr std::int32_t kDefaultPixelFormat = 1;

    // Each text may be null (default): "WxH", the dots per inch, the format.
    ConfiguredWindowHost(const char* screen, const char* dpi, const char* pixelFormat);
    static ConfiguredWindowHost fromEnvironment();

    ScreenMetrics metrics() const override { return metrics_; }
    std::int32_t pixelFormat() const override { return pixelFormat_; }

private:
    ScreenMetrics metrics_;
    std::int32_t pixelFormat_;
};

namespace ScreenInfo {
// For painters that must match the screen (screenshots, off-screen frames).
std::int32_t pixelFormat();
// dpi is written only when given.
void screenSize(std::int32_t& width, std::int32_t& height, std::int32_t* dpi = nullptr);
// The display scale (1 by default): lengths in screen pixels are lengths
// divided by it.
void setScale(float scale);
float scale();
// length / scale, rounded to the nearest pixel.
std::int32_t toPixels(float length);
}  // namespace ScreenInfo

// A device-independent bitmap header: 40 bytes of header, then three masks.
struct BitmapInfo {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;  // negative: rows top-down
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
    std::uint32_t redMask;
    std::uint32_t greenMask;
    std::uint32_t blueMask;
};
static_assert(offsetof(BitmapInfo, redMask) == 40 && sizeof(BitmapInfo) == 52);

constexpr std::uint32_t kBitFields = 3;

// Bytes a row of a device-independent bitmap: rows padded to 4 bytes.
constexpr std::int64_t dibStride(std::int32_t width, std::int32_t bitCount) {
    return (static_cast<std::int64_t>(width) * bitCount + 31) / 32 * 4;
}

// Where presented frames go.
class Presenter {
public:
    virtual ~Presenter();
    // Shows the rows of pixels that info describes (dibStride bytes apart,
    // top-down when biHeight is negative).  Returns the number of scan lines
    // copied, 0 on failure.
    virtual std::int32_t present(const BitmapInfo& info, const void* pixels) = 0;
};

namespace DibOutput {
// The header of the painter's surface as it is presented.
void describe(const Painter& painter, BitmapInfo& info);
// Describes the surface and hands it with its pixels to the presenter.
// Rows whose stride is not the one the header implies are repacked first.
// Returns the presenter's result; 0 for a surface without pixels.
std::int32_t present(const Painter& painter, Presenter& presenter);
}  // namespace DibOutput

}  // namespace graphics
