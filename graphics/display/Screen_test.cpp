/*
 * Checks the path of a frame from a painter through DibOutput to a presenter, and the screen
 * answers given by WindowHost and ScreenInfo. Most frame tests use a RecordingPresenter, which
 * keeps the header and bytes it was handed; others show the frame in an SDL window and read its
 * pixels back. The installed host, the display scale and the environment variables belong to the
 * whole process, so the tests that change the host, the scale or the ORVALIS variables put them
 * back before they end.
 */
#include "graphics/display/Screen.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/display/SdlDibPresenter.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/RecordingPresenter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

using testing::makePainter;
using testing::RecordingPresenter;

namespace {

// One surface to present and the header fields that depend on its format; the fields that are the
// same for all formats are checked as literals in the test.
struct HeaderCase {
    std::int32_t format;
    std::int32_t width, height;
    std::uint16_t bits;
    std::uint32_t red, green, blue;
};

TEST(DibOutputTest, HeaderDescribesEachFormat) {
    const HeaderCase cases[] = {
        {Rgb565, 240, 320, 16, 0xF800, 0x07E0, 0x001F},
        {Rgb555, 240, 320, 16, 0x7C00, 0x03E0, 0x001F},
        {Argb32, 7, 3, 32, 0x000000FF, 0x0000FF00, 0x00FF0000},
        {Rgb565, 3, 2, 16, 0xF800, 0x07E0, 0x001F},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.width << "x" << c.height);
        Painter p(c.format, c.width, c.height);
        RecordingPresenter recorder;
        EXPECT_EQ(DibOutput::present(p, recorder), c.height);
        // Stops here if nothing was presented, since the recorded header would then say nothing
        // about the surface.
        ASSERT_EQ(recorder.calls, 1);
        const BitmapInfo& h = recorder.info;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, -c.height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, 3u);
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biYPelsPerMeter, 0);
        EXPECT_EQ(h.biClrUsed, 3u);
        EXPECT_EQ(h.biClrImportant, 0u);
        EXPECT_EQ(h.redMask, c.red);
        EXPECT_EQ(h.greenMask, c.green);
        EXPECT_EQ(h.blueMask, c.blue);
    }
}

TEST(DibOutputTest, HeaderBytesAreTheDeviceLayout) {
    Painter p(Rgb565, 240, 320);
    BitmapInfo info;
    // Filling the header with 0xCC first exposes a field that describe forgets to write: it would
    // keep this pattern, not hold a zero by luck.
    std::memset(&info, 0xCC, sizeof info);
    DibOutput::describe(p, info);
    std::uint8_t bytes[52];
    std::memcpy(bytes, &info, sizeof bytes);
    // The bytes are little-endian: a height of -320 is 0xFFFFFEC0 and so reads C0 FE FF FF, and
    // the red mask 0xF800 reads 00 F8 00 00.
    const std::uint8_t expected[52] = {40,   0,    0,    0,    240,  0,    0,  0,  // size, width
                                       0xC0, 0xFE, 0xFF, 0xFF, 1,    0,    16, 0,  // -320, planes, bits
                                       3,    0,    0,    0,    0,    0,    0,  0,  // bit fields, image size
                                       0,    0,    0,    0,    0,    0,    0,  0,  // resolutions
                                       3,    0,    0,    0,    0,    0,    0,  0,  // used, important
                                       0x00, 0xF8, 0,    0,    0xE0, 0x07, 0,  0, 0x1F, 0, 0, 0};  // masks
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
}

TEST(DibOutputTest, HandsThePixelsOverRowByRow) {
    Painter p = makePainter(Rgb565, 3, 2, 0, {0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006});
    RecordingPresenter recorder;
    ASSERT_EQ(DibOutput::present(p, recorder), 2);
    // Three 16-bit pixels fill 6 bytes, and padding to a multiple of 4 makes the row 8. The pixel
    // checks at both ends of each row would catch a second row read from the wrong offset.
    EXPECT_EQ(recorder.stride, 8);
    EXPECT_EQ(recorder.at(0, 0), 1u);
    EXPECT_EQ(recorder.at(2, 0), 3u);
    EXPECT_EQ(recorder.at(0, 1), 4u);
    EXPECT_EQ(recorder.at(2, 1), 6u);

    // A presenter that fails: its 0 comes back.
    RecordingPresenter failing(0);
    EXPECT_EQ(DibOutput::present(p, failing), 0);
}

TEST(DibOutputTest, RowsOfAnExplicitStrideAreRepacked) {
    // 3 pixels of 32 bits in rows of 20 bytes; the header implies 12.
    Painter p(Argb32, 3, 2, 20);
    // Marks all 2 x 20 bytes, so the 8 bytes behind each row's three pixels hold 0xEE. If the
    // block were handed over without repacking, row 1 would be read from byte 12, inside that
    // filler.
    std::memset(p.target->pixels, 0xEE, 40);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 3; ++x) p.target->storePixel(x, y, 0xFF000000u + y * 3 + x);
    RecordingPresenter recorder;
    ASSERT_EQ(DibOutput::present(p, recorder), 2);
    // Two rows of 12 bytes: the filler must be gone, not merely skipped.
    EXPECT_EQ(recorder.bytes.size(), 24u);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(recorder.at(x, y), 0xFF000000u + y * 3 + x) << x << "," << y;
}

// Both surfaces are described before they are refused, so describe has to cope with them too. The
// call count proves that the 0 comes from DibOutput itself and not from the presenter.
TEST(DibOutputTest, NothingToShowIsNotPresented) {
    Painter noPixels(Argb32);
    RecordingPresenter recorder;
    EXPECT_EQ(DibOutput::present(noPixels, recorder), 0);
    Painter undrawable(7, 4, 4);
    EXPECT_EQ(DibOutput::present(undrawable, recorder), 0);
    EXPECT_EQ(recorder.calls, 0);
}

TEST(DibOutputTest, PaletteSurfaceIsDescribedWithEightBits) {
    // The painter starts as a 16-bit format on purpose: once a palette is set, the bit count must
    // drop to 8 while the masks stay those of Rgb555.
    Painter p(Rgb555, 5, 2);
    std::uint32_t palette[256] = {};
    p.target->setPalette(palette);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 5; ++x) p.target->row(y)[x] = static_cast<std::uint8_t>(y * 5 + x);
    RecordingPresenter recorder;
    ASSERT_EQ(DibOutput::present(p, recorder), 2);
    EXPECT_EQ(recorder.info.biBitCount, 8);
    EXPECT_EQ(recorder.info.redMask, 0x7C00u);
    // Five 8-bit pixels take 40 bits: (40 + 31) / 32 * 4 = 8 bytes a row. The last index of row 1
    // therefore sits at byte 8 + 4 and is 1 * 5 + 4 = 9.
    EXPECT_EQ(recorder.stride, 8);
    EXPECT_EQ(recorder.bytes[8 + 4], 9);
    // The window cannot show indices without their colours.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SdlDibPresenter window("palette");
    EXPECT_EQ(DibOutput::present(p, window), 0);
}

// Its size, density and format all differ from the built-in defaults of 800x480, 96 and 1, so an
// answer made of those defaults cannot pass for this host's.
class FixedHost : public WindowHost {
public:
    ScreenMetrics metrics() const override { return ScreenMetrics{480, 272, 133}; }
    std::int32_t pixelFormat() const override { return 3; }
};

TEST(ScreenInfoTest, AnswersFromTheInstalledHost) {
    FixedHost host;
    WindowHost::install(&host);
    EXPECT_EQ(ScreenInfo::pixelFormat(), 3);
    std::int32_t w = 0, h = 0, dpi = -1;
    ScreenInfo::screenSize(w, h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 272);
    EXPECT_EQ(dpi, -1);  // not asked for: untouched
    ScreenInfo::screenSize(w, h, &dpi);
    EXPECT_EQ(dpi, 133);
    // The host lives on this test's stack and install does not take ownership, so it must be
    // removed before the test returns; otherwise current would hand out a dangling reference.
    WindowHost::install(nullptr);
    EXPECT_NE(&WindowHost::current(), &host);
}

TEST(ScreenInfoTest, ConfiguredHostReadsItsTextsAndFallsBackToDefaults) {
    struct Case {
        const char *screen, *dpi, *format;
        ScreenMetrics metrics;
        std::int32_t pixelFormat;
    };
    // Each text falls back on its own. Among the bad ones, "320x" and "x240" have an empty side,
    // "0x240" and the dpi "0" are below 1, the format "4" is above 3, and "-5", "12a" and " 2"
    // contain something other than digits. "99999999999" is refused at its fifth digit, when 99999
    // passes the bound.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {800, 480, 96}, 1},
        {"480x272", "120", "2", {480, 272, 120}, 2},
        {"320x240", "96", "3", {320, 240, 96}, 3},
        {"320x", "0", "4", {800, 480, 96}, 1},
        {"x240", "-5", "0", {800, 480, 96}, 1},
        {"0x240", "12a", " 2", {800, 480, 96}, 1},
        {"99999999999x2", "99999999999", "", {800, 480, 96}, 1},
        {"640 x 480", "", "2x", {800, 480, 96}, 1},
        {"640x480x2", "96", "1", {800, 480, 96}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.screen ? c.screen : "null"));
        ConfiguredWindowHost host(c.screen, c.dpi, c.format);
        EXPECT_EQ(host.metrics().width, c.metrics.width);
        EXPECT_EQ(host.metrics().height, c.metrics.height);
        EXPECT_EQ(host.metrics().dpi, c.metrics.dpi);
        EXPECT_EQ(host.pixelFormat(), c.pixelFormat);
    }
}

TEST(ScreenInfoTest, ConfiguredHostFromTheEnvironment) {
    // Saved and restored because other tests in the process may read them. A separate flag is kept
    // for each, since an unset variable and one set to an empty text must be restored differently.
    const char* names[] = {"ORVALIS_SCREEN", "ORVALIS_DPI", "ORVALIS_PIXEL_FORMAT"};
    std::vector<std::string> saved;
    std::vector<bool> had;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        had.push_back(v != nullptr);
        saved.push_back(v ? v : "");
    }
    setenv("ORVALIS_SCREEN", "1024x600", 1);
    setenv("ORVALIS_DPI", "160", 1);
    setenv("ORVALIS_PIXEL_FORMAT", "2", 1);
    // Called directly, not through WindowHost::current, whose host reads the environment once and
    // might already exist. The host keeps parsed numbers, so the variables can be restored before
    // the checks.
    const ConfiguredWindowHost host = ConfiguredWindowHost::fromEnvironment();
    for (std::size_t i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    EXPECT_EQ(host.metrics().width, 1024);
    EXPECT_EQ(host.metrics().height, 600);
    EXPECT_EQ(host.metrics().dpi, 160);
    EXPECT_EQ(host.pixelFormat(), 2);
}

// Through the real SDL window under a headless video driver.
TEST(SdlDibPresenterTest, PresentsEachFormatInAHeadlessWindow) {
    // Must come before the presenter is made, so that SDL finds the driver name when it starts its
    // video. A driver already chosen in the environment is kept.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    struct Case {
        std::int32_t format;
        std::uint32_t red;  // native value of pure red
    };
    for (const Case& c : {Case{Argb32, 0xFF0000FF}, Case{Rgb565, 0xF800}, Case{Rgb555, 0x7C00}}) {
        SCOPED_TRACE(c.format);
        // Left half red, right half blue; an odd width pads 16-bit rows.
        Painter p(c.format, 5, 3);
        // Red is the low byte of these colours, so 0xFFFF0000 is blue. Blue covers the whole
        // surface first, then red covers columns 0 and 1, which gives the x < 2 test below.
        p.fillRect(Rect(0, 0, 5, 3), 0xFFFF0000);
        p.fillRect(Rect(0, 0, 2, 3), 0xFF0000FF);
        // Checks the painted value first, so a wrong fill is not mistaken for a fault in
        // presenting.
        ASSERT_EQ(testing::nativeAt(p, 0, 0), c.red);
        SdlDibPresenter presenter("canvas test");
        ASSERT_EQ(DibOutput::present(p, presenter), 3) << SDL_GetError();
        // Presenting again reuses the window.
        ASSERT_EQ(DibOutput::present(p, presenter), 3);

        // Indexed by row, column and channel, with rows 5 * 4 bytes apart. The colours use
        // channels that are either full or zero, so the 16-bit formats must read back as exactly
        // 0xFF and 0x00, like the 32-bit one.
        std::uint8_t rgba[3][5][4];
        ASSERT_TRUE(presenter.window().readBack(rgba, 5 * 4)) << SDL_GetError();
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < 5; ++x) {
                const bool red = x < 2;
                EXPECT_EQ(rgba[y][x][0], red ? 0xFF : 0x00) << x << "," << y;
                EXPECT_EQ(rgba[y][x][1], 0x00) << x << "," << y;
                EXPECT_EQ(rgba[y][x][2], red ? 0x00 : 0xFF) << x << "," << y;
            }
        }
    }
}

TEST(SdlDibPresenterTest, BottomUpRowsAndLayoutsItCannotShow) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Two rows of two 32-bit pixels, stored bottom row first.
    const std::uint32_t rows[4] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};
    BitmapInfo info{};
    info.biSize = 40;
    info.biWidth = 2;
    // A positive height means bottom-up rows, the opposite of what DibOutput describes, so this
    // header is built by hand and given to the presenter directly.
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = kBitFields;
    info.redMask = 0xFF;
    info.greenMask = 0xFF00;
    info.blueMask = 0xFF0000;
    SdlDibPresenter presenter("bottom-up");
    ASSERT_EQ(presenter.present(info, rows), 2) << SDL_GetError();
    std::uint8_t rgba[2][2][4];
    ASSERT_TRUE(presenter.window().readBack(rgba, 2 * 4));
    EXPECT_EQ(rgba[0][0][0], 0xFF);  // top row red
    EXPECT_EQ(rgba[0][0][2], 0x00);
    EXPECT_EQ(rgba[1][1][0], 0x00);  // bottom row blue
    EXPECT_EQ(rgba[1][1][2], 0xFF);

    // Each refused header is a fresh copy of the accepted one with a single field changed, so the
    // refusal can be put down to that field.
    BitmapInfo odd = info;
    odd.redMask = 0x0F;  // no pixel layout of SDL's
    EXPECT_EQ(presenter.present(odd, rows), 0);
    odd = info;
    odd.biCompression = 0;
    EXPECT_EQ(presenter.present(odd, rows), 0);
    odd = info;
    // This value has no positive counterpart in 32 bits, so a presenter that simply negated it to
    // count the rows would overflow.
    odd.biHeight = INT32_MIN;
    EXPECT_EQ(presenter.present(odd, rows), 0);
    EXPECT_EQ(presenter.present(info, nullptr), 0);
}

}  // namespace

}  // namespace graphics

namespace graphics {
namespace {

// Relies on the scale being 1 at the start, and sets it back to 1 at the end because it is shared
// with whatever runs next.
TEST(ScreenInfoTest, ScreenLengthsFollowTheDisplayScale) {
    EXPECT_EQ(ScreenInfo::toPixels(250.0f), 250);
    ScreenInfo::setScale(2.0f);
    EXPECT_EQ(ScreenInfo::toPixels(250.0f), 125);
    EXPECT_EQ(ScreenInfo::toPixels(5.0f), 3);  // 2.5 rounds up
    // A scale that is no scale leaves lengths as they are.
    ScreenInfo::setScale(0.0f);
    EXPECT_EQ(ScreenInfo::toPixels(250.0f), 250);
    ScreenInfo::setScale(1.0f);
}

}  // namespace
}  // namespace graphics
