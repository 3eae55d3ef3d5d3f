/*
 * Tests the framing stream and the source against frames built separately with zlib, so that the
 * expected check values do not come from the code under test. The output tests record bytes in
 * memory or write real files under a temporary device root; the source tests open such files by
 * their device path, and the last test runs verify on memory streams. The block cache is one
 * shared instance, so the fixture purges it before each test and again whenever its open helper
 * rewrites the data file.
 */
#include "base/streams/CrcFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileCalls.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "platform/FileSystem.h"

namespace os {
namespace {

// Lowest byte first, as close writes the check value: 0x01020304 becomes 04 03 02 01.
std::string le32(std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

std::uint32_t zlibCrc(const std::string& bytes) {
    return std::uint32_t(::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Builds the whole expected file. For "CRC2" and "abc" the CRC runs over the seven bytes
// "CRC2abc"; for "CRC1" it would run over "abc" alone. Either file is 4 + 3 + 4 = 11 bytes long.
std::string framed(const std::string& tag, const std::string& payload) {
    const std::uint32_t crc = tag == "CRC1" ? zlibCrc(payload) : zlibCrc(tag + payload);
    return tag + payload + le32(crc);
}

std::string readAll(InputStream& stream) {
    std::string s;
    char buffer[1000];
    // A read of 0 bytes ends the loop. Appending by count keeps zero bytes in the data.
    for (std::uint32_t n; (n = stream.read(buffer, sizeof(buffer))) > 0;) s.append(buffer, n);
    return s;
}

// Collects what is written into a string the test keeps; takes at most
// `chunk` bytes per write, as a connection may.
class RecordingOutput : public OutputStream {
public:
    // Holds references, so the string and the counter must outlive the recorder. The tests can
    // thus look at them after the stream under test has deleted it.
    RecordingOutput(std::string& bytes, int& flushes, std::uint32_t chunk = 0xFFFFFFFFu)
        : bytes_(bytes), flushes_(flushes), chunk_(chunk) {}
    void close() override {}
    const String& name() const override { return name_; }
    void flush() override { ++flushes_; }
    void writeByte(std::uint8_t byte) override { bytes_ += char(byte); }
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        // A short count makes the caller offer the rest again.
        const std::uint32_t n = count < chunk_ ? count : chunk_;
        bytes_.append(static_cast<const char*>(buffer), n);
        return n;
    }
    std::int64_t tell() override { return std::int64_t(bytes_.size()); }
    void seek(std::int64_t, std::int32_t) override {}

private:
    std::string& bytes_;
    int& flushes_;
    std::uint32_t chunk_;
    String name_{u"recording"};
};

TEST(COutputStreamCRC32Test, FramesThePayload) {
    std::string bytes;
    int flushes = 0;
    {
        COutputStreamCRC32 out(new RecordingOutput(bytes, flushes));
        // The tag is out already, so the target stands at 4 while the payload position is 0.
        EXPECT_EQ(out.tell(), 0);
        EXPECT_EQ(std::u16string(out.name().c_str()), u"recording");
        OutputStream::writeAll(out, "ab", 2);
        out.writeByte('c');
        EXPECT_EQ(out.tell(), 3);
        out.flush();
        // The outer flush is not passed on; the first flush to reach the target comes from close.
        EXPECT_EQ(flushes, 0);
        try {
            out.seek(0, kSeekBegin);
            ADD_FAILURE() << "seek did not throw";
        } catch (const IOException& e) {
            EXPECT_EQ(std::u16string(e.message()), u"COutputStreamCRC32 is not support seeking.");
            EXPECT_EQ(e.errorCode(), -1);
        }
        out.close();
        EXPECT_EQ(flushes, 1);
        // Closed: nothing more goes out, not even from the destructor.
        EXPECT_EQ(out.write("x", 1), 0u);
        out.writeByte('y');
        out.close();
    }
    const std::string seven = "CRC2abc";
    // Four bytes of tag, three of payload and four of check value.
    ASSERT_EQ(bytes.size(), 11u);
    EXPECT_EQ(bytes, seven + le32(zlibCrc(seven)));
    // Still one: neither the second close nor the destructor flushed again.
    EXPECT_EQ(flushes, 1);
}

TEST(COutputStreamCRC32Test, CrcFollowsWhatTheTargetTook) {
    std::string bytes;
    int flushes = 0;
    {
        // At 3 bytes a call the tag takes two writes and the text four. The check value comes out
        // right only if each partial write adds just the accepted bytes to the CRC.
        COutputStreamCRC32 out(new RecordingOutput(bytes, flushes, 3));
        OutputStream::writeAll(out, "hello, world", 12);
    }  // the destructor closes
    EXPECT_EQ(bytes, framed("CRC2", "hello, world"));
}

// The test framework builds a new fixture for each test, so every test starts with its own device
// root.
class CrcFileTest : public ::testing::Test {
protected:
    void SetUp() override { Cache::instance().purge(); }

    // Writes and opens the file; sources of earlier versions must be gone,
    // so that their cached blocks are purged.
    std::unique_ptr<CrcFileSource> open(const std::string& bytes) {
        Cache::instance().purge();
        root_.writeFile("data", bytes);
        return std::unique_ptr<CrcFileSource>(CrcFileSource::open(u"\\data"));
    }

    testing::TempDeviceRoot root_;
};

TEST_F(CrcFileTest, WrittenFileOpensWithItsPayload) {
    {
        COutputStreamCRC32 out(new BufferedOutputStream(new FileOutputStream(u"\\data.tmp", true), 4096));
        OutputStream::writeAll(out, "abc", 3);
        // The check value must be in the file before the copy below, and close is what writes it
        // and flushes the buffer.
        out.close();
    }
    // The convention: copied over the real file once the stream is closed.
    root_.writeFile("data", "older contents");
    ASSERT_TRUE(File::remove(Path(u"\\data"), false));
    ASSERT_TRUE(File::copyEx(Path(u"\\data.tmp"), Path(u"\\data"), nullptr, nullptr));
    const std::string golden = "CRC2abc" + le32(zlibCrc("CRC2abc"));
    ASSERT_EQ(root_.readFile("data"), golden);

    std::unique_ptr<CrcFileSource> source(CrcFileSource::open(u"\\data"));
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isValid());
    EXPECT_TRUE(source->hasTag());
    EXPECT_EQ(source->size(), 3u);
    EXPECT_EQ(std::u16string(source->name().c_str()), u"\\data");
    {
        std::unique_ptr<InputStream> whole(source->openStream(0, 0));
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->size(), 3u);
        EXPECT_EQ(readAll(*whole), "abc");
        // Payload offset 1 is file offset 5. Two bytes reach exactly to the end of the payload,
        // the longest window possible from there.
        std::unique_ptr<InputStream> part(source->openStream(1, 2));
        ASSERT_TRUE(part);
        EXPECT_EQ(readAll(*part), "bc");
    }
    // Windows beyond the payload would show the check value.
    EXPECT_EQ(source->openStream(3, 0), nullptr);
    // Starts inside the payload but runs one byte over; the case before starts at its very end.
    EXPECT_EQ(source->openStream(2, 2), nullptr);

    std::unique_ptr<StreamSource> copy(source->clone());
    EXPECT_EQ(copy->size(), 3u);
}

TEST_F(CrcFileTest, LongPayloadThroughTheBufferedWriter) {
    std::string payload;
    // The term i / 300 breaks the 256-byte period of i * 7. Without it, blocks 4096 bytes apart
    // would be alike and a misplaced one would go unnoticed.
    for (int i = 0; i < 10000; ++i) payload += char(i * 7 + i / 300);
    {
        COutputStreamCRC32 out(new BufferedOutputStream(new FileOutputStream(u"\\long.tmp", true), 4096));
        OutputStream::writeAll(out, payload.data(), 5000);
        // Single bytes between two blocks show that writeByte and write carry on the same CRC. The
        // 10000 bytes also overrun the 4096-byte buffer more than once.
        for (int i = 5000; i < 5100; ++i) out.writeByte(std::uint8_t(payload[i]));
        OutputStream::writeAll(out, payload.data() + 5100, 4900);
        EXPECT_EQ(out.tell(), 10000);
    }
    // No close was called above: the destructor completed the frame when the scope ended.
    EXPECT_EQ(root_.readFile("long.tmp"), framed("CRC2", payload));
    std::unique_ptr<CrcFileSource> source(CrcFileSource::open(u"\\long.tmp"));
    ASSERT_TRUE(source);
    std::unique_ptr<InputStream> stream(source->openStream(0, 0));
    EXPECT_EQ(readAll(*stream), payload);
}

TEST_F(CrcFileTest, EveryDamagedPayloadOrCheckByteIsRejected) {
    const std::string golden = framed("CRC2", "abc");
    EXPECT_TRUE(open(golden));
    for (std::size_t i = 0; i < golden.size(); ++i) {
        // The lowest bit, the highest bit and the whole byte, for each of the 11 positions.
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::string damaged = golden;
            damaged[i] = char(damaged[i] ^ flip);
            auto source = open(damaged);
            // Bytes 4 to 10 are payload and check value, where any change must be caught. A tag
            // turned into "CRC1" would still be checked as a frame, hence the second condition.
            if (i >= 4 || damaged.compare(0, 4, "CRC1") == 0) {
                EXPECT_FALSE(source) << "byte " << i << " ^ " << int(flip);
            } else if (source) {
                // A damaged tag is no tag: the file can only pass as a plain
                // file, whole, never as the framed payload.
                EXPECT_EQ(source->size(), 11u) << "byte " << i;
            }
        }
    }
    // Cut short or lengthened.
    EXPECT_FALSE(open(golden.substr(0, 10)));
    // The last four bytes are now the upper three of the check value and the "x", so the
    // comparison fails.
    EXPECT_FALSE(open(golden + "x"));
}

TEST_F(CrcFileTest, Crc1CoversThePayloadOnly) {
    const std::string payload = "payload of an older writer";
    const std::string crc1 = framed("CRC1", payload);
    auto source = open(crc1);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->hasTag());
    EXPECT_EQ(source->size(), payload.size());
    std::unique_ptr<InputStream> stream(source->openStream(0, 0));
    EXPECT_EQ(readAll(*stream), payload);
    // The stream must go before its source, and both before open rewrites the file.
    stream.reset();
    source.reset();

    std::string retagged = crc1;
    retagged[3] = '2';
    // Under "CRC2" the tag counts too, so a value computed over the payload alone no longer
    // matches.
    EXPECT_FALSE(open(retagged));
}

TEST_F(CrcFileTest, UntaggedFilesArePlain) {
    std::string plain(100, '\0');
    // The data begins with "ABCD", which is neither tag.
    for (int i = 0; i < 100; ++i) plain[i] = char('A' + i % 26);
    auto source = open(plain);
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->hasTag());
    EXPECT_EQ(source->size(), 100u);
    std::unique_ptr<InputStream> stream(source->openStream(0, 0));
    EXPECT_EQ(readAll(*stream), plain);
    stream.reset();
    source.reset();

    // Eight bytes is the least that verify accepts; without a tag no frame is taken off, so all
    // eight are payload.
    auto eight = open("12345678");
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->size(), 8u);
}

TEST_F(CrcFileTest, ShortFilesNeverOpen) {
    const std::string samples[] = {"", "a", "CRC2", "CRC2abc", "1234567"};
    for (const auto& s : samples) EXPECT_FALSE(open(s)) << s;
    // A frame around nothing holds no payload.
    EXPECT_FALSE(open(framed("CRC2", "")));
    // These 8-byte frames pass verify; the constructor then refuses them because nothing is left
    // between header and trailer.
    EXPECT_FALSE(open(framed("CRC1", "")));
    EXPECT_EQ(CrcFileSource::open(u"\\missing"), nullptr);
}

TEST_F(CrcFileTest, ReadFailureWhileChecking) {
    root_.writeFile("data", framed("CRC2", std::string(9000, 'r')));
    // Copies the system calls and replaces read alone, so the other file operations keep working.
    static const FileCalls failing = [] {
        FileCalls calls = systemFileCalls();
        calls.read = [](int, void*, std::uint32_t) -> std::int64_t {
            platform::setLastFileError(5);
            return -1;
        };
        return calls;
    }();
    const FileCalls previous = setFileCalls(&failing);
    EXPECT_THROW(CrcFileSource source(u"\\data"), IOException);
    // The same failure that leaves the constructor as an exception becomes null here.
    EXPECT_EQ(CrcFileSource::open(u"\\data"), nullptr);
    setFileCalls(&previous);
    // With the former calls back, the same file opens: the failed attempts left nothing behind
    // that spoils a later one.
    std::unique_ptr<CrcFileSource> source(CrcFileSource::open(u"\\data"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->size(), 9000u);
}

TEST(CrcVerifyTest, ChecksStreamsStandingAtZero) {
    struct {
        std::string bytes;
        bool check;
        bool ok;
        // The size expected for the header and for the trailer alike. It is 4 even where the CRC
        // is wrong, because verify sets both sizes before it reads the data.
        std::uint32_t frame;
    } cases[] = {
        {framed("CRC2", "xyz"), true, true, 4},
        {framed("CRC1", "xyz"), true, true, 4},
        {framed("CRC2", "xyz"), false, true, 0},  // without the check it is all payload
        {"CRC2xyz" + le32(0), true, false, 4},
        {"CRC2xyz" + le32(0), false, true, 0},
        {"no tag here", true, true, 0},
        {"short", true, false, 0},
        {"short", false, false, 0},
    };
    for (const auto& c : cases) {
        CMemoryInputStream stream(c.bytes.data(), std::uint32_t(c.bytes.size()));
        // Neither 0 nor 4, so a match below proves that verify assigned both.
        std::uint32_t header = 99, trailer = 99;
        EXPECT_EQ(CrcFileSource::verify(stream, c.check, header, trailer), c.ok) << c.bytes;
        // Shorter streams are refused before the sizes are set.
        if (c.bytes.size() >= 8) {
            EXPECT_EQ(header, c.frame);
            EXPECT_EQ(trailer, c.frame);
        }
    }
}

}  // namespace
}  // namespace os
