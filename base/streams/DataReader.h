// Reads the program's binary and text conventions from an input stream:
// integers little-endian, unsigned numbers in 7-bit groups, strings as UTF-16
// code units behind a one-byte or four-byte length, and text in UTF-8 or
// UTF-16 with byte-order marks.
//
// A small value type, usually built on the stack around a buffered stream; it
// neither owns nor buffers the stream.  It does not check how many bytes came:
// past the end of data the missing bytes of a value read as 0, so callers test
// the stream's end or know the length.  Exceptions of the stream pass through.
#pragma once

#include <cstdint>

namespace os {

class InputStream;
class String;

class DataReader {
public:
    // Text modes.
    static constexpr std::int32_t kUtf8 = 0;
    static constexpr std::int32_t kUtf16Detect = 1;  // the first character decides
    static constexpr std::int32_t kUtf16BigEndian = 2;
    static constexpr std::int32_t kUtf16LittleEndian = 3;

    // The character that reports the end of data.
    static constexpr char16_t kEndOfData = 0xFFFF;

    // Text mode 1.
    explicit DataReader(InputStream& stream) : mode_(kUtf16Detect), stream_(&stream) {}
    // The same, then seeks the stream to offset from the beginning.
    static DataReader DataReaderAt(InputStream& stream, std::int64_t offset);

    void setStringMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t stringMode() const { return mode_; }
    // The stream read from, for callers that must check how much data is
    // left before trusting a count they read.
    InputStream& stream() const { return *stream_; }

    std::uint8_t readU8();
    std::uint16_t readU16();
    std::int16_t readS16();
    // Three bytes into a zeroed word.
    std::uint32_t readU24();
    std::uint32_t readU32();
    // Through the stream's own readUInt32, so the value at the end of data is
    // that stream's (0 for memory and file streams, 0xFFFFFFFF for buffered ones).
    std::int32_t readS32();
    std::uint64_t readU64();

    // 7-bit groups, least significant first, the top bit marking that more
    // follow; at most five bytes, the fifth supplying bits 28 to 31 whole.
    std::uint32_t readVarUInt();

    // A length in UTF-16 units (four bytes through readUInt32 with
    // longLength, else one byte), then that many units, two bytes each,
    // little-endian.  Units missing at the end of data are left out.
    void readString(String& out, bool longLength);

    // Moves forward so that the position becomes a multiple of n.
    void alignTo(std::uint32_t n);

    // One character decoded by the text mode; kEndOfData at the end.  UTF-8
    // is decoded without validation: values above U+FFFF and surrogates give
    // U+FFFD, byte-order marks are skipped.  UTF-16 units are returned as
    // they are (pairs are not joined); marks are skipped.
    char16_t readChar();

    // At most maxCount UTF-8 characters, whatever the mode; a character 0
    // (consumed) or the end of data ends early and is not stored.
    void readTerminated(String& out, std::uint32_t maxCount);
    // The same with the UTF-16 decoding of the mode.
    void readUtf16Chars(String& out, std::uint32_t maxCount);
    // Mode 0: readTerminated; modes 1 to 3: readUtf16Chars; others: empty.
    void readStringByMode(String& out, std::uint32_t maxCount);
    // Exactly count characters decoded by the mode, for texts saved with
    // their length: byte-order marks and characters 0 are kept as
    // characters, only the end of data stops early.  Mode 1 decides the
    // byte order from the first unit as readChar does and keeps that unit
    // too, read in the order it chose.  Other modes read nothing.
    void readCharacters(String& out, std::uint32_t count);

    // One line decoded by the mode, without its line feed; a carriage return
    // just before the end of the line is dropped.  The stream's atEnd tells
    // whether the data ended.
    void readLine(String& out);

private:
    // With keepMarks, byte-order marks come back as characters.  ended,
    // when given, tells kEndOfData for the end apart from a real U+FFFF.
    char16_t readUtf8Char(bool keepMarks = false, bool* ended = nullptr);
    char16_t readUtf16Char(bool keepMarks = false, bool* ended = nullptr);
    // The next byte, or -1 at the end of data (also for streams that throw
    // there).
    std::int32_t nextByte();

    std::int32_t mode_;
    InputStream* stream_;
};

}  // namespace os
