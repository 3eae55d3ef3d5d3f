/*
 * Builds small bit streams with the map writer's prefix codes and checks what DeltaDecoder reads
 * from them. Deltas writes a width table and then the bits its fill function adds, and opens a
 * decoder at the start of the result; each test calls readTable before it reads a delta. The cases
 * cover the fewest-bits figure, the width limit of 32, reads past the end of the stream and an
 * unreadable table.
 */
#include "map/sections/DeltaDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/DataLimits.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map {
namespace {

using writer::BitSink;
using writer::CodeLength;
using writer::PrefixCode;

// A width table in encoding 1 followed by what fill writes, cut at the byte
// where the bits end.
struct Deltas {
    Deltas(const std::vector<CodeLength>& widths, void (*fill)(BitSink&, const PrefixCode&)) {
        const PrefixCode code = PrefixCode::fromLengths(widths);
        BitSink out;
        code.writeEncoded(out, 1);
        fill(out, code);
        bytes = out.bytes();
        // Each object is built on the one before it: the stream on bytes, the reader on the
        // stream, the decoder on the reader. The members are declared in that order too, so they
        // are destroyed from the decoder back.
        stream =
            std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        bits = std::make_unique<os::BitReader>(os::BitReader::BitReaderAt(*stream, 0, 0));
        decoder = std::make_unique<DeltaDecoder>(*bits);
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<os::CMemoryInputStream> stream;
    std::unique_ptr<os::BitReader> bits;
    std::unique_ptr<DeltaDecoder> decoder;
};

TEST(DeltaDecoder, TheFewestBitsADeltaTakesCountItsCodeAndItsWidth) {
    struct Case {
        const char* what;
        std::vector<CodeLength> widths;
        std::uint64_t fewest;
    };
    // Each pair is a width and the length of its code, and the figure is their smallest sum. In
    // the third case 2 + 3 = 5 beats 7 + 1 = 8, and 33 is passed over.
    const std::vector<Case> cases{
        {"one width of no code bits", {{0, 0}}, 0},
        {"zero width with a code", {{0, 2}, {3, 1}, {9, 2}}, 2},
        {"the shortest code is not the cheapest", {{2, 3}, {7, 1}, {30, 3}, {33, 2}}, 5},
        {"widths over 32 never make a delta", {{33, 1}, {40, 1}}, DeltaDecoder::kNoDelta},
    };
    for (const Case& c : cases) {
        Deltas d(c.widths, [](BitSink&, const PrefixCode&) {});
        ASSERT_TRUE(d.decoder->readTable()) << c.what;
        EXPECT_EQ(d.decoder->fewestDeltaBits(), c.fewest) << c.what;
    }
}

TEST(DeltaDecoder, DeltasTakeTheirWidthAndNothingPastTheEnd) {
    Deltas d({{0, 2}, {5, 1}, {33, 2}}, [](BitSink& out, const PrefixCode& code) {
        code.encode(out, 5);
        out.put(21, 5);
        code.encode(out, 0);
        code.encode(out, 33);
        // The 33 bits are really there, so it is the limit on the width that throws and not the
        // end of the stream.
        out.put(0, 33);
    });
    ASSERT_TRUE(d.decoder->readTable());
    EXPECT_EQ(d.decoder->readDelta(), 21u);
    EXPECT_EQ(d.decoder->readDelta(), 0u);
    EXPECT_THROW(d.decoder->readDelta(), routing::jams::JamFormatException);

    // A width whose bits run past the stream, and a code that would be read
    // from the zeros past it.
    Deltas shortDelta({{0, 1}, {31, 1}}, [](BitSink& out, const PrefixCode& code) {
        // The width asks for 31 bits, but only 3 and the padding of the last byte follow.
        code.encode(out, 31);
        out.put(1, 3);
    });
    ASSERT_TRUE(shortDelta.decoder->readTable());
    EXPECT_THROW(shortDelta.decoder->readDelta(), routing::jams::JamFormatException);
    Deltas pastTheEnd({{0, 1}, {1, 1}}, [](BitSink& out, const PrefixCode& code) {
        // Zero widths (code 0) up to the byte's end.
        while (out.bitCount() % 8 != 0) code.encode(out, 0);
    });
    // Each code is one bit and its delta none, so the loop stops exactly at the end. The next code
    // would be read from zeros as width 0, and is refused only because the reader then stands past
    // the end.
    ASSERT_TRUE(pastTheEnd.decoder->readTable());
    while (map::bitsLeft(*pastTheEnd.bits) > 0) EXPECT_EQ(pastTheEnd.decoder->readDelta(), 0u);
    EXPECT_THROW(pastTheEnd.decoder->readDelta(), routing::jams::JamFormatException);

    // A table that cannot be read.
    // (Widths of 31 and 63 bits for 65,535 entries.)
    const std::vector<std::uint8_t> broken{0xFF, 0xFF, 0xFF, 0xFF};
    os::CMemoryInputStream stream(broken.data(), 4);
    os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
    DeltaDecoder decoder(bits);
    EXPECT_FALSE(decoder.readTable());
}

}  // namespace
}  // namespace map
