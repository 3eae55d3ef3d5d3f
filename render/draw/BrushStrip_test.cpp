/*
 * Checks a strip of brush frames from end to end: a PNG built in memory goes in as a stream, a
 * frame is drawn onto a grey target, and single pixels are read back. The sample pixels sit on
 * both sides of a frame's edges, so an offset or size that is wrong by one shows up. Loading is
 * watched from outside, through a stream that records its reads and its deletion in a log the test
 * owns. The last test covers strips that get no usable image.
 */
#include "render/draw/BrushStrip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace render {
namespace {

using graphics::Argb32;
using graphics::Painter;
using graphics::testing::nativeAt;

// Pixel values as nativeAt returns them: alpha in the top byte, then blue, green and red, so red
// is the lowest byte.
constexpr std::uint32_t kRed = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFFFF0000u;
constexpr std::uint32_t kGrey = 0xFF808080u;

// Tells whether the strip has read its stream yet and when it let it go.
class WatchedStream : public os::CMemoryInputStream {
public:
    // Kept apart from the stream because the strip deletes the stream, while the tests still read
    // the counts afterwards. Declare it before the strip, so that it outlives the stream's
    // destructor.
    struct Log {
        std::int32_t reads = 0;
        bool deleted = false;
    };
    WatchedStream(const std::vector<std::uint8_t>& bytes, Log& log)
        : CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size())), log_(log) {}
    ~WatchedStream() override { log_.deleted = true; }
    // Both ways of reading are counted. The tests compare the count only with zero or with an
    // earlier count, so how the decoder splits its reads doesn't matter.
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        ++log_.reads;
        return CMemoryInputStream::read(buffer, count);
    }
    std::int32_t readByte() override {
        ++log_.reads;
        return CMemoryInputStream::readByte();
    }

private:
    Log& log_;
};

// Frames of size x size side by side, red, green and blue, each with a
// see-through top-left pixel.
std::vector<std::uint8_t> brushesPng(std::uint32_t size, std::uint32_t frames) {
    graphics::testing::PngPicture picture;
    picture.width = size * frames;
    picture.height = size;
    // PNG colour type 6 is RGBA, hence the four bytes pushed for each pixel below.
    picture.colorType = 6;
    for (std::uint32_t y = 0; y < size; ++y) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            // With size 16, x = 35 is column 3 of frame 2, so blue; only column 0 of row 0 in a
            // frame is clear.
            const std::uint32_t frame = x / size;
            const bool clear = x % size == 0 && y == 0;
            row.push_back(frame % 3 == 0 ? 255 : 0);
            row.push_back(frame % 3 == 1 ? 255 : 0);
            row.push_back(frame % 3 == 2 ? 255 : 0);
            row.push_back(clear ? 0 : 255);
        }
        picture.rows.push_back(row);
    }
    return graphics::testing::writePng(picture);
}

Painter greyTarget() {
    Painter target(Argb32, 40, 24);
    target.fillRect(os::Rect{0, 0, 40, 24}, kGrey);
    return target;
}

TEST(BrushStrip, SquareFramesAreDrawnFromTheirPlaceInTheRow) {
    const std::vector<std::uint8_t> png = brushesPng(16, 3);
    BrushStrip strip(new os::CMemoryInputStream(png.data(), static_cast<std::uint32_t>(png.size())), 0, true);
    // A requested width of 0 falls back to the height, 16. This call also loads the image, so
    // isValid() below judges the decoded result.
    EXPECT_EQ(strip.frameWidth(), 16);
    EXPECT_EQ(strip.height(), 16);
    EXPECT_TRUE(strip.isValid());

    Painter target = greyTarget();
    // Frame 2 comes from source x = 32: blue.
    EXPECT_EQ(strip.drawFrame(target, 4, 3, 2, 255), 0);
    graphics::testing::saveForLooking(target, "brush_strip_frame2");
    // Drawn at (4, 3), the 16 x 16 frame covers x 4 to 19 and y 3 to 18; (19, 18) is its last
    // pixel.
    EXPECT_EQ(nativeAt(target, 5, 4), kBlue);
    EXPECT_EQ(nativeAt(target, 19, 18), kBlue);
    EXPECT_EQ(nativeAt(target, 4, 3), kGrey);    // the frame's see-through pixel
    EXPECT_EQ(nativeAt(target, 20, 10), kGrey);  // right of the frame
    EXPECT_EQ(nativeAt(target, 10, 19), kGrey);  // below it
    EXPECT_EQ(nativeAt(target, 3, 10), kGrey);   // left of it

    EXPECT_EQ(strip.drawFrame(target, 20, 0, 1, 255), 0);
    EXPECT_EQ(nativeAt(target, 25, 5), kGreen);
    EXPECT_EQ(strip.drawFrame(target, 20, 0, 0, 255), 0);
    EXPECT_EQ(nativeAt(target, 25, 5), kRed);

    // Frames past either end of the row draw nothing.
    Painter untouched = greyTarget();
    // Index 3 gives source x = 48, exactly the image width, and -1 gives -16. The largest index
    // gives 34359738352, which needs the 64-bit product. The answer is 0 and not -1, because the
    // strip does have an image.
    EXPECT_EQ(strip.drawFrame(untouched, 0, 0, 3, 255), 0);
    EXPECT_EQ(strip.drawFrame(untouched, 0, 0, -1, 255), 0);
    EXPECT_EQ(strip.drawFrame(untouched, 0, 0, 0x7FFFFFFF, 255), 0);
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 40; ++x) ASSERT_EQ(nativeAt(untouched, x, y), kGrey) << x << "," << y;
}

TEST(BrushStrip, ARequestedFrameWidthReplacesTheSquare) {
    const std::vector<std::uint8_t> png = brushesPng(8, 3);  // 24 x 8
    BrushStrip strip(new os::CMemoryInputStream(png.data(), static_cast<std::uint32_t>(png.size())), 12,
                     false);
    EXPECT_EQ(strip.frameWidth(), 12);
    EXPECT_EQ(strip.height(), 8);

    // Frame 1 starts at source x = 12: half green, half blue.
    Painter target = greyTarget();
    // Source columns 12 to 15 are still green and 16 to 23 blue, so the colour changes at target x
    // = 4. Row 1 is sampled because row 0 holds the clear pixel of the blue square.
    EXPECT_EQ(strip.drawFrame(target, 0, 0, 1, 255), 0);
    EXPECT_EQ(nativeAt(target, 1, 1), kGreen);
    EXPECT_EQ(nativeAt(target, 3, 1), kGreen);
    EXPECT_EQ(nativeAt(target, 4, 1), kBlue);
    EXPECT_EQ(nativeAt(target, 11, 7), kBlue);
    EXPECT_EQ(nativeAt(target, 12, 1), kGrey);
    EXPECT_EQ(nativeAt(target, 1, 8), kGrey);
}

TEST(BrushStrip, TheImageIsDecodedOnFirstUseOnly) {
    const std::vector<std::uint8_t> png = brushesPng(4, 2);
    WatchedStream::Log log;
    {
        BrushStrip strip(new WatchedStream(png, log), 0, true);
        EXPECT_EQ(log.reads, 0);
        // Asking for validity must not trigger decoding: the read count stays 0 on the next line.
        EXPECT_TRUE(strip.isValid());
        EXPECT_EQ(log.reads, 0);
        EXPECT_EQ(strip.height(), 4);
        EXPECT_GT(log.reads, 0);
        // Decoding hands the stream over and lets it go.
        EXPECT_TRUE(log.deleted);
        // The stream is gone by now, so later calls have to answer from the decoded image.
        const std::int32_t reads = log.reads;
        EXPECT_EQ(strip.frameWidth(), 4);
        strip.ensureLoaded();
        EXPECT_EQ(log.reads, reads);
    }

    // Drawing is a first use too.
    WatchedStream::Log drawn;
    {
        BrushStrip strip(new WatchedStream(png, drawn), 0, true);
        Painter target = greyTarget();
        EXPECT_EQ(strip.drawFrame(target, 0, 0, 1, 255), 0);
        EXPECT_GT(drawn.reads, 0);
        EXPECT_EQ(nativeAt(target, 1, 1), kGreen);
    }

    // A strip that was never used deletes the stream it still holds.
    WatchedStream::Log unused;
    {
        BrushStrip strip(new WatchedStream(png, unused), 0, true);
        EXPECT_FALSE(unused.deleted);
    }
    // The block's end ran the strip's destructor, which deletes the stream without decoding it.
    EXPECT_EQ(unused.reads, 0);
    EXPECT_TRUE(unused.deleted);

    // Made to load at once, it reads the stream in its constructor.
    WatchedStream::Log eager;
    BrushStrip strip(new WatchedStream(png, eager), 0, false);
    EXPECT_GT(eager.reads, 0);
    EXPECT_TRUE(strip.isValid());
}

TEST(BrushStrip, WithoutAnImageItIsValidOnlyUntilLoadingIsTried) {
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> garbage = {'n', 'o', ' ', 'i', 'm', 'a', 'g', 'e'};
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;  // null: no stream at all
    };
    // The first two never get a painter; the garbage bytes get one that holds no valid image. All
    // three must look the same to the caller.
    const Case cases[] = {{"no stream", nullptr}, {"empty stream", &empty}, {"not an image", &garbage}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedStream::Log log;
        BrushStrip strip(c.bytes ? new WatchedStream(*c.bytes, log) : nullptr, 0, true);
        // This has to come before height(), which tries the load and turns the answer to false.
        EXPECT_TRUE(strip.isValid());
        EXPECT_EQ(strip.height(), 0);
        EXPECT_EQ(strip.frameWidth(), 0);
        EXPECT_FALSE(strip.isValid());
        Painter target = greyTarget();
        EXPECT_EQ(strip.drawFrame(target, 0, 0, 0, 255), -1);
        EXPECT_EQ(nativeAt(target, 0, 0), kGrey);
    }
}

}  // namespace
}  // namespace render
