// The rich text of the object details: the review score line and the
// online description, parsed once into a measuring record and shown in a
// view whose links open in the browser (only web, mail and phone links,
// after the user said yes to where they go).
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/text/RichTextDocument.h"
#include "ui/richtext/RichTextView.h"

namespace screens {

// A marked-up text and what the markup parser made of it.
struct TextMetrics {
    graphics::RichTextDocument links;
    // The marked-up text the record was made from.
    os::String source;

    // Parses text into the record, every range list then closed at the
    // text's length.
    static void measure(TextMetrics& metrics, const os::String& text);
    // Measures text unless the record holds it already; whether it did.
    static bool setText(TextMetrics& metrics, const os::String& text);
};

class RichTextView : public ui::RichTextView {
public:
    // style is the skin font of the text; alignment as ui::RichTextView's.
    RichTextView(ui::Widget* parent, std::int32_t style, graphics::Color colour, std::int32_t alignment);
    ~RichTextView() override;

    // Shows a copy of the record's document and lays the view out again.
    void setMarkup(const TextMetrics& metrics);
    // No document: the plain text (a loading message, or nothing).
    void showPlain(const os::String& text);
    const TextMetrics& markup() const { return markup_; }
    bool hasMarkup() const { return document() != nullptr; }

    // Moving and sizing move the text with the widget; the same size again
    // lays nothing out.
    void setSize(const ui::Size& size) override;

private:
    TextMetrics markup_;
};

}  // namespace screens
