/*
 * Answers what the screen is like and turns a painter's surface into a bitmap header plus rows for
 * a Presenter. ScreenInfo asks WindowHost::current on each call, so installing a host changes its
 * answers at once. DibOutput::present describes the surface, refuses one it cannot read, and
 * repacks the rows when their spacing differs from what the header implies. The installed host and
 * the display scale are shared by the whole process.
 */
#include "graphics/display/Screen.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/collections/Vector.h"
#include "graphics/raster/core/Painter.h"

namespace graphics {

namespace {

// Null means the configured host answers. The release store in install pairs with the acquire load
// in current, so a thread that sees the pointer also sees the host as it was built before
// installation.
std::atomic<WindowHost*> gInstalledHost{nullptr};

// Decimal digits only, whole text, within [low, high]; anything else fails.
// No locale, no sign, no spaces.
bool parseNumber(const char* begin, const char* end, std::int32_t low, std::int32_t high, std::int32_t& out) {
    if (begin == end) return false;
    std::int64_t v = 0;
    for (const char* p = begin; p != end; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        // Tested after each digit, so v is at most high when it is next multiplied: an overlong
        // text fails early instead of overflowing.
        if (v > high) return false;
    }
    if (v < low) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool parseNumber(const char* text, std::int32_t low, std::int32_t high, std::int32_t& out) {
    return text && parseNumber(text, text + std::strlen(text), low, high, out);
}

// Bounds that any screen, real or imagined, stays inside; they also keep
// width x height x 4 far from overflowing.
constexpr std::int32_t kMaxSide = 16384;
constexpr std::int32_t kMaxDpi = 10000;

}  // namespace

WindowHost::~WindowHost() = default;

WindowHost& WindowHost::current() {
    if (WindowHost* host = gInstalledHost.load(std::memory_order_acquire)) return *host;
    // Built by the first call that finds no installed host. The environment is read that once, so
    // later changes to the variables do not reach this host.
    static ConfiguredWindowHost configured = ConfiguredWindowHost::fromEnvironment();
    return configured;
}

void WindowHost::install(WindowHost* host) { gInstalledHost.store(host, std::memory_order_release); }

ConfiguredWindowHost::ConfiguredWindowHost(const char* screen, const char* dpi, const char* pixelFormat)
    : pixelFormat_(kDefaultPixelFormat) {
    metrics_.width = kDefaultWidth;
    metrics_.height = kDefaultHeight;
    metrics_.dpi = kDefaultDpi;
    if (screen) {
        const char* end = screen + std::strlen(screen);
        const char* x = std::strchr(screen, 'x');
        std::int32_t w = 0;
        std::int32_t h = 0;
        // Both sides must parse before either is stored, so "320x" cannot pair a new width with
        // the default height. The split is at the first x, which makes "640x480x2" fail on
        // "480x2".
        if (x && parseNumber(screen, x, 1, kMaxSide, w) && parseNumber(x + 1, end, 1, kMaxSide, h)) {
            metrics_.width = w;
            metrics_.height = h;
        }
    }
    // A failed parse leaves its output untouched, so the defaults set above survive and the
    // results can be ignored.
    parseNumber(dpi, 1, kMaxDpi, metrics_.dpi);
    parseNumber(pixelFormat, 1, 3, pixelFormat_);
}

ConfiguredWindowHost ConfiguredWindowHost::fromEnvironment() {
    return ConfiguredWindowHost(std::getenv("ORVALIS_SCREEN"), std::getenv("ORVALIS_DPI"),
                                std::getenv("ORVALIS_PIXEL_FORMAT"));
}

std::int32_t ScreenInfo::pixelFormat() { return WindowHost::current().pixelFormat(); }

void ScreenInfo::screenSize(std::int32_t& width, std::int32_t& height, std::int32_t* dpi) {
    const ScreenMetrics m = WindowHost::current().metrics();
    width = m.width;
    height = m.height;
    if (dpi) *dpi = m.dpi;
}

namespace {
float screenScale = 1.0f;
}  // namespace

// Zero, negative values and NaN all fail the comparison and become 1, so toPixels can divide
// without a check.
void ScreenInfo::setScale(float scale) { screenScale = scale > 0.0f ? scale : 1.0f; }

float ScreenInfo::scale() { return screenScale; }

std::int32_t ScreenInfo::toPixels(float length) { return static_cast<std::int32_t>(length / screenScale + 0.5f); }

Presenter::~Presenter() = default;

void DibOutput::describe(const Painter& painter, BitmapInfo& info) {
    const Surface& s = *painter.target;
    info.biSize = 40;
    info.biWidth = s.width;
    info.biHeight = -s.height;
    info.biPlanes = 1;
    // Palette surfaces hold one index byte a pixel, whatever their format says; the masks below
    // still follow the format.
    info.biBitCount = static_cast<std::uint16_t>(s.palette ? 8 : 8 * s.bytesPerPixel);
    info.biCompression = kBitFields;
    info.biSizeImage = 0;
    info.biXPelsPerMeter = 0;
    info.biYPelsPerMeter = 0;
    info.biClrUsed = 3;
    info.biClrImportant = 0;
    switch (s.format) {
    case Rgb565:
        info.redMask = 0xF800;
        info.greenMask = 0x07E0;
        info.blueMask = 0x001F;
        break;
    case Rgb555:
        info.redMask = 0x7C00;
        info.greenMask = 0x03E0;
        info.blueMask = 0x001F;
        break;
    default:
        info.redMask = 0x000000FF;
        info.greenMask = 0x0000FF00;
        info.blueMask = 0x00FF0000;
        break;
    }
}

std::int32_t DibOutput::present(const Painter& painter, Presenter& presenter) {
    // Filled whole before every presentation; kept on the stack so that two
    // presenting threads could not see each other's header.
    BitmapInfo info;
    describe(painter, info);

    const Surface& s = *painter.target;
    if (!s.pixels || s.width <= 0 || s.height <= 0 || info.biBitCount == 0) return 0;
    // A surface whose rows do not fit its block is not read at all.
    if (s.stride <= 0 || static_cast<std::int64_t>(s.stride) * s.height > s.capacity) return 0;

    // Three 16-bit pixels take 48 bits: (48 + 31) / 32 * 4 = 8 bytes, two of them padding.
    const std::int64_t stride = dibStride(s.width, info.biBitCount);
    if (stride == s.stride) return presenter.present(info, s.pixels);

    // An explicit stride: the rows go out in the spacing the header implies.
    os::Vector<std::uint8_t> rows;
    const std::int64_t total = stride * s.height;
    if (total > 0x7FFFFFFF || !rows.resize(static_cast<std::uint32_t>(total))) return 0;
    // The smaller spacing keeps the copy inside both the source row and the packed row.
    const std::size_t copy = static_cast<std::size_t>(stride < s.stride ? stride : s.stride);
    for (std::int32_t y = 0; y < s.height; ++y)
        std::memcpy(rows.data() + static_cast<std::size_t>(y) * stride, s.row(y), copy);
    // The packed rows are freed on return, so the presenter must be done with them by then.
    return presenter.present(info, rows.data());
}

}  // namespace graphics
