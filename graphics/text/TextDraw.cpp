// Everything the program draws as text ends here: single glyphs, runs in
// visual order (or only their positions), runs aligned and clipped in a box,
// anchored at a point, along a segment, and the shadowed and outlined forms.
#include "graphics/text/TextDraw.h"

#include <algorithm>
#include <climits>

#include "base/geometry/LineDirection.h"
#include "base/system/IntMath.h"
#include "base/text/Locale.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/text/BidiIterator.h"
#include "graphics/text/Font.h"
#include "graphics/text/RunFont.h"

namespace graphics {

namespace {

// A scale of 1.0 in 16.16; 0x18000 would be one and a half.
constexpr std::int32_t kUnitScale = 0x10000;

// Positions are kept in 64 bits while a run is walked: a long line in 16.16
// passes the 32-bit range long before it leaves the screen.  Points wrap the
// way the 32-bit arithmetic of the drawing does.
std::int32_t low32(std::int64_t v) {
    // Going through unsigned keeps just the low 32 bits, so 0x100000005 becomes 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// A negative limit means no limit. The limit is tested before the character, so text[limit] is not
// read.
std::int32_t unitsBeforeZero(const char16_t* text, std::int32_t limit) {
    std::int32_t n = 0;
    while ((limit < 0 || n < limit) && text[n] != 0) ++n;
    return n;
}

// A count of -1 means up to the terminator.
std::int32_t resolveCount(const char16_t* text, std::int32_t count) {
    // Null resolves to zero, so a caller's test for an empty count covers a null text too. A count
    // of zero or more is taken as it is, and the caller must have that many units.
    if (text == nullptr) return 0;
    return count < 0 ? unitsBeforeZero(text, -1) : count;
}

// Uses the same space test as the walk in drawGlyphRun, so the number that divides the extra width
// matches the spaces that receive it.
std::int32_t countSpaces(const char16_t* text, std::int32_t count) {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (isSpaceChar(text[i])) ++n;
    return n;
}

// Rounds to the nearest whole, halves upwards: 5 at scale 0x18000 is 7.5 and gives 8. The product
// is formed in 64 bits because it can pass the 32-bit range.
std::int32_t scaled(std::int32_t value, std::int32_t scale) {
    if (scale == kUnitScale) return value;
    return low32((static_cast<std::int64_t>(value) * scale + 0x8000) >> 16);
}

// A right-to-left run ends left of where it began, so its underline arrives with x1 below x0 and
// must be turned round before filling.
Rect normalised(Rect r) {
    if (r.x0 > r.x1) std::swap(r.x0, r.x1);
    if (r.y0 > r.y1) std::swap(r.y0, r.y1);
    return r;
}

// The point at distance (16.16) along the segment of the given length.
Point pointAlong(const Point& start, std::int64_t dx, std::int64_t dy, std::int64_t distance,
                 std::int64_t length) {
    // t is the share of the segment covered, in 16.16: halfway gives 0x8000, which adds half of dx
    // and dy to the start. The length must not be zero; drawTextAlongLine checks that before
    // calling.
    const std::int64_t t = (distance << 16) / length;
    return {low32(start.x + ((dx * t) >> 16)), low32(start.y + ((dy * t) >> 16))};
}

}  // namespace

// Places a glyph's bitmap relative to the pen position and passes it to the painter, as whole
// pixels or as 24.8 according to the fixed flag. Drawing thus comes down to one rectangle and one
// mode word.
void blitGlyphBitmap(const GlyphBitmap& bitmap, Painter& painter, const Point& position, Color c,
                     bool flipped, bool fixed) {
    if (bitmap.pixels == nullptr) return;
    // Bit 0 marks a mono bitmap and bit 1 a flipped one; they combine, so a flipped mono bitmap
    // gives 3.
    const std::uint32_t mode = (bitmap.mono ? 1u : 0u) | (flipped ? 2u : 0u);
    // The integer form places whole pixels; the fixed form takes a 16.16 pen
    // and hands the painter a 24.8 rectangle.
    const std::int64_t unit = fixed ? 256 : 1;
    // Shifting by 8 turns 16.16 into 24.8: 3.5 pixels is 0x38000 and becomes 0x380. The bitmap's
    // whole-pixel offsets are multiplied by 256 to match.
    const std::int64_t x = fixed ? (position.x >> 8) : position.x;
    const std::int64_t y = fixed ? (position.y >> 8) : position.y;
    const std::int64_t left = bitmap.left * unit;
    const std::int64_t top = bitmap.top * unit;
    const std::int64_t width = bitmap.width * unit;
    const std::int64_t rows = bitmap.rows * unit;
    Rect r;
    if (flipped) {
        // Turned about the pen: the bitmap's top-left pixel ends up at the
        // bottom right, one pixel in from the mirrored offsets.
        const std::int64_t right = x - left + unit;
        const std::int64_t bottom = y - top + unit;
        r = Rect(low32(right - width), low32(bottom - rows), low32(right), low32(bottom));
    } else {
        r = Rect(low32(x + left), low32(y + top), low32(x + left + width), low32(y + top + rows));
    }
    if (fixed)
        painter.drawMaskFixed(r, bitmap.pixels, mode, c);
    else
        painter.drawMask(r, bitmap.pixels, mode, c);
}

void drawGlyph(TextPen& pen, Glyph& glyph, const Point& position, bool outlinePass, bool fixed) {
    // An empty glyph such as a space draws nothing here; the callers still move on by its advance.
    if (glyph.height == 0 || glyph.width == 0 || pen.painter == nullptr) return;
    // A flipped pen without a step still takes the turned copy: it is 8-bit
    // whatever the font, which the upside-down blit expects.
    const GlyphBitmap* bitmap = (pen.rotationStep != 0 || pen.flipped)
                                    ? glyph.rotated(pen.rotationStep, outlinePass)
                                    : (outlinePass ? glyph.outline : glyph.plain);
    // The wanted form of the glyph may be absent, and then this glyph is skipped while the rest of
    // the run goes on.
    if (bitmap == nullptr) return;
    blitGlyphBitmap(*bitmap, *pen.painter, position, pen.colour, pen.flipped != 0, fixed);
}

// Walks a run in visual order and either draws it or, when positions is given, only records where
// each character would stand. The records are indexed by place in the text, not by visual order,
// so the array needs count entries. The origin is the baseline at the leading edge: the left end,
// or the right end in a right-to-left locale. The pen's colour is changed and not put back.
void drawGlyphRun(Font& font, TextPen& pen, const char16_t* contextStart, const char16_t* text,
                  std::int32_t count, const Point& origin, Color textColour, Color outlineColour,
                  bool outlined, CharBox* positions, std::int32_t extraWidth, std::int32_t scale, bool fixed,
                  const StyleRun* colourRuns, std::int32_t runCount, bool underline, bool strikeThrough) {
    if (contextStart == nullptr || text == nullptr) return;
    count = resolveCount(text, count);
    if (count == 0) return;

    std::int64_t extra = 0;
    std::int32_t spaces = 0;
    if (extraWidth > 0) {
        spaces = countSpaces(text, count);
        // One space cannot spread a line evenly; it would only open a gap.
        if (spaces >= 2) extra = fixed ? static_cast<std::int64_t>(extraWidth) << 16 : extraWidth;
    }

    // The presence of the array alone selects measuring; the same walk serves both, so recorded
    // and drawn positions agree.
    const bool layoutOnly = positions != nullptr;
    const bool rtl = os::Locale::instance().isRightToLeft();
    std::int64_t x = origin.x;
    // The outlined form goes over the whole run twice, all outlines and then all plain glyphs, so
    // that no outline covers a neighbour's fill. Measuring needs a single pass.
    const std::int32_t passes = (!layoutOnly && outlined) ? 2 : 1;
    for (std::int32_t pass = 0; pass < passes; ++pass) {
        const bool outlinePass = passes == 2 && pass == 0;
        pen.colour = outlinePass ? outlineColour : textColour;
        // Characters come in visual order, so the cursor moves by small
        // steps either way.
        StyleRunCursor colours;
        // Colour runs apply to the plain pass only; outlines keep their single colour.
        const bool perCharacter = !outlinePass && colourRuns != nullptr && runCount > 0;
        if (perCharacter) {
            colours.setRuns(colourRuns, static_cast<std::uint32_t>(runCount));
            colours.setDefault(textColour);
        }
        // The spacing and the pen start afresh in each pass; otherwise the fills would not land on
        // their outlines.
        std::int64_t remaining = extra;
        std::int32_t spacesLeft = spaces;
        x = origin.x;
        for (BidiIterator it(text, text + count, rtl); it.next();) {
            // The offset in the text, which picks the record and the colour run. It can go down as
            // well as up from one step to the next.
            const auto n = static_cast<std::int32_t>(it.current() - text);
            const char16_t code = it.code();
            Glyph* glyph = font.glyph(code, n);
            std::int64_t advance = fixed ? static_cast<std::int64_t>(glyph->advance) << 16 : glyph->advance;
            if (isSpaceChar(code) && remaining > 0 && spacesLeft > 0) {
                // The remainder of the division falls to the last spaces.
                const std::int64_t share = remaining / spacesLeft;
                advance += share;
                remaining -= share;
                --spacesLeft;
            }
            std::int64_t w = advance;
            if (scale != kUnitScale) w = fixed ? (advance * scale) >> 16 : (advance * scale + 0x8000) >> 16;
            // The glyph is drawn from its left side, so a right-to-left walk steps back before
            // drawing and a left-to-right walk steps forward after. From 100 with an advance of
            // 10, the first glyph stands at 90 or at 100.
            if (rtl) x -= w;
            // Such a character gets a record of zero width and is not drawn, but its advance still
            // moves the pen.
            if (isZeroMetricChar(code)) {
                if (layoutOnly) positions[n] = {low32(x), low32(x), 0};
            } else if (layoutOnly) {
                positions[n] = {low32(x), low32(x + glyph->width), low32(advance)};
            } else {
                if (perCharacter) pen.colour = static_cast<Color>(colours.find(n));
                drawGlyph(pen, *glyph, {low32(x), low32(origin.y)}, outlinePass, fixed);
            }
            if (!rtl) x += w;
        }
    }
    // Lines under or through the text are drawing too, so measuring must stop before them.
    if (layoutOnly) return;

    const FontMetrics* metrics = font.metrics();
    const std::int32_t thickness = metrics->underlineThickness;
    // The pen position after the last pass, which is the far end of the run and includes the
    // spread spaces.
    const std::int32_t endX = low32(x);
    if (underline) {
        // Offsets and thickness are added in whole pixels, so the origin must be in whole pixels
        // too; the callers in this file ask for these lines only with fixed off.
        const std::int32_t top = origin.y + metrics->underlinePosition;
        pen.fillRect(normalised(Rect(origin.x, top, endX, top + thickness)), textColour);
    }
    if (strikeThrough) {
        // Half the x-height above the baseline: with the baseline at 50 and an x-height of 10 the
        // line starts at 45. It borrows the underline's thickness.
        const std::int32_t top = origin.y - metrics->xHeight / 2;
        pen.fillRect(normalised(Rect(origin.x, top, endX, top + thickness)), textColour);
    }
}

// Records positions from an origin of zero. In a right-to-left locale they are therefore negative:
// two advances of 10 at scale 1 start at -10 and -20.
void layoutGlyphs(Font& font, const char16_t* contextStart, const char16_t* text, std::int32_t count,
                  CharBox* positions) {
    if (positions == nullptr) return;
    count = resolveCount(text, count);
    // Marks each record first, so a character that the walk does not visit can be told by its -1
    // values. The array must hold the resolved count.
    std::fill(positions, positions + count, CharBox{-1, -1, -1});
    if (count == 0) return;
    drawGlyphRun(font, TextPen::defaultPen(), contextStart, text, count, {0, 0}, 0, 0, false, positions, 0,
                 kUnitScale, false, nullptr, 0, false, false);
}

// Measures the text, picks a baseline and a leading edge from the flags, and hands the run to
// drawGlyphRun. Text that fits, or that may overflow, is drawn without a clip; wider text starts
// at the leading edge and is clipped for the duration of the call. With positions set, nothing is
// drawn on either path.
void drawTextInBox(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, const Rect& box,
                   std::uint32_t flags, Color textColour, Color outlineColour, bool outlined,
                   CharBox* positions, std::int32_t scale, const StyleRun* colourRuns,
                   std::int32_t runCount) {
    if (text == nullptr || count == 0) return;
    count = resolveCount(text, count);
    // A trailing space would take a share of the justified width and keep the last word off the
    // edge. One space at most is dropped.
    if ((flags & kTextJustify) && count > 0 && isSpaceChar(text[count - 1])) --count;
    // Dropping the space may leave nothing, and the measuring below points at the last character,
    // which needs at least one.
    if (count <= 0) return;

    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    const TextSize measured =
        font.measureWord(text, text + count - 1, text, count, nullptr, true, &ascent, &descent);
    const FontMetrics* metrics = font.metrics();
    const std::int32_t width = scaled(measured.width, scale);
    ascent = scaled(ascent, scale);
    descent = scaled(descent, scale);
    const std::int32_t lineHeight = scaled(metrics->lineHeight, scale);
    const std::int32_t descender = scaled(metrics->descender, scale);
    const std::int32_t capHeight = scaled(metrics->capHeight, scale);

    // This is the baseline, not the top of the text. For the middle form, a box from 0 to 20 with
    // a cap height of 10 gives 15, so capitals fill 5 to 15 and are centred by eye rather than by
    // line height.
    std::int32_t y;
    if (flags & kTextBottom)
        y = box.y1 + descender;
    else if (flags & kTextMiddle)
        y = (box.y0 + box.y1 + capHeight) / 2;
    else
        y = box.y0 + lineHeight + descender;
    // Keep the ink inside the box when it has room for it.
    if (box.y0 + ascent <= box.y1 - descent) {
        // The test above makes the two limits compatible, so the second clamp cannot undo the
        // first.
        y = std::max(y, box.y0 + ascent);
        y = std::min(y, box.y1 - descent);
    }

    const bool rtl = os::Locale::instance().isRightToLeft();
    const std::int32_t boxWidth = std::max(box.x1 - box.x0, 0);
    const bool underline = (flags & kTextUnderline) != 0;
    const bool strike = (flags & kTextStrikeThrough) != 0;
    // Compares with the raw difference, not boxWidth, so a box with x1 below x0 takes the clipping
    // path unless kTextNoClip is set.
    if (width <= box.x1 - box.x0 || (flags & kTextNoClip)) {
        std::int32_t x;
        // In a right-to-left locale x is the right end of the text, since the run walks left from
        // it. For a box from 0 to 100 and a width of 40, right alignment gives 60 or 100, centring
        // 30 or 70.
        if (flags & kTextRight)
            x = rtl ? box.x1 : box.x1 - width;
        else if (flags & kTextCenter)
            x = rtl ? (box.x0 + box.x1 + width) / 2 : (box.x0 + box.x1 - width) / 2;
        else
            x = rtl ? box.x0 + width : box.x0;
        std::int32_t extra = 0;
        if (flags & kTextJustify) {
            // A line that fills less than half its box is a last line: it
            // keeps its natural spacing.
            const std::int32_t free = boxWidth - width;
            // In a box 200 wide, a line of 150 leaves 50, below 100, and is spread; a line of 90
            // leaves 110 and is not. With kTextNoClip the free width may be negative, which
            // drawGlyphRun treats as no extra.
            if (free < boxWidth / 2) extra = free;
        }
        drawGlyphRun(font, pen, text, text, count, {x, y}, textColour, outlineColour, outlined, positions,
                     extra, scale, false, colourRuns, runCount, underline, strike);
        return;
    }

    // Too wide: start at the leading edge and cut the run at the box's sides
    // (only the sides: the line height above and below leaves ink alone).
    const std::int32_t x = rtl ? box.x1 : box.x0;
    // Measuring needs no clip, so it must leave the painter alone; the records may then lie beyond
    // the box.
    if (positions != nullptr) {
        drawGlyphRun(font, pen, text, text, count, {x, y}, textColour, outlineColour, outlined, positions, 0,
                     scale, false, colourRuns, runCount, underline, strike);
        return;
    }
    if (pen.painter == nullptr) return;
    Painter& painter = *pen.painter;
    const Rect saved = painter.clip;
    // Opened by a line height above and below, so that accents or outlines outside a tight box
    // survive.
    Rect clip(box.x0, box.y0 - lineHeight, box.x1, box.y1 + lineHeight);
    // An empty saved clip stands for no clip at all; intersecting with it would wrongly hide the
    // text.
    if (!saved.isEmpty()) clip = Rect::intersection(clip, saved);
    // The painter widens an empty clip to the whole surface, so a box that
    // shows nothing must not reach it.
    clip = Rect::intersection(clip, Rect(0, 0, painter.width(), painter.height()));
    // Leaves before the clip is changed, so there is nothing to restore.
    if (clip.isEmpty()) return;
    painter.setClip(clip);
    drawGlyphRun(font, pen, text, text, count, {x, y}, textColour, outlineColour, outlined, nullptr, 0, scale,
                 false, colourRuns, runCount, underline, strike);
    // The painter is shared with later drawing, so the caller's clip must come back once the run
    // is done.
    painter.setClip(saved);
}

void layoutGlyphsInBox(Font& font, const Rect& box, std::uint32_t flags, const char16_t* text,
                       std::int32_t count, CharBox* positions) {
    // Without records this would draw into the default painter.
    if (positions == nullptr) return;
    // Unlike layoutGlyphs, this does not mark the records first: those of characters that are not
    // walked, such as a dropped trailing space, keep the caller's values.
    drawTextInBox(font, TextPen::defaultPen(), text, count, box, flags, 0, 0, false, positions, kUnitScale,
                  nullptr, 0);
}

// Sets glyphs one after another along a segment given in 16.16, in stored order rather than
// through the bidi walk. It returns the point after the last glyph drawn, the start if none was,
// or {-1, -1} if there was no text or no usable segment.
Point drawTextAlongLine(Font& font, TextPen& pen, const char16_t* text, std::int32_t count,
                        std::int32_t* drawnCount, const Point& start, const Point& end, Color textColour,
                        Color outlineColour, bool outlined, bool overflowAllowed) {
    if (drawnCount) *drawnCount = 0;
    const Point none{-1, -1};
    if (text == nullptr || count == 0 || text[0] == 0 || start == end) return none;
    // Widened before subtracting, as the difference of two 32-bit coordinates may not fit in 32
    // bits; the range test below then makes the narrowing casts exact.
    const std::int64_t dx = static_cast<std::int64_t>(end.x) - start.x;
    const std::int64_t dy = static_cast<std::int64_t>(end.y) - start.y;
    // A segment longer than 32,767 pixels has no place on a screen.
    if (dx < INT_MIN || dx > INT_MAX || dy < INT_MIN || dy > INT_MAX) return none;
    const std::int64_t length = os::hypot(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
    // A segment shorter than half a 1/65536 pixel has no direction to follow.
    if (length == 0) return none;
    // The angle stays on the pen until it is reset at the end, so a return added in between must
    // reset it as well.
    pen.setAngle(geom::uprightAngleDegrees(static_cast<std::int32_t>(dy), static_cast<std::int32_t>(dx)));

    const std::int32_t limit = unitsBeforeZero(text, count);
    // The font's own list is reused as scratch space, so each call discards the points of the call
    // before.
    font.origins.resize(0);
    font.origins.reserve(static_cast<std::uint32_t>(limit));

    std::int32_t drawn = 0;
    std::int64_t distance = 0;
    pen.colour = outlined ? outlineColour : textColour;
    for (std::int32_t i = 0; i < limit; ++i) {
        Glyph* glyph = font.glyph(text[i], i);
        const std::int64_t advance = static_cast<std::int64_t>(glyph->advance) << 16;
        // A glyph is drawn whole or not at all: on a segment of 100 pixels with advances of 30,
        // three fit and the fourth would end at 120. With overflow allowed, the text runs on past
        // the end in the same direction.
        if (!overflowAllowed && distance + advance > length) break;
        const Point at = pointAlong(start, dx, dy, distance, length);
        // The point is stored before drawing, so an outline cannot appear without the record that
        // its plain glyph needs later.
        if (!font.origins.pushBack(at)) break;
        drawGlyph(pen, *glyph, at, outlined, true);
        distance += advance;
        ++drawn;
    }
    if (outlined) {
        // The plain glyphs go on top of every outline, not just their own.
        pen.colour = textColour;
        // Counted again from the stored points, so the result is the number of plain glyphs
        // handled and not the sum of both passes.
        drawn = 0;
        for (std::uint32_t i = 0; i < font.origins.size() && text[i] != 0; ++i) {
            Glyph* glyph = font.glyph(text[i], static_cast<std::int32_t>(i));
            drawGlyph(pen, *glyph, font.origins[i], false, true);
            ++drawn;
        }
    }
    pen.setAngle(0);
    if (drawnCount) *drawnCount = drawn;
    return drawn > 0 ? pointAlong(start, dx, dy, distance, length) : start;
}

void drawTextPlain(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, const Rect& box,
                   std::uint32_t flags, Color colour, const StyleRun* colourRuns, std::int32_t runCount) {
    drawTextInBox(font, pen, text, count, box, flags, colour, 0, false, nullptr, kUnitScale, colourRuns,
                  runCount);
}

void drawTextPlainConverted(Font& font, Canvas& canvas, const char16_t* text, std::int32_t count,
                            const Rect& box, std::uint32_t flags, Color colour, const StyleRun* colourRuns,
                            std::int32_t runCount) {
    // The pen lives for this one call, so colour or angle changes made while drawing do not carry
    // over to another pen.
    TextPen pen = TextPen::fromCanvas(canvas);
    drawTextPlain(font, pen, text, count, box, flags, colour, colourRuns, runCount);
}

void drawTextOutlined(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, const Rect& box,
                      std::uint32_t flags, Color colour, Color outlineColour, const StyleRun* colourRuns,
                      std::int32_t runCount) {
    drawTextInBox(font, pen, text, count, box, flags, colour, outlineColour, true, nullptr, kUnitScale,
                  colourRuns, runCount);
}

// The point goes to drawGlyphRun as it is, without alignment: it is the baseline at the leading
// edge, in 16.16 when fixed is set.
void drawTextOutlinedAt(Font& font, TextPen& pen, const char16_t* text, std::int32_t count,
                        const Point& point, Color colour, Color outlineColour, bool fixed) {
    if (text == nullptr || count == 0 || text[0] == 0) return;
    drawGlyphRun(font, pen, text, text, count, point, colour, outlineColour, true, nullptr, 0, kUnitScale,
                 fixed, nullptr, 0, false, false);
}

// Anchors text at a point instead of in a box. Without flags the point is the top left corner of
// the measured text, in both reading directions; the flags move the anchor to the right end, the
// centre, the baseline or the middle of the capitals.
void drawTextAt(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, std::int32_t x,
                std::int32_t y, std::uint32_t flags, Color colour, Color outlineColour, bool outlined,
                bool fixed) {
    count = resolveCount(text, count);
    if (count == 0) return;
    const TextSize size = font.measureWord(text, text + count - 1, text, count);
    const std::int64_t width = fixed ? static_cast<std::int64_t>(size.width) << 16 : size.width;
    const std::int64_t height = fixed ? static_cast<std::int64_t>(size.height) << 16 : size.height;
    const bool rtl = os::Locale::instance().isRightToLeft();

    // A right-to-left run is walked from its right end, so it starts a width further on to cover
    // the same stretch from x to x + width.
    std::int64_t startX = rtl ? x + width : x;
    std::int64_t baseline = static_cast<std::int64_t>(y) + height;
    if (flags & kTextRight)
        startX = rtl ? x : x - width;
    else if (flags & kTextCenter)
        startX = rtl ? x + width / 2 : x - width / 2;
    if (flags & kTextBottom) {
        // Here the bottom form means that y is the baseline itself; unlike in drawTextInBox, no
        // descender is added.
        baseline = y;
    } else if (flags & kTextMiddle) {
        const std::int64_t capHeight = font.metrics()->capHeight;
        // Multiplying by 0x8000 is half the height in 16.16: a cap height of 10 gives 0x50000,
        // which is 5 pixels.
        baseline = y + (fixed ? capHeight * 0x8000 : capHeight / 2);
    }
    drawGlyphRun(font, pen, text, text, count, {low32(startX), low32(baseline)}, colour, outlineColour,
                 outlined, nullptr, 0, kUnitScale, fixed, nullptr, 0, false, false);
}

void drawTextAtConverted(Font& font, Canvas& canvas, const char16_t* text, std::int32_t count, std::int32_t x,
                         std::int32_t y, std::uint32_t flags, Color colour, Color outlineColour,
                         bool outlined, bool fixed) {
    TextPen pen = TextPen::fromCanvas(canvas);
    drawTextAt(font, pen, text, count, x, y, flags, colour, outlineColour, outlined, fixed);
}

void drawTextShadowedInBox(Font& font, TextPen& pen, const char16_t* text, std::int32_t count,
                           const Rect& box, std::uint32_t flags, Color colour, Color shadowColour,
                           const StyleRun* colourRuns, std::int32_t runCount) {
    if (shadowColour != 0) {
        // A cap height of 14 gives an offset of 2; below 7 the offset is 0 and the text covers its
        // shadow.
        const std::int32_t d = font.metrics()->capHeight / 7;
        // Moving the whole box keeps its size, so the shadow is aligned and cut just like the
        // text.
        const Rect shifted(box.x0 + d, box.y0 + d, box.x1 + d, box.y1 + d);
        // The shadow goes first so that the text lies on top, and it gets no colour runs, which
        // keeps it in one colour.
        drawTextPlain(font, pen, text, count, shifted, flags, shadowColour);
    }
    drawTextPlain(font, pen, text, count, box, flags, colour, colourRuns, runCount);
}

void drawTextShadowedAt(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, std::int32_t x,
                        std::int32_t y, std::uint32_t flags, Color colour, Color shadowColour,
                        std::int32_t shadowAngle, std::int32_t shadowOffset) {
    if (shadowColour != 0) {
        const std::int32_t d = shadowOffset > 0 ? shadowOffset : font.metrics()->capHeight / 7;
        // The angle is where the light comes from, counted from the left
        // and turning through the top: the shadow falls the other way.
        std::int32_t sx = -d;
        // These starting values serve for 0 and for angles outside 0 to 359. Within a quarter the
        // exact angle makes no difference: 91 and 179 both give (d, d), right and down, since y
        // grows downwards.
        std::int32_t sy = 0;
        if (shadowAngle >= 1 && shadowAngle <= 89) {
            sy = d;
        } else if (shadowAngle == 90) {
            sx = 0;
            sy = d;
        } else if (shadowAngle >= 91 && shadowAngle <= 179) {
            sx = d;
            sy = d;
        } else if (shadowAngle == 180) {
            sx = d;
        } else if (shadowAngle >= 181 && shadowAngle <= 269) {
            sx = d;
            sy = -d;
        } else if (shadowAngle == 270) {
            sx = 0;
            sy = -d;
        } else if (shadowAngle >= 271 && shadowAngle <= 359) {
            sy = -d;
        }
        drawTextAt(font, pen, text, count, x + sx, y + sy, flags, shadowColour, 0, false, false);
    }
    // Drawn last, over the shadow, at the point the caller gave.
    drawTextAt(font, pen, text, count, x, y, flags, colour, 0, false, false);
}

void drawTextShadowedAtConverted(Font& font, Canvas& canvas, const char16_t* text, std::int32_t count,
                                 std::int32_t x, std::int32_t y, std::uint32_t flags, Color colour,
                                 Color shadowColour, std::int32_t shadowAngle, std::int32_t shadowOffset) {
    TextPen pen = TextPen::fromCanvas(canvas);
    drawTextShadowedAt(font, pen, text, count, x, y, flags, colour, shadowColour, shadowAngle, shadowOffset);
}

// One effect at most is drawn: a shadow wins over an outline, and zero for both gives plain text.
// Zero therefore cannot be used as a real shadow or outline colour.
void drawTextWithColours(Font& font, TextPen& pen, const char16_t* text, std::int32_t count, const Rect& box,
                         std::uint32_t flags, Color colour, Color shadowColour, Color outlineColour,
                         const StyleRun* colourRuns, std::int32_t runCount) {
    if (shadowColour != 0)
        drawTextShadowedInBox(font, pen, text, count, box, flags, colour, shadowColour, colourRuns, runCount);
    else if (outlineColour == 0)
        drawTextPlain(font, pen, text, count, box, flags, colour, colourRuns, runCount);
    else
        drawTextOutlined(font, pen, text, count, box, flags, colour, outlineColour, colourRuns, runCount);
}

void drawTextWithColoursConverted(Font& font, Canvas& canvas, const char16_t* text, std::int32_t count,
                                  const Rect& box, std::uint32_t flags, Color colour, Color shadowColour,
                                  Color outlineColour, const StyleRun* colourRuns, std::int32_t runCount) {
    TextPen pen = TextPen::fromCanvas(canvas);
    drawTextWithColours(font, pen, text, count, box, flags, colour, shadowColour, outlineColour, colourRuns,
                        runCount);
}

// Draws with y as the baseline, with the same order of choice as drawTextWithColours but without
// colour runs. The angle of 135 puts the shadow right and down, as in the box form, and the offset
// of 0 selects a seventh of the cap height.
void drawTextAtPoint(TextPen& pen, Font& font, const char16_t* text, std::int32_t count, std::int32_t x,
                     std::int32_t y, Color textColour, Color shadowColour, Color outlineColour) {
    if (shadowColour != 0)
        drawTextShadowedAt(font, pen, text, count, x, y, kTextBottom, textColour, shadowColour, 135, 0);
    else if (outlineColour != 0)
        drawTextAt(font, pen, text, count, x, y, kTextBottom, textColour, outlineColour, true, false);
    else
        drawTextAt(font, pen, text, count, x, y, kTextBottom, textColour, 0, false, false);
}

}  // namespace graphics
