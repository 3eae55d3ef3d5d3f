// Writes the program's binary and text conventions to an output stream; the
// counterpart of DataReader.  Integers go little-endian, unsigned numbers in
// 7-bit groups, strings as UTF-16 code units behind a one-byte or four-byte
// length, text in UTF-8 or UTF-16 with "\r\n" line ends.
//
// A small value type that neither owns nor buffers the stream.  Failures of
// the stream pass through as its exceptions.
#pragma once

#include <cstdint>

#include "base/text/FormatArgs.h"

namespace os {

class OutputStream;
class String;

class DataWriter {
public:
    // Text modes.
    static constexpr std::int32_t kUtf8 = 0;
    static constexpr std::int32_t kUtf16BigEndian = 2;
    static constexpr std::int32_t kUtf16LittleEndian = 3;

    // No marks, UTF-16 little-endian; most text writers then select UTF-8.
    explicit DataWriter(OutputStream& stream)
        : writeMark_(false), mode_(kUtf16LittleEndian), stream_(&stream) {}

    // 1 (UTF-16 of either order) is taken as little-endian.
    void setMode(std::int32_t mode) { mode_ = mode == 1 ? kUtf16LittleEndian : mode; }
    std::int32_t mode() const { return mode_; }
    // With the flag set, every UTF-16 text write starts with the mode's
    // byte-order mark (the reader skips marks wherever they stand).
    void setWriteMark(bool writeMark) { writeMark_ = writeMark; }
    bool writesMark() const { return writeMark_; }

    // The byte count times, one writeByte each.
    void writeRepeated(std::uint8_t byte, std::uint32_t count);
    void writeU16(std::uint16_t value);
    void writeU32(std::uint32_t value);
    void writeU64(std::uint64_t value);
    void writeBytes(const void* data, std::uint32_t count);
    // 7-bit groups, least significant first, the top bit marking that more follow.
    void writeVarUInt(std::uint32_t value);
    // EF BB BF in UTF-8, FE FF in UTF-16 big-endian, FF FE in little-endian.
    void writeMark();

    // The length in code units (four bytes with longLength, else one), then
    // the units, two bytes each, little-endian.  A one-byte length holds at
    // most 255 units: a longer text is cut to 255 so that the record stays
    // readable.
    void writeString(const String& text, bool longLength);

    // Writes zero bytes until the position is a multiple of n.
    void alignTo(std::uint32_t n);

    // UTF-8 of count units from start (npos, or a count past the end: to the
    // end); returns the units written.  Each unit is encoded on its own: a
    // high surrogate becomes U+FFFD, a low surrogate its own three bytes.
    std::uint32_t writeChars(const String& text, std::uint32_t start, std::uint32_t count);
    // The same in UTF-16 with the mode's byte order, behind the mark when the
    // write-mark flag is set.
    std::uint32_t writeUtf16Chars(const String& text, std::uint32_t start, std::uint32_t count);
    // The whole text by the mode; true when every unit was written.  Other
    // modes write nothing and give false.
    bool writeStringRaw(const String& text);
    // The text and "\r\n"; true when both were written whole.
    bool writeLine(const String& text);
    bool newLine();

    // Formats with the string formatting and writes the result by the mode.
    template <class... A>
    bool print(const char16_t* format, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        return vprint(format, list);
    }
    bool vprint(const char16_t* format, FormatArgList& args);

    // 8-bit text byte by byte, up to count bytes or the terminating zero
    // (not written), whichever comes first; count -1 means up to the zero.
    void writeAnsi(const char* text, std::int32_t count);
    // Formats 8-bit text of at most 512 characters and writes it with
    // writeAnsi; a longer result writes nothing and gives false.
    template <class... A>
    bool printAnsi(const char* format, const A&... args) {
        auto pack = makeFormatArgs(args...);
        FormatArgList list = pack.list();
        return vprintAnsi(format, list);
    }
    bool vprintAnsi(const char* format, FormatArgList& args);

    static constexpr std::uint32_t kPrintAnsiLimit = 512;

private:
    bool writeMark_;
    std::int32_t mode_;
    OutputStream* stream_;
};

}  // namespace os
