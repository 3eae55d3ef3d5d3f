#include "graphics/text/RichTextDocument.h"

#include <new>
#include <utility>

namespace graphics {

namespace {

// The widget toolkit's parser installs itself at start-up, on the
// application thread; until then a markup text is shown as it is.
MarkupParser& installedParser() {
    static MarkupParser parser = nullptr;
    return parser;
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

void RichTextDocument::clear() {
    text = os::String();
    for (RangeList& heading : headings) heading.clear();
    bold.clear();
    links.resize(0);
    tables.resize(0);
}

void setMarkupParser(MarkupParser parser) { installedParser() = parser; }

MarkupParser installedMarkupParser() { return installedParser(); }

void parseMarkup(const os::String& markup, RichTextDocument& out) {
    if (MarkupParser parser = installedParser()) {
        parser(markup, out);
        return;
    }
    // markup may be out.text itself.
    os::String text = markup;
    out.clear();
    out.text = std::move(text);
}

}  // namespace graphics
