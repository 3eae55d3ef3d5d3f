/*
 * Turns SVG text into a flat list of filled paths and gradients plus a small header holding the
 * size and two marker rectangles. parseSvg drives startElement and endElement node by node;
 * SvgContext carries the reader, the viewport, the open gradient and the stacks of group fills and
 * transforms between them. A shape is built by VectorPathBuilder in its own coordinates, mapped by
 * the group matrix, checked for finite values, appended and only then filled. Percentages and
 * gradient defaults are measured against the viewport, so the svg element has to be read before
 * them. parseSvgHeader skips shapes.
 */
#include "graphics/codecs/SvgReader.h"

#include <cmath>
#include <limits>
#include <memory>

#include "base/streams/Stream.h"
#include "base/text/Tokenizer.h"
#include "base/text/XmlReader.h"
#include "graphics/display/Screen.h"

namespace graphics {

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The cursor is a reference, so the caller moves on with it. The terminating zero is not a space
// and ends the loop.
void skipSpace(const char16_t*& p) {
    while (isSpace(*p)) ++p;
}

Point2f add(Point2f a, Point2f b) { return Point2f{a.x + b.x, a.y + b.y}; }

// Decimal digits as a signed 32-bit value; every digit is consumed, and a
// value above 2147483647 gives false.
bool readDigits(const char16_t*& p, std::int32_t& out, std::uint32_t& count) {
    // 64 bits leave room for the one step past the limit, at most 2147483647 * 10 + 9, before the
    // flag stops the sum. No digits at all gives true with count 0, which parseNumber tests for.
    std::int64_t v = 0;
    bool overflow = false;
    count = 0;
    while (isDigit(*p)) {
        if (!overflow) {
            v = v * 10 + (*p - u'0');
            if (v > 2147483647) overflow = true;
        }
        ++p;
        ++count;
    }
    out = overflow ? 0 : static_cast<std::int32_t>(v);
    return !overflow;
}

// "e" or "E", optional sign, digits; false only when the exponent's digits
// overflow.  Without digits the exponent is ignored.
bool applyExponent(const char16_t*& p, float& value, bool& read) {
    // p moves past the letter and sign even when no digits follow; read then stays false, which
    // lets parseNumber go on to look for a fraction. With digits, 1.5e2 multiplies 1.5 by 10 twice
    // and gives 150.
    read = false;
    if (*p != u'e' && *p != u'E') return true;
    ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    if (!isDigit(*p)) return true;
    std::int32_t k = 0;
    std::uint32_t count = 0;
    if (!readDigits(p, k, count)) return false;
    read = true;
    // Repeated multiplication, as the format defines it; once the value is
    // zero or infinite more steps change nothing, so a huge exponent stops
    // early instead of looping billions of times.
    const float step = negative ? 0.1f : 10.0f;
    for (std::int32_t i = 0; i < k; ++i) {
        if (value == 0.0f || std::isinf(value)) break;
        value *= step;
    }
    return true;
}

bool startsWith(const char16_t* p, const char16_t* word) {
    // The text may be shorter than the word: its terminating zero then differs from the word's
    // character and stops the loop before anything past the end is read.
    for (; *word; ++p, ++word) {
        if (*p != *word) return false;
    }
    return true;
}

std::uint32_t wordLength(const char16_t* word) {
    std::uint32_t n = 0;
    while (word[n]) ++n;
    return n;
}

bool equalsNoCase(const os::String& value, const char16_t* word) {
    const os::String w(word);
    return value.length() == w.length() && value.compareRangeNoCase(w) == 0;
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

Color rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    // Red sits in the lowest byte and alpha in the highest: opaque red is 0xFF0000FF and opaque
    // blue 0xFFFF0000. Arguments must already be 0 to 255, since a larger one would spill into the
    // next channel.
    return r | (g << 8) | (b << 16) | (a << 24);
}

bool finitePoint(const Point2f& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A transform that maps finite points past the float range would hand the
// painter infinities; such a shape is dropped.
bool pathIsFinite(const VectorPathShape& path) {
    // Finite input does not ensure finite points even without a transform, because relative
    // coordinates are summed: two steps of 3e38 pass the float limit of about 3.4e38. The control
    // and radius arrays are checked separately, as segments hold only end points and refer to the
    // rest by index.
    const PathData& d = path.data;
    for (std::uint32_t i = 0; i < d.contours.size(); ++i) {
        const VectorSubpath& s = d.contours[i];
        if (!std::isfinite(s.startX) || !std::isfinite(s.startY)) return false;
        for (std::uint32_t j = 0; j < s.segments.size(); ++j) {
            if (!std::isfinite(s.segments[j].x) || !std::isfinite(s.segments[j].y)) return false;
        }
    }
    for (std::uint32_t i = 0; i < d.cubics.size(); ++i) {
        const CubicControls& c = d.cubics[i];
        if (!finitePoint(Point2f{c.x1, c.y1}) || !finitePoint(Point2f{c.x2, c.y2})) return false;
    }
    for (std::uint32_t i = 0; i < d.quads.size(); ++i) {
        if (!finitePoint(d.quads[i])) return false;
    }
    for (std::uint32_t i = 0; i < d.ellipses.size(); ++i) {
        if (!std::isfinite(d.ellipses[i].rx) || !std::isfinite(d.ellipses[i].ry)) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Path building

namespace VectorPathBuilder {

// Moves the pen without touching the open subpath. createRectPath and createEllipsePath use it to
// place the start that beginSubpath then records.
void setCurrentPoint(VectorPathShape& path, Point2f p, bool relative) {
    path.current = relative ? add(path.current, p) : p;
}

// A subpath is opened only when a segment is about to be added, so consecutive moves leave no
// empty contours: "M 1 1 M 5 5 L 9 9" stores one contour starting at (5, 5).
bool beginSubpath(VectorPathShape& path) {
    if (path.currentSubpath) return true;
    VectorSubpath s;
    s.startX = path.current.x;
    s.startY = path.current.y;
    if (!path.data.contours.pushBack(std::move(s))) return false;
    // Subpaths are appended only here, while none is open, so the pointer to
    // the last one stays valid until the subpath ends.
    path.currentSubpath = &path.data.contours.back();
    return true;
}

void moveTo(VectorPathShape& path, Point2f p, bool relative) {
    // Dropping the pointer ends the subpath without a closing line; the segments it already has
    // stay stored.
    path.currentSubpath = nullptr;
    setCurrentPoint(path, p, relative);
}

namespace {
// Callers must have opened a subpath, since the pointer is used unchecked, and must have moved
// path.current to the end point, which is what gets stored. kind selects the array that index
// refers to: 1 for cubics, 2 for quads, 3 for ellipses; lines are kind 0 and need no index.
bool appendSegment(VectorPathShape& path, std::int32_t kind, std::int32_t index) {
    VectorSegment seg{};
    seg.kind = kind;
    seg.x = path.current.x;
    seg.y = path.current.y;
    seg.index = index;
    return path.currentSubpath->segments.pushBack(seg);
}
}  // namespace

bool addLine(VectorPathShape& path, Point2f p, bool relative) {
    // The subpath is opened before the pen moves; the other way round it would start at the line's
    // end.
    if (!beginSubpath(path)) return false;
    setCurrentPoint(path, p, relative);
    return appendSegment(path, 0, 0);
}

bool addHorizontal(VectorPathShape& path, float x, bool relative) {
    // Both coordinates are made absolute here, so addLine gets false; passing relative on would
    // add the pen position a second time.
    const Point2f p{relative ? path.current.x + x : x, path.current.y};
    return addLine(path, p, false);
}

bool addVertical(VectorPathShape& path, float y, bool relative) {
    const Point2f p{path.current.x, relative ? path.current.y + y : y};
    return addLine(path, p, false);
}

bool cubicTo(VectorPathShape& path, Point2f c1, Point2f c2, Point2f p, bool relative) {
    if (!beginSubpath(path)) return false;
    // Relative controls and the end point all count from where the segment starts. From (10, 10),
    // the relative group 1 0 2 0 3 0 gives controls (11, 10) and (12, 10) and the end (13, 10).
    const Point2f base = path.current;
    if (relative) {
        c1 = add(base, c1);
        c2 = add(base, c2);
    }
    const CubicControls cc{c1.x, c1.y, c2.x, c2.y};
    if (!path.data.cubics.pushBack(cc)) return false;
    // Kept as an absolute point for a following S command, which mirrors it about the new pen
    // position.
    path.lastControl = c2;
    setCurrentPoint(path, p, relative);
    return appendSegment(path, 1, static_cast<std::int32_t>(path.data.cubics.size() - 1));
}

bool smoothCubicTo(VectorPathShape& path, Point2f c2, Point2f p, bool relative, bool reflect) {
    // c1 comes from absolute points, so the relative form never offsets it.
    Point2f c1 = path.current;
    if (reflect) {
        // The first control is the last one mirrored about the pen: pen (10, 0) and last control
        // (8, 4) give (12, -4). Without reflect it is the pen itself.
        c1 = Point2f{2.0f * path.current.x - path.lastControl.x, 2.0f * path.current.y - path.lastControl.y};
    }
    if (!beginSubpath(path)) return false;
    const Point2f base = path.current;
    if (relative) c2 = add(base, c2);
    const CubicControls cc{c1.x, c1.y, c2.x, c2.y};
    if (!path.data.cubics.pushBack(cc)) return false;
    path.lastControl = c2;
    setCurrentPoint(path, p, relative);
    return appendSegment(path, 1, static_cast<std::int32_t>(path.data.cubics.size() - 1));
}

namespace {
// c is absolute already while p may still be relative, which lets quadTo and smoothQuadTo share
// this although they get their control in different ways. A mirrored c is stored in lastControl
// too, so that in a run of T commands each mirrors the one before.
bool quadAbsoluteControl(VectorPathShape& path, Point2f c, Point2f p, bool relative) {
    if (!beginSubpath(path)) return false;
    if (!path.data.quads.pushBack(c)) return false;
    path.lastControl = c;
    setCurrentPoint(path, p, relative);
    return appendSegment(path, 2, static_cast<std::int32_t>(path.data.quads.size() - 1));
}
}  // namespace

bool quadTo(VectorPathShape& path, Point2f c, Point2f p, bool relative) {
    return quadAbsoluteControl(path, relative ? add(path.current, c) : c, p, relative);
}

bool smoothQuadTo(VectorPathShape& path, Point2f p, bool relative, bool reflect) {
    Point2f c = path.current;
    if (reflect) {
        c = Point2f{2.0f * path.current.x - path.lastControl.x, 2.0f * path.current.y - path.lastControl.y};
    }
    return quadAbsoluteControl(path, c, p, relative);
}

bool arcTo(VectorPathShape& path, float rx, float ry, float rotation, bool largeArc, bool sweep, Point2f p,
           bool relative) {
    if (!beginSubpath(path)) return false;
    // The record has no end points: the start is the pen before this call and the end is in the
    // segment. lastControl is left alone; buildGroup sees to it that an older value is not
    // mirrored after an arc.
    VectorArc arc{};
    arc.rx = rx;
    arc.ry = ry;
    arc.rotation = rotation;
    arc.largeArc = largeArc ? 1 : 0;
    arc.sweep = sweep ? 1 : 0;
    if (!path.data.ellipses.pushBack(arc)) return false;
    setCurrentPoint(path, p, relative);
    return appendSegment(path, 3, static_cast<std::int32_t>(path.data.ellipses.size() - 1));
}

bool close(VectorPathShape& path) {
    // Closing with nothing open, as in "M 0 0 Z", succeeds and adds nothing.
    if (!path.currentSubpath) return true;
    // The pen goes back first because appendSegment stores it as the end of the closing line. It
    // stays there, so a segment that follows Z without a move starts a new subpath at this point.
    path.current = Point2f{path.currentSubpath->startX, path.currentSubpath->startY};
    const bool ok = appendSegment(path, 0, 0);
    path.currentSubpath = nullptr;
    return ok;
}

void applyMatrix(VectorPathShape& path, const AffineMatrix& m) {
    // Points are mapped array by array without looking at segment kinds, and the indices stay
    // valid because nothing is added or moved. The points are overwritten, so a second call would
    // transform them twice.
    PathData& d = path.data;
    for (std::uint32_t i = 0; i < d.contours.size(); ++i) {
        VectorSubpath& s = d.contours[i];
        const Point2f start = m.apply(Point2f{s.startX, s.startY});
        s.startX = start.x;
        s.startY = start.y;
        for (std::uint32_t j = 0; j < s.segments.size(); ++j) {
            PathSegment& seg = s.segments[j];
            const Point2f end = m.apply(Point2f{seg.x, seg.y});
            seg.x = end.x;
            seg.y = end.y;
        }
    }
    for (std::uint32_t i = 0; i < d.cubics.size(); ++i) {
        CubicControls& c = d.cubics[i];
        const Point2f c1 = m.apply(Point2f{c.x1, c.y1});
        const Point2f c2 = m.apply(Point2f{c.x2, c.y2});
        c = CubicControls{c1.x, c1.y, c2.x, c2.y};
    }
    for (std::uint32_t i = 0; i < d.quads.size(); ++i) d.quads[i] = m.apply(d.quads[i]);
    // Radii are lengths, not positions: a translation must not grow them.
    // Each is scaled by the length of the image of its axis, which is exact
    // for the translations and scalings groups use; the stored ellipse has
    // no rotation, so a rotated or skewed group cannot be kept exactly.
    const float scaleX = static_cast<float>(std::hypot(static_cast<double>(m.a), m.b));
    const float scaleY = static_cast<float>(std::hypot(static_cast<double>(m.c), m.d));
    for (std::uint32_t i = 0; i < d.ellipses.size(); ++i) {
        // With a 2, b 0, c 0 and d 3, radii of 5 and 5 become 10 and 15.
        d.ellipses[i].rx *= scaleX;
        d.ellipses[i].ry *= scaleY;
    }
}

}  // namespace VectorPathBuilder

// ---------------------------------------------------------------------------
// Values

bool SvgReader::parseNumber(const char16_t*& p, float& out) {
    // A sign is left to parseSignedNumber. On failure p may have moved and out may hold an
    // infinity, so a caller that goes on reading has to put p back itself.
    float value = 0.0f;
    if (isDigit(*p)) {
        std::int32_t integer = 0;
        std::uint32_t count = 0;
        if (!readDigits(p, integer, count)) return false;
        value = static_cast<float>(integer);
        bool exponent = false;
        if (!applyExponent(p, value, exponent)) return false;
        // An exponent ends the number, so in "1e2.5" the value is 100 and ".5" is left for the
        // next read.
        if (exponent || *p != u'.') {
            out = value;
            return std::isfinite(value);
        }
    } else if (*p != u'.') {
        return false;
    }
    ++p;  // the "."
    std::int32_t digits = 0;
    std::uint32_t count = 0;
    // The fraction is read as an integer and scaled down by its number of digits: "1.25" has
    // digits 25 and count 2, so 25 * 0.01 is added to 1. count is what keeps leading zeros, as in
    // "1.05", where digits is only 5.
    if (readDigits(p, digits, count) && count > 0) {
        float scale = 1.0f;
        for (std::uint32_t i = 0; i < count; ++i) scale *= 0.1f;
        value += static_cast<float>(digits) * scale;
    }
    bool exponent = false;
    if (!applyExponent(p, value, exponent)) return false;
    out = value;
    // Infinities would reach the painter's curve flattening; such a number
    // counts as unreadable.
    return std::isfinite(value);
}

bool SvgReader::parseSignedNumber(const char16_t*& p, float& out) {
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    if (!parseNumber(p, out)) return false;
    if (negative) out = -out;
    return true;
}

bool SvgReader::skipCommaWsp(const char16_t*& p) {
    // Takes at most one comma, so a second one stays in the text and makes the next number fail.
    // The result tells whether there was a separator, which readTransformArguments and the arc
    // rotation in readGroup insist on.
    const char16_t* start = p;
    skipSpace(p);
    if (*p == u',') ++p;
    skipSpace(p);
    return p != start;
}

bool SvgReader::parsePair(const char16_t*& p, Point2f& out) {
    Point2f v{0.0f, 0.0f};
    if (!parseSignedNumber(p, v.x)) return false;
    // The separator may be missing where a sign parts the numbers: "10-5" reads as (10, -5).
    skipCommaWsp(p);
    if (!parseSignedNumber(p, v.y)) return false;
    out = v;
    return true;
}

bool SvgReader::parseLength(const os::String& value, float base, float& out) {
    // base is what 100% stands for: "50%" with base 200 gives 100. Nothing but the unit may follow
    // the number. out keeps its value on failure, which lets callers fill in a default beforehand.
    const char16_t* p = value.c_str();
    float v = 0.0f;
    if (!parseSignedNumber(p, v)) return false;
    if (*p == 0 || (p[0] == u'p' && p[1] == u'x' && p[2] == 0)) {
        out = v;
        return true;
    }
    if (p[0] == u'p' && p[1] == u't' && p[2] == 0) {
        std::int32_t w = 0;
        std::int32_t h = 0;
        std::int32_t dpi = 0;
        // Points go through the screen's dpi, so 12pt at 96 dpi is 16 and the result depends on
        // the screen.
        ScreenInfo::screenSize(w, h, &dpi);
        v = v * static_cast<float>(dpi) / 72.0f;
    } else if (*p == u'%') {
        v = v * base * 0.01f;
    } else {
        return false;
    }
    // A finite number can still overflow in the scaling above.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

bool SvgReader::parseNumberValue(const os::String& value, float& out) {
    const char16_t* p = value.c_str();
    float v = 0.0f;
    if (!parseSignedNumber(p, v) || *p != 0) return false;
    out = v;
    return true;
}

bool SvgReader::parseColour(const os::String& value, Color& out) {
    const char16_t* p = value.c_str();
    if (p[0] == u'#') {
        const std::uint32_t n = value.length() - 1;
        if (n != 3 && n != 6) return false;
        int h[6] = {};
        for (std::uint32_t i = 0; i < n; ++i) {
            h[i] = hexValue(p[1 + i]);
            if (h[i] < 0) return false;
        }
        if (n == 3) {
            // Multiplying by 17 repeats the digit, as 0xF * 17 is 0xFF: "#f80" becomes 255, 136,
            // 0, the same as "#ff8800".
            out = rgba(h[0] * 17, h[1] * 17, h[2] * 17, 255);
        } else {
            out = rgba(h[0] * 16 + h[1], h[2] * 16 + h[3], h[4] * 16 + h[5], 255);
        }
        return true;
    }
    if (equalsNoCase(value, u"none")) {
        // Alpha is 0 here, so this is a successful read of a transparent colour, unlike the false
        // for an unknown word.
        out = 0;
        return true;
    }
    if (equalsNoCase(value, u"red")) {
        out = rgba(255, 0, 0, 255);
        return true;
    }
    if (equalsNoCase(value, u"blue")) {
        out = rgba(0, 0, 255, 255);
        return true;
    }
    return false;
}

bool SvgReader::parseUrlRef(const os::String& value, os::String& id) {
    const char16_t* p = value.c_str();
    const std::uint32_t n = value.length();
    if (n < 6 || p[0] != u'u' || p[1] != u'r' || p[2] != u'l' || p[3] != u'(') return false;
    if (p[n - 1] != u')') return false;
    // The id lies between i and end, which close in on it. For url("#a"), 9 characters long, i
    // goes from 4 past the quote and the # to 6 while end drops from 8 to 7, which leaves "a". An
    // empty id gives false.
    std::uint32_t i = 4;
    std::uint32_t end = n - 1;  // exclusive end of the id
    const bool quoted = p[i] == u'"';
    if (quoted) {
        ++i;
        // The first test keeps the lone quote of url(") from serving as both the opening and the
        // closing one.
        if (end <= i || p[end - 1] != u'"') return false;
        --end;
    }
    if (i >= end || p[i] != u'#') return false;
    ++i;
    if (i >= end) return false;
    id = os::String(p + i, end - i);
    return true;
}

namespace {

// The arguments of a transform function after its name: "(", fewest to
// most numbers separated by spaces or a comma, ")".  On success p is past
// the ")" and count numbers are in v.
bool readTransformArguments(const char16_t*& p, float* v, int fewest, int most, int& count) {
    skipSpace(p);
    if (*p != u'(') return false;
    ++p;
    skipSpace(p);
    count = 0;
    // A number after the first needs a separator before it, so "translate(10-5)" is refused,
    // unlike such a pair in path data. Going back to before leaves p at the first thing that is no
    // argument. The limit also keeps the writes inside v, which must have room for most numbers.
    while (count < most) {
        const char16_t* before = p;
        if ((count > 0 && !SvgReader::skipCommaWsp(p)) || !SvgReader::parseSignedNumber(p, v[count])) {
            p = before;
            break;
        }
        ++count;
    }
    skipSpace(p);
    if (count < fewest || *p != u')') return false;
    ++p;
    return true;
}

}  // namespace

bool SvgReader::parseTransform(const os::String& value, AffineMatrix& out) {
    // A list of transforms, "translate(10 20) scale(2)": the matrix is their
    // product from the left, so the last one maps the element's coordinates
    // first.  The list is read up to the first name that is not known here
    // (what came before it still holds); a known name with bad arguments
    // spoils the whole list.
    const char16_t* p = value.c_str();
    // out is written only at the end, so a spoiled list leaves the caller's matrix as it was. So
    // does a list that starts with an unknown name, which gives false.
    AffineMatrix product;
    bool any = false;
    for (;;) {
        skipSpace(p);
        if (any && *p == u',') {
            ++p;
            skipSpace(p);
        }
        float v[6];
        int count = 0;
        AffineMatrix item;
        if (startsWith(p, u"matrix")) {
            p += wordLength(u"matrix");
            if (!readTransformArguments(p, v, 6, 6, count)) return false;
            item = AffineMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (startsWith(p, u"translate")) {
            p += wordLength(u"translate");
            if (!readTransformArguments(p, v, 1, 2, count)) return false;
            item = AffineMatrix{1.0f, 0.0f, 0.0f, 1.0f, v[0], count > 1 ? v[1] : 0.0f};
        } else if (startsWith(p, u"scale")) {
            p += wordLength(u"scale");
            if (!readTransformArguments(p, v, 1, 2, count)) return false;
            item = AffineMatrix{v[0], 0.0f, 0.0f, count > 1 ? v[1] : v[0], 0.0f, 0.0f};
        } else {
            break;
        }
        // For "translate(10 20) scale(2)" the point (1, 1) is doubled to (2, 2) and then moved to
        // (12, 22).
        product = any ? AffineMatrix::multiply(product, item) : item;
        any = true;
    }
    if (any) out = product;
    return any;
}

namespace {

// A letter listed here, other than Z, also needs its case in readGroup and buildGroup; those
// return false otherwise and the whole path is refused.
bool isCommand(char16_t c) {
    switch (c) {
    case u'M':
    case u'm':
    case u'Z':
    case u'z':
    case u'L':
    case u'l':
    case u'H':
    case u'h':
    case u'V':
    case u'v':
    case u'C':
    case u'c':
    case u'S':
    case u's':
    case u'Q':
    case u'q':
    case u'T':
    case u't':
    case u'A':
    case u'a':
        return true;
    default:
        return false;
    }
}

bool parseFlag(const char16_t*& p, bool& flag) {
    // A flag is exactly one character, so it can run into what follows: when "0 0110 10" comes
    // after the radii, the rotation is 0, the flags are 0 and 1, and the end point is (10, 10).
    if (*p != u'0' && *p != u'1') return false;
    flag = *p == u'1';
    ++p;
    return true;
}

// One argument group of a command; nothing is built unless the whole group
// reads, so a partial group after a complete one leaves the path as it was.
struct Group {
    // The points are filled in text order, so their meaning depends on the command: for C, a and b
    // are controls and c the end; for S and Q, a is the control and b the end; for M, L, T and A,
    // a is the end. n is the single coordinate of H and V.
    Point2f a{0.0f, 0.0f}, b{0.0f, 0.0f}, c{0.0f, 0.0f};
    float n = 0.0f;
    float rx = 0.0f, ry = 0.0f, rotation = 0.0f;
    bool largeArc = false, sweep = false;
};

bool readGroup(char16_t cmd, const char16_t*& p, Group& g) {
    switch (cmd) {
    case u'M':
    case u'm':
    case u'L':
    case u'l':
    case u'T':
    case u't':
        return SvgReader::parsePair(p, g.a);
    case u'H':
    case u'h':
    case u'V':
    case u'v':
        return SvgReader::parseSignedNumber(p, g.n);
    case u'C':
    case u'c':
        if (!SvgReader::parsePair(p, g.a)) return false;
        SvgReader::skipCommaWsp(p);
        if (!SvgReader::parsePair(p, g.b)) return false;
        SvgReader::skipCommaWsp(p);
        return SvgReader::parsePair(p, g.c);
    case u'S':
    case u's':
    case u'Q':
    case u'q':
        if (!SvgReader::parsePair(p, g.a)) return false;
        SvgReader::skipCommaWsp(p);
        return SvgReader::parsePair(p, g.b);
    case u'A':
    case u'a':
        // Radii are read without a sign, so a negative one fails the group.
        if (!SvgReader::parseNumber(p, g.rx)) return false;
        SvgReader::skipCommaWsp(p);
        if (!SvgReader::parseNumber(p, g.ry)) return false;
        SvgReader::skipCommaWsp(p);
        if (!SvgReader::parseSignedNumber(p, g.rotation)) return false;
        // The rotation needs a separator after it, since its digits would otherwise run on into
        // the flags.
        if (!SvgReader::skipCommaWsp(p)) return false;
        if (!parseFlag(p, g.largeArc)) return false;
        SvgReader::skipCommaWsp(p);
        if (!parseFlag(p, g.sweep)) return false;
        SvgReader::skipCommaWsp(p);
        return SvgReader::parsePair(p, g.a);
    default:
        return false;
    }
}

bool buildGroup(VectorPathShape& path, char16_t cmd, char16_t previous, bool first, const Group& g) {
    namespace B = VectorPathBuilder;
    // Lower-case letters, which sort above the capitals, are the relative forms.
    const bool rel = cmd >= u'a';
    switch (cmd) {
    case u'M':
    case u'm':
        // Further pairs after a move are lines: "M 0 0 10 0 10 10" moves once and draws two lines.
        if (first) {
            B::moveTo(path, g.a, rel);
            return true;
        }
        return B::addLine(path, g.a, rel);
    case u'L':
    case u'l':
        return B::addLine(path, g.a, rel);
    case u'H':
    case u'h':
        return B::addHorizontal(path, g.n, rel);
    case u'V':
    case u'v':
        return B::addVertical(path, g.n, rel);
    case u'C':
    case u'c':
        return B::cubicTo(path, g.a, g.b, g.c, rel);
    case u'S':
    case u's': {
        // lastControl is shared by cubics and quadratics and is not cleared by lines or arcs, so
        // the letter before decides whether it may be mirrored. A later group of the same command
        // follows a cubic that this command has just added.
        const bool reflect =
            !first || previous == u'C' || previous == u'c' || previous == u'S' || previous == u's';
        return B::smoothCubicTo(path, g.a, g.b, rel, reflect);
    }
    case u'Q':
    case u'q':
        return B::quadTo(path, g.a, g.b, rel);
    case u'T':
    case u't': {
        // Only a quadratic counts here: after C, lastControl belongs to the other kind of curve
        // and the pen is used instead.
        const bool reflect =
            !first || previous == u'Q' || previous == u'q' || previous == u'T' || previous == u't';
        return B::smoothQuadTo(path, g.a, rel, reflect);
    }
    case u'A':
    case u'a':
        return B::arcTo(path, g.rx, g.ry, g.rotation, g.largeArc, g.sweep, g.a, rel);
    default:
        return false;
    }
}

}  // namespace

bool SvgReader::parsePathData(const os::String& value, VectorPathShape& path) {
    // The result is true only when the text is used up. A stray character refuses the whole path,
    // and createPathFromData then drops what was built so far.
    const char16_t* p = value.c_str();
    skipSpace(p);
    if (*p != u'M' && *p != u'm') return false;
    char16_t previous = 0;
    // Every pass consumes its command letter, so the loop ends with the text.
    for (;;) {
        skipSpace(p);
        if (!isCommand(*p)) return *p == 0;
        const char16_t cmd = *p++;
        skipSpace(p);
        if (cmd == u'Z' || cmd == u'z') {
            if (!VectorPathBuilder::close(path)) return false;
            previous = cmd;
            continue;
        }
        Group g;
        // The first group is compulsory, so a letter without its numbers fails the path; the
        // groups after it are optional.
        if (!readGroup(cmd, p, g)) return false;
        if (!buildGroup(path, cmd, previous, true, g)) return false;
        for (;;) {
            const char16_t* before = p;
            skipCommaWsp(p);
            Group next;
            if (!readGroup(cmd, p, next)) {
                // The cursor goes back to before the separator, and what stands there has to be
                // the next command or the end. In "L 10 10 5" the lone 5 is neither, and the path
                // is refused.
                p = before;
                break;
            }
            if (!buildGroup(path, cmd, previous, false, next)) return false;
        }
        // Set only after the last group, so that buildGroup compares the first group with the
        // command before this one.
        previous = cmd;
    }
}

bool SvgReader::parseOpacity(const os::String& value, std::uint8_t& alpha) {
    float v = 0.0f;
    if (!parseNumberValue(value, v)) return false;
    // 0.5 gives floor(127.5), which is 127. The clamp comes before the cast because converting a
    // float outside the target's range is undefined in C++; 2 gives 255 and -1 gives 0.
    const float a = std::floor(v * 255.0f);
    alpha = a > 255.0f ? 255 : a < 0.0f ? 0 : static_cast<std::uint8_t>(a);
    return true;
}

// ---------------------------------------------------------------------------
// Attributes

bool SvgReader::lengthAttribute(const SvgContext& ctx, const char16_t* name, float base, float& out) {
    // Absent and unreadable both give false with out unchanged, so callers can preset a default
    // and ignore the result. The two methods below keep the same rule.
    os::String value;
    if (!ctx.reader->attribute(name, value)) return false;
    return parseLength(value, base, out);
}

bool SvgReader::numberAttribute(const SvgContext& ctx, const char16_t* name, float& out) {
    os::String value;
    if (!ctx.reader->attribute(name, value)) return false;
    return parseNumberValue(value, out);
}

bool SvgReader::opacityAttribute(const SvgContext& ctx, const char16_t* name, std::uint8_t& alpha) {
    os::String value;
    if (!ctx.reader->attribute(name, value)) return false;
    return parseOpacity(value, alpha);
}

std::uint8_t SvgReader::elementOpacity(const SvgContext& ctx) {
    // The first readable attribute decides alone; the two are not combined.
    std::uint8_t alpha = 255;
    if (opacityAttribute(ctx, u"opacity", alpha)) return alpha;
    if (opacityAttribute(ctx, u"fill-opacity", alpha)) return alpha;
    return 255;
}

bool SvgReader::parseGeometry(const SvgContext& ctx, VectorRect& rect) {
    // rect may be ctx.viewport itself, as in readSvgElement, and vp is then the same object.
    // Gathering the values in locals keeps the bases of the percentages fixed until all four have
    // been read.
    const VectorRect& vp = ctx.viewport;
    float x = vp.x;
    float y = vp.y;
    lengthAttribute(ctx, u"x", vp.w, x);
    lengthAttribute(ctx, u"y", vp.h, y);
    // A missing width or height keeps the value rect came with, while a missing x or y takes the
    // viewport's origin. createRectPath needs both sizes and tests the result; the other callers
    // accept what there is.
    float w = rect.w;
    float h = rect.h;
    const bool hasW = lengthAttribute(ctx, u"width", vp.w, w);
    const bool hasH = lengthAttribute(ctx, u"height", vp.h, h);
    rect.x = x;
    rect.y = y;
    rect.w = w;
    rect.h = h;
    return hasW && hasH;
}

void SvgReader::parseViewBox(SvgContext& ctx) {
    os::String value;
    if (!ctx.reader->attribute(u"viewBox", value)) return;
    const char16_t* p = value.c_str();
    skipSpace(p);
    // Fewer than four readable numbers leave the viewport untouched, since it is replaced only
    // after the loop.
    float v[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0) skipCommaWsp(p);
        if (!parseSignedNumber(p, v[i])) return;
    }
    ctx.viewport = VectorRect{v[0], v[1], v[2], v[3]};
}

// ---------------------------------------------------------------------------
// Shapes

VectorPathShape* SvgReader::createRectPath(const SvgContext& ctx) {
    VectorRect r;
    if (!parseGeometry(ctx, r)) return nullptr;
    // The unique_ptr frees the path on an early return, and release hands it to the caller, who
    // has to take ownership. The other methods that create shapes and gradients work the same way.
    std::unique_ptr<VectorPathShape> path(new VectorPathShape);
    // The first line opens the subpath and so starts it at this corner. For x 10, y 20, width 30
    // and height 40 the lines end at (40, 20), (40, 60), (10, 60) and, through close, (10, 20).
    VectorPathBuilder::setCurrentPoint(*path, Point2f{r.x, r.y}, false);
    if (!VectorPathBuilder::addHorizontal(*path, r.w, true) ||
        !VectorPathBuilder::addVertical(*path, r.h, true) ||
        !VectorPathBuilder::addHorizontal(*path, -r.w, true) || !VectorPathBuilder::close(*path)) {
        return nullptr;
    }
    return path.release();
}

VectorPathShape* SvgReader::ellipseElement(const SvgContext& ctx) {
    float rx = 0.0f;
    float ry = 0.0f;
    // Both radii are required and a negative one drops the element; zero is let through.
    if (!lengthAttribute(ctx, u"rx", ctx.viewport.w, rx) ||
        !lengthAttribute(ctx, u"ry", ctx.viewport.h, ry) || rx < 0.0f || ry < 0.0f) {
        return nullptr;
    }
    return createEllipsePath(ctx, rx, ry);
}

VectorPathShape* SvgReader::circleElement(const SvgContext& ctx) {
    float r = 0.0f;
    if (!lengthAttribute(ctx, u"r", ctx.viewport.w, r) || r < 0.0f) return nullptr;
    return createEllipsePath(ctx, r, r);
}

VectorPathShape* SvgReader::createEllipsePath(const SvgContext& ctx, float rx, float ry) {
    float cx = 0.0f;
    float cy = 0.0f;
    lengthAttribute(ctx, u"cx", ctx.viewport.w, cx);
    lengthAttribute(ctx, u"cy", ctx.viewport.h, cy);
    std::unique_ptr<VectorPathShape> path(new VectorPathShape);
    // The outline is a single arc that ends where it starts, at the rightmost point: cx 50 and rx
    // 20 put it at x 70. A missing centre coordinate counts as 0.
    const Point2f start{cx + rx, cy};
    VectorPathBuilder::setCurrentPoint(*path, start, false);
    if (!VectorPathBuilder::arcTo(*path, rx, ry, 0.0f, false, false, start, false)) return nullptr;
    return path.release();
}

VectorPathShape* SvgReader::createPathFromData(const SvgContext& ctx) {
    os::String d;
    if (!ctx.reader->attribute(u"d", d)) return nullptr;
    std::unique_ptr<VectorPathShape> path(new VectorPathShape);
    if (!parsePathData(d, *path)) return nullptr;
    return path.release();
}

VectorPathShape* SvgReader::createPolygonPath(const SvgContext& ctx) {
    os::String points;
    if (!ctx.reader->attribute(u"points", points)) return nullptr;
    const char16_t* p = points.c_str();
    skipSpace(p);
    Point2f pt{0.0f, 0.0f};
    if (!parsePair(p, pt)) return nullptr;
    std::unique_ptr<VectorPathShape> path(new VectorPathShape);
    VectorPathBuilder::moveTo(*path, pt, false);
    // The list ends at the first pair that cannot be read, at the latest at the terminating zero.
    // An odd coordinate left over is ignored and the points before it still form the polygon,
    // where parsePathData would refuse the text.
    for (;;) {
        skipCommaWsp(p);
        if (!parsePair(p, pt)) break;
        if (!VectorPathBuilder::addLine(*path, pt, false)) return nullptr;
    }
    if (!VectorPathBuilder::close(*path)) return nullptr;
    return path.release();
}

VectorGradient* SvgReader::createGradient(const SvgContext& ctx, bool radial) {
    AffineMatrix m;
    os::String value;
    if (!ctx.reader->attribute(u"gradientTransform", value) || !parseTransform(value, m)) {
        m = AffineMatrix{};
    }
    os::String id;
    // Fills find a gradient by its id, so one without an id is not made, and startElement then
    // ignores its stops too.
    if (!ctx.reader->attribute(u"id", id)) return nullptr;
    std::unique_ptr<VectorGradient> g(new VectorGradient);
    g->setMatrix(m);
    g->name = id;
    const VectorRect& vp = ctx.viewport;
    if (!radial) {
        float x1 = 0.0f, y1 = 0.0f, x2 = vp.w, y2 = 0.0f;
        lengthAttribute(ctx, u"x1", vp.w, x1);
        lengthAttribute(ctx, u"y1", vp.h, y1);
        lengthAttribute(ctx, u"x2", vp.w, x2);
        lengthAttribute(ctx, u"y2", vp.h, y2);
        g->paint.x0 = x1;
        g->paint.y0 = y1;
        g->paint.x1 = x2;
        g->paint.y1 = y2;
        g->paint.radius = -1.0f;
    } else {
        // The default circle is the largest that fits: a 200 by 100 viewport gives centre (100,
        // 50) and radius 50. A percentage for r is taken from the shorter side as well.
        const float minSide = vp.w < vp.h ? vp.w : vp.h;
        float cx = vp.w * 0.5f, cy = vp.h * 0.5f, r = minSide * 0.5f;
        lengthAttribute(ctx, u"cx", vp.w, cx);
        lengthAttribute(ctx, u"cy", vp.h, cy);
        lengthAttribute(ctx, u"r", minSide, r);
        g->paint.x0 = cx;
        g->paint.y0 = cy;
        g->paint.radius = r;
    }
    return g.release();
}

void SvgReader::addStop(const SvgContext& ctx, VectorGradient& gradient) {
    float offset = 0.0f;
    // With base 1, "50%" and "0.5" both give 0.5. A stop without a readable offset is left out.
    if (!lengthAttribute(ctx, u"offset", 1.0f, offset)) return;
    Color colour = rgba(0, 0, 0, 255);
    os::String value;
    if (ctx.reader->attribute(u"stop-color", value)) {
        Color c = 0;
        if (parseColour(value, c)) colour = c;
    }
    std::uint8_t alpha = 0;
    if (opacityAttribute(ctx, u"stop-opacity", alpha)) {
        // Replaces the alpha byte and keeps the colour: alpha 127 turns 0xFF0000FF into
        // 0x7F0000FF.
        colour = (colour & 0x00FFFFFFu) | (static_cast<Color>(alpha) << 24);
    }
    ColorStop stop{};
    stop.offset = offset < 0.0f ? 0.0f : offset > 1.0f ? 1.0f : offset;
    stop.color = colour;
    gradient.paint.stops.pushBack(stop);
}

void SvgReader::setFill(VectorPathShape& path, const os::String& value, std::uint8_t opacity,
                        os::PtrArray<VectorShape>& shapes) {
    const Color black = rgba(0, 0, 0, opacity);
    // When neither the element nor a group around it has a fill, the text arrives empty and means
    // black with the element's opacity.
    if (value.isEmpty()) {
        path.fill = black;
        return;
    }
    Color colour = 0;
    if (parseColour(value, colour)) {
        const std::uint32_t a = colour >> 24;
        // A transparent colour stays transparent whatever the opacity, and an opaque one takes the
        // opacity as its alpha.
        if (opacity != 255 && a != 0) {
            const std::uint32_t na = a == 255 ? opacity : (a * opacity + 1) >> 8;
            colour = (colour & 0x00FFFFFFu) | (na << 24);
        }
        path.fill = colour;
        return;
    }
    // Black is set before the reference is looked up, so it remains as the fallback when the text
    // is no reference or no gradient matches.
    path.fill = opacity != 255 ? black : rgba(0, 0, 0, 255);
    os::String id;
    if (!parseUrlRef(value, id)) return;
    // Only gradients already in shapes can match, so a gradient has to stand before the shapes
    // that use it. Of two with the same id the first wins.
    for (std::uint32_t i = 0; i < shapes.count(); ++i) {
        VectorShape* s = shapes[i];
        // Only gradients carry an id, but the kind is checked so that a
        // reference can never take a path for a gradient.
        if (s->kind == VectorShape::kGradient && s->id().equals(id)) {
            path.gradient = static_cast<VectorGradient*>(s);
            path.gradient->inUse = 1;
            // This is a position in shapes, so removing or reordering entries later would make it
            // stale.
            path.gradientIndex = static_cast<std::int32_t>(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// The passes

namespace {

// target points into header, so the caller fills in the marker in place. startElement asks this
// before it looks at shapes, so a marker rectangle is not also added as a path.
bool isMarkerRect(const SvgContext& ctx, VectorImageHeader& header, VectorRect*& target) {
    if (!ctx.reader->name().equals(os::String(u"rect"))) return false;
    os::String id;
    if (!ctx.reader->attribute(u"id", id)) return false;
    if (equalsNoCase(id, u"NIA")) {
        target = &header.nia;
        return true;
    }
    if (equalsNoCase(id, u"NCA")) {
        target = &header.nca;
        return true;
    }
    return false;
}

void readSvgElement(SvgContext& ctx, VectorImageHeader& header) {
    // viewBox goes first: it sets the viewport that percentages in width and height refer to, and
    // its size remains where those are missing. With viewBox "0 0 200 100" and width "50%" the
    // width becomes 100.
    SvgReader::parseViewBox(ctx);
    SvgReader::parseGeometry(ctx, ctx.viewport);
    header.width = ctx.viewport.w;
    header.height = ctx.viewport.h;
}

bool nameIs(const os::XMLReader& reader, const char16_t* name) {
    return reader.name().equals(os::String(name));
}

void startGroup(SvgContext& ctx) {
    os::String fill;
    std::uint32_t index = 0;
    bool has = false;
    if (ctx.reader->attribute(u"fill", fill)) {
        if (!fill.isEmpty()) {
            // Texts are only added to fillValues, never removed, so the indices on the stack stay
            // valid.
            if (!ctx.fillValues.pushBack(std::move(fill))) return;
            index = ctx.fillValues.size() - 1;
            has = true;
        }
    } else if (ctx.fillStack.size() > 0) {
        // A group without a fill of its own pushes its parent's index again, since endElement pops
        // at the closing g and would otherwise take the parent's entry.
        index = ctx.fillStack.back();
        has = !ctx.fillValues[index].isEmpty();
    }
    if (has) ctx.fillStack.pushBack(index);

    os::String value;
    AffineMatrix m;
    if (ctx.reader->attribute(u"transform", value) && SvgReader::parseTransform(value, m)) {
        if (ctx.transformStack.size() == 0) {
            ctx.transformStack.pushBack(m);
        } else {
            const AffineMatrix top = ctx.transformStack.back();
            // An entry is already the product of the transforms around it, so a shape needs only
            // the top one. The group's own matrix is the right factor and therefore maps first.
            ctx.transformStack.pushBack(AffineMatrix::multiply(top, m));
        }
    } else if (ctx.transformStack.size() > 0) {
        // Pushed again for the same reason as the fill index: the pop at the end of this group
        // must not take the parent's matrix.
        const AffineMatrix top = ctx.transformStack.back();
        ctx.transformStack.pushBack(top);
    }
}

void startElement(SvgContext& ctx, VectorImage& image, bool empty) {
    os::XMLReader& reader = *ctx.reader;
    VectorRect* marker = nullptr;
    if (isMarkerRect(ctx, image.header, marker)) {
        SvgReader::parseGeometry(ctx, *marker);
        return;
    }
    if (nameIs(reader, u"stop")) {
        if (ctx.currentGradient) SvgReader::addStop(ctx, *ctx.currentGradient);
        return;
    }
    const bool linear = nameIs(reader, u"linearGradient");
    if (linear || nameIs(reader, u"radialGradient")) {
        // Cleared before the new gradient is made, so that if this fails the stops that follow do
        // not land in an earlier gradient.
        ctx.currentGradient = nullptr;
        std::unique_ptr<VectorGradient> g(SvgReader::createGradient(ctx, !linear));
        if (!g) return;
        VectorGradient* raw = g.get();
        if (!image.shapes.append(raw)) return;
        // Ownership passes to the array only once append has succeeded; on failure the unique_ptr
        // still frees the gradient. Paths below follow the same order.
        g.release();
        // An empty element has no end tag that would clear the pointer, so setting it would let
        // later stops in.
        if (!empty) ctx.currentGradient = raw;
        return;
    }
    const std::uint8_t opacity = SvgReader::elementOpacity(ctx);
    if (opacity == 0) return;
    std::unique_ptr<VectorPathShape> path;
    if (nameIs(reader, u"path")) {
        path.reset(SvgReader::createPathFromData(ctx));
    } else if (nameIs(reader, u"polygon")) {
        path.reset(SvgReader::createPolygonPath(ctx));
    } else if (nameIs(reader, u"rect")) {
        path.reset(SvgReader::createRectPath(ctx));
    } else if (nameIs(reader, u"ellipse")) {
        path.reset(SvgReader::ellipseElement(ctx));
    } else if (nameIs(reader, u"circle")) {
        path.reset(SvgReader::circleElement(ctx));
    } else if (nameIs(reader, u"svg")) {
        readSvgElement(ctx, image.header);
        return;
    } else if (nameIs(reader, u"g")) {
        startGroup(ctx);
        return;
    } else {
        return;
    }
    if (!path) return;
    os::String fill;
    // The element's own fill wins, even an unreadable one; the group's is used only when the
    // attribute is absent.
    if (!reader.attribute(u"fill", fill) && ctx.fillStack.size() > 0) {
        fill = ctx.fillValues[ctx.fillStack.back()];
    }
    if (equalsNoCase(fill, u"none")) return;
    // The fill does not depend on the geometry, so the transform is applied
    // first: a shape dropped for non-finite points then marks no gradient
    // as used.
    if (ctx.transformStack.size() > 0) {
        VectorPathBuilder::applyMatrix(*path, ctx.transformStack.back());
    }
    if (!pathIsFinite(*path)) return;
    if (!image.shapes.append(path.get())) return;
    VectorPathShape* added = path.release();
    SvgReader::setFill(*added, fill, opacity, image.shapes);
}

void endElement(SvgContext& ctx) {
    os::XMLReader& reader = *ctx.reader;
    if (nameIs(reader, u"linearGradient") || nameIs(reader, u"radialGradient")) {
        ctx.currentGradient = nullptr;
    } else if (nameIs(reader, u"g")) {
        // The size checks cover groups that pushed nothing because no fill or transform was in
        // force.
        if (ctx.fillStack.size() > 0) ctx.fillStack.popBack();
        if (ctx.transformStack.size() > 0) ctx.transformStack.popBack();
    }
}

}  // namespace

void VectorImage::parseSvg(VectorImage& image, os::InputStream& stream) {
    // Only the header is reset; shapes are added to those the image already holds.
    image.header = VectorImageHeader{};
    os::Lexer lexer(stream);
    os::XMLReader::setUpLexer(lexer);
    os::XMLReader reader(lexer);
    SvgContext ctx;
    ctx.reader = &reader;
    while (reader.readNode()) {
        const std::int32_t type = reader.nodeType();
        if (type == os::XMLReader::kElementStart || type == os::XMLReader::kEmptyElement) {
            startElement(ctx, image, type == os::XMLReader::kEmptyElement);
        } else if (type == os::XMLReader::kElementEnd) {
            endElement(ctx);
        }
    }
}

bool VectorImage::parseSvgHeader(os::InputStream& stream, VectorImageHeader& out) {
    out = VectorImageHeader{};
    os::Lexer lexer(stream);
    os::XMLReader::setUpLexer(lexer);
    os::XMLReader reader(lexer);
    SvgContext ctx;
    ctx.reader = &reader;
    // A text cut short ends before its outermost svg element does: the
    // marker rectangles may be missing, and even the size.
    std::uint32_t openSvg = 0;
    bool whole = false;
    while (reader.readNode()) {
        const std::int32_t type = reader.nodeType();
        if (type == os::XMLReader::kElementEnd) {
            // openSvg counts nested svg elements, and the text is whole once the count is back at
            // 0. Testing for > 0 first keeps a stray end tag from wrapping the unsigned count
            // around.
            if (nameIs(reader, u"svg") && openSvg > 0 && --openSvg == 0) whole = true;
            continue;
        }
        if (type != os::XMLReader::kElementStart && type != os::XMLReader::kEmptyElement) continue;
        VectorRect* marker = nullptr;
        if (isMarkerRect(ctx, out, marker)) {
            SvgReader::parseGeometry(ctx, *marker);
        } else if (nameIs(reader, u"svg")) {
            readSvgElement(ctx, out);
            if (type == os::XMLReader::kElementStart) {
                ++openSvg;
            } else if (openSvg == 0) {
                // An empty svg element outside any other is complete by itself.
                whole = true;
            }
        }
    }
    // Even when this is false, out holds whatever was read before the text ended.
    return whole;
}

}  // namespace graphics
