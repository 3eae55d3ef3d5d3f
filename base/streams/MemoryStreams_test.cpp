/*
 * Pins the seek, read, write and close rules of the in-memory streams by running them over small
 * arrays with known contents. Each test builds its own streams, so the tests can run in any order.
 * Inside a test the order counts, because a check often relies on the position the call before it
 * left behind. Three small stream classes further down give short or zero transfers, which drive
 * the loops of writeAll and of the base readUInt32.
 */
#include "base/streams/MemoryStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/system/Exception.h"
#include "base/text/String.h"

namespace os {
namespace {

std::u16string text(const Exception& e) { return std::u16string(e.message()); }

// Each byte equals its offset, so the value a read returns also names the position it came from.
// Tests take a fresh copy because one of them changes a byte.
struct Bytes10 {
    std::uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
};

TEST(CMemoryInputStream, SeekOriginsAndTheEnd) {
    Bytes10 b;
    CMemoryInputStream s(b.data, 10);
    EXPECT_EQ(std::u16string(s.name().c_str()), u"CMemoryInputStream");
    EXPECT_EQ(s.size(), 10u);

    struct Case {
        std::int64_t offset;
        // 0 is the current position and 1 the beginning, the reverse of the usual SEEK_SET and
        // SEEK_CUR values, so those constants must not be passed here.
        std::int32_t origin;
        std::int64_t expected;  // -1: throws, position unchanged
    };
    // From position 3 each time.
    const Case cases[] = {
        {2, 0, 5},          {-3, 0, 0},         {-4, 0, -1}, {7, 0, 10},
        {8, 0, -1},                                                         // from the current position
        {0, 1, 0},          {10, 1, 10},        {11, 1, -1}, {-1, 1, -1},   // from the beginning
        {0, 2, 10},         {-10, 2, 0},        {1, 2, -1},  {-11, 2, -1},  // from the end
        {5, 3, 3},          {5, -1, 3},                                     // unknown origins stay put
        {INT64_MAX, 0, -1}, {INT64_MIN, 2, -1},
    };
    // The end itself is a valid position and one past it is not: 3 + 7 = 10 is accepted, 3 + 8 =
    // 11 is refused. INT64_MAX from position 3 does not fit in 64 bits, so the range check has to
    // hold without relying on that sum.
    for (const Case& c : cases) {
        s.seek(3, 1);
        if (c.expected < 0) {
            try {
                s.seek(c.offset, c.origin);
                // Reached only when seek returns normally. EXPECT_THROW would check the type but
                // could not look at the message and the error code.
                ADD_FAILURE() << c.offset << "/" << c.origin << " did not throw";
            } catch (const IOException& e) {
                EXPECT_EQ(text(e), u"File seek exception, class: CMemoryInputStream");
                EXPECT_EQ(e.errorCode(), -1);
            }
            EXPECT_EQ(s.tell(), 3);
        } else {
            s.seek(c.offset, c.origin);
            EXPECT_EQ(s.tell(), c.expected) << c.offset << "/" << c.origin;
        }
    }
}

TEST(CMemoryInputStream, EndOfDataReadByteThrowsReadGivesZero) {
    Bytes10 b;
    CMemoryInputStream s(b.data, 10);
    s.seek(0, 2);
    EXPECT_EQ(s.tell(), 10);
    EXPECT_TRUE(s.atEnd());
    EXPECT_THROW(s.readByte(), EOFException);
    try {
        s.readByte();
        ADD_FAILURE() << "no exception";
    } catch (const EOFException& e) {
        EXPECT_EQ(text(e), u"Unexpected end of file");
    }
    // The 0xEE filler shows which bytes a read left alone.
    std::uint8_t buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(s.read(buf, 4), 0u);
    EXPECT_EQ(buf[0], 0xEE);
    // A zero here looks the same as a stored zero word, so a caller that must tell them apart has
    // to ask atEnd first.
    EXPECT_EQ(s.readUInt32(), 0u);

    s.seek(7, 1);
    EXPECT_EQ(s.readByte(), 7);
    EXPECT_EQ(s.read(buf, 4), 2u);  // cut to what is left
    EXPECT_EQ(buf[0], 8);
    EXPECT_EQ(buf[1], 9);
    EXPECT_EQ(buf[2], 0xEE);
}

TEST(CMemoryInputStream, ReadUInt32FillsMissingBytesWithZero) {
    const std::uint8_t data[] = {0xFF, 0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC};
    // From every offset, so that aligned and unaligned words are both read.
    for (std::uint32_t start = 0; start <= 8; ++start) {
        CMemoryInputStream s(data, 8);
        s.seek(start, 1);
        std::uint32_t expected = 0;
        // Builds the expected word low byte first and stops at the end of the data. From offset 6
        // only 0xBB and 0xCC remain, which gives 0x0000CCBB.
        for (std::uint32_t k = 0; k < 4 && start + k < 8; ++k)
            expected |= std::uint32_t(data[start + k]) << (8 * k);
        EXPECT_EQ(s.readUInt32(), expected) << start;
        // The position moves only over bytes that existed: from 6 it stops at 8, not 10.
        EXPECT_EQ(s.tell(), std::min<std::int64_t>(start + 4, 8));
    }
    CMemoryInputStream s(data + 5, 3);
    EXPECT_EQ(s.readUInt32(), 0x00CCBBAAu);
}

TEST(CMemoryInputStream, SubStreamsShareTheBlock) {
    Bytes10 b;
    CMemoryInputStream s(b.data, 10);
    // A length of 0 means everything from the offset on, here 10 - 4 = 6 bytes. The caller owns
    // the returned stream.
    std::unique_ptr<InputStream> sub(s.subStream(4, 0));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->size(), 6u);
    EXPECT_EQ(sub->readByte(), 4);
    b.data[5] = 55;
    EXPECT_EQ(sub->readByte(), 55);
    EXPECT_EQ(s.tell(), 0);  // the parent keeps its position

    // Positions in a window count from its own start, so its end is 3 and not 5.
    std::unique_ptr<InputStream> window(s.subStream(2, 3));
    ASSERT_TRUE(window);
    window->seek(0, 2);
    EXPECT_EQ(window->tell(), 3);

    // An offset equal to the size is still valid and gives an empty stream; only a larger one is
    // refused, with null and not an exception.
    std::unique_ptr<InputStream> empty(s.subStream(10, 0));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->atEnd());
    // Windows beyond the stream are refused instead of reading past the block.
    EXPECT_EQ(s.subStream(11, 0), nullptr);
    EXPECT_EQ(s.subStream(8, 3), nullptr);
}

TEST(CMemoryInputStream, ClosedStreamStaysAtItsEnd) {
    Bytes10 b;
    CMemoryInputStream s(b.data, 10);
    // Moves off position 0, so that the later tell() shows that close resets the position.
    s.readByte();
    s.close();
    EXPECT_TRUE(s.atEnd());
    std::uint8_t buf[2];
    EXPECT_EQ(s.read(buf, 2), 0u);
    EXPECT_EQ(s.readUInt32(), 0u);
    EXPECT_THROW(s.readByte(), EOFException);
    EXPECT_EQ(s.tell(), 0);
    EXPECT_THROW(s.seek(1, 1), IOException);
}

TEST(CMemoryOutputStream, WritesAreCutToTheFreeSpaceAndAFullBlockThrows) {
    std::uint8_t block[8] = {};
    CMemoryOutputStream s(block, 8);
    const std::uint8_t six[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(s.write(six, 6), 6u);
    const std::uint8_t five[] = {7, 8, 9, 10, 11};
    // Only two bytes are free after the first six, so 7 and 8 are stored and the count comes back
    // short without an exception. A caller that ignores the count loses the rest; the throw comes
    // only once no space is left.
    EXPECT_EQ(s.write(five, 5), 2u);
    EXPECT_EQ(s.tell(), 8);
    EXPECT_EQ(block[7], 8);
    try {
        s.write(five, 1);
        ADD_FAILURE() << "no exception";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"IO Exception");
        EXPECT_EQ(e.errorCode(), -1);
    }
    EXPECT_THROW(s.writeByte(1), IOException);

    s.seek(-1, 0);
    s.writeByte(99);
    EXPECT_EQ(block[7], 99);
    s.seek(0, 1);
    EXPECT_EQ(s.write(five, 0), 0u);
    EXPECT_THROW(s.seek(9, 1), IOException);
    EXPECT_EQ(s.tell(), 0);
    try {
        s.seek(-1, 0);
        ADD_FAILURE() << "no exception";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"File seek exception, class: CMemoryOutputStream");
    }

    s.close();
    EXPECT_EQ(s.tell(), 0);
    EXPECT_THROW(s.writeByte(1), IOException);
}

TEST(CBufferOutputStream, OverwriteAfterSeekExtendsAndSwapBufferHandsOverTheBytes) {
    CBufferOutputStream s(4);
    const std::uint8_t ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(s.write(ten, 10), 10u);
    // Writing 8 bytes from position 4 replaces 4 to 9 and adds two more, so the size becomes 12
    // and the first four bytes stay.
    s.seek(4, 1);
    const std::uint8_t eight[] = {20, 21, 22, 23, 24, 25, 26, 27};
    EXPECT_EQ(s.write(eight, 8), 8u);
    EXPECT_EQ(s.bytes().size(), 12u);
    EXPECT_EQ(s.tell(), 12);

    Vector<std::uint8_t> out;
    // A leftover byte in the target must neither precede the result nor end up in the stream.
    out.pushBack(77);
    s.swapBuffer(out);
    ASSERT_EQ(out.size(), 12u);
    const std::uint8_t expected[] = {0, 1, 2, 3, 20, 21, 22, 23, 24, 25, 26, 27};
    EXPECT_EQ(std::memcmp(out.data(), expected, 12), 0);
    EXPECT_EQ(s.bytes().size(), 0u);
    EXPECT_EQ(s.tell(), 0);

    // The stream is empty and writable again.
    s.writeByte(5);
    EXPECT_EQ(s.bytes().size(), 1u);
}

TEST(CBufferOutputStream, SmallWritesGrowTheArrayByAShareNotByTheWrite) {
    // Four bytes at a time, as a record's cells are written: growing to the
    // exact end would move the whole array on every write.
    CBufferOutputStream s(0);
    const std::uint8_t cell[4] = {1, 2, 3, 4};
    std::uint32_t growths = 0;
    std::uint32_t capacity = s.bytes().capacity();
    for (int i = 0; i < 65025; ++i) {
        OutputStream::writeAll(s, cell, 4);
        if (s.bytes().capacity() != capacity) ++growths;
        capacity = s.bytes().capacity();
    }
    EXPECT_EQ(s.bytes().size(), 65025u * 4);
    EXPECT_EQ(s.bytes()[4 * 65024 + 3], 4);
    // Growth to the exact end would count tens of thousands of moves for these 260100 bytes. Steps
    // of one half, as from 16 to 24 to 36, need about 25.
    EXPECT_LT(growths, 40u);
}

TEST(CBufferOutputStream, SwapBufferCutsAtThePosition) {
    CBufferOutputStream s(0);
    for (int i = 0; i < 40; ++i) s.writeByte(static_cast<std::uint8_t>(i));  // grows 16, 24, 36, 54
    EXPECT_EQ(s.bytes().capacity(), 54u);
    // 40 - 15 = 25, and the one byte written leaves the position at 26. swapBuffer keeps only what
    // lies before the position, so bytes 26 to 39 are dropped; a caller who wants them must seek
    // to the end first.
    s.seek(-15, 2);
    s.writeByte(200);  // overwrites at 25
    EXPECT_EQ(s.bytes().size(), 40u);
    Vector<std::uint8_t> out;
    s.swapBuffer(out);
    ASSERT_EQ(out.size(), 26u);
    EXPECT_EQ(out[24], 24);
    EXPECT_EQ(out[25], 200);
}

TEST(CBufferOutputStream, SeekBoundsAndClose) {
    CBufferOutputStream s(16);
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    s.write(five, 5);
    s.seek(0, 2);
    EXPECT_EQ(s.tell(), 5);
    // The bound is the five bytes written, not the 16 given to the constructor.
    EXPECT_THROW(s.seek(1, 2), IOException);
    EXPECT_THROW(s.seek(-6, 0), IOException);
    EXPECT_EQ(s.tell(), 5);
    try {
        s.seek(6, 1);
        ADD_FAILURE() << "no exception";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"File seek exception, class: CBufferOutputStream");
    }
    s.close();
    EXPECT_EQ(s.bytes().size(), 0u);
    EXPECT_EQ(s.tell(), 0);
    EXPECT_THROW(s.seek(1, 1), IOException);
}

// Accepts at most three bytes per call, as a connection may.
class TrickleOutput : public CBufferOutputStream {
public:
    TrickleOutput() : CBufferOutputStream(0) {}
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        ++calls;
        // The qualified name calls the base version directly; a plain write would call this
        // override again without end.
        return CBufferOutputStream::write(buffer, count < 3 ? count : 3);
    }
    int calls = 0;
};

// Reports no progress for any count. writeAll has to turn that into an exception, or it would
// repeat the same call forever.
class StuckOutput : public CBufferOutputStream {
public:
    StuckOutput() : CBufferOutputStream(0) {}
    std::uint32_t write(const void*, std::uint32_t) override { return 0; }
};

TEST(StreamHelpers, WriteAllAndCopyStream) {
    std::uint8_t data[100];
    // Multiplying by 7 keeps all 100 values distinct modulo 256, so a shifted or repeated piece
    // shows in the comparison.
    for (int i = 0; i < 100; ++i) data[i] = static_cast<std::uint8_t>(i * 7);

    TrickleOutput trickle;
    OutputStream::writeAll(trickle, data, 10);
    // Ten bytes go out as 3, 3, 3 and 1.
    EXPECT_EQ(trickle.calls, 4);
    EXPECT_EQ(std::memcmp(trickle.bytes().data(), data, 10), 0);

    StuckOutput stuck;
    EXPECT_THROW(OutputStream::writeAll(stuck, data, 1), IOException);

    CMemoryInputStream in(data, 100);
    in.seek(5, 1);
    CBufferOutputStream out(0);
    // 90 is not a multiple of 16, so the copy also has to get an uneven remainder right without
    // reading past the count.
    copyStream(out, in, 90, 16);
    ASSERT_EQ(out.bytes().size(), 90u);
    EXPECT_EQ(std::memcmp(out.bytes().data(), data + 5, 90), 0);
    // 5 + 90 leaves five bytes unread, fewer than the ten the next copy asks for.
    EXPECT_EQ(in.tell(), 95);

    // Input shorter than promised ends with an error, not a loop.
    EXPECT_THROW(copyStream(out, in, 10, 4), EOFException);
}

// The base forms of the input interface, through a stream that only reads.
class ReadOnly : public InputStream {
public:
    // The array is read in place and must outlive this object. step caps the bytes one read
    // returns.
    ReadOnly(const std::uint8_t* data, std::uint32_t size, std::uint32_t step)
        : in_(data, size), step_(step) {}
    void close() override {}
    const String& name() const override { return in_.name(); }
    std::uint64_t size() override { return in_.size(); }
    bool atEnd() override { return in_.atEnd(); }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        return in_.read(buffer, count < step_ ? count : step_);
    }
    void seek(std::int64_t offset, std::int32_t origin) override { in_.seek(offset, origin); }
    std::int64_t tell() override { return in_.tell(); }

private:
    CMemoryInputStream in_;
    std::uint32_t step_;
};

TEST(InputStream, BaseFormsReturnMinusOneAndFillWithZero) {
    const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // With one byte per read, the base readUInt32 has to call read repeatedly to collect
    // 0x04030201.
    ReadOnly s(data, 6, 1);
    EXPECT_EQ(s.readUInt32(), 0x04030201u);
    EXPECT_EQ(s.readUInt32(), 0x0605u);
    EXPECT_EQ(s.readUInt32(), 0u);
    // The base readByte reports the end as -1, where CMemoryInputStream throws EOFException, so
    // code written for any InputStream must handle both.
    EXPECT_EQ(s.readByte(), -1);
    s.seek(0, 1);
    EXPECT_EQ(s.readByte(), 1);
    EXPECT_EQ(s.subStream(0, 0), nullptr);
}

}  // namespace
}  // namespace os
