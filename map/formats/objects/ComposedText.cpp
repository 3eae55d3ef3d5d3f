/*
 * Builds one line of text together with the ranges of it that may be dropped, and saves and
 * restores both. A part is scanned for its marker codes before its characters go in, so its ranges
 * are recorded against the position where it will land; the codes themselves stay in the text.
 * Joining two composed lines shifts the second one's ranges instead of scanning again. Reading
 * tests the stored sizes against the data and fills the object only once the whole record has
 * passed.
 */
#include "map/formats/objects/ComposedText.h"

#include <cstdint>
#include <optional>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {
namespace {

constexpr int kSeparatorCount = 3;

const os::String* separators() {
    // The order must match the numbered constants of the class, since appendWithSeparator and
    // prependNewline pick from it by position.
    static const os::String kSeparators[kSeparatorCount] = {os::String(u", "), os::String(u"\n"),
                                                            os::String(u" ")};
    return kSeparators;
}

// Made before main runs, so that no thread races to make them later.
[[maybe_unused]] const os::String* const kSeparatorsAtStartUp = separators();

bool isSeparatorIndex(int index) { return index >= 0 && index < kSeparatorCount; }

std::uint64_t bytesLeft(os::InputStream& stream) {
    const std::uint64_t size = stream.size();
    const std::int64_t position = stream.tell();
    if (position < 0) return size;
    const auto at = static_cast<std::uint64_t>(position);
    // At or past the end this gives 0; the unsigned subtraction would otherwise wrap to a huge
    // remainder and let the size checks pass.
    return at < size ? size - at : 0;
}

std::uint32_t readCheckedU32(os::DataReader& reader) {
    if (bytesLeft(reader.stream()) < 4) throwDamaged(u"composed text cut short");
    return reader.readU32();
}

// The fewest bytes a character takes in the reader's text mode; nothing is
// read in modes it does not know.
std::optional<std::uint32_t> bytesPerCharacter(std::int32_t mode) {
    if (mode == os::DataReader::kUtf8) return 1;
    if (mode >= os::DataReader::kUtf16Detect && mode <= os::DataReader::kUtf16LittleEndian) return 2;
    return std::nullopt;
}

std::uint32_t partLength(const os::String& part) {
    const char16_t* characters = part.c_str();
    std::uint32_t length = 0;
    while (length < part.length() && characters[length] != 0) ++length;
    return length;
}

}  // namespace

ComposedText::ComposedText(const ComposedText& other) : text_(other.text_), spans_(other.spans_) {}

ComposedText& ComposedText::operator=(const ComposedText& other) {
    if (this != &other) {
        text_ = other.text_;
        spans_ = other.spans_;
    }
    return *this;
}

void ComposedText::append(const os::String& part, const os::String& separator) {
    // The part ends at a character 0 as its spans do: a text holding one
    // would save but never read back.
    const std::uint32_t length = partLength(part);
    // Tested before the separator goes in, so a part that is empty or starts with a character 0
    // leaves no dangling separator.
    if (length == 0) return;
    if (!separator.isEmpty() && !text_.isEmpty()) text_.append(separator);
    // Runs after the separator and before the characters, when the text length is exactly where
    // the part begins. With "AB" held, ", " added and a three-character part whose second is code
    // 31, the offset is 4 and the span {6, 7}.
    markOptionalSpans(part.c_str(), length, spans_, static_cast<int>(text_.length()));
    text_.appendChars(part.c_str(), length);
}

void ComposedText::appendWithSeparator(const os::String& part, int index) {
    if (isSeparatorIndex(index)) append(part, separators()[index]);
}

void ComposedText::appendComposed(const ComposedText& other, const os::String& separator) {
    if (other.text_.isEmpty()) return;
    if (&other == this) {
        // Its spans would grow while they are walked.
        const ComposedText copy(other);
        appendComposed(copy, separator);
        return;
    }
    if (!separator.isEmpty() && !text_.isEmpty()) text_.append(separator);
    const auto offset = static_cast<std::int32_t>(text_.length());
    for (const ComposedSpan& span : other.spans_) spans_.push_back({offset + span.start, offset + span.end});
    text_.append(other.text_);
}

void ComposedText::appendComposedWithSeparator(const ComposedText& other, int index) {
    if (isSeparatorIndex(index)) appendComposed(other, separators()[index]);
}

void ComposedText::prependNewline() {
    text_ = text_.insert(0, separators()[kLineSeparator]);
    for (ComposedSpan& span : spans_) {
        ++span.start;
        ++span.end;
    }
}

void ComposedText::write(os::DataWriter& writer) const {
    writer.writeU32(text_.length());
    writer.writeStringRaw(text_);
    writer.writeU32(static_cast<std::uint32_t>(spans_.size()));
    for (const ComposedSpan& span : spans_) {
        writer.writeU16(static_cast<std::uint16_t>(span.start));
        writer.writeU16(static_cast<std::uint16_t>(span.end));
    }
}

void ComposedText::read(os::DataReader& reader) {
    // Emptied first and filled by the swaps at the end, so an exception in between leaves neither
    // old contents nor half a record.
    text_.release();
    spans_.clear();
    os::InputStream& stream = reader.stream();

    const std::uint32_t length = readCheckedU32(reader);
    // In a mode without a known width both length tests are skipped; no characters arrive then,
    // and the partLength comparison refuses any length but 0.
    const std::optional<std::uint32_t> perCharacter = bytesPerCharacter(reader.stringMode());
    // Divides instead of multiplying, as a 32-bit product could wrap: 0x80000001 characters of 2
    // bytes would come out as 2.
    if (perCharacter && length > bytesLeft(stream) / *perCharacter)
        throwDamaged(u"composed text longer than its data");
    os::String text;
    // Exactly length characters, byte-order marks included: a text that
    // holds one must not shift the count below into its characters.
    reader.readCharacters(text, length);
    if (perCharacter && text.length() != length) throwDamaged(u"composed text characters cut short");
    // append never keeps a character 0, so one here is damage.
    if (partLength(text) != length) throwDamaged(u"composed text holds a character 0");

    const std::uint32_t count = readCheckedU32(reader);
    // A span takes 4 bytes, so 8 bytes left admit at most 2. The test must come before the vector
    // is sized from the count.
    if (count > bytesLeft(stream) / 4) throwDamaged(u"composed text spans past the end");
    std::vector<ComposedSpan> spans(count);
    for (ComposedSpan& span : spans) {
        span.start = reader.readU16();
        span.end = reader.readU16();
    }
    text_.swap(text);
    spans_.swap(spans);
}

void ComposedText::markOptionalSpans(const char16_t* characters, std::uint32_t count,
                                     std::vector<ComposedSpan>& spans, int offset) {
    std::optional<std::uint32_t> last;
    std::uint32_t end = 0;
    for (; end < count; ++end) {
        const char16_t c = characters[end];
        if (c == 0) break;
        // Each such code adds a range from the part's start, so codes at 3 and 6 give {0, 3} and
        // {0, 6}, which overlap. At position 0 the range would be empty.
        if ((c == 27 || c == 30) && end > 0)
            spans.push_back({offset, offset + static_cast<std::int32_t>(end)});
        else if (c == 28 || c == 31)
            last = end + 1;
    }
    // Only the last such code counts, and one that ends the part leaves nothing behind it: "A" and
    // code 31 give last 2 and end 2, so no span.
    if (last && *last < end) {
        spans.push_back({offset + static_cast<std::int32_t>(*last), offset + static_cast<std::int32_t>(end)});
    }
}

}  // namespace map
