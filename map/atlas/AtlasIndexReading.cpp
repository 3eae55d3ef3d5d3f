/*
 * Reads an atlas index through the project's input streams. openIndexStream yields a buffered
 * stream whose position 0 is the index header; IndexStreamReader takes the header and integers
 * from it through readBytes, where a short read becomes an exception. The reader holds just a
 * reference, so a reader and an IndexNameStore on one stream share its position, and whoever needs
 * a certain place must seek there first.
 */
#include "map/atlas/AtlasIndexReading.h"

#include <algorithm>
#include <string>

#include "base/streams/BufferedStreams.h"
#include "base/streams/DataReader.h"
#include "base/streams/FileStreams.h"
#include "base/streams/SubInputStream.h"
#include "base/system/Exception.h"

namespace map {

namespace {

constexpr std::uint32_t kBlockSize = 4096;
// Far longer than any path; a text without its terminator stops here.
constexpr std::uint32_t kMaxTextLength = 32768;

}  // namespace

std::unique_ptr<os::InputStream> openIndexStream(const os::String& file, std::uint64_t offset) {
    auto whole = std::make_unique<os::FileInputStream>(file);
    const std::uint64_t size = whole->size();
    // An offset beyond the end must be ruled out first, since size - offset would wrap. The rest
    // has to fit 32 bits for the cast below; an offset equal to size passes and leaves nothing to
    // read.
    if (offset > size || size - offset > 0xFFFFFFFFu) throw os::EOFException();
    os::InputStream* source = whole.release();
    if (offset != 0)
        source = new os::SubInputStream(source, offset, static_cast<std::uint32_t>(size - offset));
    return std::make_unique<os::BufferedInputStream>(source, kBlockSize);
}

os::String withBackslashes(const os::String& text) {
    std::u16string units(text.c_str(), text.length());
    for (char16_t& unit : units) {
        if (unit == u'/') unit = u'\\';
    }
    return os::String(units.c_str(), static_cast<std::uint32_t>(units.size()));
}

// Takes the full 156 bytes even when the stored header length is smaller, so an index ending
// sooner throws; decode then zeroes the fields past the stored length.
AtlasIndexHeader IndexStreamReader::readHeader() {
    std::uint8_t bytes[AtlasIndexHeader::kSize];
    readBytes(bytes, sizeof bytes);
    return AtlasIndexHeader::decode(bytes, sizeof bytes);
}

void IndexStreamReader::seek(std::uint64_t position) {
    if (position > stream_.size()) throw os::EOFException();
    stream_.seek(static_cast<std::int64_t>(position), os::kSeekBegin);
}

void IndexStreamReader::skip(std::uint64_t count) {
    require(count);
    stream_.seek(static_cast<std::int64_t>(count), os::kSeekCurrent);
}

void IndexStreamReader::require(std::uint64_t count) {
    const std::int64_t at = stream_.tell();
    const std::uint64_t size = stream_.size();
    // Testing at against size first keeps the subtraction from wrapping. With size 100 and at 96,
    // a count of 4 passes and 5 throws.
    if (at < 0 || static_cast<std::uint64_t>(at) > size || size - static_cast<std::uint64_t>(at) < count)
        throw os::EOFException();
}

void IndexStreamReader::readBytes(void* buffer, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t n = stream_.read(out + done, count - done);
        if (n == 0) throw os::EOFException();
        done += n;
    }
}

std::uint8_t IndexStreamReader::u8() {
    std::uint8_t b = 0;
    readBytes(&b, 1);
    return b;
}

std::uint16_t IndexStreamReader::u16() {
    std::uint8_t b[2];
    readBytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t IndexStreamReader::u32() {
    std::uint8_t b[4];
    readBytes(b, 4);
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
}

std::uint32_t IndexStreamReader::varUInt() {
    std::uint32_t value = 0;
    // Seven bits a byte, lowest group first, a set high bit meaning more follow: 0xAC 0x02 gives
    // 44 + (2 << 7) = 300. At most five bytes are taken; of the fifth, at shift 28, only the low
    // four bits fit the result.
    for (std::uint32_t shift = 0; shift < 35; shift += 7) {
        const std::uint8_t b = u8();
        value |= std::uint32_t{static_cast<std::uint8_t>(b & 0x7F)} << shift;
        if ((b & 0x80) == 0) break;
    }
    return value;
}

os::String IndexStreamReader::utf8Text() {
    os::DataReader data(stream_);
    os::String text;
    data.readTerminated(text, kMaxTextLength);
    return text;
}

IndexNameStore::IndexNameStore(os::InputStream& stream, std::uint32_t alphabetPosition,
                               std::uint32_t textPosition)
    : stream_(stream), textPosition_(textPosition) {
    // The temporary reader lends its bounds check; it moves the shared stream, so the alphabet
    // read next starts at alphabetPosition.
    IndexStreamReader(stream).seek(alphabetPosition);
    alphabet_.read(stream);
    // Every stored text ends with code unit 0, so the alphabet holds it; one
    // without it is damage, and reading a text would run to the length cap.
    const std::vector<std::uint32_t>& values = alphabet_.values();
    if (!values.empty() && std::find(values.begin(), values.end(), 0u) == values.end())
        throw os::EOFException();
}

void IndexNameStore::read(std::uint32_t offset, os::String& out) {
    if (!readIndexText(stream_, alphabet_, textPosition_, offset, out)) throw os::EOFException();
}

}  // namespace map
