#include "base/streams/BufferedStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/streams/BlockCache.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/SubInputStream.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"

namespace os {
namespace {

std::u16string text(const Exception& e) { return std::u16string(e.message()); }

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// A source over a string that records the reads and seeks it is asked for.
class RecordingSource : public InputStream {
public:
    explicit RecordingSource(std::string bytes) : bytes_(std::move(bytes)) {}

    void close() override { closed = true; }
    const String& name() const override { return name_; }
    std::uint64_t size() override { return bytes_.size(); }
    bool atEnd() override { return position_ >= static_cast<std::int64_t>(bytes_.size()); }
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        reads.push_back(count);
        const std::int64_t left = static_cast<std::int64_t>(bytes_.size()) - position_;
        const std::uint32_t n = left < count ? static_cast<std::uint32_t>(left) : count;
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    void seek(std::int64_t offset, std::int32_t origin) override {
        const std::int64_t target = origin == kSeekBegin ? offset
                                    : origin == kSeekEnd ? std::int64_t(bytes_.size()) + offset
                                                         : position_ + offset;
        if (target < 0 || target > static_cast<std::int64_t>(bytes_.size())) throw IOException(u"seek");
        seeks.push_back(target);
        position_ = target;
    }
    std::int64_t tell() override { return position_; }

    std::vector<std::uint32_t> reads;
    std::vector<std::int64_t> seeks;
    bool closed = false;

private:
    std::string bytes_;
    std::int64_t position_ = 0;
    String name_{u"recording"};
};

// A target that records the writes it is given.
class RecordingTarget : public OutputStream {
public:
    void close() override {}
    const String& name() const override { return name_; }
    void flush() override {
        ++flushes;
        if (failFlush) throw IOException(u"flush failed");
    }
    void writeByte(std::uint8_t byte) override {
        writes.push_back(1);
        bytes.push_back(static_cast<char>(byte));
    }
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        writes.push_back(count);
        bytes.append(static_cast<const char*>(buffer), count);
        return count;
    }
    std::int64_t tell() override { return static_cast<std::int64_t>(bytes.size()); }
    void seek(std::int64_t, std::int32_t) override { ++seeks; }

    std::string bytes;
    std::vector<std::uint32_t> writes;
    int flushes = 0;
    int seeks = 0;
    bool failFlush = false;

private:
    String name_{u"target"};
};

using Reads = std::vector<std::uint32_t>;

TEST(BufferedInputStream, RefillsEndOnBlockBoundaries) {
    const std::string data = pattern(20000);
    auto* source = new RecordingSource(data);
    BufferedInputStream in(source, 4096);

    // Positioned at 5000, the next refill reads up to 8192.
    in.seek(5000, kSeekBegin);
    EXPECT_TRUE(source->reads.empty());
    EXPECT_EQ(in.readByte(), static_cast<std::uint8_t>(data[5000]));
    EXPECT_EQ(source->reads, Reads{3192});
    EXPECT_EQ(source->seeks.back(), 5000);
    EXPECT_EQ(in.tell(), 5001);

    // Seeks inside the buffered block cost no source access.
    in.seek(8191, kSeekBegin);
    in.seek(-3000, kSeekCurrent);
    EXPECT_EQ(in.readByte(), static_cast<std::uint8_t>(data[5191]));
    in.seek(8191, kSeekBegin);
    EXPECT_EQ(in.readByte(), static_cast<std::uint8_t>(data[8191]));
    EXPECT_EQ(source->reads, Reads{3192});

    // Then whole blocks.
    EXPECT_EQ(in.readByte(), static_cast<std::uint8_t>(data[8192]));
    EXPECT_EQ(source->reads, (Reads{3192, 4096}));
    EXPECT_EQ(source->seeks.back(), 8192);

    // The last block is short.
    in.seek(-10, kSeekEnd);
    char tail[32];
    EXPECT_EQ(in.read(tail, 32), 10u);
    EXPECT_EQ(std::string(tail, 10), data.substr(19990));
    // Up to the next boundary, then a refill that finds the end.
    EXPECT_EQ(source->reads, (Reads{3192, 4096, 20480 - 19990, 20480 - 20000}));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.readByte(), -1);
}

TEST(BufferedInputStream, LargeReadsPassWholeBlocksStraightThrough) {
    const std::string data = pattern(20000);
    auto* source = new RecordingSource(data);
    BufferedInputStream in(source, 4096);
    std::string out(10000, '\0');
    EXPECT_EQ(in.read(out.data(), 10000), 10000u);
    // Refill, one direct read of one block, refill; 1808 bytes come from the
    // last block.
    EXPECT_EQ(source->reads, (Reads{4096, 4096, 4096}));
    EXPECT_EQ(out, data.substr(0, 10000));
    EXPECT_EQ(in.tell(), 10000);
    // The rest of that block is in the buffer.
    EXPECT_EQ(in.read(out.data(), 2288), 2288u);
    EXPECT_EQ(out.substr(0, 2288), data.substr(10000, 2288));
    EXPECT_EQ(source->reads.size(), 3u);

    // From an unaligned position the direct part still starts on a block.
    in.seek(5000, kSeekBegin);
    source->reads.clear();
    EXPECT_EQ(in.read(out.data(), 10000), 10000u);
    EXPECT_EQ(source->reads, (Reads{3192, 4096, 4096}));
    EXPECT_EQ(out, data.substr(5000, 10000));

    // A read past the end returns what is there.
    in.seek(15000, kSeekBegin);
    EXPECT_EQ(in.read(out.data(), 10000), 5000u);
    EXPECT_EQ(out.substr(0, 5000), data.substr(15000));
    EXPECT_EQ(in.tell(), 20000);
    EXPECT_EQ(in.read(out.data(), 10), 0u);
}

TEST(BufferedInputStream, ReadUInt32AtTheEndGivesAllOnes) {
    const std::string data = pattern(4098);
    auto* source = new RecordingSource(data);
    BufferedInputStream in(source, 4096);
    const auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(data[at + i]);
        return v;
    };
    EXPECT_EQ(in.readUInt32(), word(0));  // refill, then unaligned path through read
    EXPECT_EQ(in.readUInt32(), word(4));  // aligned, straight from the buffer
    in.seek(4094, kSeekBegin);
    EXPECT_EQ(in.readUInt32(), word(4094));  // across the block boundary
    EXPECT_EQ(in.tell(), 4098);
    EXPECT_EQ(in.readUInt32(), 0xFFFFFFFFu);  // nothing left

    in.seek(4095, kSeekBegin);
    const std::uint32_t three = static_cast<std::uint8_t>(data[4095]) |
                                static_cast<std::uint8_t>(data[4096]) << 8 |
                                static_cast<std::uint8_t>(data[4097]) << 16;
    EXPECT_EQ(in.readUInt32(), three);

    // The other streams give 0 at the end.
    CMemoryInputStream memory(data.data(), 4);
    memory.seek(0, kSeekEnd);
    EXPECT_EQ(memory.readUInt32(), 0u);
}

TEST(BufferedInputStream, SeekOutsideKeepsThePositionAndTheBuffer) {
    const std::string data = pattern(10000);
    auto* source = new RecordingSource(data);
    BufferedInputStream in(source, 4096);
    in.seek(100, kSeekBegin);
    EXPECT_EQ(in.readByte(), static_cast<std::uint8_t>(data[100]));
    for (const auto& [offset, origin] :
         std::vector<std::pair<std::int64_t, std::int32_t>>{{10001, kSeekBegin},
                                                            {-1, kSeekBegin},
                                                            {1, kSeekEnd},
                                                            {-102, kSeekCurrent},
                                                            {INT64_MAX, kSeekCurrent},
                                                            {INT64_MIN, kSeekEnd}}) {
        try {
            in.seek(offset, origin);
            ADD_FAILURE() << offset << " " << origin;
        } catch (const IOException& e) {
            EXPECT_EQ(text(e), u"File seek exception, file: recording");
            EXPECT_EQ(e.errorCode(), -1);
        }
        EXPECT_EQ(in.tell(), 101);
    }
    EXPECT_EQ(in.readByte(), static_cast<std::uint8_t>(data[101]));
    EXPECT_EQ(source->reads, Reads{3996});  // still the first block
    in.seek(0, kSeekEnd);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.tell(), 10000);
    in.seek(-10000, kSeekCurrent);
    EXPECT_EQ(in.readByte(), static_cast<std::uint8_t>(data[0]));
    EXPECT_EQ(in.subStream(0, 0), nullptr);

    // It starts where its source stood and closes its source.
    auto* second = new RecordingSource(data);
    second->seek(6000, kSeekBegin);
    BufferedInputStream again(second, 4096);
    EXPECT_EQ(again.tell(), 6000);
    EXPECT_EQ(again.readByte(), static_cast<std::uint8_t>(data[6000]));
    EXPECT_EQ(second->reads, Reads{2192});
    again.close();
    EXPECT_TRUE(second->closed);
}

TEST(BufferedInputStream, ByteExactOverAFile) {
    testing::TempDeviceRoot root;
    Cache::instance().purge();
    const std::string data = pattern(20000);
    root.writeFile("big.bin", data);
    BufferedInputStream in(new FileInputStream(u"\\big.bin"), 4096);
    EXPECT_EQ(in.size(), 20000u);
    EXPECT_EQ(std::u16string(in.name().c_str()), u"\\big.bin");
    struct Case {
        std::int64_t at;
        std::uint32_t count;
    };
    const Case cases[] = {{0, 5000},  {4095, 2},     {4096, 4096}, {100, 10000}, {8191, 8194},
                          {0, 20000}, {12288, 4096}, {19999, 5},   {3, 1},       {5000, 4096 * 3 + 1}};
    for (const Case& c : cases) {
        in.seek(c.at, kSeekBegin);
        std::string out(c.count, '\0');
        const std::uint32_t got = in.read(out.data(), c.count);
        const std::string expected = data.substr(c.at, c.count);
        EXPECT_EQ(got, expected.size()) << c.at << " " << c.count;
        EXPECT_TRUE(out.substr(0, got) == expected) << c.at << " " << c.count;
        EXPECT_EQ(in.tell(), c.at + static_cast<std::int64_t>(got));
    }
}

TEST(BufferedOutputStream, LargeWritesPassWholeBlocksStraightThrough) {
    const std::string data = pattern(30000);
    auto* target = new RecordingTarget;
    BufferedOutputStream out(target, 4096);
    EXPECT_EQ(std::u16string(out.name().c_str()), u"target");

    // 10000 bytes into the empty buffer: the buffer fills and drains, one
    // block goes straight through, 1808 bytes wait.
    EXPECT_EQ(out.write(data.data(), 10000), 10000u);
    EXPECT_EQ(target->writes, Reads({4096, 4096}));
    EXPECT_EQ(out.pending(), 1808u);
    EXPECT_EQ(out.tell(), 8192 + 1808);

    // A write that fits is only copied, even when it fills the buffer.
    EXPECT_EQ(out.write(data.data() + 10000, 2288), 2288u);
    EXPECT_EQ(target->writes.size(), 2u);
    EXPECT_EQ(out.pending(), 4096u);
    // The next byte drains first.
    out.writeByte(static_cast<std::uint8_t>(data[12288]));
    EXPECT_EQ(target->writes, Reads({4096, 4096, 4096}));
    EXPECT_EQ(out.pending(), 1u);

    // writeByte drains as soon as the buffer is full.
    for (std::size_t i = 12289; i < 16384; ++i) out.writeByte(static_cast<std::uint8_t>(data[i]));
    EXPECT_EQ(target->writes, Reads({4096, 4096, 4096, 4096}));
    EXPECT_EQ(out.pending(), 0u);

    // 20000 bytes into an empty buffer: four blocks straight through.
    EXPECT_EQ(out.write(data.data() + 16384, 13616), 13616u);
    EXPECT_EQ(target->writes, Reads({4096, 4096, 4096, 4096, 4096, 4096, 4096}));
    EXPECT_EQ(out.pending(), 13616u - 3 * 4096);
    EXPECT_EQ(target->flushes, 0);

    out.flush();
    EXPECT_EQ(target->flushes, 1);
    EXPECT_EQ(target->bytes, data);

    // seek flushes first; close flushes and forgets the target.
    out.writeByte('x');
    out.seek(0, kSeekBegin);
    EXPECT_EQ(target->seeks, 1);
    EXPECT_EQ(target->flushes, 2);
    EXPECT_EQ(target->bytes.size(), 30001u);
    out.writeByte('y');
    out.close();
    EXPECT_EQ(target->bytes.back(), 'y');
    EXPECT_EQ(out.target(), nullptr);
    EXPECT_THROW(out.seek(0, kSeekBegin), IOException);
}

TEST(BufferedOutputStream, DestructorWritesOutAndSwallowsFailures) {
    RecordingTarget kept;
    {
        BufferedOutputStream out(&kept, 16);
        out.disownTarget();
        out.write("abc", 3);
        kept.failFlush = true;
    }
    EXPECT_EQ(kept.bytes, "abc");
    EXPECT_EQ(kept.flushes, 1);

    // Closing first means the destructor has nothing to do.
    RecordingTarget second;
    {
        BufferedOutputStream out(&second, 16);
        out.disownTarget();
        out.close();
    }
    EXPECT_EQ(second.flushes, 1);
}

TEST(BufferedOutputStream, ByteExactIntoAFile) {
    testing::TempDeviceRoot root;
    const std::string data = pattern(40000);
    // Pieces of the sizes that cross and fill blocks.
    const std::uint32_t pieces[] = {5000, 10000, 20000, 1, 4095, 1, 903};
    {
        BufferedOutputStream out(new FileOutputStream(u"\\out.bin", true), 4096);
        std::size_t at = 0;
        for (const std::uint32_t n : pieces) {
            EXPECT_EQ(out.write(data.data() + at, n), n);
            at += n;
            EXPECT_EQ(out.tell(), static_cast<std::int64_t>(at));
        }
        EXPECT_EQ(at, data.size());
    }
    EXPECT_EQ(root.readFile("out.bin"), data);
}

TEST(SubInputStream, AWindowOnASource) {
    const std::string data = pattern(300);
    RecordingSource source(data);
    SubInputStream window(&source, 50, 100, false);
    EXPECT_EQ(window.size(), 100u);
    EXPECT_EQ(std::u16string(window.name().c_str()), u"recording");
    window.seek(100, kSeekBegin);
    EXPECT_TRUE(window.atEnd());
    try {
        window.seek(101, kSeekBegin);
        ADD_FAILURE() << "seek beyond the end";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"File seek exception, file: recording");
        EXPECT_EQ(e.errorCode(), -1);
    }
    EXPECT_THROW(window.seek(-101, kSeekCurrent), IOException);
    EXPECT_EQ(window.tell(), 100);
    char buffer[16];
    EXPECT_EQ(window.read(buffer, 16), 0u);
    EXPECT_EQ(window.readByte(), -1);
    EXPECT_EQ(window.readUInt32(), 0u);

    // Two windows on one source: each moves the source before every read.
    SubInputStream other(&source, 200, 100, false);
    window.seek(-10, kSeekEnd);
    other.seek(5, kSeekCurrent);
    EXPECT_EQ(window.readByte(), static_cast<std::uint8_t>(data[140]));
    EXPECT_EQ(other.readByte(), static_cast<std::uint8_t>(data[205]));
    EXPECT_EQ(window.read(buffer, 16), 9u);
    EXPECT_EQ(std::string(buffer, 9), data.substr(141, 9));
    EXPECT_EQ(other.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), data.substr(206, 4));
    EXPECT_EQ(source.seeks.back(), 206);

    // A window of the window shares the source without owning it.
    InputStream* inner = window.subStream(10, 0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->size(), 90u);
    EXPECT_EQ(inner->readByte(), static_cast<std::uint8_t>(data[60]));
    delete inner;
    EXPECT_EQ(window.subStream(101, 0), nullptr);
    EXPECT_EQ(window.subStream(50, 51), nullptr);
    EXPECT_EQ(source.readByte(), static_cast<std::uint8_t>(data[61]));  // the source lives on

    // A start from damaged data far beyond the source: the source refuses it.
    SubInputStream far(&source, INT64_MAX - 5, 100, false);
    EXPECT_THROW(far.seek(50, kSeekBegin), IOException);
    EXPECT_THROW(far.read(buffer, 4), IOException);

    // An owned source goes with the window.
    { SubInputStream owning(new RecordingSource(data), 0, 10); }

    try {
        SubInputStream none(nullptr, 0, 10);
        ADD_FAILURE() << "a window on nothing";
    } catch (const IOException& e) {
        EXPECT_EQ(text(e), u"IO Exception");
    }
}

}  // namespace
}  // namespace os
