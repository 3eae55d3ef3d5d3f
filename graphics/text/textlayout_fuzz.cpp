// Texts come from map data, settings and the network: any units, with any
// width, height, flags, line limit, inset box and hide mode, must be measured,
// broken into lines and drawn without a fault, a hang or reading past the
// range.  The first 12 bytes choose the layout, the rest are UTF-16 units,
// kept in a block of exactly their size (no terminator).  The same units are
// put in label order both ways.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/text/BidiIterator.h"
#include "graphics/text/Font.h"
#include "graphics/text/HighlightTextLayout.h"
#include "graphics/text/TextControlCodes.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"
#include "graphics/text/WordWrap.h"

namespace {

using namespace graphics;

// Fixed metrics with the glyph font's contract: codes 30, 31 and U+E000 are
// spaces, 0..29 and the soft hyphen have no metrics, space and no-break space
// have no ink.  Advances vary a little with the code so that shaping and
// break positions matter.
class FixedFont final : public Font {
public:
    FixedFont(std::int32_t advance, std::int32_t lineHeight, bool mono) : advance_(advance) {
        metrics_.lineHeight = static_cast<std::int16_t>(lineHeight);
        metrics_.xHeight = static_cast<std::int16_t>(lineHeight / 3);
        metrics_.accentCapHeight = static_cast<std::int16_t>(lineHeight * 3 / 4);
        metrics_.descender = static_cast<std::int16_t>(-lineHeight / 4);
        metrics_.accentGap = static_cast<std::int16_t>(lineHeight - lineHeight * 3 / 4);
        metrics_.capHeight = static_cast<std::int16_t>(lineHeight / 2);
        metrics_.underlinePosition = 1;
        metrics_.underlineThickness = 1;
        descriptor_.pixelSize = static_cast<std::uint32_t>(lineHeight);
        descriptor_.antialias = mono ? 0 : 1;
    }
    ~FixedFont() override {
        for (Glyph* glyph : made_) {
            glyph->release();
            delete glyph;
        }
    }
    const FontMetrics* metrics() override { return &metrics_; }
    const FontDescriptor* descriptor() override { return &descriptor_; }
    Glyph* glyph(char16_t code, std::int32_t) override {
        if (code == 30 || code == 31 || code == 0xE000) code = u' ';
        Glyph*& slot = byCode_[code];
        if (slot == nullptr) {
            slot = make(code);
            made_.push_back(slot);
        }
        return slot;
    }

private:
    Glyph* make(char16_t code) {
        auto* glyph = new Glyph{};
        glyph->code = code;
        const bool mono = descriptor_.antialias == 0;
        glyph->plain = GlyphBitmap::create(mono);
        glyph->outline = GlyphBitmap::create(mono);
        if (isZeroMetricChar(code)) return glyph;
        glyph->advance = advance_ + code % 3;
        if (isSpaceChar(code)) return glyph;
        const std::int32_t width = glyph->advance > 2 ? glyph->advance - 2 : 1;
        const std::int32_t rows = metrics_.capHeight > 0 ? metrics_.capHeight : 1;
        glyph->width = width;
        glyph->height = rows;
        fill(*glyph->plain, width, rows, 1, -rows);
        fill(*glyph->outline, width + 2, rows + 2, 0, -rows - 1);
        return glyph;
    }
    static void fill(GlyphBitmap& bitmap, std::int32_t width, std::int32_t rows, std::int32_t left,
                     std::int32_t top) {
        bitmap.width = width;
        bitmap.rows = rows;
        bitmap.left = left;
        bitmap.top = top;
        const std::size_t bytes = bitmap.rowBytes() * static_cast<std::size_t>(rows);
        bitmap.pixels = GlyphBitmap::allocatePixels(bytes);
        if (bitmap.pixels) std::memset(bitmap.pixels, 0xFF, bytes);
    }

    std::int32_t advance_;
    FontMetrics metrics_{};
    FontDescriptor descriptor_{};
    // A plain table: a long text looks a glyph up for every unit many times.
    std::unique_ptr<Glyph*[]> byCode_ = std::make_unique<Glyph*[]>(65536);
    std::vector<Glyph*> made_;
};

constexpr Color kText = 0xFF000000;
constexpr Color kShadow = 0xFF808080;
constexpr Color kOutline = 0xFF0000FF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 12;
    if (size < kHeader || size > 65536) return 0;
    const std::int32_t width = data[0];
    const std::int32_t height = data[1];
    const std::uint32_t flags = data[2] | static_cast<std::uint32_t>(data[3]) << 8;
    const std::int32_t limit = data[4] % 4;
    const TextSize box{data[5] % 64, data[6] % 64};
    const std::int32_t boxMode = data[7] & 0xF;
    const std::int32_t hideMode = data[8] % 3;
    const Color shadow = (data[8] & 0x4) != 0 ? kShadow : 0;
    const Color outline = (data[8] & 0x8) != 0 ? kOutline : 0;
    const bool grow = (data[8] & 0x10) != 0;
    const bool flipped = (data[8] & 0x20) != 0;  // a rectangle whose right lies left of its left
    const std::int32_t x0 = static_cast<std::int8_t>(data[9]);
    const std::int32_t y0 = static_cast<std::int8_t>(data[10]);
    // A line height of 0 is a font the layouts must survive too.
    FixedFont font(1 + (data[11] >> 4), data[11] & 0xF, (data[8] & 0x40) != 0);

    const std::size_t count = (size - kHeader) / 2;
    auto units = std::make_unique<char16_t[]>(count > 0 ? count : 1);
    std::memcpy(units.get(), data + kHeader, count * 2);
    const char16_t* begin = units.get();
    const char16_t* end = begin + count;
    const TextRange text(begin, end);
    const auto n = static_cast<std::int32_t>(count);

    Painter painter(Argb32, 64, 64);
    TextPen pen;
    pen.painter = &painter;
    const Rect rect = flipped ? Rect(x0 + width, y0, x0, y0 + height) : Rect(x0, y0, x0 + width, y0 + height);

    TextLayout layout(limit);
    layout.hideMode = hideMode;
    layout.setBox(box, boxMode);
    TextSize measured{width, height};
    layout.measure(text, font, measured, flags);
    layout.drawIn(pen, rect, font, kText, shadow, outline, text, flags);
    // Drawn again with the cached lines.
    layout.drawIn(pen, rect, font, kText, shadow, outline, text, flags & ~0x20u);

    TextBlock block(limit);
    block.separator = u',';
    block.separatorBeginsLine = grow ? 1 : 0;
    block.separatorOnly = flipped ? 1 : 0;
    block.drawIn(pen, rect, font, kText, shadow, outline, text, flags);

    HyphenatingTextLayout hyphenating(limit);
    TextSize hyphenatedSize{width, height};
    hyphenating.measure(text, font, hyphenatedSize, flags);
    hyphenating.drawIn(pen, rect, font, kText, shadow, outline, text, flags);

    EditTextLayout edit(kShadow);
    os::Vector<std::int32_t> lineStarts;
    edit.lineStarts = &lineStarts;
    edit.breakSearch = grow ? 1 : 0;
    edit.setSelection(data[5] % (n + 1), data[6] % (n + 1));
    TextSize editSize{width, height};
    edit.measure(text, font, editSize, flags);
    edit.drawIn(pen, rect, font, kText, shadow, outline, text, flags);

    TextLayoutBase base;
    TextSize baseSize{width, height};
    base.measure(text, font, baseSize, flags);
    base.drawIn(pen, rect, font, kText, shadow, outline, text, flags);

    os::Vector<TextRange> lines;
    for (std::uint32_t mode : {0u, 0x400u}) {
        Rect wrapped = rect;
        wrapText(pen, font, wrapped, begin, end, flags | mode, kText, shadow, outline, grow, &lines);
    }

    CachedTextLayout cached;
    const os::String string(begin, static_cast<std::uint32_t>(count));
    cached.drawString(pen, rect, font, kText, shadow, outline, string, flags);

    std::vector<CharBox> boxes(count + 1);
    layoutGlyphs(font, begin, begin, n, boxes.data());
    const os::String shortened = makeEllipsized(font, begin, end, width);

    MarkedPart part;
    findMarkedPart(begin, n, part);

    // Label order: every unit lands once in a buffer of exactly length + 1,
    // placeholders unchanged.
    std::size_t placeholders = 0;
    for (const char16_t* p = begin; p < end; ++p) placeholders += *p == TextDir::kPlaceholder ? 1 : 0;
    for (bool rightToLeft : {false, true}) {
        auto shown = std::make_unique<char16_t[]>(count + 1);
        toVisualOrder(begin, static_cast<std::uint32_t>(count), rightToLeft, shown.get());
        std::size_t seen = 0;
        for (std::size_t i = 0; i < count; ++i) seen += shown[i] == TextDir::kPlaceholder ? 1 : 0;
        if (shown[count] != 0 || seen != placeholders) __builtin_trap();
    }
    return 0;
}
