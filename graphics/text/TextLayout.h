// Text layouts: the simple wrapping base, the line-breaking layout with its
// engine and cached lines, and the helpers they share.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/text/TextTypes.h"

namespace graphics {
class Canvas;
class Font;
class TextLayoutEngine;
struct TextBlockTexts;
struct TextPen;

class TextLayoutBase {
public:
    virtual ~TextLayoutBase();
    virtual void draw(Canvas& canvas, const Rect& rect, Font& font, Color textColour, const TextRange& text,
                      std::uint32_t flags);
    virtual void drawWithPen(TextPen& pen, const Rect& rect, Font& font, Color textColour,
                             const TextRange& text, std::uint32_t flags);
    virtual void measure(const TextRange& text, Font& font, TextSize& size, std::uint32_t flags);
    virtual void drawIn(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                        Color outlineColour, const TextRange& text, std::uint32_t flags);
    virtual void drawOnCanvas(Canvas& canvas, const Rect& rect, Font& font, Color textColour,
                              Color shadowColour, Color outlineColour, const TextRange& text,
                              std::uint32_t flags);
    virtual void measureString(const os::String& text, Font& font, TextSize& size, std::uint32_t flags);
    virtual void drawString(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                            Color outlineColour, const os::String& text, std::uint32_t flags);
    void drawOutlined(Canvas& canvas, const Rect& rect, Font& font, Color textColour, Color outlineColour,
                      const TextRange& text, std::uint32_t flags);
    Rect alignRect(const Rect& rect, Font& font, const TextRange& text, std::uint32_t flags);
};

class OutlinedTextLayout : public TextLayoutBase {
public:
    explicit OutlinedTextLayout(Color outline) : outlineColour(outline) {}
    void drawIn(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                Color outlineColour, const TextRange& text, std::uint32_t flags) override;
    void drawOnCanvas(Canvas& canvas, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                      Color outlineColour, const TextRange& text, std::uint32_t flags) override;
    Color outlineColour;
};

class AbstractTextLayout : public TextLayoutBase {
public:
    AbstractTextLayout() = default;
    void measure(const TextRange& text, Font& font, TextSize& size, std::uint32_t flags) override;
    void drawIn(TextPen& pen, const Rect& rect, Font& font, Color textColour, Color shadowColour,
                Color outlineColour, const TextRange& text, std::uint32_t flags) override;
    virtual void setMaxLines(std::int32_t count) = 0;
    // Measure mode writes the extent: rect.x1 = x0 + width, rect.y1 = y0 + height.
    virtual void layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                               Color outlineColour, const TextRange& text, bool measureOnly,
                               std::uint32_t flags) = 0;
    virtual void spansHidden(const os::Vector<HiddenSpan>& spans);
    virtual std::int32_t lineWidth(const Rect& rect);
    virtual std::int32_t maxLines() = 0;

    os::Vector<HiddenSpan> hiddenSpans;
    std::uint8_t spansFixed = 0;
    std::int32_t hideMode = 0;  // 0 never, 1 always, 2 when not on one line

protected:
    void layoutText(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                    Color outlineColour, const TextRange& text, bool measureOnly, std::uint32_t flags);
    std::int32_t savedLineLimit_ = 0;
    // The text of the layoutText call under way: the break search reads no
    // further than its end.
    TextRange callText_;
};

void copyWithoutSpans(const char16_t* text, std::int32_t length, const os::Vector<HiddenSpan>& spans,
                      os::String& out);

struct TextLine {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;  // a null end means: up to the zero unit
    std::int32_t indent = 0;
    std::int32_t y = 0;
};

struct UseEngine {};  // tag of the constructor that installs a given engine

class TextLayout : public AbstractTextLayout {
public:
    explicit TextLayout(std::int32_t maxLines = 0);
    TextLayout(UseEngine, TextLayoutEngine* engine);  // takes ownership
    ~TextLayout() override;
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    void replaceEngine(TextLayoutEngine* engine);
    TextLayoutEngine& engine() { return *engine_; }
    void setMaxLines(std::int32_t n) override;
    std::int32_t maxLines() override;
    void setBox(const TextSize& box, std::int32_t mode);
    std::int32_t lineWidth(const Rect& rect) override;
    void layoutAndDraw(TextPen& pen, Rect& rect, Font& font, Color textColour, Color shadowColour,
                       Color outlineColour, const TextRange& text, bool measureOnly,
                       std::uint32_t flags) override;

    virtual void drawLine(TextPen& pen, std::int32_t x, std::int32_t y, std::int32_t right, Font& font,
                          Color textColour, Color shadowColour, Color outlineColour, const char16_t* begin,
                          const char16_t* end, std::uint32_t flags);
    virtual void findBreak(const char16_t* lineStart, const char16_t*& position);
    virtual bool isBreakChar(char16_t ch);
    virtual void measureLine(Font& font, const char16_t* begin, const char16_t* end, TextSize& size,
                             std::int32_t lineIndex, std::int32_t maxWidth);

    // Composite text block (TextBlocks.h); measureOnly sets box.y1 to the height needed.
    static void drawEx(Canvas& canvas, Rect& box, const TextSize& iconBox, const TextBlockTexts& texts,
                       bool measureOnly);

private:
    friend class TextLayoutEngine;
    // The one-line width of the prefix the engine is extending.  The engine
    // measures [s, c + 1) for every c of a line; kept here, each step costs one
    // glyph instead of the whole prefix again.  Valid for one layout run.
    struct Prefix {
        Font* font = nullptr;
        const char16_t* begin = nullptr;
        const char16_t* end = nullptr;
        std::int64_t settled = 0;      // every character but the last, in its final form
        std::int32_t lastAdvance = 0;  // the last character, shaped as the last
        std::int32_t segmentFrom = 0;  // index after the last line feed
        bool stopped = false;          // a zero unit was met: the width is final
    };
    TextSize measurePrefix(Font& font, const char16_t* begin, const char16_t* end);
    void extendPrefix(Font& font);

    TextLayoutEngine* engine_;
    Prefix prefix_;
    bool prefixActive_ = false;  // only while the engine lays out: the text cannot change then
};

class TextLayoutEngine {
public:
    TextLayoutEngine(TextLayout* owner, std::int32_t lineLimit);
    virtual ~TextLayoutEngine();
    virtual bool isCached(const Rect& rect, Font& font, const TextRange& text);
    virtual void storeKey(const Rect& rect, Font& font, const TextRange& text);
    void clearKey();
    void ensureLayout(const Rect& rect, Font& font, const TextRange& text);
    void layout();
    void draw(TextPen& pen, const Rect& rect, Color textColour, Color shadowColour, Color outlineColour,
              std::uint32_t flags);

    TextLayout* owner;
    std::int32_t lineLimit;
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::int32_t boxMode = 5;
    const char16_t* keyBegin = nullptr;
    const char16_t* keyEnd = nullptr;
    Font* keyFont = nullptr;
    std::int32_t keyWidth = 0;
    os::String keyText;  // the characters too: a reused address with other text is no hit
    std::int32_t resultWidth = 0;
    std::int32_t resultHeight = 0;
    os::Vector<TextLine> lines;
};

class TextBlock : public TextLayout {
public:
    explicit TextBlock(std::int32_t maxLines = 0) : TextLayout(maxLines) {}
    void findBreak(const char16_t* lineStart, const char16_t*& position) override;
    bool isBreakChar(char16_t ch) override;
    char16_t separator = 0;
    std::uint8_t separatorBeginsLine = 0;
    std::uint8_t separatorOnly = 0;
};

os::String makeEllipsized(Font& font, const char16_t* begin, const char16_t* end, std::int32_t maxWidth);

}  // namespace graphics
