// Layouts that colour spans of their text: the common part, the edit field's
// selection and the search result's matches.
#pragma once

#include "base/text/PatternMatcher.h"
#include "graphics/text/RunFont.h"
#include "graphics/text/TextLayout.h"

namespace graphics {
// A half-open stretch, end excluded. The pointers go into the text being laid out and own nothing,
// so a span means something only while that text is alive.
struct HighlightSpan {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
};
class HighlightTextLayout;

class StyledLayoutEngine : public TextLayoutEngine {
public:
    StyledLayoutEngine(HighlightTextLayout* owner, std::int32_t lineLimit);
    bool isCached(const Rect& rect, Font& font, const TextRange& text) override;
    void storeKey(const Rect& rect, Font& font, const TextRange& text) override;
    HighlightTextLayout* highlightOwner;
    Font* keyDefaultFont = nullptr;
    // The runs of the last layout, compared by content: equal runs in another vector still count
    // as the same marking.
    os::Vector<StyleRun> keyRuns;
};

class HighlightTextLayout : public TextLayout {
public:
    HighlightTextLayout(std::int32_t maxLines, Font* highlightFont);
    void layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                       Color outlineColour, const TextRange& text, bool measureOnly,
                       std::uint32_t flags) override;
    void drawLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right, Font& font,
                  Color textColour, Color shadowColour, Color outlineColour, const char16_t* begin,
                  const char16_t* end, std::uint32_t flags) override;
    // Fills spans and styleRuns for this text. Spans left from an earlier text would point outside
    // the new one, so an override starts them afresh.
    virtual void prepareRuns(const TextRange& text, const Rect& rect, Font& font) = 0;

    SpanColours defaultSpanColours;
    os::Vector<HighlightSpan> spans;
    // Counts only when it holds one pair per span; with two spans and one pair, both spans take
    // defaultSpanColours.
    os::Vector<SpanColours> spanColours;
    os::Vector<StyleRun> styleRuns;
    Font* highlightFont;
    RunFont runFont;
    const char16_t* textBegin = nullptr;
    const char16_t* textEnd = nullptr;
    os::Vector<CharBox> charBoxes;

private:
    // Line breaking measures each line with the run font; runs count from the
    // start of the whole text, so the run font is told where the line starts.
    void measureLine(Font& font, const char16_t* begin, const char16_t* end, TextSize& size,
                     std::int32_t lineIndex, std::int32_t maxWidth) override;
};

class EditTextLayout : public HighlightTextLayout {
public:
    explicit EditTextLayout(Color selectionColour);
    void prepareRuns(const TextRange& text, const Rect& rect, Font& font) override;
    void layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                       Color outlineColour, const TextRange& text, bool measureOnly,
                       std::uint32_t flags) override;
    void setSelection(std::int32_t a, std::int32_t b);
    // Belongs to the caller and may stay null. Measuring replaces its contents with the offset at
    // which each line starts.
    os::Vector<std::int32_t>* lineStarts = nullptr;
    std::uint8_t breakSearch = 1;
    // setSelection puts its two offsets in order, so (4, 1) is stored as 1 and 4.
    std::int32_t selectionStart = 0;
    std::int32_t selectionEnd = 0;
};

class SearchTextLayout : public HighlightTextLayout {
public:
    SearchTextLayout(const os::PatternMatcher& matcher, Font* highlightFont, bool oneLine,
                     std::int32_t searchLimit);
    SearchTextLayout(Font* highlightFont, bool oneLine);
    void prepareRuns(const TextRange& text, const Rect& rect, Font& font) override;
    void computeRuns(const TextRange& text);
    os::PatternMatcher matcher;
    // How many characters from the start are searched: -1 for the whole text, 0 for none.
    std::int32_t searchLimit = -1;
};

void adjustRunsForHiddenSpans(const os::Vector<HiddenSpan>& hidden, os::Vector<StyleRun>& runs);
}  // namespace graphics
