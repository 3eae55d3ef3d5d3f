// Frames of the net message transport byte for byte: what a batch writes
// (which header fields appear when), what the reader takes and refuses
// (the caps, a negative body, missing ids, input cut short), and writes
// that a connection takes only in part.
#include "services/transport/NetFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "services/transport/MessageBatch.h"
#include "services/transport/testing/TransportHarness.h"

namespace services {
namespace {

using testing::HostFrame;

// Two lower-case digits per byte with a space between bytes, the form of the expected strings
// below: the byte 0xac splits into 10 and 12 and prints as "ac".
std::string hex(const std::uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) out += ' ';
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

struct Deadline {
    std::int32_t service, transaction, seconds;
};

// Stands in for the time-out table and keeps the arguments of each add, so a test can tell a
// request, which sets a deadline, from a plain send.
class RecordingDeadlines final : public RequestDeadlines {
public:
    void add(std::int32_t serviceId, std::int32_t transactionId, std::int32_t seconds) override {
        added.push_back({serviceId, transactionId, seconds});
    }
    std::vector<Deadline> added;
};

TEST(NetFrameTest, ABatchWritesTheHeaderFieldsOnlyWhenTheyApply) {
    struct Case {
        const char* what;
        std::int32_t service;
        MessageDescriptor descriptor;
        std::string body;
        const char* bytes;
    };
    // The descriptors give message id, transaction id and whether there is a transaction. The last
    // case picks ids above 127 so that their varints take two bytes: 400 is 3 * 128 + 16 and
    // becomes 90 03, 300 is 2 * 128 + 44 and becomes ac 02.
    const Case cases[] = {
        // service 0, message 0: both ids are written even when 0.
        {"no body, no transaction", 0, {0, 0, false}, "", "04 00 00 00 08 00 10 00"},
        {"a body gets its size", 7, {2, 0, false}, "abc", "06 00 00 00 08 07 10 02 18 03 61 62 63"},
        {"a request gets its transaction", 8, {0, 5, true}, "", "06 00 00 00 08 08 10 00 20 05"},
        {"both, with a large message id",
         10,
         {400, 300, true},
         "z",
         "0a 00 00 00 08 0a 10 90 03 18 01 20 ac 02 7a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDeadlines deadlines;
        // A new batch for each case, because frames pile up in a batch and the checks look at
        // index 0.
        MessageBatch batch(c.service, &deadlines);
        const os::ByteBuffer body(static_cast<std::uint32_t>(c.body.size()), c.body.data());
        batch.send(c.descriptor, body);
        ASSERT_EQ(batch.frames().size(), 1u);
        EXPECT_EQ(hex(batch.frames()[0]->data(), batch.frames()[0]->size()), c.bytes);
        EXPECT_TRUE(deadlines.added.empty()) << "send sets no deadline";
    }

    RecordingDeadlines deadlines;
    MessageBatch batch(9, &deadlines);
    // One request and one plain send on the same batch: two frames have to come out but a single
    // deadline, carrying the batch's own service id 9.
    batch.sendRequest({1, 44, true}, os::ByteBuffer(), 30);
    batch.send({2, 0, false}, os::ByteBuffer());
    ASSERT_EQ(deadlines.added.size(), 1u);
    EXPECT_EQ(deadlines.added[0].service, 9);
    EXPECT_EQ(deadlines.added[0].transaction, 44);
    EXPECT_EQ(deadlines.added[0].seconds, 30);
    EXPECT_EQ(batch.frames().size(), 2u) << "frames kept in the order sent";
}

TEST(NetFrameTest, TheReaderTakesWholeFramesAndRefusesBadOnesWithTheIoException) {
    struct Case {
        const char* what;
        std::string bytes;
        bool taken;
    };
    // Headers and bodies just over the caps, all there and well formed: only
    // the caps refuse them.
    // 65537 header bytes: the ids, then an unknown field of 65529 bytes.
    std::string hugeHeader("\x01\x00\x01\x00\x08\x00\x10\x00\x7a\xf9\xff\x03", 12);
    // The header adds up to 4 bytes of ids, 1 of tag, 3 of field length and 65529 of filler, 65537
    // in all, which is one over the cap. The literal is given its length of 12 because it contains
    // zero bytes.
    hugeHeader += std::string(65529, 'p');
    // One filler byte fewer makes the header exactly 65536 bytes. The reader compares with
    // greater-than, so this one must pass and pins the edge of the cap.
    std::string fullHeader("\x00\x00\x01\x00\x08\x00\x10\x00\x7a\xf8\xff\x03", 12);
    fullHeader += std::string(65528, 'p');
    // The fourth member sets the claimed body size apart from the actual body, here 16777217
    // against an empty one. The bytes are appended on the next line, so a refusal cannot come from
    // input that ends early.
    std::string hugeBody = testing::frameBytes({7, 1, std::nullopt, 16 * 1024 * 1024 + 1, ""});
    hugeBody += std::string(16 * 1024 * 1024 + 1, 'b');
    const Case cases[] = {
        {"a frame with body and transaction", testing::frameBytes({8, 2, 17, std::nullopt, "xyz"}), true},
        {"an empty body has no size", testing::frameBytes({0, 1, std::nullopt, std::nullopt, ""}), true},
        {"no message id", testing::frameBytes({0, std::nullopt, 3, std::nullopt, ""}), false},
        {"no service id", testing::frameBytes({std::nullopt, 1, 3, std::nullopt, ""}), false},
        // An id the schema does not know parses as a missing field.
        {"an unknown service id", testing::frameBytes({5, 1, std::nullopt, std::nullopt, ""}), false},
        {"a negative body", testing::frameBytes({7, 1, std::nullopt, -1, ""}), false},
        {"a body over 16 MiB", hugeBody, false},
        {"a header over 64 KiB", hugeHeader, false},
        {"a header of 64 KiB", fullHeader, true},
        {"a header that does not parse", std::string("\x02\x00\x00\x00\xff\xff", 6), false},
        {"cut in the body", testing::frameBytes({8, 2, 17, std::nullopt, "xyz"}).substr(0, 12), false},
        {"cut in the length", std::string("\x04\x00", 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::CMemoryInputStream input(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        NetFrame frame;
        if (!c.taken) {
            try {
                readNetFrame(input, frame);
                // Reached when readNetFrame returns without throwing. ADD_FAILURE records the
                // failure and lets the remaining cases run.
                ADD_FAILURE() << "taken";
            } catch (const os::IOException& error) {
                // Message and code are checked as well as the type, since readNetFrame promises
                // the same pair for every kind of bad frame.
                EXPECT_EQ(testing::utf8(error.message()), "IO Exception");
                EXPECT_EQ(error.errorCode(), -1);
            }
            continue;
        }
        readNetFrame(input, frame);
        // The position must equal the input's length: a reader that stopped short would leave
        // bytes to be taken for the start of the next frame.
        EXPECT_EQ(input.tell(), static_cast<std::int64_t>(c.bytes.size())) << "the frame is read whole";
    }

    // The table above checks acceptance alone; this frame checks that the values land in the right
    // fields.
    const std::string bytes = testing::frameBytes({8, 2, 17, std::nullopt, "xyz"});
    os::CMemoryInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    NetFrame frame;
    readNetFrame(input, frame);
    EXPECT_EQ(frame.serviceId, 8);
    EXPECT_EQ(frame.messageId, 2);
    EXPECT_TRUE(frame.hasTransaction);
    EXPECT_EQ(frame.transactionId, 17);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.body.data()), frame.body.size()), "xyz");
}

// Takes at most a few bytes per write, as a TLS connection takes one record.
class StingyOutput final : public os::OutputStream {
public:
    // The limit applies to each write call, not to the total; 0 makes a stream that takes nothing.
    explicit StingyOutput(std::uint32_t most) : most_(most) {}
    void close() override {}
    const os::String& name() const override { return name_; }
    void flush() override {}
    // Goes through write, so single bytes obey the same limit and are counted too.
    void writeByte(std::uint8_t byte) override { write(&byte, 1); }
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        // Counts calls, including those that take no bytes, so a test can check how many rounds
        // writeAll needed.
        ++writes;
        const std::uint32_t n = count < most_ ? count : most_;
        written.append(static_cast<const char*>(buffer), n);
        return n;
    }
    std::int64_t tell() override { return static_cast<std::int64_t>(written.size()); }
    void seek(std::int64_t, std::int32_t) override {}

    std::string written;
    int writes = 0;

private:
    std::uint32_t most_;
    os::String name_;
};

TEST(NetFrameTest, AFrameIsWrittenWholeHoweverLittleEachWriteTakes) {
    // The body is large enough to need several writes. With 4 bytes of length and 10 of header the
    // frame has 40014 bytes, which a limit of 16384 splits into 16384, 16384 and 7246, hence the
    // three writes expected below.
    const std::string frame = testing::frameBytes({7, 3, 9, std::nullopt, std::string(40000, 'q')});
    StingyOutput output(16384);
    writeAll(output, reinterpret_cast<const std::uint8_t*>(frame.data()),
             static_cast<std::uint32_t>(frame.size()));
    EXPECT_EQ(output.written, frame);
    EXPECT_EQ(output.writes, 3);

    // A stream that takes nothing must end in the exception; without the zero check in writeAll
    // this call would never return.
    StingyOutput refusing(0);
    EXPECT_THROW(writeAll(refusing, reinterpret_cast<const std::uint8_t*>(frame.data()), 10),
                 os::IOException);
}

}  // namespace
}  // namespace services
