// The parsed form of a rich text that the rich layouts read.  The markup
// parser itself lives with the widgets and installs itself here.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace graphics {
struct RangeList { os::Vector<std::int32_t> starts; os::Vector<std::int32_t> ends; };
struct RichTextLink { RangeList range; os::String target; };
// The parse result the rich layouts read; the widget toolkit adds its tables here.
struct RichTextDocument {
    os::String text;
    RangeList headings[6];  // the six style span sets: 0 for h6 .. 5 for h1
    RangeList bold;
    os::Vector<RichTextLink> links;
};
using MarkupParser = void (*)(const os::String& markup, RichTextDocument& out);
void setMarkupParser(MarkupParser parser);  // null restores the default
// Default: out.text = markup, every list empty.
void parseMarkup(const os::String& markup, RichTextDocument& out);
}  // namespace graphics
