#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "graphics/codecs/BitmapFile.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/PngWriter.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace {

using testing::changedPixels;
using testing::makePainter;

// Bytes that are neither BMP, PNG nor JPEG.
const std::uint8_t kJunk[] = "this is no image file at all, just some text";

// A memory stream that records its seeks and its destruction, and can be
// told to fail.
class WatchedStream : public os::CMemoryInputStream {
public:
    WatchedStream(bool* destroyed, bool failTell = false)
        : CMemoryInputStream(kJunk, sizeof kJunk), destroyed_(destroyed), failTell_(failTell) {}
    WatchedStream(bool* destroyed, const std::vector<std::uint8_t>& bytes)
        : CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size())),
          destroyed_(destroyed),
          failTell_(false) {}
    ~WatchedStream() override { *destroyed_ = true; }
    void seek(std::int64_t offset, std::int32_t origin) override {
        seeks.emplace_back(offset, origin);
        CMemoryInputStream::seek(offset, origin);
    }
    std::int64_t tell() override {
        if (failTell_) throw os::IOException(u"tell failed");
        return CMemoryInputStream::tell();
    }
    std::vector<std::pair<std::int64_t, std::int32_t>> seeks;

private:
    bool* destroyed_;
    bool failTell_;
};

TEST(ImageLoad, AnUnknownStreamLeavesThePainterWithoutPixels) {
    bool destroyed = false;
    WatchedStream stream(&destroyed);
    stream.seek(5, os::kSeekBegin);
    stream.seeks.clear();
    Painter p(Argb32);
    p.loadImage(stream, nullptr, 0, 0);
    EXPECT_FALSE(p.isValid());
    // Each reader after the first starts where loading started.
    const std::vector<std::pair<std::int64_t, std::int32_t>> back = {{5, os::kSeekBegin},
                                                                     {5, os::kSeekBegin}};
    EXPECT_EQ(stream.seeks, back);

    stream.seek(0, os::kSeekBegin);
    EXPECT_FALSE(p.loadPng(stream, nullptr, 0));
    stream.seek(0, os::kSeekBegin);
    EXPECT_FALSE(p.loadJpeg(stream, nullptr));
}

TEST(ImageLoad, APainterWithPixelsIsNotDecodedAgain) {
    bool destroyed = false;
    WatchedStream stream(&destroyed);
    Painter p = makePainter(Rgb565, 3, 2, 0x1234);
    EXPECT_TRUE(p.loadPng(stream, nullptr, 1));
    EXPECT_TRUE(p.loadJpeg(stream, nullptr));
    p.loadImage(stream, nullptr, 0, 0);
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(p.width(), 3);
    EXPECT_EQ(p.height(), 2);
    EXPECT_TRUE(changedPixels(p, 0x1234).empty());
}

TEST(ImageLoad, ABmpStreamIsDecodedIntoThePainter) {
    // A file of the program's own writer, after a few bytes of something
    // else: loading starts where the stream stands.
    Painter source = makePainter(Argb32, 4, 2, 0,
                                 {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF102030, 0xFF405060, 0xFF708090,
                                  0xFFA0B0C0, 0xFFD0E0F0});
    os::CBufferOutputStream out(128);
    out.write("pre", 3);
    BitmapFile::write(out, source);
    const os::Vector<std::uint8_t>& bytes = out.bytes();
    {
        os::CMemoryInputStream stream(bytes.begin(), bytes.size());
        stream.seek(3, os::kSeekBegin);
        Painter p(Argb32);
        p.loadImage(stream, nullptr, 0, 0);
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(testing::pixelsOf(p), testing::pixelsOf(source));
    }
    {
        // Downscaled by 2 into a 16-bit painter: file pixels (0, 0) and (2, 0).
        os::CMemoryInputStream stream(bytes.begin(), bytes.size());
        stream.seek(3, os::kSeekBegin);
        Painter p(Rgb565);
        p.loadImage(stream, nullptr, 0, 1);
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(p.width(), 2);
        EXPECT_EQ(p.height(), 1);
        EXPECT_EQ(testing::pixelsOf(p),
                  (std::vector<std::uint32_t>{color::toRgb565(0xFF0000FF), color::toRgb565(0xFFFF0000)}));
    }
    {
        auto* stream = new os::CMemoryInputStream(bytes.begin() + 3, bytes.size() - 3);
        Bitmap b(stream);
        ASSERT_TRUE(b.isValid());
        EXPECT_EQ(testing::nativeAt(b, 3, 1), 0xFFD0E0F0u);
    }
}

TEST(ImageLoad, APngStreamIsReadByThePngReaderFromWhereLoadingStarted) {
    // Two pixels: red at half alpha, and opaque (1, 2, 3); after five bytes
    // of something else.
    testing::PngPicture picture;
    picture.width = 2;
    picture.height = 1;
    picture.rows = {{200, 100, 50, 128, 1, 2, 3, 255}};
    std::vector<std::uint8_t> bytes = {'B', 'M', 'x', 'y', 'z'};
    const std::vector<std::uint8_t> png = testing::writePng(picture);
    bytes.insert(bytes.end(), png.begin(), png.end());
    struct Case {
        std::uint8_t flagA;
        std::vector<std::uint32_t> pixels;
    } cases[] = {
        // Flag A 0: premultiplied, 200 x 129 / 256 = 100.
        {0, {0x80193264, 0xFF030201}},
        // Flag A set: the alpha byte dropped.
        {1, {0x003264C8, 0x00030201}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flagA));
        bool destroyed = false;
        WatchedStream stream(&destroyed, bytes);
        stream.seek(5, os::kSeekBegin);
        stream.seeks.clear();
        Painter p(Argb32);
        p.loadImage(stream, nullptr, c.flagA, 0);
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(testing::pixelsOf(p), c.pixels);
        // The BMP reader refused, the stream went back once, and the PNG
        // reader took it from there: no JPEG attempt.
        const std::vector<std::pair<std::int64_t, std::int32_t>> back = {{5, os::kSeekBegin}};
        EXPECT_EQ(stream.seeks, back);
        // PNG decoding leaves the clip of construction.
        EXPECT_EQ(p.clip, Rect(0, 0, 0, 0));
    }
    {
        // The same stream into a painter that has pixels changes nothing.
        bool destroyed = false;
        WatchedStream stream(&destroyed, bytes);
        stream.seek(5, os::kSeekBegin);
        Painter p = makePainter(Argb32, 3, 2, 0x1234);
        p.loadImage(stream, nullptr, 0, 0);
        EXPECT_EQ(p.width(), 3);
        EXPECT_EQ(p.height(), 2);
        EXPECT_TRUE(changedPixels(p, 0x1234).empty());
        EXPECT_TRUE(p.loadPng(stream, nullptr, 0));
        EXPECT_EQ(stream.tell(), 5);
    }
}

TEST(ImageLoad, StreamConstructorsOwnTheStream) {
    {
        bool destroyed = false;
        Painter p(new WatchedStream(&destroyed), 0, Rgb555, 1);
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(p.isValid());
        EXPECT_EQ(p.format(), Rgb555);
        // Decoding painters keep the empty clip of construction.
        EXPECT_EQ(p.clip, Rect(0, 0, 0, 0));
    }
    {
        Painter none(nullptr, 0, Argb32, 0);
        EXPECT_FALSE(none.isValid());
    }
    {
        bool destroyed = false;
        Bitmap b(new WatchedStream(&destroyed));
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(b.refCount, 1);
        EXPECT_EQ(b.format(), Argb32);
        EXPECT_FALSE(b.isValid());
    }
    {
        // A failing stream: the exception leaves the constructor and the
        // stream is still deleted.
        bool destroyed = false;
        EXPECT_THROW(Painter(new WatchedStream(&destroyed, true), 0, Argb32, 0), os::IOException);
        EXPECT_TRUE(destroyed);
    }
}

// A temporary device root holding the files of one test.
class ImageFileTest : public ::testing::Test {
protected:
    void writeFile(const std::string& name, const void* data, std::size_t size) {
        std::FILE* f = std::fopen(folder_.hostOf(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    os::testing::TempDeviceRoot folder_;
};

TEST_F(ImageFileTest, FileConstructorsDecodeWhatTheyRecognise) {
    writeFile("junk.bin", kJunk, sizeof kJunk);
    Painter p(os::String(u"\\junk.bin"), 0, Rgb565);
    EXPECT_FALSE(p.isValid());
    EXPECT_EQ(p.format(), Rgb565);
    Bitmap b(os::String(u"\\junk.bin"));
    EXPECT_FALSE(b.isValid());
    EXPECT_EQ(b.refCount, 1);

    Painter q(Argb32);
    q.readImage(os::String(u"\\junk.bin"), nullptr, 1);
    EXPECT_FALSE(q.isValid());

    EXPECT_THROW(Painter(os::String(u"\\missing.png"), 0, Argb32), os::FileNotFoundException);
    EXPECT_THROW(q.readImage(os::String(u"\\missing.png"), nullptr, 0), os::FileNotFoundException);
}

}  // namespace

}  // namespace graphics
