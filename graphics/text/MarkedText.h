// Search layouts whose marking can come from outside: style runs handed in
// by the caller, and composed texts whose control characters mark parts to
// be shown in highlight boxes.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/text/HighlightTextLayout.h"

namespace graphics {

class MatchTextLayout : public SearchTextLayout {
public:
    MatchTextLayout(const os::PatternMatcher& matcher, Font* highlightFont, bool oneLine);
    MatchTextLayout(Font* highlightFont, bool oneLine);

    // From now on the style runs are these (on the full text), not the
    // pattern's matches.
    void setRuns(const os::Vector<StyleRun>& source);
    void prepareRuns(const TextRange& text, const Rect& rect, Font& font) override;
    void spansHidden(const os::Vector<HiddenSpan>& spans) override;

    std::uint8_t runsSupplied = 0;  // set by setRuns

private:
    friend void adjustRunsOnHide(MatchTextLayout& layout, const os::Vector<HiddenSpan>& spans);
    // The runs as handed in.  Each call maps them afresh, so that a measure
    // followed by a draw does not move them twice.
    os::Vector<StyleRun> suppliedRuns_;
    bool hiddenThisCall_ = false;
};

// With supplied runs: the runs move onto the text without the hidden spans.
void adjustRunsOnHide(MatchTextLayout& layout, const os::Vector<HiddenSpan>& spans);

// A composed text in which a control character 1..6 opens a marked part and
// the next character below 32 closes it.  Up to ten parts are shown padded by
// U+E000 in a box of the skin's colour pair (kind 1/4 the first, 2/5 the
// second, 3/6 the third).
class PlainTextLayout : public MatchTextLayout {
public:
    static constexpr std::int32_t kMaxParts = 10;

    PlainTextLayout(Font* highlightFont, bool oneLine) : MatchTextLayout(highlightFont, oneLine) {}
    PlainTextLayout(const os::PatternMatcher& matcher, Font* highlightFont, bool oneLine)
        : MatchTextLayout(matcher, highlightFont, oneLine) {}
    PlainTextLayout(std::int32_t lineLimit, Font* highlightFont);

    void layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                       Color outlineColour, const TextRange& text, bool measureOnly,
                       std::uint32_t flags) override;
    // The runs are prepared before the highlight layout runs.
    void prepareRuns(const TextRange& text, const Rect& rect, Font& font) override;
};

}  // namespace graphics
