#include "graphics/text/RichTextDocument.h"

namespace graphics {

namespace {

// The widget toolkit's parser installs itself at start-up, on the
// application thread; until then a markup text is shown as it is.
MarkupParser& installedParser() {
    static MarkupParser parser = nullptr;
    return parser;
}

void clearRanges(RangeList& list) {
    list.starts.resize(0);
    list.ends.resize(0);
}

}  // namespace

void setMarkupParser(MarkupParser parser) { installedParser() = parser; }

void parseMarkup(const os::String& markup, RichTextDocument& out) {
    if (MarkupParser parser = installedParser()) {
        parser(markup, out);
        return;
    }
    out.text = markup;
    for (RangeList& set : out.headings) clearRanges(set);
    clearRanges(out.bold);
    out.links.resize(0);
    out.tables.resize(0);
}

}  // namespace graphics
