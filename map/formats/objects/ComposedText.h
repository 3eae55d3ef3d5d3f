// A line put together from parts (an address from an object's name and the
// names of its owners) that remembers which ranges a shortened display may
// leave out: the short-form and long-form codes of map names mark them.
// Search history keeps these lines in their saved form, so reading one takes
// outside data.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "map/MapExceptions.h"

namespace os {
class DataReader;
class DataWriter;
}  // namespace os

namespace map {

// A range of character positions of the text, end not included.
struct ComposedSpan {
    std::int32_t start = 0;
    std::int32_t end = 0;

    friend bool operator==(const ComposedSpan&, const ComposedSpan&) = default;
};

class ComposedText {
public:
    // The numbered separators: ", ", a line feed and one blank.
    static constexpr int kCommaSeparator = 0;
    static constexpr int kLineSeparator = 1;
    static constexpr int kBlankSeparator = 2;

    ComposedText() = default;
    ComposedText(const ComposedText& other);
    ComposedText& operator=(const ComposedText& other);

    const os::String& text() const { return text_; }
    // In the order they were added.
    const std::vector<ComposedSpan>& spans() const { return spans_; }

    // The part up to its first character 0.  An empty part changes nothing;
    // the separator goes only between two non-empty texts.
    void append(const os::String& part, const os::String& separator);
    // append with a numbered separator; an index outside 0 to 2 does nothing.
    void appendWithSeparator(const os::String& part, int index);
    // The other's text with its spans moved to where it lands.
    void appendComposed(const ComposedText& other, const os::String& separator);
    void appendComposedWithSeparator(const ComposedText& other, int index);
    // A line feed before the text, every span moved by one.
    void prependNewline();

    // Length, the characters in the writer's text mode, the span count and
    // the spans as two 16-bit values each (their low 16 bits).
    void write(os::DataWriter& writer) const;
    // The saved form of write, in the reader's text mode.  Throws
    // map::MapFormatException when a length or count does not fit the data
    // left or the characters hold a 0, leaving this text empty.
    void read(os::DataReader& reader);

    // Appends the optional ranges of one part of count characters that
    // begins at character offset of its line: before every code 27 or 30
    // that is not the first character, and after the last code 28 or 31
    // that some character follows.  A character 0 ends the part.
    static void markOptionalSpans(const char16_t* characters, std::uint32_t count,
                                  std::vector<ComposedSpan>& spans, int offset);

private:
    os::String text_;
    std::vector<ComposedSpan> spans_;
};

}  // namespace map
