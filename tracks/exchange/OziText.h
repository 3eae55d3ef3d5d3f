// The loaded text of a line-oriented exchange file of the comma family:
// lines, their fields, numbers and texts in the code page, and the datum
// line that every such file names.  The whole file is held in memory.
#pragma once

#include <cstdint>
#include <vector>

namespace os {
class InputStream;
class String;
}  // namespace os

namespace tracks {

// One line of the loaded text: [begin, end) holds its bytes and its line
// feed (and any carriage return before it).
struct OziLine {
    const char* begin = nullptr;
    const char* end = nullptr;

    // Empty lines (a line that starts with a carriage return or line feed)
    // count as lines but hold nothing.
    bool isBlank() const { return begin == end || *begin == '\r' || *begin == '\n'; }
    bool startsWith(char c) const { return begin != end && *begin == c; }
};

// The fields of one line, one at a time.  A field runs to the next comma or
// to the end of the line.
class OziFields {
public:
    explicit OziFields(const OziLine& line);

    // False when no field is left; otherwise [begin, after) is the next
    // field with its comma (or, for the last field, the line end).
    bool next(const char*& begin, const char*& after);
    // The fields of the line from the one that next would give, counted.
    std::uint32_t remaining() const;

    // Skips count fields; false when the line had fewer.
    bool skip(std::uint32_t count);
    // The next field as a number: leading blanks, a sign, digits and a
    // fraction.  False (and the field still taken) when it does not start
    // with a number or when no field is left.
    bool readDouble(double& value);
    bool readFloat(float& value);
    bool readUnsigned(std::uint32_t& value);
    // The next field as text (trailing blanks dropped, the code page decoded,
    // escaped commas restored); false when no field is left.
    bool readText(os::String& text);

private:
    const char* position_;
    const char* end_;
    bool done_;
};

class OziText {
public:
    // Loads the whole stream.  The stream's os::IOException passes through.
    explicit OziText(os::InputStream& stream);

    // The loaded bytes; the text always ends in a line feed, which the
    // loader adds when the file does not.
    const char* begin() const { return bytes_.data(); }
    const char* end() const { return bytes_.data() + bytes_.size(); }
    // The size of the file as it was read, without the added line feed.
    std::uint32_t size() const { return fileSize_; }

    // The line that starts at position; false at the end of the text.
    bool lineAt(const char* position, OziLine& line) const;
    // How far position lies into the text, scaled: position * scale / size.
    std::int32_t progress(const char* position, std::int32_t scale) const;

    // Whether the datum field [begin, end) (up to its first comma, carriage
    // return or line feed) is "WGS 84" or a leading part of it.
    static bool isWgs84(const char* begin, const char* end);
    // Whether the bytes start with the literal, ASCII letters compared
    // without case.
    static bool startsWithNoCase(const char* begin, const char* end, const char* literal);

private:
    std::vector<char> bytes_;
    std::uint32_t fileSize_ = 0;
};

}  // namespace tracks
