#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "graphics/codecs/JpegFile.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/testing/JpegBuilder.h"

namespace graphics {

namespace {

using testing::BitSink;
using testing::Builder;

// 5x3 gray, every sample 200.
std::vector<std::uint8_t> grayJpeg() {
    Builder b = testing::grayHeader(5, 3);
    b.sos({{1, 0, 0}}).dcBlocks({576}).eoi();
    return b.bytes;
}

// 5x3 colour, every pixel (255, 128, 0): Y 175, Cb 0, Cr 255.
std::vector<std::uint8_t> orangeJpeg() {
    Builder b;
    b.soi().dqt(0, 0, 1).sof(0xC0, 5, 3, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}});
    b.standardTables().sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    BitSink sink(b.bytes);
    testing::encodeBlock(sink, 376, nullptr);
    testing::encodeBlock(sink, -1024, nullptr);
    testing::encodeBlock(sink, 1016, nullptr);
    sink.finish();
    b.eoi();
    return b.bytes;
}

std::unique_ptr<Surface> readJpeg(const std::vector<std::uint8_t>& bytes, int format,
                                  const Rect* region = nullptr) {
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return std::unique_ptr<Surface>(JpegFile::read(stream, region, format));
}

TEST(JpegFile, RowsConvertToEveryFormat) {
    struct Case {
        const char* name;
        bool gray;
        int format;
        std::uint32_t pixel;  // native value
    } cases[] = {
        {"gray argb32", true, Argb32, 0xFFC8C8C8u},
        {"gray rgb565", true, Rgb565, 0xCE59u},
        {"gray rgb555", true, Rgb555, (25u << 10) | (25u << 5) | 25u},
        {"colour argb32", false, Argb32, 0xFF0080FFu},
        {"colour rgb565", false, Rgb565, (31u << 11) | (32u << 5)},
        {"colour rgb555", false, Rgb555, 0x7E00u},
    };
    const Rect region{1, 1, 2, 2};
    for (const Case& c : cases) {
        // The region changes nothing: the whole image is decoded.
        for (const Rect* r : {static_cast<const Rect*>(nullptr), &region}) {
            const std::unique_ptr<Surface> s = readJpeg(c.gray ? grayJpeg() : orangeJpeg(), c.format, r);
            ASSERT_TRUE(s) << c.name;
            EXPECT_EQ(s->format, c.format);
            ASSERT_EQ(s->width, 5);
            ASSERT_EQ(s->height, 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const std::uint32_t v = c.format == Argb32 ? *s->pixel32(x, y) : *s->pixel16(x, y);
                    ASSERT_EQ(v, c.pixel) << c.name << " at " << x << "," << y;
                }
        }
    }
}

TEST(JpegFile, FilesTheDecoderRefusesGiveNull) {
    std::vector<std::uint8_t> notJpeg(100, 0x42);
    EXPECT_FALSE(readJpeg(notJpeg, Argb32));
    std::vector<std::uint8_t> lossless = Builder().soi().sof(0xC3, 8, 8, {{1, 1, 1, 0}}).bytes;
    EXPECT_FALSE(readJpeg(lossless, Argb32));
    // A failure while rows are decoded: no partial image.
    Builder b = testing::grayHeader(16, 8);
    b.dri(1).sos({{1, 0, 0}}).dcBlocks({8}).marker(0xD5).dcBlocks({8}).eoi();
    EXPECT_FALSE(readJpeg(b.bytes, Rgb565));
    // Cut anywhere, a file gives a surface or null, never more.
    const std::vector<std::uint8_t> whole = orangeJpeg();
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const std::unique_ptr<Surface> s = readJpeg(cut, Argb32);
        if (s) {
            EXPECT_EQ(s->width, 5);
            EXPECT_EQ(s->height, 3);
        }
    }
}

// A frame is weighed against the bytes behind its header and against a
// ceiling before any memory is taken for it: a header declaring a huge frame
// with nothing behind it gives null at once, instead of a gigabyte of
// surface and seconds of decoding, while whole files, and cut ones with a
// fair part of their data, still decode.
TEST(JpegFile, FramesAreWeighedAgainstTheirBytesAndACeiling) {
    // 1024 x 1024 gray of flat blocks: 6 bits a block, about 80 pixels a
    // byte, much as a drawing of one colour.
    Builder flat = testing::grayHeader(1024, 1024);
    flat.sos({{1, 0, 0}});
    {
        BitSink sink(flat.bytes);
        for (int i = 0; i < 128 * 128; ++i) testing::encodeBlock(sink, 0, nullptr);
        sink.finish();
    }
    flat.eoi();
    const auto cut = [&](std::size_t n) {
        return std::vector<std::uint8_t>(flat.bytes.begin(),
                                         flat.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    };
    // More than half a megabyte in front of a frame of 16384 x 16384: over
    // the ceiling, however many bytes follow.
    Builder padded;
    padded.soi();
    for (int i = 0; i < 9; ++i) {
        padded.marker(0xE1).u16(65535);
        padded.bytes.insert(padded.bytes.end(), 65533, 0x20);
    }
    padded.dqt(0, 0, 1).sof(0xC0, 16384, 16384, {{1, 1, 1, 0}}).standardTables().sos({{1, 0, 0}}).eoi();
    ASSERT_GT(padded.bytes.size(), std::size_t{16384} * 16384 / 512);

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"16384 x 16384 declared in a few hundred bytes",
         testing::grayHeader(16384, 16384).sos({{1, 0, 0}}).eoi().bytes, false},
        {"4096 x 4096 declared in a few hundred bytes",
         testing::grayHeader(4096, 4096).sos({{1, 0, 0}}).eoi().bytes, false},
        {"16384 x 16384 behind half a megabyte", padded.bytes, false},
        {"a whole file of flat blocks", flat.bytes, true},
        {"its first quarter", cut(flat.bytes.size() / 4), true},
        {"its first 1500 bytes", cut(1500), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Surface> s = readJpeg(c.bytes, Rgb565);
        EXPECT_EQ(s != nullptr, c.decodes) << c.bytes.size() << " bytes";
        if (s) {
            EXPECT_EQ(s->width, 1024);
            EXPECT_EQ(s->height, 1024);
        }
    }
}

// A partly downloaded file gives the picture that arrived.  32x16 gray,
// eight DC-only blocks whose DC steps by +80 and -80 (samples 138 and 128);
// each block takes exactly two bytes (a 5-bit code, 7 magnitude bits and a
// 4-bit end of block), so a cut after n data bytes ends after n / 2 blocks.
// The blocks past the cut decode from 1-bits: no DC change, so they keep the
// last sample that arrived.
TEST(JpegFile, FileCutInsideItsDataShowsTheBlocksThatArrived) {
    Builder whole = testing::grayHeader(32, 16);
    whole.sos({{1, 0, 0}}).dcBlocks({80, -80, 80, -80, 80, -80, 80, -80});
    const std::size_t dataStart = whole.bytes.size() - 16;
    whole.eoi();
    const struct {
        std::size_t dataBytes;
        int blocks[8];  // sample of each block, left to right, top to bottom
    } cases[] = {
        {16, {138, 128, 138, 128, 138, 128, 138, 128}},
        {6, {138, 128, 138, 138, 138, 138, 138, 138}},
        {8, {138, 128, 138, 128, 128, 128, 128, 128}},
        {2, {138, 138, 138, 138, 138, 138, 138, 138}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        const std::vector<std::uint8_t> cut(whole.bytes.begin(),
                                            whole.bytes.begin() +
                                                static_cast<std::ptrdiff_t>(dataStart + c.dataBytes));
        const std::unique_ptr<Surface> s = readJpeg(cut, Argb32);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->width, 32);
        ASSERT_EQ(s->height, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint32_t v = static_cast<std::uint32_t>(c.blocks[y / 8 * 4 + x / 8]);
                ASSERT_EQ(*s->pixel32(x, y), 0xFF000000u | v * 0x010101u) << x << "," << y;
            }
    }
}

// A memory stream whose reads fail once the position reaches failAt.
class FailingStream : public os::CMemoryInputStream {
public:
    FailingStream(const std::vector<std::uint8_t>& bytes, std::int64_t failAt)
        : os::CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size())), failAt_(failAt) {}
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        if (tell() >= failAt_) throw os::IOException(u"the card was removed", 21);
        const std::int64_t room = failAt_ - tell();
        if (count > room) count = static_cast<std::uint32_t>(room);
        return os::CMemoryInputStream::read(buffer, count);
    }

private:
    std::int64_t failAt_;
};

TEST(JpegFile, StreamFailuresThrowIOExceptionWithTheStreamsMessage) {
    // In the headers, and in the entropy data of a file longer than one
    // input buffer.
    Builder big = testing::grayHeader(2048, 32);
    big.sos({{1, 0, 0}});
    BitSink sink(big.bytes);
    std::vector<int> ac(63, 0);
    for (int i = 0; i < 256 * 4; ++i) {
        ac[i % 63] = 3 + i % 5;
        testing::encodeBlock(sink, 1, ac.data());
    }
    sink.finish();
    big.eoi();
    ASSERT_GT(big.bytes.size(), 9000u);
    for (std::int64_t failAt : {std::int64_t{0}, std::int64_t{40}, std::int64_t{8192}}) {
        FailingStream stream(big.bytes, failAt);
        try {
            delete JpegFile::read(stream, nullptr, Argb32);
            ADD_FAILURE() << "no exception, failing at " << failAt;
        } catch (const os::IOException& e) {
            EXPECT_EQ(e.messageText(), os::String(u"the card was removed")) << failAt;
            EXPECT_EQ(e.errorCode(), -1);
        }
    }
    // The same file from a sound stream decodes.
    FailingStream sound(big.bytes, static_cast<std::int64_t>(big.bytes.size()) + 1);
    std::unique_ptr<Surface> s(JpegFile::read(sound, nullptr, Argb32));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, 2048);
}

TEST(JpegFile, ImageLoadingFallsThroughToJpeg) {
    const std::vector<std::uint8_t> bytes = grayJpeg();
    Painter painter(new os::CMemoryInputStream(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0,
                    Rgb565, 0);
    ASSERT_TRUE(painter.isValid());
    EXPECT_EQ(painter.target->width, 5);
    EXPECT_EQ(painter.target->height, 3);
    EXPECT_EQ(*painter.target->pixel16(4, 2), 0xCE59u);
}

}  // namespace

}  // namespace graphics
