/*
 * Loads an icon font with its list of glyph names and turns a named glyph into either blended
 * pixels on a bitmap or the text of an SVG path. The constructor parses the names into code points
 * and opens the font through FreeType, and both outputs look their glyph up through the same
 * checked lookup. They also share one FreeType face, whose size, transform and glyph slot change
 * with use even though the methods are const, so calls on one object must not overlap.
 */
#include "tools/skinmaker/IconFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/raster/core/Surface.h"

namespace skin::maker {

struct IconFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string bytes;  // FreeType reads the face from memory it does not own
    // The face goes before the library it belongs to, and bytes is destroyed only after this body,
    // so FreeType still has its memory while closing. The null checks cover a constructor that
    // threw halfway.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the icon font's file " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Both forms the packages ship: "name": e8b6, (a style sheet's map) and
// name e8b6 (a plain list).
std::map<std::string, std::uint32_t> parseCodepoints(const std::string& text) {
    std::map<std::string, std::uint32_t> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Blanking the punctuation reduces both forms to a name, blanks and hex digits, so one
        // scan serves them.
        for (char& c : line)
            if (c == '"' || c == ':' || c == ',' || c == '\t' || c == '\r') c = ' ';
        std::size_t b = line.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        std::size_t e = b;
        while (e < line.size() && nameChar(line[e])) ++e;
        // Drops lines with no leading name, such as a lone brace, and names that end the line or
        // run into another character.
        if (e == b || e >= line.size() || line[e] != ' ') continue;
        const std::string name = line.substr(b, e - b);
        const std::size_t h = line.find_first_not_of(' ', e);
        if (h == std::string::npos) continue;
        std::size_t hEnd = h;
        while (hEnd < line.size() && std::isxdigit(static_cast<unsigned char>(line[hEnd]))) ++hEnd;
        // Four to six digits, then a blank or the line's end. The upper limit also keeps the value
        // within 32 bits.
        if (hEnd - h < 4 || hEnd - h > 6 || (hEnd < line.size() && line[hEnd] != ' ')) continue;
        // emplace keeps the first entry when a name is repeated.
        out.emplace(name, static_cast<std::uint32_t>(std::stoul(line.substr(h, hEnd - h), nullptr, 16)));
    }
    return out;
}

// Swaps red and blue, as the surface keeps red in the lowest byte: 0xFF112233 becomes 0xFF332211.
std::uint32_t pixelOf(std::uint32_t argb) {
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// Straight-alpha "over": the surfaces hold unmultiplied colour, as the PNG
// writer stores it.
void over(std::uint32_t& dst, std::uint32_t ink, unsigned coverage) {
    const unsigned sa = ((ink >> 24) * coverage + 127) / 255;
    // Besides saving work, this keeps oa above zero for the division below.
    if (sa == 0) return;
    const unsigned da = dst >> 24;
    const unsigned oa = sa + da * (255 - sa) / 255;
    const std::uint32_t src = pixelOf(ink);
    std::uint32_t out = static_cast<std::uint32_t>(oa) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        // Each colour is weighted by its own alpha and divided by the result's, so ink over a
        // clear pixel keeps its full colour and only the alpha is partial.
        const unsigned c = (s * sa + d * da * (255 - sa) / 255 + oa / 2) / oa;
        // oa is rounded down, so the quotient can pass 255: white with sa 1 over white with da 1
        // gives oa 1 and c 509.
        out |= std::min(c, 255u) << shift;
    }
    dst = out;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s(text);
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The point has stopped the zero trimming, so 10.000 ends as 10 and not 1.
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

struct PathSink {
    std::string d;
    double scale, dx, dy, unit;  // unit: font units per design-grid unit
    double top;                  // the design square's top in font units
    std::string at(const FT_Vector* p) const {
        // Font y runs up and SVG y runs down, hence the subtraction from top. With 960 units to
        // the em, unit is 40 and the point (480, 960) becomes (12, 0).
        const double u = static_cast<double>(p->x) / unit, v = (top - static_cast<double>(p->y)) / unit;
        return number(u * scale + dx) + " " + number(v * scale + dy);
    }
};

int moveTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<PathSink*>(user);
    // FreeType reports no end of a contour, so each new one closes the one before; svgPath closes
    // the last.
    if (!sink->d.empty()) sink->d += "Z";
    sink->d += "M" + sink->at(to);
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<PathSink*>(user);
    sink->d += "L" + sink->at(to);
    return 0;
}
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<PathSink*>(user);
    sink->d += "Q" + sink->at(control) + " " + sink->at(to);
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* sink = static_cast<PathSink*>(user);
    sink->d += "C" + sink->at(c1) + " " + sink->at(c2) + " " + sink->at(to);
    return 0;
}

}  // namespace

IconFont::IconFont(const std::string& fontFile, const std::string& codepointsFile)
    : face_(std::make_unique<Face>()), codepoints_(parseCodepoints(readFile(codepointsFile))) {
    if (codepoints_.empty()) throw std::runtime_error("no glyph names in " + codepointsFile);
    face_->bytes = readFile(fontFile);
    if (FT_Init_FreeType(&face_->library) != 0) throw std::runtime_error("FreeType does not start");
    // Reads straight from bytes, which must stay unchanged from here on.
    if (FT_New_Memory_Face(face_->library, reinterpret_cast<const FT_Byte*>(face_->bytes.data()),
                           static_cast<FT_Long>(face_->bytes.size()), 0, &face_->face) != 0 ||
        !FT_IS_SCALABLE(face_->face))
        throw std::runtime_error("FreeType cannot open the icon font " + fontFile);
}

// Defaulted here, where Face is complete, because the unique_ptr has to delete it.
IconFont::~IconFont() = default;

bool IconFont::has(const std::string& glyph) const {
    const auto found = codepoints_.find(glyph);
    // A name can be listed without the font holding its glyph; FreeType answers index 0 then.
    return found != codepoints_.end() && FT_Get_Char_Index(face_->face, found->second) != 0;
}

std::uint32_t IconFont::codepoint(const std::string& glyph) const {
    if (!has(glyph)) throw std::runtime_error("the icon font has no glyph \"" + glyph + "\"");
    return codepoints_.at(glyph);
}

void IconFont::draw(graphics::Bitmap& bmp, int x, int y, int side, const std::string& glyph,
                    std::uint32_t ink, double degrees) const {
    FT_Face face = face_->face;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(side)) != 0)
        throw std::runtime_error("FreeType cannot size \"" + glyph + "\"");
    // FreeType turns about the origin (y up, in 1/64 pixel): the shift puts
    // the square's middle back where it was.
    const double a = -degrees * 3.14159265358979323846 / 180.0;
    // Half the side in 1/64 pixel: 768 for a side of 24. The angle was negated above, so positive
    // degrees turn clockwise on screen.
    const double c = std::cos(a), sn = std::sin(a), half = side * 32.0;
    // Matrix entries are 16.16 fixed point, where 65536 is 1.
    FT_Matrix turn{static_cast<FT_Fixed>(std::lround(c * 65536)),
                   static_cast<FT_Fixed>(std::lround(-sn * 65536)),
                   static_cast<FT_Fixed>(std::lround(sn * 65536)),
                   static_cast<FT_Fixed>(std::lround(c * 65536))};
    FT_Vector shift{static_cast<FT_Pos>(std::lround(half - (c * half - sn * half))),
                    static_cast<FT_Pos>(std::lround(half - (sn * half + c * half)))};
    FT_Set_Transform(face, &turn, &shift);
    const bool rendered = FT_Load_Char(face, codepoint(glyph), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0;
    // Reset before the check below, so that a failed render does not leave the shared face turned
    // for the next load.
    FT_Set_Transform(face, nullptr, nullptr);
    if (!rendered || face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        throw std::runtime_error("FreeType cannot render \"" + glyph + "\"");
    // The design square's top lies an em above the baseline: the glyphs
    // stand on it and fill the em.
    const FT_GlyphSlot slot = face->glyph;
    const int left = x + slot->bitmap_left;
    // bitmap_top counts up from the baseline, which lies at y + side: with y 10, side 24 and
    // bitmap_top 22 the first row lands on 12.
    const int top = y + side - slot->bitmap_top;
    graphics::Surface& s = *bmp.target;
    for (unsigned row = 0; row < slot->bitmap.rows; ++row)
        for (unsigned col = 0; col < slot->bitmap.width; ++col) {
            const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
            // Parts of the glyph outside the surface are cut off, so x and y may be negative.
            if (px < 0 || py < 0 || px >= s.width || py >= s.height) continue;
            const unsigned coverage =
                slot->bitmap.buffer[row * static_cast<unsigned>(slot->bitmap.pitch) + col];
            if (coverage != 0) over(*s.pixel32(px, py), ink, coverage);
        }
}

std::string IconFont::svgPath(const std::string& glyph, double scale, double dx, double dy) const {
    FT_Face face = face_->face;
    // Unscaled loading gives coordinates in font units, whatever pixel size draw set last.
    if (FT_Load_Char(face, codepoint(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        throw std::runtime_error("FreeType has no outline of \"" + glyph + "\"");
    PathSink sink;
    sink.scale = scale;
    sink.dx = dx;
    sink.dy = dy;
    // Divides the em into a grid of 24, so scale 1 yields a path for a 24 by 24 box before dx and
    // dy move it.
    sink.unit = static_cast<double>(face->units_per_EM) / 24.0;
    sink.top = static_cast<double>(face->units_per_EM);
    // Zeroed shift and delta make FreeType pass the coordinates through unaltered.
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    // A glyph without contours, such as a blank, leaves the path empty and is refused too.
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0 || sink.d.empty())
        throw std::runtime_error("FreeType cannot trace \"" + glyph + "\"");
    return sink.d + "Z";
}

}  // namespace skin::maker
