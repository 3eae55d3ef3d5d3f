#include "search/textindex/PackedValueTable.h"

#include "base/streams/BitReader.h"
#include "base/streams/BitWriter.h"
#include "base/streams/Stream.h"
#include "base/system/IntMath.h"

namespace search {

namespace {

constexpr std::uint32_t kWidthBits = 6;
constexpr std::uint32_t kCountBits = 16;

// The first whole byte at or after the reader's next bit, counted in its
// stream.
std::uint32_t byteAfter(const os::BitReader& reader) {
    const std::int64_t bits = (reader.basePosition + reader.wordOffset) * 8 + reader.bitPosition;
    return static_cast<std::uint32_t>((bits + 7) / 8);
}

}  // namespace

std::int32_t PackedValueTable::indexOf(std::uint32_t value) const {
    for (std::uint32_t i = 0; i < values_.size(); ++i)
        if (values_[i] == value) return static_cast<std::int32_t>(i);
    return -1;
}

bool PackedValueTable::addUnique(std::uint32_t value) {
    if (indexOf(value) >= 0) return true;
    if (values_.size() >= kMaxCount) return false;
    if (!values_.pushBack(value)) return false;
    updateIndexWidth();
    return true;
}

void PackedValueTable::clear() {
    values_.clearAndFree();
    indexWidth_ = 0;
}

void PackedValueTable::updateIndexWidth() { indexWidth_ = os::bitsFor(values_.size()); }

void PackedValueTable::write(os::BitWriter& writer, bool withWidth) {
    std::uint32_t width = 32;
    if (withWidth) {
        std::uint32_t largest = 0;
        for (std::uint32_t v : values_)
            if (v > largest) largest = v;
        width = os::bitLength(largest);
        writer.write(kWidthBits, width);
    }
    writer.write(kCountBits, values_.size());
    for (std::uint32_t v : values_) writer.write(width, v);
    updateIndexWidth();
}

void PackedValueTable::writeTo(os::OutputStream& stream, bool withWidth) {
    os::BitWriter writer(stream);
    write(writer, withWidth);
    writer.flush();
}

void PackedValueTable::writeIndex(os::BitWriter& writer, std::uint32_t value) const {
    if (indexWidth_ == 0) return;
    const std::int32_t index = indexOf(value);
    writer.write(indexWidth_, index < 0 ? 0u : static_cast<std::uint32_t>(index));
}

void PackedValueTable::writeText(os::BitWriter& writer, const os::String& text) const {
    for (std::uint32_t i = 0; i < text.length(); ++i) writeIndex(writer, *text.charAt(i));
    writeIndex(writer, 0);
}

bool PackedValueTable::read(os::BitReader& reader, Mode mode, std::uint32_t* endOut) {
    clear();
    std::uint32_t width = 32;
    if (mode == kWithWidth) width = reader.read(kWidthBits);
    const std::uint32_t count = reader.read(kCountBits);
    bool ok = width <= 32;
    // A count that memory cannot hold is refused before anything is read.
    if (ok && count > 0) ok = values_.reserve(count);
    if (ok) {
        for (std::uint32_t i = 0; i < count; ++i) values_.pushBack(reader.read(width));
    } else {
        values_.clearAndFree();
    }
    updateIndexWidth();
    if (endOut != nullptr) *endOut = byteAfter(reader);
    return ok;
}

bool PackedValueTable::readFrom(os::InputStream& stream, Mode mode, std::uint32_t* endOut) {
    os::BitReader reader(stream, 0);
    return read(reader, mode, endOut);
}

bool PackedValueTable::readFromAt(os::InputStream& stream, std::uint32_t bytePosition, Mode mode,
                                  std::uint32_t* endOut) {
    os::BitReader reader = os::BitReader::BitReaderAt(stream, bytePosition, 0);
    return read(reader, mode, endOut);
}

std::uint32_t PackedValueTable::readEntry(os::BitReader& reader) const {
    if (indexWidth_ == 0) return values_.isEmpty() ? 0 : values_[0];
    const std::uint32_t index = reader.read(indexWidth_);
    return index < values_.size() ? values_[index] : 0;
}

os::String PackedValueTable::readText(os::BitReader& reader) const {
    os::String text;
    for (std::uint32_t n = 0; n < kMaxTextLength; ++n) {
        const std::uint32_t v = readEntry(reader);
        if (v == 0) break;
        text.appendChar(static_cast<char16_t>(v));
    }
    return text;
}

}  // namespace search
