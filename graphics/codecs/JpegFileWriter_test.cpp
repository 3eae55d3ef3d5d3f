/*
 * Checks the JPEG writer in two independent ways: its bytes must equal those of an encoder driven
 * directly by referenceFile, and libjpeg must be able to decode them. The stream tests cover the
 * pixel layouts, the bitmaps that are refused and a stream that fails at chosen points. The file
 * tests then use a temporary device root, where a path is named once in device form for the writer
 * and once in host form for the test's own reading.
 */
#include "graphics/codecs/JpegFileWriter.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "graphics/codecs/jpeg/JpegEncoder.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/LibjpegJudge.h"
#include "graphics/testing/PhotoLikeImage.h"

namespace graphics {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const os::CBufferOutputStream& stream) {
    const auto& v = stream.bytes();
    return Bytes(v.data(), v.data() + v.size());
}

// An Argb32 bitmap of the photo-like picture.
Painter photoBitmap(std::int32_t width, std::int32_t height) {
    Painter p(Argb32, width, height);
    const Bytes rgba = testing::photoLikeImage(width, height, 4);
    // The source is packed at width * 4 bytes a row, while the surface decides where its own rows
    // begin, so each row is copied separately.
    for (std::int32_t y = 0; y < height; ++y)
        std::memcpy(p.target->row(y), rgba.data() + static_cast<std::size_t>(y) * width * 4,
                    static_cast<std::size_t>(width) * 4);
    return p;
}

// What the writer must produce: rows of 32-bit pixels fed twice to an
// encoder at quality 100, 4:2:0, fitted tables.
Bytes referenceFile(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height) {
    struct Collect : JpegOutput {
        bool put(const std::uint8_t* data, std::int32_t length) override {
            bytes.insert(bytes.end(), data, data + length);
            return true;
        }
        Bytes bytes;
    } out;
    // noChromaDiscrimination keeps its default here while the writer sets it to 0, so equal bytes
    // also depend on that default encoding the same way.
    JpegEncoderParams params;
    params.quality = 100;
    params.subsampling = 3;
    params.twoPass = 1;
    JpegEncoder encoder;
    EXPECT_TRUE(encoder.init(&out, width, height, 4, params));
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t y = 0; y < height; ++y) {
            EXPECT_TRUE(encoder.processScanline(
                reinterpret_cast<const std::uint8_t*>(pixels.data() + static_cast<std::size_t>(y) * width)));
        }
        // The null row closes a pass, as in the writer; both passes must see the same rows.
        EXPECT_TRUE(encoder.processScanline(nullptr));
    }
    return out.bytes;
}

// Reads four bytes a pixel without asking for the format, so the painter must be Argb32 and have
// no palette.
std::vector<std::uint32_t> argbPixels(const Painter& p) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < p.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(p.target->row(y));
        out.insert(out.end(), row, row + p.width());
    }
    return out;
}

// Takes limit bytes, then throws os::IOException("disk full") on every write.
class FailingStream : public os::OutputStream {
public:
    explicit FailingStream(std::uint32_t limit) : limit_(limit) {}
    void close() override {}
    const os::String& name() const override { return name_; }
    void flush() override {}
    void writeByte(std::uint8_t byte) override { write(&byte, 1); }
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        ++writes;
        // A write that would cross the limit is refused whole. With a limit of 10 and 8 bytes
        // taken, a write of 3 makes 11 and throws, and the 8 bytes stay as they were. A later
        // write of 2 would still be accepted.
        if (written + count > limit_) throw os::IOException(u"disk full");
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + count);
        written += count;
        return count;
    }
    std::int64_t tell() override { return written; }
    void seek(std::int64_t, std::int32_t) override {}

    Bytes bytes;
    std::uint32_t written = 0;
    std::uint32_t writes = 0;

private:
    std::uint32_t limit_;
    os::String name_;
};

TEST(JpegFileWriter, WritesEveryRowTwiceAsTheEncoderExpects) {
    // Neither side is a multiple of the 16-pixel unit of 4:2:0 coding: 53 is 3 x 16 + 5 and 37 is
    // 2 x 16 + 5. The right and bottom edges therefore end in partly filled units.
    const Painter bitmap = photoBitmap(53, 37);
    os::CBufferOutputStream stream(0);
    EXPECT_TRUE(encodeJpeg(stream, bitmap));
    const Bytes file = bytesOf(stream);
    EXPECT_EQ(file, referenceFile(argbPixels(bitmap), 53, 37));

    // Equal bytes only show that the writer drives the encoder as referenceFile does. Decoding
    // with another library shows that the file is a real JPEG of this picture, with its channels
    // in the right order.
    const auto decoded = testing::decodeWithLibjpeg(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.width, 53);
    ASSERT_EQ(decoded.height, 37);
    Bytes rgb;
    for (std::uint32_t c : argbPixels(bitmap)) {
        rgb.push_back(static_cast<std::uint8_t>(color::red(c)));
        rgb.push_back(static_cast<std::uint8_t>(color::green(c)));
        rgb.push_back(static_cast<std::uint8_t>(color::blue(c)));
    }
    EXPECT_GT(testing::psnr(rgb, decoded.pixels), 40.0);
}

TEST(JpegFileWriter, SixteenBitAndPaletteRowsAreWidenedFirst) {
    const std::int32_t w = 21, h = 18;
    const Painter photo = photoBitmap(w, h);
    const std::vector<std::uint32_t> source = argbPixels(photo);

    for (const std::int32_t format : {Rgb565, Rgb555}) {
        SCOPED_TRACE(format);
        Painter bitmap(format, w, h);
        std::vector<std::uint32_t> widened;
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t v = color::toNative(format, source[y * w + x]);
                *bitmap.target->pixel16(x, y) = static_cast<std::uint16_t>(v);
                // The expected pixel is the stored 16-bit value widened again, not the source
                // pixel, since the narrowing loses low bits: a red of 255 is kept as 31 and comes
                // back as 248.
                widened.push_back(color::fromNative(format, v));
            }
        }
        os::CBufferOutputStream stream(0);
        EXPECT_TRUE(encodeJpeg(stream, bitmap));
        EXPECT_EQ(bytesOf(stream), referenceFile(widened, w, h));
    }

    // A palette surface holds one index byte a pixel whatever its format
    // code says; its rows are read through the palette.  The copy is tight,
    // so reading 2 or 4 bytes a pixel would run past the block.
    for (const std::int32_t format : {Argb32, Rgb565}) {
        SCOPED_TRACE(format * 10);
        std::vector<std::uint32_t> entries(256);
        // The first component is the index itself, so in Argb32 no two entries are equal and a
        // wrong index shows up in the pixels.
        for (std::uint32_t i = 0; i < 256; ++i)
            entries[i] = color::toNative(format, color::make(i, 255 - i, (i * 7) & 0xFF));
        Painter model(format, w, h);
        model.target->setPalette(entries.data());
        // The palette must be set before this copy is made, since the index rows written below
        // belong to the copy and not to the model.
        Painter bitmap(model);
        std::vector<std::uint32_t> expanded;
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                // The cast wraps the index to 0..255. The last pixel, x = 20 and y = 17, gives 220
                // + 85 = 305, which becomes 49.
                const auto index = static_cast<std::uint8_t>(x * 11 + y * 5);
                bitmap.target->row(y)[x] = index;
                expanded.push_back(color::fromNative(format, entries[index]));
            }
        }
        os::CBufferOutputStream stream(0);
        EXPECT_TRUE(encodeJpeg(stream, bitmap));
        EXPECT_EQ(bytesOf(stream), referenceFile(expanded, w, h));
    }
}

TEST(JpegFileWriter, BitmapWithoutPixelsWritesNothing) {
    const Painter empty(Argb32);
    ASSERT_FALSE(empty.isValid());
    os::CBufferOutputStream stream(0);
    EXPECT_FALSE(encodeJpeg(stream, empty));
    EXPECT_EQ(stream.bytes().size(), 0u);

    // A surface of no drawable format: nothing the writer could read.
    Painter odd(PixelFormatNone, 4, 4);
    // The painter has to be valid here, so that the refusal below comes from the format and not
    // from missing pixels.
    ASSERT_TRUE(odd.isValid());
    EXPECT_FALSE(encodeJpeg(stream, odd));
    EXPECT_EQ(stream.bytes().size(), 0u);
}

TEST(JpegFileWriter, StreamFailureThrowsTheStreamsMessage) {
    const Painter bitmap = photoBitmap(120, 90);
    os::CBufferOutputStream whole(0);
    ASSERT_TRUE(encodeJpeg(whole, bitmap));
    // The length of an undisturbed run places the failure points. With size - 1 only the write
    // that carries the last byte is refused, so everything before it has already succeeded.
    const std::uint32_t size = whole.bytes().size();

    // The first header byte, a coded buffer in the middle of the second
    // pass, and the end-of-image marker.
    for (const std::uint32_t limit : {0u, size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        FailingStream stream(limit);
        try {
            encodeJpeg(stream, bitmap);
            // The checks on the exception sit in the handler, so without this line a call that
            // returned normally would pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const os::IOException& e) {
            EXPECT_EQ(std::u16string(e.message()), u"disk full");
            EXPECT_EQ(e.errorCode(), -1);
        }
        EXPECT_LE(stream.written, limit);
        // What went out before the failure is the start of the whole file.
        const Bytes all = bytesOf(whole);
        // Has to stop the test when it fails, because the range built below would otherwise run
        // past the end of the whole file.
        ASSERT_LE(stream.bytes.size(), all.size());
        // This also catches a writer that carries on after a refusal: the stream would take a
        // later, smaller piece, and the bytes would then have a gap where the refused piece
        // belongs.
        EXPECT_EQ(stream.bytes, Bytes(all.begin(), all.begin() + stream.bytes.size()));
    }
}

// --- Files ----------------------------------------------------------------

class JpegFileWriterFiles : public ::testing::Test {
protected:
    // The device path of a file in the root.
    os::Path path(const char* name) const {
        const std::string device = std::string("\\") + name;
        return os::Path(os::fromUtf8(device.data(), device.size()));
    }
    std::string host(const char* name) const { return folder_.hostOf(name); }
    // A file that cannot be opened reads as empty, so absence is tested with exists instead.
    Bytes read(const char* name) const {
        std::ifstream in(host(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const char* name) const { return access(host(name).c_str(), F_OK) == 0; }

    os::testing::TempDeviceRoot folder_;
};

TEST_F(JpegFileWriterFiles, SaveReplacesTheFileThroughATemporaryName) {
    {
        // The inner block closes the old file before the save, so its text is on disk when the
        // writer replaces it.
        std::ofstream old(host("a.jpg"), std::ios::binary);
        old << "an older picture";
    }
    const Painter bitmap = photoBitmap(40, 30);
    EXPECT_TRUE(saveJpeg(path("a.jpg"), bitmap));
    os::CBufferOutputStream expected(0);
    ASSERT_TRUE(encodeJpeg(expected, bitmap));
    // Equality of the whole content shows that nothing of the older text is left and that saving
    // adds nothing to what encodeJpeg writes.
    EXPECT_EQ(read("a.jpg"), bytesOf(expected));
    EXPECT_FALSE(exists("a.jpg.tmp"));
    EXPECT_TRUE(testing::decodeWithLibjpeg(read("a.jpg")).ok);

    // Nothing to write: the old file stays, no temporary is left.
    EXPECT_FALSE(saveJpeg(path("a.jpg"), Painter(Argb32)));
    EXPECT_EQ(read("a.jpg"), bytesOf(expected));
    EXPECT_FALSE(exists("a.jpg.tmp"));
}

TEST_F(JpegFileWriterFiles, AFolderThatIsNotThereThrows) {
    // The hook is replaced by one that does nothing, so the failing open does not wait in it. The
    // previous hook is kept and put back below, since the setting would otherwise outlast this
    // test.
    const auto previous = os::FileWriter::setOpenFailurePause([](std::uint32_t) {});
    EXPECT_THROW(saveJpeg(path("missing/a.jpg"), photoBitmap(8, 8)), os::IOException);
    os::FileWriter::setOpenFailurePause(previous);
    // The failed save must not have created the folder on its way.
    EXPECT_FALSE(exists("missing"));
}

}  // namespace

}  // namespace graphics
