#include "map/formats/decoding/PrefixCodeTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "tools/mapwriter/BitSink.h"
#include "tools/mapwriter/PrefixCodeWriter.h"

namespace map {
namespace {

using writer::BitSink;
using writer::CodeLength;
using writer::PrefixCode;

// A bit stream over written bytes; the bytes live as long as the reader.
struct Stream {
    explicit Stream(const BitSink& sink) : bytes(sink.bytes()) { open(); }
    explicit Stream(std::vector<std::uint8_t> b) : bytes(std::move(b)) { open(); }
    void open() {
        if (bytes.empty()) bytes.push_back(0);  // a stream needs a block
        input = std::make_unique<os::CMemoryInputStream>(bytes.data(), std::uint32_t(bytes.size()));
        bits = std::make_unique<os::BitReader>(os::BitReader::BitReaderAt(*input, 0, 0));
    }
    std::uint64_t at() const { return std::uint64_t(bits->wordOffset) * 8 + bits->bitPosition; }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<os::CMemoryInputStream> input;
    std::unique_ptr<os::BitReader> bits;
};

void writeTable(BitSink& out, const PrefixCode& code, int encoding) {
    switch (encoding) {
        case 0: code.writeEntries(out); break;
        case 1: code.writeWidthPrefixed(out); break;
        default: code.writeCanonical(out); break;
    }
}

TEST(PrefixCodeTable, DecodesWhatTheWriterEncodedInEveryEncoding) {
    const PrefixCode code = PrefixCode::fromFrequencies({{3, 40}, {7, 20}, {100, 10}, {4000, 5}, {4001, 5}});
    const std::vector<std::uint32_t> symbols{3, 7, 3, 4001, 100, 4000, 3, 3, 7};
    for (int encoding = 0; encoding <= 2; ++encoding) {
        SCOPED_TRACE(encoding);
        BitSink out;
        writeTable(out, code, encoding);
        for (std::uint32_t s : symbols) code.encode(out, s);
        out.put(0, 32);
        Stream s(out);
        PrefixCodeTable table;
        ASSERT_TRUE(table.read(*s.bits, encoding));
        EXPECT_TRUE(table.isLoaded());
        EXPECT_EQ(table.largestValue(), 4001u);
        for (std::uint32_t expected : symbols) EXPECT_EQ(table.decode(*s.bits), expected);
    }
}

}  // namespace
}  // namespace map
