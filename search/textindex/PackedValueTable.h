// A small list of distinct 32-bit values (in practice UTF-16 characters)
// stored bit-packed, so that a text can be kept as a run of short indices
// into it instead of 16-bit characters.  The contacts index stores its
// record texts this way.
//
// Serialised, at any bit position of a bit stream:
//
//     [entry width w: 6 bits, only in the form with width; else w = 32]
//     count n: 16 bits | n values of w bits, in index order
//
// An index-coded text is the index of each character (index width bits)
// followed by the index of the value 0, so a table used for texts holds 0.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace os {
class BitReader;
class BitWriter;
class InputStream;
class OutputStream;
}  // namespace os

namespace search {

class PackedValueTable {
public:
    enum Mode : std::uint32_t {
        kPlain = 0,      // 32-bit values, no width field
        kWithWidth = 1,  // a 6-bit width, then values of that width
    };
    // The count field has 16 bits.
    static constexpr std::uint32_t kMaxCount = 0xFFFF;
    // A text read from a damaged table may never reach the value 0 (a
    // one-value table of a character reads it for ever): reading stops here.
    static constexpr std::uint32_t kMaxTextLength = 4096;

    PackedValueTable() = default;

    std::uint32_t count() const { return values_.size(); }
    std::uint32_t value(std::uint32_t index) const { return values_[index]; }
    const os::Vector<std::uint32_t>& values() const { return values_; }
    // Bits of one index: bitLength(count - 1) for more than one value, else 0.
    std::uint32_t indexWidth() const { return indexWidth_; }

    // Position of the first equal value, or -1.
    std::int32_t indexOf(std::uint32_t value) const;
    // Appends the value unless it is present.  False when memory runs out
    // or the table already holds kMaxCount values, which its count field
    // could not tell.
    bool addUnique(std::uint32_t value);
    void clear();

    // Writes the table to an open writer, which is not flushed.
    void write(os::BitWriter& writer, bool withWidth);
    // Writes the table at the stream's position and pads the last byte with
    // zero bits.
    void writeTo(os::OutputStream& stream, bool withWidth);
    // The value's index, indexWidth() bits; nothing when the width is 0.
    // Only values the table holds may be written.
    void writeIndex(os::BitWriter& writer, std::uint32_t value) const;
    // Each character's index, then that of 0.
    void writeText(os::BitWriter& writer, const os::String& text) const;

    // Empties the table and reads one in the given mode.  endOut, when
    // given, receives the first whole byte after the table, as a position in
    // the reader's stream.  False when memory runs out, and when a width
    // field above 32 shows the data is not a table; the table is then empty.
    bool read(os::BitReader& reader, Mode mode, std::uint32_t* endOut = nullptr);
    // The same with a reader at the stream's position, or at an absolute
    // byte position.  endOut as for read.
    bool readFrom(os::InputStream& stream, Mode mode, std::uint32_t* endOut = nullptr);
    bool readFromAt(os::InputStream& stream, std::uint32_t bytePosition, Mode mode,
                    std::uint32_t* endOut = nullptr);

    // Reads one index and returns its value; 0 for an index past the end.
    // With index width 0 nothing is read and the only value (0 for an empty
    // table) comes back.
    std::uint32_t readEntry(os::BitReader& reader) const;
    // Reads an index-coded text up to the index of 0, at most
    // kMaxTextLength characters.
    os::String readText(os::BitReader& reader) const;

private:
    void updateIndexWidth();

    os::Vector<std::uint32_t> values_;
    std::uint32_t indexWidth_ = 0;
};

}  // namespace search
