/*
 * Checks the wire format byte by byte: headers and control replies parsed from literal packets,
 * header bytes written, bodies read whole, and strings written and read back. The table tests run
 * each case under SCOPED_TRACE, so a failure names its row. Two helpers carry the repeated work:
 * readHeaderOf turns the exception of a header read into a value that a table can hold, and
 * written collects what a string writer puts out. The remaining tests fix how a packet stream
 * behaves at its end and which base classes and texts the exceptions have.
 */
#include "services/transport/TalkProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkString.h"

namespace services {
namespace {

// Separates the three ways a header read can fail: a wrong meta version, an impossible length, and
// input that ends too soon.
enum class Outcome { kRead, kBroken, kUnparsable, kCutShort };

Outcome readHeaderOf(const std::string& bytes, TalkHeader& header) {
    os::CMemoryInputStream input(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The order of the handlers matters: PacketParsingException derives from os::IOException, so
    // catching the base first would report every bad length as kCutShort.
    try {
        readTalkHeader(input, header);
        return Outcome::kRead;
    } catch (const TalkBrokenException&) {
        return Outcome::kBroken;
    } catch (const PacketParsingException&) {
        return Outcome::kUnparsable;
    } catch (const os::IOException&) {
        return Outcome::kCutShort;
    }
}

TEST(TalkHeaderTest, ReadsTheFieldsAndRefusesWhatCannotBeAPacket) {
    struct Case {
        const char* what;
        std::string bytes;
        Outcome outcome;
        bool hasSequence;
        std::int16_t sequence;
        std::int32_t length;
    };
    using std::string_literals::operator""s;
    // The s suffix keeps the zero bytes, at which a plain literal turned into a string would end.
    // The limits are tested from both sides: 00 00 00 01 is 0x01000000, exactly 16 MiB and
    // accepted, while 01 00 00 01 is one more and refused. Rows that fail carry placeholder values
    // in the last three columns, which are not compared.
    const Case cases[] = {
        {"flags 4, length 10: 8 bytes of body", "\x01\x03\x07\x02\x04\x0a\x00\x00\x00\x05\x00"s,
         Outcome::kRead, true, 5, 8},
        {"flags 3, length 10: no sequence", "\x01\x03\x07\x02\x03\x0a\x00\x00\x00\x05\x00"s, Outcome::kRead,
         false, -1, 10},
        {"sequence -2", "\x01\x01\x01\x01\x04\x02\x00\x00\x00\xfe\xff"s, Outcome::kRead, true, -2, 0},
        {"an empty body", "\x01\x00\x01\x01\x00\x00\x00\x00\x00"s, Outcome::kRead, false, -1, 0},
        {"16 MiB is the most", "\x01\x01\x01\x01\x00\x00\x00\x00\x01"s, Outcome::kRead, false, -1, 16777216},
        {"a byte above 16 MiB", "\x01\x01\x01\x01\x00\x01\x00\x00\x01"s, Outcome::kUnparsable, false, -1, -1},
        {"a length with the top bit", "\x01\x01\x01\x01\x00\xff\xff\xff\xff"s, Outcome::kUnparsable, false,
         -1, -1},
        {"flags 4 with length 1", "\x01\x01\x01\x01\x04\x01\x00\x00\x00\x00\x00"s, Outcome::kUnparsable,
         false, -1, -1},
        {"flags 4 with length 0", "\x01\x01\x01\x01\x04\x00\x00\x00\x00"s, Outcome::kUnparsable, false, -1,
         -1},
        {"meta version 2", "\x02\x01\x01\x01\x00\x00\x00\x00\x00"s, Outcome::kBroken, false, -1, -1},
        {"meta version 0", "\x00"s, Outcome::kBroken, false, -1, -1},
        {"cut inside the length", "\x01\x01\x01\x01\x00\x00"s, Outcome::kCutShort, false, -1, -1},
        {"cut before the sequence", "\x01\x01\x01\x01\x04\x04\x00\x00\x00\x01"s, Outcome::kCutShort, false,
         -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TalkHeader header;
        ASSERT_EQ(readHeaderOf(c.bytes, header), c.outcome);
        // After a throw the header may be only partly filled, and the one-byte row has no further
        // bytes to compare with.
        if (c.outcome != Outcome::kRead) continue;
        EXPECT_EQ(header.service, static_cast<std::uint8_t>(c.bytes[1]));
        EXPECT_EQ(header.type, static_cast<std::uint8_t>(c.bytes[2]));
        EXPECT_EQ(header.version, static_cast<std::uint8_t>(c.bytes[3]));
        EXPECT_EQ(header.flags, static_cast<std::uint8_t>(c.bytes[4]));
        EXPECT_EQ(header.hasSequence, c.hasSequence);
        EXPECT_EQ(header.sequence, c.sequence);
        EXPECT_EQ(header.length, c.length);
    }
}

TEST(TalkHeaderTest, AnUnreadHeaderAndTheBytesThatAreWritten) {
    // These defaults tell an unread header from a read one: a successful read leaves length at 0
    // or more.
    const TalkHeader fresh;
    EXPECT_EQ(fresh.service, 255);
    EXPECT_EQ(fresh.flags, 255);
    EXPECT_FALSE(fresh.hasSequence);
    EXPECT_EQ(fresh.sequence, -1);
    EXPECT_EQ(fresh.length, -1);

    // The length field counts the sequence number: 2000 + 2 is 2002, or 0x07d2, written d2 07. The
    // sequence -3 is 0xfffd, written fd ff.
    EXPECT_EQ(talkHeaderBytes(4, 7, 3, 2000, true, -3),
              (std::vector<std::uint8_t>{1, 4, 7, 3, 4, 0xd2, 0x07, 0, 0, 0xfd, 0xff}));
    EXPECT_EQ(talkHeaderBytes(0, 0, 2, 60, false, 0),
              (std::vector<std::uint8_t>{1, 0, 0, 2, 0, 60, 0, 0, 0}));
}

TEST(TalkHeaderTest, ABodyComesWholeOrNotAtAll) {
    // More than the 64 KiB that readTalkBody takes in one step, so the second, shorter step is
    // tested too.
    const std::string bytes(70000, 'x');
    os::CMemoryInputStream whole(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(readTalkBody(whole, 70000).size(), 70000u);
    // One byte short: the first step of 65536 succeeds and the second finds 4463 of its 4464
    // bytes.
    os::CMemoryInputStream cut(bytes.data(), 69999);
    EXPECT_THROW(readTalkBody(cut, 70000), os::IOException);
    // A length of 0 returns before the input is touched, so it works on this used-up stream.
    EXPECT_TRUE(readTalkBody(cut, 0).empty());
}

TEST(TalkControlTest, TheSequenceNumberFollowsOnlyKindTwo) {
    using std::string_literals::operator""s;
    struct Case {
        const char* what;
        std::string body;
        bool parses;
        std::uint8_t kind;
        std::uint32_t session;
        std::int16_t sequence;
    };
    // Kind 1 has two spare bytes that must not be taken for a sequence number, hence -1. The
    // session id of kind 2 has four different bytes, so a wrong byte order would show.
    const Case cases[] = {
        {"kind 0", "\x09\x00\x00\x00\x00\x4d\x00\x00\x00"s, true, 0, 77, -1},
        {"kind 1 leaves what follows", "\x00\x00\x00\x00\x01\x4d\x00\x00\x00\x05\x00"s, true, 1, 77, -1},
        {"kind 2", "\x00\x00\x00\x00\x02\x01\x02\x03\x04\x05\x00"s, true, 2, 0x04030201, 5},
        {"kind 2 without its sequence", "\x00\x00\x00\x00\x02\x01\x02\x03\x04\x05"s, false, 0, 0, 0},
        {"cut in the session id", "\x00\x00\x00\x00\x00\x01"s, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TalkPacketStream packet(reinterpret_cast<const std::uint8_t*>(c.body.data()),
                                static_cast<std::uint32_t>(c.body.size()));
        TalkControl control;
        if (!c.parses) {
            // Both short rows fail inside the packet stream: one on the first 9 bytes, with 6
            // there, the other on the 2 sequence bytes, with 1 there.
            EXPECT_THROW(readTalkControl(packet, control), PacketParsingException);
            continue;
        }
        readTalkControl(packet, control);
        EXPECT_EQ(control.kind, c.kind);
        EXPECT_EQ(control.sessionId, c.session);
        EXPECT_EQ(control.sequence, c.sequence);
    }
}

TEST(TalkPacketStreamTest, AReadPastTheBodyIsABadPacket) {
    const std::uint8_t body[] = {1, 2, 3};
    TalkPacketStream packet(body, 3);
    // Reads through DataReader, as TalkString does, so the exception has to pass through the
    // reader unchanged.
    os::DataReader reader(packet);
    EXPECT_EQ(reader.readU16(), 0x0201);
    EXPECT_THROW(reader.readU16(), PacketParsingException);
    EXPECT_EQ(reader.readU8(), 3) << "a refused read takes nothing";
    EXPECT_THROW(reader.readU8(), PacketParsingException);
    EXPECT_THROW(packet.readByte(), PacketParsingException);
    // Caught by hand, since EXPECT_THROW would not show the text and the code. Catching the base
    // type also proves that handlers of os::IOException see this failure.
    try {
        packet.readUInt32();
        FAIL() << "read past the end";
    } catch (const os::IOException& failure) {
        EXPECT_EQ(failure.messageText(), os::String(u"Bad server packet"));
        EXPECT_EQ(failure.errorCode(), -1);
    }
}

// Takes write8 or write16 as a plain function pointer. The result is built from the byte range, so
// zero bytes in a length prefix survive.
std::string written(void (*write)(os::DataWriter&, const os::String&), const os::String& text) {
    os::CBufferOutputStream out(16);
    os::DataWriter writer(out);
    write(writer, text);
    return std::string(out.bytes().begin(), out.bytes().end());
}

TEST(TalkStringTest, LengthsAreCutToWhatTheirFieldHolds) {
    const os::String threeHundred(std::u16string(300, u'a').c_str());
    const std::string eight = written(&TalkString::write8, threeHundred);
    // One length byte and 255 of the 300 letters.
    ASSERT_EQ(eight.size(), 256u);
    EXPECT_EQ(static_cast<std::uint8_t>(eight[0]), 255);
    EXPECT_EQ(eight.substr(1), std::string(255, 'a'));

    // The text has 15 bytes, hence 0f. The literal is split because the a of auto is a hex digit
    // and would be read as part of the escape.
    EXPECT_EQ(written(&TalkString::write8, os::String(u"auto navigators")),
              "\x0f"
              "auto navigators");
    // Two bytes per letter in UTF-8.
    EXPECT_EQ(written(&TalkString::write8, os::String(u"\u00e9t\u00e9")), "\x05\xc3\xa9t\xc3\xa9");

    const os::String seventy(std::u16string(70000, u'b').c_str());
    const std::string sixteen = written(&TalkString::write16, seventy);
    ASSERT_EQ(sixteen.size(), 2u + 65535u);
    EXPECT_EQ(sixteen.substr(0, 2), "\xff\xff");
}

TEST(TalkStringTest, SixteenBitLengthsReadBackUnsigned) {
    // 32767 and 32768 lie on either side of the sign bit; a length read as signed would fail from
    // 32768 on. 0 and 65535 are the ends of the range.
    for (std::size_t length : {0u, 1u, 32767u, 32768u, 40000u, 65535u}) {
        SCOPED_TRACE(length);
        const os::String text(std::u16string(length, u'z').c_str());
        const std::string bytes = written(&TalkString::write16, text);
        TalkPacketStream packet(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                static_cast<std::uint32_t>(bytes.size()));
        os::DataReader reader(packet);
        EXPECT_EQ(TalkString::read16(reader).length(), length);
        // Nothing may be left over, or the next field of a packet would start at the wrong byte.
        EXPECT_TRUE(packet.atEnd());
    }
    using std::string_literals::operator""s;
    // The prefix promises 5 bytes and 3 follow.
    const std::string cut =
        "\x05\x00"
        "abc"s;
    TalkPacketStream packet(reinterpret_cast<const std::uint8_t*>(cut.data()),
                            static_cast<std::uint32_t>(cut.size()));
    os::DataReader reader(packet);
    EXPECT_THROW(TalkString::read16(reader), PacketParsingException);
}

TEST(TalkExceptionsTest, TheFamilyAndTheTexts) {
    const WrongPacketVersionException version(4);
    // Bound as the base type: code that drops unparsable packets by catching
    // PacketParsingException catches a wrong version too.
    const PacketParsingException& parsing = version;
    EXPECT_EQ(parsing.messageText(), os::String(u"Received wrong packet version (service 4)"));
    EXPECT_EQ(version.service(), 4);
    EXPECT_EQ(TalkBrokenException().messageText(), os::String(u"Talk with the server has been broken"));
    // The reference keeps the temporary exception alive until the test ends.
    const os::IOException& encode = PacketEncodeException(u"too long");
    EXPECT_EQ(encode.messageText(), os::String(u"too long"));
}

}  // namespace
}  // namespace services
