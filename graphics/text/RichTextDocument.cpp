#include "graphics/text/RichTextDocument.h"

#include <new>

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

bool RangeList::open(std::int32_t pos) {
    if (isOpen()) return false;
    if (!starts.pushBack(pos)) throw std::bad_alloc();
    return true;
}

void RangeList::close(std::int32_t pos) {
    if (!isOpen()) return;
    if (starts.back() == pos) {
        starts.popBack();
        return;
    }
    if (!ends.pushBack(pos)) throw std::bad_alloc();
}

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
