// The small HTML subset of news, market descriptions and place details,
// turned into plain text and the position ranges the rich layouts read:
// headings, bold text, links and table structure.  Positions are character
// indexes into the plain text.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/text/RichTextDocument.h"

namespace ui {

// Collects the plain text: runs of blanks become one space, and blanks at
// the start of a line or at the end of the text disappear.  One character
// is held back so that a blank after it can still be dropped.
class RichTextBuilder {
public:
    void add(char16_t c);
    // CR and LF; a held-back blank is dropped.
    void newline();
    // Where the next character will stand (a held-back blank not counted).
    std::int32_t position() const;
    os::String finish();

private:
    void append(char16_t c);
    bool pendingIsReal() const { return pending_ != 0 && pending_ != u' '; }

    os::Vector<char16_t> chars_;
    char16_t pending_ = 0;  // 0 none, a space, or a real character
};

// What the parser is inside of.  Zero for a fresh text; the caller owns it.
struct RichTextParserState {
    std::uint8_t inTable = 0;
    std::uint8_t inCell = 0;
    std::uint8_t inLink = 0;
    std::uint8_t headingLevel = 0;  // 0 none, 6 for h1 down to 1 for h6
};

// A column span larger than this is taken as this many columns.
constexpr std::int32_t kMaxColumnSpan = 1000;

// Clears every list of the document and fills it from the markup (read up to
// its first zero character).  Ranges still open at the end stay open: see
// closeRichTextRanges.  The state's table, cell and link flags refer to the
// lists just cleared, so they start from 0 whatever the caller passes.
void parseRichText(RichTextParserState& state, const os::String& markup,
                   graphics::RichTextDocument& document);

// Ends at the text's length every range a parse left open: the bold range,
// each link and heading range, each row's open cell and each table's open
// row.
void closeRichTextRanges(graphics::RichTextDocument& document);

// A fresh state, parseRichText and closeRichTextRanges: the markup parser
// the program installs for the rich layouts (graphics::setMarkupParser).
void parseRichTextDocument(const os::String& markup, graphics::RichTextDocument& document);

}  // namespace ui
