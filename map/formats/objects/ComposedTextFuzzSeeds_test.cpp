// The composedtext_fuzz corpus: saved texts in each text mode, with and
// without spans, and cut and damaged forms of them.  The first byte of each
// seed is the reader's text mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/collections/Vector.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/String.h"
#include "map/formats/objects/ComposedText.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/ByteSink.h"

namespace map {
namespace {

// Puts the mode byte in front of what write produces in that same mode, so a reader set from the
// byte decodes the characters as they were encoded.
std::vector<std::uint8_t> seed(const ComposedText& composed, std::int32_t mode) {
    os::CBufferOutputStream stream(64);
    os::DataWriter writer(stream);
    writer.setMode(mode);
    composed.write(writer);
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(mode)};
    bytes.insert(bytes.end(), stream.bytes().begin(), stream.bytes().end());
    return bytes;
}

// Gives one span of each sort. Code 31 at 4 in the 11-character street marks {5, 11}; after the
// separator the town begins at 13, and its code 30 marks {13, 16}. The text is 20 characters long.
ComposedText address() {
    ComposedText composed;
    const std::u16string street = u"Main\x1FStreet";
    const std::u16string town = u"Old\x1ENew";
    composed.appendWithSeparator(os::String(street.data(), static_cast<std::uint32_t>(street.size())),
                                 ComposedText::kCommaSeparator);
    composed.appendWithSeparator(os::String(town.data(), static_cast<std::uint32_t>(town.size())),
                                 ComposedText::kCommaSeparator);
    return composed;
}

// Byte-order marks inside the text, which a reader must keep as characters.
ComposedText marked() {
    ComposedText composed;
    // The literal is split before the C because a hex escape takes every hex digit that follows,
    // and C would become part of the code. The six characters give the span {5, 6}.
    const std::u16string name =
        u"A\uFEFFB\uFFFE\x1F"
        u"C";
    composed.appendWithSeparator(os::String(name.data(), static_cast<std::uint32_t>(name.size())),
                                 ComposedText::kCommaSeparator);
    return composed;
}

// The UTF-16 seed of address() is 57 bytes: mode, length, 40 bytes of characters, the count at 45
// and two spans of 4 bytes. The cut and patched seeds start from it and each breaks one size test
// of read.
testing::FuzzSeeds seeds() {
    const ComposedText full = address();
    ComposedText plain;
    plain.appendWithSeparator(os::String(u"Harbour Road"), ComposedText::kCommaSeparator);
    const std::vector<std::uint8_t> utf16 = seed(full, os::DataWriter::kUtf16LittleEndian);
    // Takes its bytes by value, so the shared seed stays whole. Cutting to 12 leaves 7 bytes for
    // 20 characters; cutting off 3 leaves 5 bytes for two spans, and read refuses both.
    auto cut = [](std::vector<std::uint8_t> bytes, std::size_t n) {
        bytes.resize(n);
        return bytes;
    };
    // Overwrites four bytes in place, so only the chosen length or count is wrong and the data
    // behind it stays intact.
    auto patched = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
        writer::ByteSink sink;
        sink.data() = std::move(bytes);
        sink.patchU32(at, value);
        return sink.data();
    };
    // Offsets past the mode byte: length at 1, count after the 23 characters.
    const std::size_t countAt = 1 + 4 + 2 * full.text().length();
    return {
        {"utf16_spans", utf16},
        {"utf16_big_endian", seed(full, os::DataWriter::kUtf16BigEndian)},
        {"utf8_spans", seed(full, os::DataWriter::kUtf8)},
        {"utf8_plain", seed(plain, os::DataWriter::kUtf8)},
        {"utf16_marks", seed(marked(), os::DataWriter::kUtf16LittleEndian)},
        {"utf8_marks", seed(marked(), os::DataWriter::kUtf8)},
        {"empty", seed(ComposedText(), os::DataWriter::kUtf16LittleEndian)},
        {"cut_in_characters", cut(utf16, 12)},
        {"cut_in_spans", cut(utf16, utf16.size() - 3)},
        {"huge_length", patched(utf16, 1, 0xFFFFFFF0u)},
        {"huge_count", patched(utf16, countAt, 0x7FFFFFFFu)},
    };
}

TEST(ComposedTextFuzzSeeds, CommittedCorpusMatchesTheWriter) {
    // Ties the corpus to what write produces now, so a change of the saved layout or of a sample
    // text also concerns the committed seeds.
    testing::expectCommittedFuzzSeeds(__FILE__, "composedtext_fuzz", seeds());
}

}  // namespace
}  // namespace map
