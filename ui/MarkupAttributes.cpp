#include "ui/MarkupAttributes.h"

namespace ui {

AttributeCursor::AttributeCursor(const os::String& attributes)
    : text(attributes), position(attributes.isEmpty() ? -1 : 0) {}

bool nextAttribute(AttributeCursor& cursor, os::String& name, os::String& value) {
    const os::String& text = cursor.text;
    if (cursor.position < 0) return false;
    const std::uint32_t length = text.length();
    const std::uint32_t from = static_cast<std::uint32_t>(cursor.position);
    // An absent blank is -1, which as unsigned lies beyond the end.
    std::uint32_t blank = static_cast<std::uint32_t>(text.find(u' ', from));
    const std::uint32_t npos = static_cast<std::uint32_t>(-1);
    // Only an equals sign inside this pair counts; looking further would
    // walk the rest of the text for every bare word.
    std::uint32_t equals = npos;
    const std::uint32_t pairEnd = blank == npos ? length : blank;
    for (std::uint32_t i = from; i < pairEnd; ++i) {
        if (*text.charAt(i) == u'=') {
            equals = i;
            break;
        }
    }

    if (equals < blank) {
        name = text.substr(from, equals - from);
        std::uint32_t start = equals + 1;
        std::uint32_t stop = blank == npos ? length : blank;
        if (start < length && *text.charAt(start) == u'"') {
            ++start;
            const std::uint32_t quote = static_cast<std::uint32_t>(text.find(u'"', start));
            if (quote == npos) {
                // Never closed: the value runs to the end of the text.
                stop = length;
                blank = npos;
            } else {
                stop = quote;
                if (quote > blank) blank = static_cast<std::uint32_t>(text.find(u' ', quote + 1));
            }
        }
        value = start < stop ? text.substr(start, stop - start) : os::String();
    } else {
        name = text.substr(from, blank == npos ? npos : blank - from);
        value = os::String();
    }

    cursor.position = (blank == npos || blank + 1 >= length) ? -1 : static_cast<std::int32_t>(blank + 1);
    return true;
}

std::uint32_t scanNumber(const char16_t* format, const char16_t* first, const char16_t* end) {
    if (!format || !first || !end || end <= first) return 0;
    const os::String range(first, static_cast<std::uint32_t>(end - first));
    std::uint32_t value = 0;
    if (range.scan(format, &value) != 1) return 0;
    return value;
}

}  // namespace ui
