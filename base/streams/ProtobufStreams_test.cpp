/*
 * Checks the buffer and stream entry points by round trips, by cut or padded input and by streams
 * that throw partway. Sample is a small hand-coded message, and encoded() turns one into the
 * reference bytes that the stream tests compare with, cut or extend. The failing streams derive
 * from the memory streams and throw at a chosen position, which shows that an exception below the
 * adapters comes back as a false result. The last test drives the adapters directly, without a
 * message.
 */
#include "base/streams/ProtobufStreams.h"

#include <google/protobuf/io/coded_stream.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ProtobufMessage.h"
#include "base/streams/ProtobufStreamAdapters.h"
#include "base/system/Exception.h"
#include "base/text/String.h"

namespace os::protobuf {
namespace {

namespace pb = google::protobuf;

// message Sample { optional uint64 id = 1; optional bytes name = 2; }, on
// the program's message base; unknown fields are refused.
class Sample : public Message {
public:
    // Zero here and an empty name stand for an unset field; there are no presence flags, so an
    // explicit 0 is not written.
    std::uint64_t id = 0;
    std::string name;

    os::String GetTypeName() const override { return os::String(u"test.Sample"); }
    Message* New() const override { return new Sample; }
    void Clear() override {
        id = 0;
        name.clear();
    }
    bool IsInitialized() const override { return true; }
    // Unset fields of the other message leave this one's values alone, as a protobuf merge
    // requires.
    void CheckTypeAndMergeFrom(const Message& other) override {
        const auto& o = static_cast<const Sample&>(other);
        if (o.id) id = o.id;
        if (!o.name.empty()) name = o.name;
    }
    bool MergePartialFromCodedStream(pb::io::CodedInputStream* input) override {
        for (;;) {
            const std::uint32_t tag = input->ReadTag();
            // Tag 0 ends the input and wire type 4 is an end-group tag. Both return true here;
            // parseCoded then asks ConsumedEntireMessage whether the stop was at the real end.
            if (tag == 0 || (tag & 7) == 4) return true;
            if (tag == (1 << 3 | 0)) {
                if (!input->ReadVarint64(&id)) return false;
            } else if (tag == (2 << 3 | 2)) {
                int size;
                // ReadString replaces the old content, so when the field occurs twice the last one
                // wins.
                if (!input->ReadVarintSizeAsInt(&size) || !input->ReadString(&name, size)) return false;
            } else {
                return false;
            }
        }
    }
    // Must count exactly what SerializeWithCachedSizes writes, under the same conditions, because
    // appendToBuffer sizes the buffer from it. Each tag takes one byte: id 300 and name "ab" give
    // 1 + 2 and 1 + 1 + 2, so 7.
    int ByteSize() const override {
        std::size_t n = 0;
        if (id) n += 1 + pb::io::CodedOutputStream::VarintSize64(id);
        if (!name.empty())
            n += 1 + pb::io::CodedOutputStream::VarintSize32(std::uint32_t(name.size())) + name.size();
        cachedSize_ = int(n);
        return cachedSize_;
    }
    void SerializeWithCachedSizes(pb::io::CodedOutputStream* output) const override {
        if (id) {
            output->WriteTag(1 << 3 | 0);
            output->WriteVarint64(id);
        }
        if (!name.empty()) {
            output->WriteTag(2 << 3 | 2);
            output->WriteVarint32(std::uint32_t(name.size()));
            output->WriteString(name);
        }
    }
    int GetCachedSize() const override { return cachedSize_; }

private:
    mutable int cachedSize_ = 0;
};

std::string encoded(const Sample& m) {
    os::ByteBuffer buffer;
    EXPECT_TRUE(serializeToBuffer(m, buffer));
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

TEST(ProtobufStreamsTest, BufferAppendKeepsWhatWasThere) {
    Sample m;
    m.id = 300;
    m.name = "ab";
    // 300 is AC 02 as a varint: the low seven bits 2C with the continuation bit, then 2. The
    // literal is split before "ab" because a and b are hex digits and would be taken into the \x02
    // escape.
    ASSERT_EQ(encoded(m), std::string("\x08\xAC\x02\x12\x02"
                                      "ab",
                                      7));

    os::ByteBuffer buffer(10, "0123456789");
    EXPECT_TRUE(appendToBuffer(m, buffer));
    ASSERT_EQ(buffer.size(), 17u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 17), "0123456789" + encoded(m));

    // The 17 bytes held before are dropped first, so only the 7 new ones remain.
    EXPECT_TRUE(serializeToBuffer(m, buffer));
    ASSERT_EQ(buffer.size(), 7u);
    Sample back;
    EXPECT_TRUE(parseFromBuffer(back, buffer));
    EXPECT_EQ(back.id, 300u);
    EXPECT_EQ(back.name, "ab");

    // An empty message encodes to nothing and parses from nothing.
    EXPECT_TRUE(serializeToBuffer(Sample(), buffer));
    EXPECT_EQ(buffer.size(), 0u);
    // The id of 300 from the previous parse has to go even though the input holds no fields.
    EXPECT_TRUE(parseFromBuffer(back, buffer));
    EXPECT_EQ(back.id, 0u);

    // Ends after the tag of name, so reading its length fails.
    const os::ByteBuffer cut(4, "\x08\xAC\x02\x12");
    EXPECT_FALSE(parseFromBuffer(back, cut));
}

TEST(ProtobufStreamsTest, StreamParseNeedsTheWholeStream) {
    Sample m;
    m.id = 7;
    // The encoding is 2 + 1 + 3 + 20000 = 20006 bytes, read as 8192, 8192 and 3622.
    m.name = std::string(20000, 'n');  // several adapter blocks
    const std::string bytes = encoded(m);

    Sample back;
    os::CMemoryInputStream exact(bytes.data(), std::uint32_t(bytes.size()));
    EXPECT_TRUE(parseFromStream(back, exact));
    EXPECT_EQ(back.id, 7u);
    EXPECT_EQ(back.name, m.name);

    // Each byte fails differently: 0 reads as a tag of 0 before the end of input, 08 is an id tag
    // without a value, and 7F has a tag Sample refuses.
    for (char extra : {'\0', '\x08', '\x7F'}) {
        const std::string trailing = bytes + extra;
        os::CMemoryInputStream stream(trailing.data(), std::uint32_t(trailing.size()));
        EXPECT_FALSE(parseFromStream(back, stream)) << int(extra);
    }
}

// Delivers the bytes before a limit, then fails instead of going on.
class FailingInput : public os::CMemoryInputStream {
public:
    FailingInput(const void* data, std::uint32_t size, std::uint32_t limit)
        : CMemoryInputStream(data, size), limit_(limit) {}
    std::uint32_t read(void* buffer, std::uint32_t count) override {
        // Reads are shortened to stop exactly at the limit. The next call throws instead of
        // returning 0, which would look like a normal end of data.
        const std::int64_t left = limit_ - tell();
        if (left <= 0) throw os::IOException(u"read failed", 5);
        return CMemoryInputStream::read(buffer, count < left ? count : std::uint32_t(left));
    }

private:
    std::int64_t limit_;
};

TEST(ProtobufStreamsTest, ReadFailureIsAFailedParse) {
    Sample m;
    m.id = 1;
    m.name = "complete";
    const std::string bytes = encoded(m);
    // The first field alone is a whole message: only the stream's end tells
    // that something is missing.
    FailingInput stream(bytes.data(), std::uint32_t(bytes.size()), 2);
    Sample back;
    // The adapter turns the exception into a read error, the coded stream simply ends after 08 01,
    // and the parse itself succeeds. The atEnd check makes the result false, as 10 of the 12 bytes
    // are still unread.
    EXPECT_FALSE(parseFromStream(back, stream));
    EXPECT_EQ(back.id, 1u);

    // Five bytes reach one character into the name, whose length says eight, so here the parse
    // itself fails.
    FailingInput inField(bytes.data(), std::uint32_t(bytes.size()), 5);
    EXPECT_FALSE(parseFromStream(back, inField));
}

// Accepts limit bytes, then throws.
class FailingOutput : public os::CBufferOutputStream {
public:
    explicit FailingOutput(std::uint32_t limit) : CBufferOutputStream(16), limit_(limit) {}
    std::uint32_t write(const void* buffer, std::uint32_t count) override {
        // A write that would cross the limit is refused whole, so nothing of that block is stored.
        if (tell() + count > limit_) throw os::IOException(u"disk full", 112);
        return CBufferOutputStream::write(buffer, count);
    }

private:
    std::uint32_t limit_;
};

TEST(ProtobufStreamsTest, StreamSerialisationWritesBlocks) {
    Sample m;
    // Forty bits need a six-byte varint, making the encoding 7 + 4 + 30000 = 30011 bytes: three
    // full blocks and one of 5435.
    m.id = 0xFFFFFFFFFFull;
    m.name = std::string(30000, 's');
    const std::string bytes = encoded(m);

    os::CBufferOutputStream out(64);
    EXPECT_TRUE(serializeToStream(m, out));
    EXPECT_EQ(std::string(out.bytes().begin(), out.bytes().end()), bytes);

    Sample back;
    os::CMemoryInputStream in(out.bytes().data(), out.bytes().size());
    EXPECT_TRUE(parseFromStream(back, in));
    EXPECT_EQ(back.name, m.name);

    // A failure in the middle and one in the last write are both reported.
    FailingOutput early(10000);
    // The first block of 8192 fits under 10000; the second would reach 16384 and throws.
    EXPECT_FALSE(serializeToStream(m, early));
    FailingOutput late(std::uint32_t(bytes.size()) - 1);
    // One byte short, so the three full blocks pass and only the final Flush fails.
    EXPECT_FALSE(serializeToStream(m, late));
    Sample small;
    small.id = 5;
    FailingOutput none(0);
    // Two bytes never fill a block, so the first write is the one made by Flush.
    EXPECT_FALSE(serializeToStream(small, none));
}

TEST(ProtobufStreamsTest, AdaptersUseTheDefaultBlockSize) {
    const std::string bytes(20000, 'x');
    os::CMemoryInputStream in(bytes.data(), std::uint32_t(bytes.size()));
    OsInputStreamAdapter input(in, 0);
    const void* data;
    int size;
    ASSERT_TRUE(input.Next(&data, &size));
    EXPECT_EQ(size, 8192);
    input.BackUp(192);
    EXPECT_EQ(input.ByteCount(), 8000);
    // 8000 + 12000 is exactly the 20000 bytes available, so the following Next finds nothing.
    EXPECT_TRUE(input.Skip(12000));
    EXPECT_FALSE(input.Next(&data, &size));

    os::CBufferOutputStream out(16);
    {
        OsOutputStreamAdapter output(out, -1);
        void* buffer;
        ASSERT_TRUE(output.Next(&buffer, &size));
        EXPECT_EQ(size, 8192);
        // Keeps 3 bytes of the block as used; they stay in the adapter until it is destroyed.
        output.BackUp(size - 3);
        EXPECT_EQ(output.ByteCount(), 3);
        EXPECT_EQ(out.bytes().size(), 0u);
    }
    EXPECT_EQ(out.bytes().size(), 3u);  // written out at destruction
}

}  // namespace
}  // namespace os::protobuf
