// Helpers of the rich-text widgets' small HTML-subset parser: a walk over the
// name and value pairs of a tag's attribute text, and the number of a
// numeric character reference.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace ui {

// Attributes are separated by single blanks; a value may be wrapped in
// double quotes and then hold blanks.  A bare word is an attribute with an
// empty value.
class AttributeReader {
public:
    explicit AttributeReader(const os::String& text);

    // The next attribute; false when the text is used up.
    bool next(os::String& name, os::String& value);

private:
    os::String text_;
    // Of the next attribute; -1 when the text is used up.
    std::int32_t position_;
};

// The number that the scan format ("%u", "%x", ...) reads from the units
// [first, end) as a 16-bit unsigned value; 0 when the scan does not give
// exactly one value.
std::uint16_t scanRange(const char16_t* format, const char16_t* first, const char16_t* end);

}  // namespace ui
