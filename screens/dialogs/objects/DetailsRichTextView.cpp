/*
 * Parses marked-up text into a record that remembers its source, then has the view show its own
 * copy of that record, detaching the old document before each change.
 */
#include "screens/dialogs/objects/DetailsRichTextView.h"

#include "ui/richtext/RichTextMarkup.h"

namespace screens {

void TextMetrics::measure(TextMetrics& metrics, const os::String& text) {
    metrics.links.clear();
    // Every range the parse leaves open ends at the text's end, so that the
    // layout never reads past the text.
    ui::parseRichTextDocument(text, metrics.links);
    metrics.source = text;
}

bool TextMetrics::setText(TextMetrics& metrics, const os::String& text) {
    if (metrics.source.equals(text)) return false;
    measure(metrics, text);
    return true;
}

RichTextView::RichTextView(ui::Widget* parent, std::int32_t style, graphics::Color colour,
                           std::int32_t alignment)
    : ui::RichTextView(parent, style, colour, alignment) {}

// The base view holds a pointer into markup_, which is destroyed before the base, so it lets go
// here.
RichTextView::~RichTextView() { setDocument(nullptr); }

void RichTextView::setMarkup(const TextMetrics& metrics) {
    setDocument(nullptr);
    // Replacing markup_ while the base still pointed at its links would change a document in use.
    markup_ = metrics;
    setDocument(&markup_.links);
    layout();
}

void RichTextView::showPlain(const os::String& text) {
    setDocument(nullptr);
    markup_ = TextMetrics();
    setPlainText(text);
    layout();
}

void RichTextView::setSize(const ui::Size& size) {
    if (size == this->size()) return;
    ui::RichTextView::setSize(size);
}

}  // namespace screens
