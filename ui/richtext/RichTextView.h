// The widget of news, weather, online point-of-interest and market pages: a
// parsed rich text document shown as runs of flowing text and tables, or a
// plain text (a loading message) while there is no document.  A tap on a
// link opens it with the desktop's handler, but only a web, mail or phone
// link, and only after the user said yes to a question naming where it
// goes: link targets come from downloaded text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/text/RichText.h"
#include "graphics/text/TextTypes.h"
#include "ui/core/Widget.h"

namespace graphics {
class Font;
class TextLayoutBase;
struct RichTextDocument;
}  // namespace graphics

namespace platform {
class UrlOpener;
}

namespace ui {

class RichTextView : public Widget {
public:
    static constexpr std::int32_t kHtmlFont = 68;  // "HtmlFont"
    // "HtmlHeading6Font" .. "HtmlHeading1Font", in the order of the
    // document's heading span sets.
    static constexpr std::int32_t kHeadingFonts[6] = {74, 73, 72, 71, 70, 69};

    // alignment: low nibble horizontal (0 left, 1 centre, 2 right, 3
    // justify), bits 4 to 7 vertical (0 middle, 1 top, 2 bottom); it applies
    // to documents without tables.  textLayout (owned) draws and measures
    // the text; null gives the link-aware rich layout.
    RichTextView(Widget* parent, std::int32_t fontIndex, graphics::Color colour, std::int32_t alignment,
                 graphics::TextLayoutBase* textLayout = nullptr);
    ~RichTextView() override;

    // Not owned: the document must outlive the view or be replaced first.
    // Null shows the plain text.
    void setDocument(const graphics::RichTextDocument* document);
    const graphics::RichTextDocument* document() const { return document_; }
    void setPlainText(const os::String& text) { plainText_ = text; }
    const os::String& plainText() const { return plainText_; }

    void layout() override;
    void paint(graphics::Canvas& canvas) override;
    // Consumed in every case; a link opens only as described above.
    void onClick(UIEvent& event) override;

    // The measure of the document's runs and tables at width: the widest
    // part and the heights added up.
    graphics::TextSize measurePass(std::int32_t width);
    // Draws runs and tables one below the other into bounds.
    void paintPass(graphics::Canvas& canvas, const Rect& bounds);

    // The drawer flags of an alignment word.
    static std::uint32_t alignmentFlags(std::int32_t alignment);

    // Where links go and who is asked first; both for tests and for the
    // dialogs that show the view.  Null opener: the desktop's; no question:
    // the dialog services' yes/no question.
    void setUrlOpener(platform::UrlOpener* opener) { opener_ = opener; }
    void setLinkQuestion(std::function<bool(const os::String& question)> question) {
        linkQuestion_ = std::move(question);
    }
    // What the question names for a link the view may open (the host of a
    // web link, the address or number of a mail or phone link); empty for
    // any link it refuses: another scheme, none, no host, or characters no
    // link holds.
    static os::String linkDestination(const os::String& target);

    graphics::TextLayoutBase& textLayout() { return *textLayout_; }
    std::int32_t fontIndex() const { return fontIndex_; }
    graphics::Color colour() const { return colour_; }
    std::int32_t alignment() const { return alignment_; }

private:
    graphics::Font* currentFont() const;
    std::int32_t sizeUnit() const;
    bool hasTables() const;

    const graphics::RichTextDocument* document_ = nullptr;
    std::unique_ptr<graphics::TextLayoutBase> textLayout_;
    // textLayout_ when it is the rich layout: it takes the document and
    // finds the links.
    graphics::RichLayoutCache* richLayout_ = nullptr;
    graphics::RichFontTable fontTable_;
    std::int32_t fontIndex_;
    graphics::Color colour_;
    os::String plainText_;
    std::int32_t alignment_;
    platform::UrlOpener* opener_ = nullptr;
    std::function<bool(const os::String& question)> linkQuestion_;
};

}  // namespace ui
