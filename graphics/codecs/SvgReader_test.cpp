/*
 * Checks the SVG reader from the smallest piece upwards: number scanners, whole attribute values,
 * path data read into a bare shape, complete documents parsed into a VectorImage, and finally
 * rendered pixels against a second renderer. The attribute and path tests widen their text and
 * call SvgReader directly, while the element tests go through the XML layer and then look up
 * shapes by index and kind. Document order decides those indices, and gradients take places in the
 * same list as paths. The tests share no data except the installed window host, which the tests
 * that read "pt" lengths set up and take down themselves.
 */
#include "graphics/codecs/SvgReader.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Programs.h"
#include "base/text/String.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/display/Screen.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// Widens byte by byte without decoding, so a multi-byte UTF-8 sequence would become several
// characters. The cast through unsigned char matters where char is signed: the byte 0xE9 becomes
// 0x00E9 and not 0xFFE9.
os::String u16(const std::string& s) {
    os::String out;
    out.reserve(static_cast<std::uint32_t>(s.size()));
    for (char c : s) out.appendChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// Hands over the raw bytes, not widened text, so the XML layer sees what it would get from a file.
// An exception passes straight through to the caller, whose image then still holds the shapes
// added before it.
void parse(VectorImage& image, const std::string& text) {
    os::CMemoryInputStream in(text.data(), static_cast<std::uint32_t>(text.size()));
    VectorImage::parseSvg(image, in);
}

// ASSERT macros need a function returning void, so a wrong index or kind is only reported here and
// the access still goes ahead. Callers therefore assert the shape count first. The reference
// points into the image and is valid only as long as the image keeps that shape.
VectorPathShape& pathAt(const VectorImage& image, std::uint32_t i) {
    EXPECT_LT(i, image.shapes.count());
    EXPECT_EQ(image.shapes[i]->kind, VectorShape::kPath);
    return *static_cast<VectorPathShape*>(image.shapes[i]);
}

// The kind tag is what makes the downcast valid, as shapes of both kinds are held through the base
// class. The same precondition on the index holds as for paths.
VectorGradient& gradientAt(const VectorImage& image, std::uint32_t i) {
    EXPECT_LT(i, image.shapes.count());
    EXPECT_EQ(image.shapes[i]->kind, VectorShape::kGradient);
    return *static_cast<VectorGradient*>(image.shapes[i]);
}

// Red sits in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF. The
// parameters are unsigned 32-bit to keep a << 24 well defined for alpha above 127. Arguments must
// stay within 0..255, or they spill into the next channel.
Color rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// The scanned text is a local copy, so only the distance the pointer moved is handed out, never
// the pointer. The distance is written on failure too, because the scanner advances over what it
// read even then.
bool number(const char* text, float& v, std::ptrdiff_t* consumed = nullptr) {
    const os::String s = u16(text);
    const char16_t* p = s.c_str();
    const bool ok = SvgReader::parseSignedNumber(p, v);
    if (consumed) *consumed = p - s.c_str();
    return ok;
}

// One path from its data alone.
bool pathData(const char* d, VectorPathShape& path) { return SvgReader::parsePathData(u16(d), path); }

// Kinds as the tests below use them: 0 line, 1 cubic, 2 quadratic, 3 arc. A segment holds only its
// absolute end point; control points or radii lie in the separate cubics, quads or ellipses list,
// and index says where. Lines have no such entry and keep 0. A failed ASSERT leaves only this
// helper, and the calling test runs on.
void expectSegment(const VectorPathShape& path, std::uint32_t contour, std::uint32_t i, std::int32_t kind,
                   float x, float y, std::int32_t index = 0) {
    ASSERT_LT(contour, path.data.contours.size());
    ASSERT_LT(i, path.data.contours[contour].segments.size());
    const PathSegment& s = path.data.contours[contour].segments[i];
    EXPECT_EQ(s.kind, kind);
    EXPECT_FLOAT_EQ(s.x, x);
    EXPECT_FLOAT_EQ(s.y, y);
    EXPECT_EQ(s.index, index);
}

// Length units in "pt" follow the screen's dpi; the host is put back after.
class DpiHost {
public:
    // The installed pointer refers to the member, so the order counts: the member is built before
    // the body installs it, and the destructor uninstalls it before the member is destroyed. Keep
    // the object in scope for as long as lengths are being parsed.
    explicit DpiHost(const char* dpi) : host_(nullptr, dpi, nullptr) { WindowHost::install(&host_); }
    ~DpiHost() { WindowHost::install(nullptr); }

private:
    ConfiguredWindowHost host_;
};

}  // namespace

// Besides the value, each case pins how far the scanner moved, since the path and transform
// parsers carry on from that position. An exponent without digits counts as zero but its
// characters are still consumed, so "1e+" gives 1 and moves three places.
TEST(SvgNumbers, ReadAsIntegerFractionAndRepeatedExponent) {
    struct Case {
        const char* text;
        bool ok;
        float value;
        std::ptrdiff_t consumed;
    } cases[] = {
        {"10", true, 10.0f, 2},
        {"2147483647", true, 2147483647.0f, 10},
        {"000000000012", true, 12.0f, 12},
        {"1.5e2", true, 150.0f, 5},
        {".5", true, 0.5f, 2},
        {"1e", true, 1.0f, 2},
        {"1e+", true, 1.0f, 3},
        {"-3.25", true, -3.25f, 5},
        {"+7", true, 7.0f, 2},
        {"4.", true, 4.0f, 2},
        {"2e3.5", true, 2000.0f, 3},  // after an exponent the number ends
        {"1e-99999999", true, 0.0f, 11},
        {"abc", false, 0.0f, 0},
        {"-", false, 0.0f, 1},
        {"1e39", false, 0.0f, 4},           // past the float range
        {"1e2147483647", false, 0.0f, 12},  // huge, yet bounded work
    };
    for (const Case& c : cases) {
        // Both start with values no case expects, so a scanner that reports success without
        // writing its result shows up as a wrong number.
        float v = -99.0f;
        std::ptrdiff_t consumed = -1;
        EXPECT_EQ(number(c.text, v, &consumed), c.ok) << c.text;
        if (c.ok) {
            // Compared exactly, not within a tolerance, because the way the digits are accumulated
            // is part of what is being checked.
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    // The integer part overflows: the number fails and the rest of its digits
    // are skipped.
    float v = 0.0f;
    std::ptrdiff_t consumed = 0;
    // One above the largest signed 32-bit integer. All ten digits are consumed and the pointer
    // rests on the blank, so the failure does not leave it in the middle of a number.
    EXPECT_FALSE(number("2147483648 5", v, &consumed));
    EXPECT_EQ(consumed, 10);
    // The fraction is digits × 0.1^n in float steps, and the exponent repeats
    // × 0.1.
    ASSERT_TRUE(number("0.05", v));
    // The brackets are deliberate: the power of 0.1 is formed first and then multiplied by the
    // digits. In float this can differ in the last bit from (5 × 0.1) × 0.1, the order the
    // exponent case below expects.
    EXPECT_EQ(v, 5.0f * (0.1f * 0.1f));
    ASSERT_TRUE(number("3e-2", v));
    EXPECT_EQ(v, 3.0f * 0.1f * 0.1f);
    // An overflowing fraction is skipped and adds nothing.
    ASSERT_TRUE(number("7.12345678901", v, &consumed));
    // The fraction digits 12345678901 exceed the 32-bit integer range, so the result is 7 and not
    // 7.123. All 13 characters are consumed nevertheless: one digit, the point and eleven fraction
    // digits.
    EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(consumed, 13);
}

TEST(SvgNumbers, SeparatorsAndNumberValues) {
    const os::String s = u16(" \t, \n7");
    const char16_t* p = s.c_str();
    // One call takes white space on both sides of a single comma. The result tells whether
    // anything was skipped, which is why the second call, already standing on the digit, returns
    // false.
    EXPECT_TRUE(SvgReader::skipCommaWsp(p));
    EXPECT_EQ(*p, u'7');
    EXPECT_FALSE(SvgReader::skipCommaWsp(p));
    const os::String two = u16(",,");
    p = two.c_str();
    EXPECT_TRUE(SvgReader::skipCommaWsp(p));
    EXPECT_EQ(*p, u',');  // only one comma

    float v = 0.0f;
    // The number has to fill the whole value: a trailing blank or a unit makes it fail, unlike the
    // scanners, which simply stop there.
    EXPECT_TRUE(SvgReader::parseNumberValue(u16("-0.5"), v));
    EXPECT_EQ(v, -0.5f);
    EXPECT_FALSE(SvgReader::parseNumberValue(u16("0.5 "), v));
    EXPECT_FALSE(SvgReader::parseNumberValue(u16("5px"), v));
    EXPECT_FALSE(SvgReader::parseNumberValue(u16(""), v));

    std::uint8_t a = 0;
    struct Case {
        const char* text;
        // Rounding is downwards: 0.5 × 255 = 127.5 gives 127, and 0.999 × 255 = 254.745 gives 254.
        // Only 1 or more reaches 255.
        std::uint8_t alpha;
    } cases[] = {{"0.5", 127}, {"1", 255}, {"2", 255}, {"-1", 0}, {"0.999", 254}, {"0", 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SvgReader::parseOpacity(u16(c.text), a)) << c.text;
        EXPECT_EQ(a, c.alpha) << c.text;
    }
    // A percentage is refused outright and not read as 0.5, so an attribute written that way
    // counts as absent.
    EXPECT_FALSE(SvgReader::parseOpacity(u16("50%"), a));
}

// At 144 dpi a point is 144 / 72 = 2 units, hence 18pt = 36. Text after a percent sign is ignored,
// whereas text after "px" makes the value fail. In the last case both factors fit a float but
// their product, 1e38 × 1e38 / 100, does not, and that counts as a failure too.
TEST(SvgValues, Lengths) {
    DpiHost host("144");
    struct Case {
        const char* text;
        float base;
        bool ok;
        float value;
    } cases[] = {
        {"10", 0.0f, true, 10.0f},     {"10px", 0.0f, true, 10.0f},
        {"50%", 200.0f, true, 100.0f}, {"50%anything", 200.0f, true, 100.0f},
        {"18pt", 0.0f, true, 36.0f},   {"-4.5", 0.0f, true, -4.5f},
        {"10em", 0.0f, false, 0.0f},   {"10 ", 0.0f, false, 0.0f},
        {" 10", 0.0f, false, 0.0f},    {"10pxx", 0.0f, false, 0.0f},
        {"px", 0.0f, false, 0.0f},     {"1e38%", 1e38f, false, 0.0f},
    };
    for (const Case& c : cases) {
        float v = -99.0f;
        EXPECT_EQ(SvgReader::parseLength(u16(c.text), c.base, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        }
    }
}

// Three-digit colours double each digit: #F80 becomes FF, 88, 00, that is 255, 136, 0. The word
// "none" parses successfully as 0, fully transparent, which differs from an unknown name that
// fails and lets the caller fall back.
TEST(SvgValues, Colours) {
    struct Case {
        const char* text;
        bool ok;
        Color colour;
    } cases[] = {
        {"#F80", true, rgba(255, 136, 0, 255)},
        {"#ff8000", true, rgba(255, 128, 0, 255)},
        {"#FfA0b1", true, rgba(255, 160, 177, 255)},
        {"Red", true, rgba(255, 0, 0, 255)},
        {"BLUE", true, rgba(0, 0, 255, 255)},
        {"none", true, 0},
        {"green", false, 0},
        {"#12", false, 0},
        {"#1234", false, 0},
        {"#ggg", false, 0},
        {"#ff80000", false, 0},
        {"", false, 0},
        {" red", false, 0},
    };
    for (const Case& c : cases) {
        // Starts as a nonzero value so that "none" passes only if the parser really writes the 0.
        Color v = 0x12345678u;
        EXPECT_EQ(SvgReader::parseColour(u16(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.colour) << c.text;
        }
    }
}

// The form is strict: lower-case "url", a "#", a non-empty id, matching quotes or none, and
// nothing before or after. Blanks inside the id are kept, as in "a b".
TEST(SvgValues, UrlReferences) {
    struct Case {
        const char* text;
        const char* id;  // null: fails
    } cases[] = {
        {"url(#g1)", "g1"},    {"url(\"#g1\")", "g1"}, {"url(#)", nullptr},    {"url(g1)", nullptr},
        {" url(#a)", nullptr}, {"url(#a)x", nullptr},  {"url(\"#a)", nullptr}, {"url(\"#\")", nullptr},
        {"URL(#a)", nullptr},  {"url(#a b)", "a b"},
    };
    for (const Case& c : cases) {
        os::String id;
        const bool ok = SvgReader::parseUrlRef(u16(c.text), id);
        EXPECT_EQ(ok, c.id != nullptr) << c.text;
        // The null test also protects the line below, since building a std::string from a null
        // pointer is undefined.
        if (c.id && ok) {
            EXPECT_TRUE(id.equals(u16(c.id))) << c.text;
        }
    }
}

TEST(SvgValues, TransformListsOfMatrixTranslateAndScale) {
    struct Case {
        const char* text;
        bool ok;
        // Read as x' = a·x + c·y + e and y' = b·x + d·y + f. For "translate(10 20), scale(2, 3)
        // translate(1 1)" the point (0, 0) first moves to (1, 1), then scales to (2, 3), then
        // moves to (12, 23), which are e and f. The quarter-turn matrix likewise takes (1, 2) to
        // (-2, 1).
        AffineMatrix m;
    } cases[] = {
        {"translate(5)", true, {1, 0, 0, 1, 5, 0}},
        // Read up to the first unknown name; what came before holds.
        {"  translate ( 5 , -6 ) rotate(4)", true, {1, 0, 0, 1, 5, -6}},
        {"translate(5) rotate(4) scale(2)", true, {1, 0, 0, 1, 5, 0}},
        {"matrix(1 2 3 4 5 6)", true, {1, 2, 3, 4, 5, 6}},
        {"matrix (1,2,3,4,5,6.5 )", true, {1, 2, 3, 4, 5, 6.5f}},
        {"scale(2)", true, {2, 0, 0, 2, 0, 0}},
        {"scale(2 -3)", true, {2, 0, 0, -3, 0, 0}},
        // The last transform of a list maps the coordinates first.
        {"translate(10 20) scale(2)", true, {2, 0, 0, 2, 10, 20}},
        {"scale(2)translate(10,20)", true, {2, 0, 0, 2, 20, 40}},
        {"translate(10 20), scale(2, 3) translate(1 1)", true, {2, 0, 0, 3, 12, 23}},
        {"matrix(0 1 -1 0 0 0) translate(1 2)", true, {0, 1, -1, 0, -2, 1}},
        {"matrix(1 2 3 4 5)", false, {}},
        {"matrix(1 2 3 4 5 6", false, {}},
        {"matrix(1 2 3 4 5-6)", false, {}},  // the separator must be there
        {"translate(5,)", false, {}},
        {"translate()", false, {}},
        {"scale()", false, {}},
        {"scale(1 2 3)", false, {}},
        // A known name with bad arguments spoils the whole list.
        {"translate(10 20) scale(", false, {}},
        {"rotate(30)", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        AffineMatrix m;
        EXPECT_EQ(SvgReader::parseTransform(u16(c.text), m), c.ok) << c.text;
        // The matrix listed for a failing case is only a filler. What the parser leaves in its
        // output after a failure is not pinned, so it must not be compared.
        if (!c.ok) continue;
        EXPECT_EQ(m.a, c.m.a) << c.text;
        EXPECT_EQ(m.b, c.m.b) << c.text;
        EXPECT_EQ(m.c, c.m.c) << c.text;
        EXPECT_EQ(m.d, c.m.d) << c.text;
        EXPECT_EQ(m.e, c.m.e) << c.text;
        EXPECT_EQ(m.f, c.m.f) << c.text;
    }
}

TEST(SvgPathData, MoveLineCloseAndRelativeForms) {
    VectorPathShape a;
    // Closing is stored as an ordinary line back to the start, so one L and a Z give two segments.
    ASSERT_TRUE(pathData("M10 20 L30 40 Z", a));
    ASSERT_EQ(a.data.contours.size(), 1u);
    EXPECT_EQ(a.data.contours[0].startX, 10.0f);
    EXPECT_EQ(a.data.contours[0].startY, 20.0f);
    ASSERT_EQ(a.data.contours[0].segments.size(), 2u);
    expectSegment(a, 0, 0, 0, 30, 40);
    expectSegment(a, 0, 1, 0, 10, 20);

    VectorPathShape b;
    // A command letter carries over to further groups of numbers, and each group is relative to
    // the end of the one before: 10 + 5 = 15, then 15 + 5 = 20.
    ASSERT_TRUE(pathData("m10 20 l5 0 5 0", b));
    ASSERT_EQ(b.data.contours[0].segments.size(), 2u);
    expectSegment(b, 0, 0, 0, 15, 20);
    expectSegment(b, 0, 1, 0, 20, 20);

    // Further pairs of a move are lines; H and V keep the other coordinate;
    // a move after a close starts from the closed subpath's start.
    VectorPathShape c;
    // The pen goes (1,2), (3,4), (10,4), (10,9), (8,9), (8,0) and back to (1,2). The relative move
    // then adds (5,5) to that start, giving (6,7). In "L6-6" the minus sign alone separates the
    // two numbers.
    ASSERT_TRUE(pathData("  M1,2 3,4 H10 v5 h-2 V0 z m5 5 L6-6", c));
    ASSERT_EQ(c.data.contours.size(), 2u);
    expectSegment(c, 0, 0, 0, 3, 4);
    expectSegment(c, 0, 1, 0, 10, 4);
    expectSegment(c, 0, 2, 0, 10, 9);
    expectSegment(c, 0, 3, 0, 8, 9);
    expectSegment(c, 0, 4, 0, 8, 0);
    expectSegment(c, 0, 5, 0, 1, 2);
    EXPECT_EQ(c.data.contours[1].startX, 6.0f);
    EXPECT_EQ(c.data.contours[1].startY, 7.0f);
    expectSegment(c, 1, 0, 0, 6, -6);

    // A move alone makes no subpath; two moves in a row only move.
    VectorPathShape d;
    // A contour is opened by the first drawing step and not by the move, so a Z with nothing drawn
    // has nothing to close and still counts as valid data.
    ASSERT_TRUE(pathData("M1 1 M5 5 Z", d));
    EXPECT_EQ(d.data.contours.size(), 0u);
}

TEST(SvgPathData, Curves) {
    VectorPathShape q;
    // The control point goes into the quads list, while the segment holds the end point and the
    // index 0 that links the two.
    ASSERT_TRUE(pathData("M0 0 Q10 0 10 10", q));
    ASSERT_EQ(q.data.quads.size(), 1u);
    EXPECT_EQ(q.data.quads[0].x, 10.0f);
    EXPECT_EQ(q.data.quads[0].y, 0.0f);
    expectSegment(q, 0, 0, 2, 10, 10, 0);

    VectorPathShape s;
    // S mirrors the second control point of the previous cubic about the current point: 2·(10, 0)
    // − (10, 10) = (10, −10).
    ASSERT_TRUE(pathData("M0 0 C0 10 10 10 10 0 S20 -10 20 0", s));
    ASSERT_EQ(s.data.cubics.size(), 2u);
    EXPECT_EQ(s.data.cubics[1].x1, 10.0f);
    EXPECT_EQ(s.data.cubics[1].y1, -10.0f);
    EXPECT_EQ(s.data.cubics[1].x2, 20.0f);
    EXPECT_EQ(s.data.cubics[1].y2, -10.0f);
    expectSegment(s, 0, 0, 1, 10, 0, 0);
    expectSegment(s, 0, 1, 1, 20, 0, 1);

    // Relative curves offset every point; S after a line does not reflect
    // in its first group but does in its second.
    VectorPathShape r;
    // The first curve ends at (5+5, 5+6) = (10, 11) and the line moves on to (11, 11). The first s
    // group then ends at (13, 13) and the second at (17, 17), each offset from its own starting
    // point.
    ASSERT_TRUE(pathData("M5 5 c1 2 3 4 5 6 l1 0 s1 1 2 2 3 3 4 4", r));
    ASSERT_EQ(r.data.cubics.size(), 3u);
    EXPECT_EQ(r.data.cubics[0].x1, 6.0f);
    EXPECT_EQ(r.data.cubics[0].y1, 7.0f);
    EXPECT_EQ(r.data.cubics[0].x2, 8.0f);
    EXPECT_EQ(r.data.cubics[0].y2, 9.0f);
    expectSegment(r, 0, 0, 1, 10, 11, 0);
    EXPECT_EQ(r.data.cubics[1].x1, 11.0f);  // the current point, not offset
    EXPECT_EQ(r.data.cubics[1].y1, 11.0f);
    EXPECT_EQ(r.data.cubics[1].x2, 12.0f);
    EXPECT_EQ(r.data.cubics[1].y2, 12.0f);
    // Segment 2 refers to cubic 1 because the line between the curves takes a segment but no cubic
    // entry. The two numberings drift apart as soon as kinds are mixed.
    expectSegment(r, 0, 2, 1, 13, 13, 1);
    EXPECT_EQ(r.data.cubics[2].x1, 14.0f);  // 2·(13,13) − (12,12)
    EXPECT_EQ(r.data.cubics[2].y1, 14.0f);
    EXPECT_EQ(r.data.cubics[2].x2, 16.0f);
    EXPECT_EQ(r.data.cubics[2].y2, 16.0f);

    // T reflects after Q; t after a line uses the current point.
    VectorPathShape t;
    // The mirrored control point for T is 2·(10, 10) − (10, 0) = (10, 20). After the line there is
    // no quadratic to mirror, so the control point falls on the current point (30, 20).
    ASSERT_TRUE(pathData("M0 0 Q10 0 10 10 T20 20 L30 20 t0 10", t));
    ASSERT_EQ(t.data.quads.size(), 3u);
    EXPECT_EQ(t.data.quads[1].x, 10.0f);
    EXPECT_EQ(t.data.quads[1].y, 20.0f);
    expectSegment(t, 0, 1, 2, 20, 20, 1);
    EXPECT_EQ(t.data.quads[2].x, 30.0f);
    EXPECT_EQ(t.data.quads[2].y, 20.0f);
    expectSegment(t, 0, 3, 2, 30, 30, 2);
}

TEST(SvgPathData, Arcs) {
    VectorPathShape a;
    // The numbers are rx, ry, rotation, the large-arc and sweep flags, then the end point. Only
    // the end point takes part in the relative form: (10, 20) + (1, 1) = (11, 21), while radii and
    // rotation are stored as written.
    ASSERT_TRUE(pathData("M0 0 A5 6 -7 1 0 10 20 a1,2,3,0,1,1,1", a));
    ASSERT_EQ(a.data.ellipses.size(), 2u);
    EXPECT_EQ(a.data.ellipses[0].rx, 5.0f);
    EXPECT_EQ(a.data.ellipses[0].ry, 6.0f);
    EXPECT_EQ(a.data.ellipses[0].rotation, -7.0f);
    EXPECT_EQ(a.data.ellipses[0].largeArc, 1);
    EXPECT_EQ(a.data.ellipses[0].sweep, 0);
    expectSegment(a, 0, 0, 3, 10, 20, 0);
    EXPECT_EQ(a.data.ellipses[1].largeArc, 0);
    EXPECT_EQ(a.data.ellipses[1].sweep, 1);
    expectSegment(a, 0, 1, 3, 11, 21, 1);
    // Flags written together without a separator.
    VectorPathShape b;
    // A flag is exactly one character, so "1110 10" reads as 1, 1, 10 and 10. Scanning the flags
    // as ordinary numbers would swallow the whole of "1110".
    EXPECT_TRUE(pathData("M0 0 A5 5 0 1110 10", b));
    EXPECT_EQ(b.data.ellipses[0].largeArc, 1);
    EXPECT_EQ(b.data.ellipses[0].sweep, 1);
    expectSegment(b, 0, 0, 3, 10, 10, 0);
}

TEST(SvgPathData, FailingData) {
    const char* bad[] = {
        "L10 10",                // no initial move
        "M0 0 X5",               // unknown command
        "M",                     // a move needs its pair
        "M0 0 L1",               // partial pair
        "M0 0 L1 2 3",           // a partial second group
        "M0 0 C1 2 3 4 5",       // cubic short of its end
        "M0 0 A-5 5 0 0 0 1 1",  // radii have no sign
        "M0 0 A5 5 0.0 0 1 1",   // a separator must follow the rotation
        "M0 0 A5 5 0 2 0 1 1",   // flags are 0 or 1
        "M0 0 L1 1,",            // a dangling comma
        "M0 0 L1e39 0",          // not finite
        "",
    };
    for (const char* d : bad) {
        // A new path for each string, because a failing parse may already have appended segments.
        // Only the result counts here; the contents are to be thrown away.
        VectorPathShape p;
        EXPECT_FALSE(pathData(d, p)) << d;
    }
}

TEST(SvgPathData, LongDataIsReadInOnePass) {
    std::string d = "M0 0";
    // Even steps close a subpath and odd steps draw right after the close, which opens the next
    // one. The 10000 closes thus end 10000 contours, and the final l starts number 10001. Work
    // that grew with the text already read would make this test noticeably slow.
    for (int i = 0; i < 20000; ++i) d += (i & 1) ? " l1 1" : " h2 Z";
    VectorPathShape p;
    ASSERT_TRUE(pathData(d.c_str(), p));
    EXPECT_EQ(p.data.contours.size(), 10001u);  // the last l opens one more
}

// Rectangles with the ids "nia" and "nca", in either case, go into the header and are not drawn,
// even with a fill. The full parse and the header-only parse must agree on them. The nia height is
// 50% of the viewport height 30, so 15.
TEST(SvgElements, SvgViewportAndMarkerRectsInBothPasses) {
    DpiHost host("144");
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!-- a skin picture -->\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 30\" width=\"36pt\">"
        "<rect id=\"nia\" x=\"2\" y=\"3\" width=\"10\" height=\"50%\"/>"
        "<rect id=\"NCA\" width=\"20\" height=\"20\" fill=\"red\"></rect>"
        "<rect id=\"other\" width=\"1\" height=\"1\"/>"
        "</svg>";
    VectorImage image;
    parse(image, text);
    EXPECT_EQ(image.header.width, 72.0f);  // 36pt at 144 dpi overrides the viewBox
    EXPECT_EQ(image.header.height, 30.0f);
    EXPECT_EQ(image.header.nia.x, 2.0f);
    EXPECT_EQ(image.header.nia.y, 3.0f);
    EXPECT_EQ(image.header.nia.w, 10.0f);
    EXPECT_EQ(image.header.nia.h, 15.0f);
    EXPECT_EQ(image.header.nca.x, 0.0f);  // the viewport's x
    EXPECT_EQ(image.header.nca.w, 20.0f);
    ASSERT_EQ(image.shapes.count(), 1u);  // only "other" is drawn

    VectorImageHeader header;
    // Leftover values on purpose: the header pass has to overwrite them and not merely fill in
    // what the text gives.
    header.width = 5;
    header.nca.x = 9;
    os::CMemoryInputStream in(text.data(), static_cast<std::uint32_t>(text.size()));
    VectorImage::parseSvgHeader(in, header);
    EXPECT_EQ(header.width, 72.0f);
    EXPECT_EQ(header.height, 30.0f);
    EXPECT_EQ(header.nia.h, 15.0f);
    EXPECT_EQ(header.nca.x, 0.0f);
    EXPECT_EQ(header.nca.w, 20.0f);

    // Nothing given: all zero.
    const std::string none = "<svg/>";
    os::CMemoryInputStream in2(none.data(), static_cast<std::uint32_t>(none.size()));
    // Reuses the header still filled from the previous document, so the zeros below prove that the
    // pass resets it before reading.
    VectorImage::parseSvgHeader(in2, header);
    EXPECT_EQ(header.width, 0.0f);
    EXPECT_EQ(header.nia.h, 0.0f);
    EXPECT_EQ(header.nca.w, 0.0f);
}

// A shape lacking a required size, with a negative radius or with unusable data is left out
// without an error, and elements outside the subset are skipped. Of the twelve elements only the
// first rect, the first circle, the first ellipse and the first polygon remain.
TEST(SvgElements, ShapesAndTheirRequiredAttributes) {
    VectorImage image;
    parse(image,
          "<svg width=\"100\" height=\"50\">"
          "<rect x=\"1\" y=\"2\" width=\"10\" height=\"20\" rx=\"3\"/>"
          "<rect x=\"1\" width=\"10\"/>"
          "<circle cx=\"50%\" cy=\"5\" r=\"4\"/>"
          "<circle r=\"-1\"/>"
          "<ellipse cx=\"7\" rx=\"3\" ry=\"2\"/>"
          "<ellipse rx=\"3\"/>"
          "<polygon points=\"0,0 10,0 10 10 junk\"/>"
          "<polygon points=\"junk\"/>"
          "<path d=\"L1 1\"/>"
          "<path/>"
          "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\"/>"
          "<text>hello</text>"
          "</svg>");
    ASSERT_EQ(image.shapes.count(), 4u);

    const VectorPathShape& rect = pathAt(image, 0);
    EXPECT_EQ(rect.data.contours[0].startX, 1.0f);
    EXPECT_EQ(rect.data.contours[0].startY, 2.0f);
    // Four straight sides and no corner arcs: the rx attribute of a rect has no effect.
    ASSERT_EQ(rect.data.contours[0].segments.size(), 4u);
    expectSegment(rect, 0, 0, 0, 11, 2);
    expectSegment(rect, 0, 1, 0, 11, 22);
    expectSegment(rect, 0, 2, 0, 1, 22);
    expectSegment(rect, 0, 3, 0, 1, 2);
    EXPECT_EQ(rect.fill, rgba(0, 0, 0, 255));

    const VectorPathShape& circle = pathAt(image, 1);
    // The outline starts at the rightmost point: cx is 50% of 100, plus the radius 4, gives 54. A
    // single arc ending where it starts stands for the full circle.
    EXPECT_EQ(circle.data.contours[0].startX, 54.0f);
    EXPECT_EQ(circle.data.contours[0].startY, 5.0f);
    ASSERT_EQ(circle.data.ellipses.size(), 1u);
    EXPECT_EQ(circle.data.ellipses[0].rx, 4.0f);
    EXPECT_EQ(circle.data.ellipses[0].ry, 4.0f);
    expectSegment(circle, 0, 0, 3, 54, 5, 0);

    const VectorPathShape& ellipse = pathAt(image, 2);
    EXPECT_EQ(ellipse.data.ellipses[0].rx, 3.0f);
    EXPECT_EQ(ellipse.data.ellipses[0].ry, 2.0f);
    expectSegment(ellipse, 0, 0, 3, 10, 0, 0);

    const VectorPathShape& polygon = pathAt(image, 3);
    EXPECT_EQ(polygon.data.contours[0].startX, 0.0f);
    // Three points are read before "junk" ends the list. They give two lines plus the closing one,
    // so the polygon keeps the part that could be read.
    ASSERT_EQ(polygon.data.contours[0].segments.size(), 3u);
    expectSegment(polygon, 0, 1, 0, 10, 10);
    expectSegment(polygon, 0, 2, 0, 0, 0);
}

TEST(SvgElements, FillsAndOpacity) {
    VectorImage image;
    parse(image,
          "<svg width=\"10\" height=\"10\">"
          "<rect width=\"1\" height=\"1\" fill=\"#ff0000\" opacity=\"0.5\"/>"
          "<rect width=\"1\" height=\"1\" fill=\"red\" opacity=\"0\"/>"
          "<rect width=\"1\" height=\"1\" fill=\"red\" opacity=\"1\" fill-opacity=\"0\"/>"
          "<rect width=\"1\" height=\"1\" fill=\"#00f\" opacity=\"x\" fill-opacity=\"0.25\"/>"
          "<rect width=\"1\" height=\"1\" fill=\"NONE\"/>"
          "<rect width=\"1\" height=\"1\" fill=\"green\"/>"
          "<rect width=\"1\" height=\"1\" opacity=\"0.5\"/>"
          "</svg>");
    // Seven rects leave five shapes, as "none" and an alpha of 0 draw nothing. A readable opacity
    // wins over fill-opacity, which is used only when opacity is absent or does not parse: 0.25 ×
    // 255 = 63.75 gives 63. The unknown name "green" falls back to black.
    ASSERT_EQ(image.shapes.count(), 5u);
    EXPECT_EQ(pathAt(image, 0).fill, rgba(255, 0, 0, 127));
    EXPECT_EQ(pathAt(image, 1).fill, rgba(255, 0, 0, 255));
    EXPECT_EQ(pathAt(image, 2).fill, rgba(0, 0, 255, 63));
    EXPECT_EQ(pathAt(image, 3).fill, rgba(0, 0, 0, 255));
    EXPECT_EQ(pathAt(image, 4).fill, rgba(0, 0, 0, 127));
    // A missing reference leaves black with the element's alpha.
    VectorImage image2;
    parse(image2, "<svg><rect width=\"1\" height=\"1\" fill=\"url(#missing)\" opacity=\"0.5\"/></svg>");
    ASSERT_EQ(image2.shapes.count(), 1u);
    EXPECT_EQ(pathAt(image2, 0).fill, rgba(0, 0, 0, 127));
    EXPECT_EQ(pathAt(image2, 0).gradient, nullptr);
}

// References are resolved while reading, so a gradient must stand before the shape that uses it. A
// gradient without an id is not stored, as nothing could refer to it, which leaves three gradients
// and three paths in document order.
TEST(SvgElements, Gradients) {
    VectorImage image;
    parse(image,
          "<svg viewBox=\"0 0 100 50\">"
          "<rect width=\"1\" height=\"1\" fill=\"url(#lin)\"/>"
          "<defs>"
          "<linearGradient id=\"lin\" y1=\"10%\" gradientTransform=\"translate(3 4)\">"
          "<stop offset=\"50%\" stop-color=\"#f00\" stop-opacity=\"0.5\"/>"
          "<stop offset=\"2\"/>"
          "<stop offset=\"-1\" stop-color=\"bogus\"/>"
          "<stop stop-color=\"blue\"/>"
          "</linearGradient>"
          "<radialGradient id=\"rad\" gradientTransform=\"scale(2)\"/>"
          "<stop offset=\"0\"/>"
          "<radialGradient><stop offset=\"0\"/></radialGradient>"
          "<radialGradient id=\"r2\" cx=\"10\" cy=\"20%\" r=\"50%\" fx=\"1\"></radialGradient>"
          "</defs>"
          "<g transform=\"translate(100 0)\">"
          "<path d=\"M0 0 h1 v1 z\" fill=\"url(#lin)\" opacity=\"0.5\"/>"
          "<circle r=\"2\" fill=\"url(&quot;#rad&quot;)\"/>"
          "</g>"
          "</svg>");
    ASSERT_EQ(image.shapes.count(), 6u);

    // Referred to before it was defined: opaque black, no gradient.
    EXPECT_EQ(pathAt(image, 0).gradient, nullptr);
    EXPECT_EQ(pathAt(image, 0).fill, rgba(0, 0, 0, 255));

    const VectorGradient& lin = gradientAt(image, 1);
    EXPECT_TRUE(lin.id().equals(u16("lin")));
    EXPECT_EQ(lin.paint.x0, 0.0f);
    // Percentages follow the axis: y1 is 10% of the viewport height 50, so 5. The radius of −1
    // marks a gradient as linear.
    EXPECT_EQ(lin.paint.y0, 5.0f);
    EXPECT_EQ(lin.paint.x1, 100.0f);  // the viewport's width
    EXPECT_EQ(lin.paint.y1, 0.0f);
    EXPECT_EQ(lin.paint.radius, -1.0f);
    EXPECT_EQ(lin.paint.e, 3.0f);  // not moved by the group transform
    EXPECT_EQ(lin.paint.f, 4.0f);
    // Four stops are written but the one without an offset is dropped. Offsets are clamped to
    // 0..1, so 2 becomes 1 and −1 becomes 0, and the stops keep document order without being
    // sorted.
    ASSERT_EQ(lin.paint.stops.size(), 3u);
    EXPECT_EQ(lin.paint.stops[0].offset, 0.5f);
    EXPECT_EQ(lin.paint.stops[0].color, rgba(255, 0, 0, 127));
    EXPECT_EQ(lin.paint.stops[1].offset, 1.0f);
    EXPECT_EQ(lin.paint.stops[1].color, rgba(0, 0, 0, 255));
    EXPECT_EQ(lin.paint.stops[2].offset, 0.0f);
    EXPECT_EQ(lin.paint.stops[2].color, rgba(0, 0, 0, 255));
    EXPECT_EQ(lin.inUse, 1);

    // Empty-element gradient: the stop after it belongs to nothing.
    const VectorGradient& rad = gradientAt(image, 2);
    EXPECT_EQ(rad.paint.stops.size(), 0u);
    EXPECT_EQ(rad.paint.x0, 50.0f);
    EXPECT_EQ(rad.paint.y0, 25.0f);
    // Half of the viewport height 50, not of its width 100. The explicit 50% of the next gradient
    // comes to the same 25.
    EXPECT_EQ(rad.paint.radius, 25.0f);
    EXPECT_EQ(rad.paint.a, 2.0f);  // gradientTransform="scale(2)"
    EXPECT_EQ(rad.paint.d, 2.0f);
    EXPECT_EQ(rad.inUse, 1);

    const VectorGradient& r2 = gradientAt(image, 3);
    EXPECT_EQ(r2.paint.x0, 10.0f);
    EXPECT_EQ(r2.paint.y0, 10.0f);
    EXPECT_EQ(r2.paint.radius, 25.0f);
    EXPECT_EQ(r2.inUse, 0);

    const VectorPathShape& p = pathAt(image, 4);
    EXPECT_EQ(p.gradient, &lin);
    // The index is the gradient's place in the list of all shapes, not a count among gradients.
    // The fill colour stays black and only its alpha, 127 for an opacity of 0.5, carries the
    // element's opacity.
    EXPECT_EQ(p.gradientIndex, 1);
    EXPECT_EQ(p.fill, rgba(0, 0, 0, 127));
    EXPECT_EQ(p.data.contours[0].startX, 100.0f);
    const VectorPathShape& c = pathAt(image, 5);
    EXPECT_EQ(c.gradient, &rad);
    EXPECT_EQ(c.gradientIndex, 2);
    EXPECT_EQ(c.fill, rgba(0, 0, 0, 255));
}

TEST(SvgElements, NestedGroupsPassDownFillAndTransform) {
    VectorImage image;
    parse(image,
          "<svg>"
          "<g fill=\"blue\" transform=\"translate(10,0)\">"
          "<rect width=\"1\" height=\"1\"/>"
          "<g fill=\"red\" transform=\"translate(1,0)\">"
          "<rect width=\"1\" height=\"1\"/>"
          "<g transform=\"rotate(5)\"><rect width=\"1\" height=\"1\" fill=\"#0f0\"/></g>"
          "</g>"
          "<g><rect width=\"1\" height=\"1\"/></g>"
          "<g transform=\"matrix(2 0 0 3 0 0)\"><circle cx=\"1\" cy=\"1\" r=\"1\"/></g>"
          "</g>"
          "<rect width=\"1\" height=\"1\"/>"
          "</svg>");
    // The shapes check both pushing and popping. The third has an unreadable transform on its
    // group and so keeps the inherited 10 + 1 = 11; the fourth is back at 10 and blue after the
    // red group ends; the last, outside all groups, is at 0 and black.
    ASSERT_EQ(image.shapes.count(), 6u);
    const float startX[] = {10, 11, 11, 10, 0, 0};
    const Color fills[] = {rgba(0, 0, 255, 255), rgba(255, 0, 0, 255), rgba(0, 255, 0, 255),
                           rgba(0, 0, 255, 255), rgba(0, 0, 255, 255), rgba(0, 0, 0, 255)};
    for (std::uint32_t i = 0; i < 6; ++i) {
        // Shape 4 is the circle in the scaled group, checked on its own below; its entry in startX
        // is only a placeholder.
        if (i != 4) {
            EXPECT_EQ(pathAt(image, i).data.contours[0].startX, startX[i]) << i;
        }
        EXPECT_EQ(pathAt(image, i).fill, fills[i]) << i;
    }
    // The scaled group: start (2, 1) → (10 + 4, 3); the radii are scaled but
    // not moved, so the ellipse stays centered on the mapped center (12, 3).
    const VectorPathShape& circle = pathAt(image, 4);
    EXPECT_EQ(circle.data.contours[0].startX, 14.0f);
    EXPECT_EQ(circle.data.contours[0].startY, 3.0f);
    EXPECT_EQ(circle.data.ellipses[0].rx, 2.0f);
    EXPECT_EQ(circle.data.ellipses[0].ry, 3.0f);
    expectSegment(circle, 0, 0, 3, 14, 3, 0);
}

TEST(SvgElements, MalformedXmlRaisesAndKeepsShapesSoFar) {
    VectorImage image;
    // The second rect has no quoted value for its height. The image is declared outside the
    // throwing call so that the first rect can be counted afterwards; the broken element itself
    // adds nothing.
    EXPECT_THROW(parse(image, "<svg><rect width=\"1\" height=\"1\"/><rect width=\"1\" height=</svg>"),
                 os::Exception);
    EXPECT_EQ(image.shapes.count(), 1u);
}

TEST(SvgElements, HostileInputStaysBounded) {
    // Deep nesting with a long inherited fill: the stacks hold indices, not
    // copies of the value.
    std::string text = "<svg><g fill=\"" + std::string(20000, 'x') + "\">";
    // Each level adds 1 to x, so the innermost rect starts at 20000. Whole numbers of this size
    // are exact in a float, so that sum can be compared without a tolerance.
    for (int i = 0; i < 20000; ++i) text += "<g transform=\"translate(1)\">";
    text += "<rect width=\"1\" height=\"1\"/>";
    for (int i = 0; i < 20000; ++i) text += "</g>";
    // Stray end tags pop nothing that is not there.
    text += "</g></g></g><rect width=\"1\" height=\"1\" fill=\"red\"/>";
    // Coordinates that a transform pushes past the float range are dropped.
    // Its gradient stays unused.
    text +=
        "<linearGradient id=\"hg\"/>"
        "<g transform=\"matrix(1e30 0 0 1e30 0 0)\"><g transform=\"matrix(1e30 0 0 1 0 0)\">"
        "<rect x=\"1\" width=\"1\" height=\"1\" fill=\"url(#hg)\"/></g></g>";
    // The width is past the float range, so it counts as absent and the rect is not created. The
    // nested matrices above reach 1e30 × 1e30 = 1e60, which fails only once the transforms are
    // combined. That leaves two rects and the gradient.
    text += "<rect width=\"1e39\" height=\"1\"/></svg>";
    VectorImage image;
    parse(image, text);
    ASSERT_EQ(image.shapes.count(), 3u);
    EXPECT_EQ(gradientAt(image, 2).inUse, 0);
    EXPECT_EQ(pathAt(image, 0).data.contours[0].startX, 20000.0f);
    EXPECT_EQ(pathAt(image, 0).fill, rgba(0, 0, 0, 255));  // "xxx…" is no colour
    EXPECT_EQ(pathAt(image, 1).fill, rgba(255, 0, 0, 255));
    EXPECT_EQ(pathAt(image, 1).data.contours[0].startX, 0.0f);
}

namespace {

// Finds the data beside this source file, whatever the working directory is. Without a slash in
// the file name, npos + 1 wraps to 0 and the path is simply relative.
std::string testdataPath(const char* name) {
    std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/') + 1) + "testdata/" + name;
}

// Binary mode keeps the bytes as they are, which PNG data needs. A file that cannot be opened
// gives an empty string and no error, so the failure shows up only when the contents are used.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Channel c (0 R, 1 G, 2 B, 3 A) of a premultiplied Argb32 pixel.
int channel(std::uint32_t v, int c) { return static_cast<int>((v >> (8 * c)) & 0xFF); }

}  // namespace

// Hand-written files of the subset rendered by another program: the
// reference comes from rsvg-convert at test time (straight alpha, read back
// premultiplied like our own output).  Antialiasing differs along edges
// (ours gives a full pixel 252 and lets a third of a pixel show past right
// and bottom edges), so the tolerance is: mean absolute difference over all
// channels below 3 levels; at least 95% of pixels with every channel within
// ±16 of the reference pixel; at least 99.5% within ±16 of the range of the
// reference's 3×3 neighbourhood.
TEST(SvgRendering, MatchesAnotherRendererWithinTolerance) {
    // An assertion and not a skip: on a machine without the program the test fails.
    ASSERT_TRUE(os::testing::programInstalled("rsvg-convert"));
    // Both renderers are given the same size, so their pixels can be compared one to one.
    const std::int32_t w = 128;
    const std::int32_t h = 96;
    const char* files[] = {"svg_shapes.svg", "svg_paths.svg", "svg_gradients.svg", "svg_opacity.svg",
                           "svg_transforms.svg"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string svg = testdataPath(name);
        // The process id keeps test runs going on at the same time from overwriting each other's
        // reference image.
        const std::string png =
            ::testing::TempDir() + "svg_ref_" + std::to_string(getpid()) + "_" + name + ".png";
        const std::string command = "rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) +
                                    " '" + svg + "' -o '" + png + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string pngBytes = readFile(png);
        // Removed as soon as the bytes are in memory, ahead of the assertions below that could
        // leave the test early.
        std::remove(png.c_str());
        os::CMemoryInputStream pngIn(pngBytes.data(), static_cast<std::uint32_t>(pngBytes.size()));
        std::unique_ptr<Surface> ref(PngFile::read(pngIn, nullptr, 1, Argb32));
        ASSERT_NE(ref, nullptr);
        ASSERT_EQ(ref->width, w);
        ASSERT_EQ(ref->height, h);

        // Through the loader, which tells SVG text from the binary form.
        const std::string text = readFile(svg);
        os::CMemoryInputStream svgIn(text.data(), static_cast<std::uint32_t>(text.size()));
        VectorImage image;
        VectorImage::load(image, svgIn);
        ASSERT_GT(image.shapes.count(), 0u);
        std::unique_ptr<Bitmap> ours(VectorImage::render(image, w, h, 0, 0.0f, 0.0f));
        ASSERT_EQ(ours->target->width, w);
        ASSERT_EQ(ours->target->height, h);

        // Per pixel: the plain difference, and whether every channel lies
        // within ±16 of the range the reference takes in the pixel's 3×3
        // neighbourhood (antialiased edges may sit up to a pixel apart;
        // inside a shape the range is one value, so this is ±16 there).
        auto refAt = [&](std::int32_t x, std::int32_t y, int c) {
            return channel(reinterpret_cast<const std::uint32_t*>(ref->row(y))[x], c);
        };
        std::uint64_t sum = 0;
        std::int32_t direct = 0;
        std::int32_t near = 0;
        for (std::int32_t y = 0; y < h; ++y) {
            const std::uint32_t* a = reinterpret_cast<const std::uint32_t*>(ours->target->row(y));
            for (std::int32_t x = 0; x < w; ++x) {
                bool directOk = true;
                bool nearOk = true;
                for (int c = 0; c < 4; ++c) {
                    const int v = channel(a[x], c);
                    const int d = std::abs(v - refAt(x, y, c));
                    sum += static_cast<std::uint64_t>(d);
                    if (d > 16) directOk = false;
                    // Starts as an empty range, so the first sample sets both ends. The window
                    // includes the pixel itself, so a pixel that passes the direct test passes
                    // this one as well.
                    int lo = 255;
                    int hi = 0;
                    // The window is cut off at the image borders: the corner pixel (0, 0) looks at
                    // four pixels, not nine.
                    for (std::int32_t yy = y > 0 ? y - 1 : 0; yy <= y + 1 && yy < h; ++yy) {
                        for (std::int32_t xx = x > 0 ? x - 1 : 0; xx <= x + 1 && xx < w; ++xx) {
                            const int r = refAt(xx, yy, c);
                            lo = r < lo ? r : lo;
                            hi = r > hi ? r : hi;
                        }
                    }
                    // With reference values from 40 to 200 around the pixel, 24 to 216 is
                    // accepted. One channel outside its range is enough to reject the pixel.
                    if (v < lo - 16 || v > hi + 16) nearOk = false;
                }
                direct += directOk ? 1 : 0;
                near += nearOk ? 1 : 0;
            }
        }
        const double pixels = static_cast<double>(w) * h;
        // Averaged over 12288 pixels with four channels each, 49152 samples, so a difference in a
        // single channel weighs only a quarter of one in all four.
        const double mean = static_cast<double>(sum) / (4.0 * pixels);
        // Of the 12288 pixels, at most 614 may miss the direct limit and at most 61 the
        // neighbourhood limit. These are expectations and not assertions, so one failing picture
        // does not stop the remaining ones from being compared.
        EXPECT_LT(mean, 3.0);
        EXPECT_GE(direct / pixels, 0.95) << "mean " << mean;
        EXPECT_GE(near / pixels, 0.995) << "mean " << mean;
    }
}

}  // namespace graphics
