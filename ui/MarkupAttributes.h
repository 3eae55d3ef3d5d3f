// Helpers of the rich-text widgets' small HTML-subset parser: a walk over the
// name and value pairs of a tag's attribute text, and the number of a
// numeric character reference.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace ui {

// Where the walk over a tag's attribute text stands.  Attributes are
// separated by single blanks; a value may be wrapped in double quotes and
// then hold blanks.  A bare word is an attribute with an empty value.
struct AttributeCursor {
    explicit AttributeCursor(const os::String& attributes);

    os::String text;
    // Of the next attribute; -1 when the text is used up.
    std::int32_t position;
};

// The next attribute; false when the text is used up.
bool nextAttribute(AttributeCursor& cursor, os::String& name, os::String& value);

// The number that the scan format ("%u", "%x", ...) reads from the units
// [first, end) as a 32-bit unsigned value; 0 when the scan does not give
// exactly one value (a number too large for 32 bits gives none).
std::uint32_t scanNumber(const char16_t* format, const char16_t* first, const char16_t* end);

}  // namespace ui
