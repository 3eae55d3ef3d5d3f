/*
 * Checks the header through memory streams: the exact bytes written, the fields read back, the
 * packing of value words and the refusal of damaged input. bytesOf adds filler after the header
 * because read also demands that the counted value words be present.
 */
#include "services/traffic/YwcHeader.h"

#include <gtest/gtest.h>

#include <string>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"

namespace services::traffic {
namespace {

// The number of filler words is separate from h.wordCount, so the caller keeps the two equal when
// the header is meant to be readable.
std::string bytesOf(const YwcHeader& h, std::uint32_t words) {
    os::CBufferOutputStream out(16);
    h.write(out);
    std::string s(out.bytes().begin(), out.bytes().end());
    return s + std::string(4 * words, '\x11');
}

void readFrom(const std::string& bytes, YwcHeader& h) {
    os::CMemoryInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    h.read(in);
}

TEST(YwcHeaderTest, WritesSixteenLittleEndianBytesAndReadsThemBack) {
    YwcHeader h;
    h.recordCount = 0x01020304;
    h.wordCount = 2;
    h.tag = 7;
    const std::string bytes = bytesOf(h, 2);
    // The length 16 is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(bytes.substr(0, 16), std::string("YWC\x02\x04\x03\x02\x01\x02\0\0\0\x07\0\0\0", 16));
    YwcHeader back;
    back.tag = 0;
    readFrom(bytes, back);
    EXPECT_EQ(back.recordCount, 0x01020304u);
    EXPECT_EQ(back.wordCount, 2u);
    EXPECT_EQ(back.tag, 7u);
    EXPECT_EQ(back.valuesStart, 16);
    EXPECT_EQ(YwcHeader().tag, 255u) << "unset";
}

TEST(YwcHeaderTest, ValueWordsCarryTheStartBitBelowTheValue) {
    EXPECT_EQ(YwcHeader::valueWord(5, true), 11u);
    // 7 shifted left is 14, and the start bit makes it 15; 8 without the bit is 16.
    EXPECT_EQ(YwcHeader::valueWord(7, true), 15u);
    EXPECT_EQ(YwcHeader::valueWord(8, false), 16u);
    EXPECT_EQ(YwcHeader::wordValue(15), 7u);
    EXPECT_TRUE(YwcHeader::startsGroup(11));
    EXPECT_FALSE(YwcHeader::startsGroup(16));
}

TEST(YwcHeaderTest, OtherFilesAreRefused) {
    YwcHeader h;
    h.wordCount = 1;
    // One counted word makes 16 + 4 = 20 bytes, so the cut to 18 below leaves a whole header with
    // only 2 of the 4 value bytes.
    const std::string good = bytesOf(h, 1);
    std::string version1 = good;
    version1[3] = 1;
    std::string magic = good;
    magic[1] = 'X';
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"version 1", version1},
        {"another magic", magic},
        {"three bytes", good.substr(0, 3)},
        {"a cut header", good.substr(0, 10)},
        {"fewer words than counted", good.substr(0, 18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        YwcHeader read;
        try {
            readFrom(c.bytes, read);
            // Reached only when read returns normally, which for these inputs is the failure.
            ADD_FAILURE() << "read";
        } catch (const routing::jams::JamFormatException& e) {
            EXPECT_EQ(std::u16string(e.message()), u"Incorrect jam packet format");
        }
    }
}

}  // namespace
}  // namespace services::traffic
