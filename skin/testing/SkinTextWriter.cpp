/*
 * Builds the text of a skin file, section by section, in one growing string, and offers line-based
 * edits on such a text. Font size, weight and colour are picked from substrings of each name, and
 * the single-value queries go through the same pickers, so they agree with what the file says. The
 * edit functions keep no state: each call splits the text into lines again, finds its target and
 * changes the string in place, so line numbers and offsets taken before an edit may be stale after
 * it.
 */
#include "skin/testing/SkinTextWriter.h"

#include <cstdio>
#include <vector>

#include "skin/skinfile/SkinNames.h"
#include "skin/skinfile/SkinVocabulary.h"

namespace skin::testing {

namespace {

// Keeps the low byte of each UTF-16 unit, which is right for ASCII names only. The text must be
// non-null and end in a zero unit.
std::string ascii(const char16_t* text) {
    std::string out;
    for (; *text; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

std::string ascii(const os::String& text) { return ascii(text.c_str()); }

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Pads with zeros to at least the given number of digits and never cuts a longer value: 0x40 with
// 2 digits gives "0x40", with the default 6 it gives "0x000040".
std::string hex(std::uint32_t value, int digits = 6) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

// 0xRRGGBB by the role the name suggests; dark roles swap with light ones at night.
std::uint32_t colourFor(const std::string& name, std::int32_t index, bool night) {
    const std::uint32_t light = night ? 0x1E2328 : 0xF4F4F0;
    const std::uint32_t lighter = night ? 0x2A3036 : 0xFFFFFF;
    const std::uint32_t text = night ? 0xE6E6E6 : 0x1A1A1A;
    if (name == "BackgroundColor" || name == "DlgBgColor1" || name == "KbrdBgColor1") return light;
    if (name == "BackgroundColorMap" || name == "DlgBgColor2" || name == "KbrdBgColor2") return lighter;
    // The tests run from top to bottom and the first hit wins, so their order is part of the
    // result. A name with both "Text" and "Error" gets the text colour, and one with "Text" and
    // "Shadow" gets the text shadow here, not the outline colour further down.
    if (contains(name, "Text") || name == "SatellitesPageValueColor" || name == "SatellitesPageSatNrColor") {
        return contains(name, "Shadow") ? (night ? 0x000000 : 0xC8C8C8) : text;
    }
    if (contains(name, "Error") || contains(name, "OffRoad") || name == "PosCursorNoGPSColor") {
        return night ? 0xE05050 : 0xC0282D;
    }
    if (contains(name, "Success")) return night ? 0x50C070 : 0x2E8B40;
    // The 3D light is white, and half of it comes from all around: lit walls
    // and models keep their own colours, and walls turned from the light
    // stay short of black.
    if (name == "GLModelLightAmbient") return night ? 0x484848 : 0x808080;
    // Ambient and diffuse add up to 0xF0 per channel by day (0x80 + 0x70) and to 0x88 at night
    // (0x48 + 0x40), so the sum stays below 0xFF. Raise one only with an eye on the other.
    if (name == "GLLightDiffuse") return night ? 0x404040 : 0x707070;
    if (contains(name, "Outline") || contains(name, "Edge") || contains(name, "Shadow")) {
        return night ? 0x101010 : 0x404040;
    }
    if (contains(name, "Title")) return night ? 0x28406A : 0x3A64A8;
    if (contains(name, "URL") || contains(name, "Highlight") || contains(name, "Selection")) {
        return night ? 0x6FA8FF : 0x1F5FBF;
    }
    if (contains(name, "Separator") || contains(name, "Frame") || contains(name, "Lines")) {
        return night ? 0x505860 : 0xA0A0A0;
    }
    // Everything else: a spread of distinct, moderately saturated colours.
    const std::uint32_t hue = static_cast<std::uint32_t>(index) * 47u % 360u;
    // Each channel of a spread colour lies between lo and hi, so none of these comes out as black
    // or white. Since 47 and 360 share no factor, 360 consecutive indices give 360 different hues.
    const std::uint32_t hi = night ? 0xB0 : 0xD0, lo = night ? 0x30 : 0x50;
    // The middle channel climbs from lo towards hi within each third of the circle. Index 5 by
    // day: hue 235, 235 % 120 = 115, mid = 80 + 128 * 115 / 120 = 202 (0xCA); the second third
    // then gives 0x50D0CA.
    const std::uint32_t mid = lo + (hi - lo) * (hue % 120u) / 120u;
    switch (hue / 120u) {
    case 0:
        return hi << 16 | mid << 8 | lo;
    case 1:
        return lo << 16 | hi << 8 | mid;
    default:
        return mid << 16 | lo << 8 | hi;
    }
}

// The first match decides, so special names must be tested before general ones: "SpeedValue" and
// "Heading1" give 22 only because they come ahead of "Value" and "Heading", which give 17. A small
// title is 12, since "Small" is tested before "Title".
std::uint32_t fontSizeFor(const std::string& name) {
    if (contains(name, "Tiny")) return 10;
    if (contains(name, "Small") || contains(name, "Units") || contains(name, "Description")) return 12;
    if (contains(name, "Large") || contains(name, "Big") || contains(name, "Heading1") ||
        contains(name, "SpeedValue") || contains(name, "ManeuverValue")) {
        return 22;
    }
    if (contains(name, "Title") || contains(name, "Heading") || contains(name, "Value")) return 17;
    return 14;
}

// Weight is chosen apart from size: a name with "Small" and "Title" is 12 pixels and bold, and one
// that matches on "Button" alone is bold at the default 14.
bool boldFor(const std::string& name) {
    return contains(name, "Bold") || contains(name, "Title") || contains(name, "Heading") ||
           contains(name, "Value") || contains(name, "Button");
}

void line(std::string& out, const std::string& text) {
    out += text;
    out += '\n';
}

// The name stands alone on its line with "{" directly below it; findSection relies on exactly that
// shape. The table is indexed by the enum value, so both must keep the same order.
void open(std::string& out, Section section) {
    out += '\n';
    line(out, ascii(kSectionNames[static_cast<std::uint32_t>(section)]));
    line(out, "{");
}

void close(std::string& out) { line(out, "}"); }

}  // namespace

std::uint32_t skinFontPixels(std::string_view font) { return fontSizeFor(std::string(font)); }

bool skinFontBold(std::string_view font) { return boldFor(std::string(font)); }

// The name alone is not enough for the fallback colours, which depend on the index, so the table
// entry is looked up first. A night text shadow is 0x000000, so 0 does not by itself prove that
// the name is missing.
std::uint32_t skinColour(std::string_view name, bool night) {
    for (const IndexedName& colour : kColourNames)
        if (ascii(colour.name) == name) return colourFor(std::string(name), colour.index, night);
    return 0;
}

// The result depends only on the options and the name tables, so equal options give equal text.
std::string writeSkinFile(const SkinTextOptions& options) {
    const bool night = options.night;
    const std::string a = std::to_string(options.iconA);
    const std::string b = std::to_string(options.iconB);
    std::string out;
    line(out, "Orvalis Skin Version 2");
    line(out, night ? "# Night palette: dark backgrounds, light text."
                    : "# Day palette: light backgrounds, dark text.");

    open(out, Section::General);
    // GLFloorHeight (the fifth) is a storey of 3 m in centimetres: the tilted
    // view raises a building by it per storey of its height.
    // MapProgressBarHeight (the second) is the height of the status bar: the
    // progress bar's frame around its text.
    const std::uint32_t numbers[kGeneralIntegerCount] = {1, 32, 3, 2, 300, 1,    4,   4,
                                                         3, 2,  2, 1, 1,   0x40, 0x80};
    // Values and names are paired by position. If the count grew without a new value in the array,
    // the last names would silently be written with 0.
    for (std::uint32_t i = 0; i < kGeneralIntegerCount; ++i) {
        // The two opacities are written as two-digit hex, the other numbers as decimals such as
        // 300.
        const bool opacity = i == kInvisibleRouteOpacityId || i == kPassedRouteOpacityId;
        line(out, ascii(kGeneralIntegerNames[i]) + " " +
                      (opacity ? hex(numbers[i], 2) : std::to_string(numbers[i])));
    }
    // The two reals are written by index, not in a loop, so a further name in that table would
    // need its own line here.
    line(out, ascii(kGeneralRealNames[0]) + " 2.5");
    line(out, ascii(kGeneralRealNames[1]) + " 4.5");
    // A longer flag table needs a value added here: an element left out would be a null pointer,
    // which must not be appended to a string.
    const char* flags[kGeneralFlagCount] = {"true", "false", "false", "false"};
    for (std::uint32_t i = 0; i < kGeneralFlagCount; ++i)
        line(out, ascii(kGeneralFlagNames[i]) + " " + flags[i]);
    close(out);

    open(out, Section::Fonts);
    for (const IndexedName& font : kFontNames) {
        const std::string name = ascii(font.name);
        // A font called "Title" with no other matching part gives "Title 17 true true 1": size,
        // bold, then two fields that are the same for every font.
        line(out, name + " " + std::to_string(fontSizeFor(name)) + (boldFor(name) ? " true" : " false") +
                      " true 1");
    }
    close(out);

    open(out, Section::Colors);
    for (const IndexedName& colour : kColourNames) {
        const std::string name = ascii(colour.name);
        line(out, name + " " + hex(colourFor(name, colour.index, night)));
    }
    close(out);

    open(out, Section::Pens);
    for (const IndexedName& pen : kRouteStyleNames) {
        const std::string name = ascii(pen.name);
        const bool border = contains(name, "Border");
        // Adding 100 turns the fallback hue by 20 degrees (4700 % 360), so a pen and a named
        // colour of the same index differ: index 5 has hue 235 there and 255 here.
        std::uint32_t colour = colourFor(name, pen.index + 100, night);
        if (contains(name, "JamHigh")) colour = 0xD02020;
        if (contains(name, "JamMiddle")) colour = 0xE0A020;
        if (contains(name, "JamLow")) colour = 0x40B040;
        if (contains(name, "JamNo")) colour = 0x808080;
        // This comes after the jam colours so that it overrides them: the border of a jam pen gets
        // the border colour, not red or green.
        if (border) colour = night ? 0x000000 : 0x303030;
        line(out, name + " " + hex(colour) + (border ? " 8/4" : " 6/3"));
    }
    close(out);

    // Labels and halos swap between black and white with the palette, so label text keeps its
    // contrast in all the records below.
    const std::string labelColour = night ? "white" : "black";
    const std::string haloColour = night ? "black" : "white";

    open(out, Section::Polygons);
    line(out, hex(night ? 0x202830 : 0xEEEAE0));
    // Hex values and colour names such as gray or dkblue are mixed within one record, and "none"
    // fills some colour fields of its tail.
    line(out, "0x0001 0x000f -1 " + hex(night ? 0x2A4030 : 0xC8E6C0) + " " +
                  hex(night ? 0x1E3024 : 0xB0D8A8) + " gray " + labelColour + " " + haloColour +
                  " PolygonLabelFont 0 / none none none 0");
    line(out, "0x0010 0x001f -2 " + hex(night ? 0x1A2A44 : 0xA8C8F0) + " " +
                  hex(night ? 0x142038 : 0x90B8E8) + " dkblue " + labelColour + " " + haloColour +
                  " PolygonLabelFont 1 / blue none none 0");
    close(out);

    open(out, Section::Polylines);
    line(out, hex(night ? 0x707070 : 0x909090));
    // Between them the three records cover solid and dash, width pairs and a single width, and
    // slash lists of pure hex as well as hex mixed with names.
    line(out, "0x0001 0x0004 0x0000 0x0000 solid 6/3 " + hex(night ? 0xC09030 : 0xF8C848) + "/" +
                  hex(night ? 0xA07820 : 0xE0B040) + "/" + hex(night ? 0x806010 : 0xC09830) +
                  " 1/1 dkgray MediumPolylineFont " + labelColour + " " + haloColour + " true gray 0");
    line(out, "0x0005 0x000a 0x0000 0x0000 solid 4/2 " + hex(night ? 0x909090 : 0xFFFFFF) + "/" +
                  hex(night ? 0x808080 : 0xF0F0F0) + "/" + hex(night ? 0x707070 : 0xE0E0E0) +
                  " 1 gray SmallPolylineFont " + labelColour + " " + haloColour + " false gray 0");
    line(out, "0x0010 0x0012 0x0000 0x0000 dash 2 " + hex(night ? 0x8080A0 : 0x606080) +
                  "/dkgray/gray 1 none SmallPolylineFont " + labelColour + " " + haloColour +
                  " false gray 0");
    close(out);

    open(out, Section::Points);
    line(out, a + " " + b + " 24");
    // This record lists its codes with commas, while the next gives two codes without one.
    line(out, "0x2f00, 0x2f01, 0x2f02 " + a + " -1 -1 -1 -1 -1 false false PointLabelFont " + labelColour +
                  " " + haloColour + " false 0 24");
    // Six fields follow the codes in both records: one icon and five times -1 above, two icons and
    // four times -1 here. Keep that total when changing the icons.
    line(out, "0x2f10 0x2f1f " + b + " " + a + " -1 -1 -1 -1 true false PointLabelFont " + labelColour + " " +
                  haloColour + " false 1 24");
    close(out);

    open(out, Section::Events);
    line(out, "1 32 true");
    line(out, "2 32 false");
    close(out);

    open(out, Section::Warns);
    line(out, "1 32");
    close(out);

    open(out, Section::BrandPoints);
    // From the icon on, the fields match the comma-listed point record; a brand name and two codes
    // stand in front of them.
    line(out, "Fuel 0x2f01 0x0000 " + b + " -1 -1 -1 -1 -1 false false PointLabelFont " + labelColour + " " +
                  haloColour + " false 0 24");
    close(out);

    open(out, Section::PointsStarsRating);
    line(out, "4 0x2f00 0x0000 " + a + " -1 -1 -1 -1 -1 false false PointLabelFont " + labelColour + " " +
                  haloColour + " false 0 24");
    close(out);

    open(out, Section::InterfaceIcons);
    // The keyword records end in FS, NCA and NIA in turn, and only the one for points names icons.
    // The last record of the section has a comma list of codes in place of the keyword.
    line(out, "interfacepoints " + a + " " + b + " 24 24 FS");
    line(out, "interfacepolygons -1 -1 24 24 NCA");
    line(out, "interfacepolylines -1 -1 24 24 NIA");
    line(out, "0x0001, 0x0002 " + a + " -1 24 24 FS");
    close(out);

    open(out, Section::InterfaceBrandPoints);
    line(out, "Fuel 0x2f01 0x0000 " + a + " " + b + " 0 1 24 24");
    close(out);

    open(out, Section::Images3d);
    line(out, hex(night ? 0x505050 : 0xB0B0B0));
    line(out, "0x0010 0x0012 " + hex(night ? 0x404860 : 0x336699) + " 0x80 5 7");
    close(out);

    open(out, Section::GlFogs);
    line(out, "10 90 " + hex(night ? 0x101820 : 0xD8E0E8) + " 1 0");
    close(out);

    open(out, Section::Gl3dBuildingsOpacities);
    line(out, "50 80 0");
    close(out);
    return out;
}

namespace {

// Neighbouring lines share their offsets: the end of one is the begin of the next, so erasing
// begin to end takes the line break along and leaves no gap.
struct Line {
    std::size_t begin;  // offset of the first character
    std::size_t end;    // offset after the line end
};

// "a\nb" gives {0, 2} and {2, 3}: a last line without a line break still counts, a final line
// break adds no empty line, and empty text has no lines. The offsets hold only until the text
// changes.
std::vector<Line> splitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back({begin, end});
        begin = end;
    }
    return lines;
}

bool startsWith(const std::string& text, const Line& l, std::string_view prefix) {
    std::size_t p = l.begin;
    while (p < l.end && (text[p] == ' ' || text[p] == '\t')) ++p;
    // The length test keeps a prefix from matching across the line's end into the next line. An
    // empty prefix matches every line.
    return text.compare(p, prefix.size(), prefix) == 0 && p + prefix.size() <= l.end;
}

// Accepts LF and CRLF ends, but unlike startsWith it does not skip leading blanks, so an indented
// brace is no match.
bool isExactly(const std::string& text, const Line& l, std::string_view word) {
    std::string_view body(text.data() + l.begin, l.end - l.begin);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.remove_suffix(1);
    return body == word;
}

}  // namespace

// Only the start has to match, and the first line wins: "1 32" in a written file finds "1 32 true"
// of the events, not the later warning record. Use a longer prefix to tell such lines apart.
std::uint32_t lineOf(const std::string& text, std::string_view prefix) {
    const std::vector<Line> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (startsWith(text, lines[i], prefix)) return static_cast<std::uint32_t>(i + 1);
    }
    return 0;
}

std::uint32_t replaceLine(std::string& text, std::string_view prefix, std::string_view with) {
    const std::uint32_t number = lineOf(text, prefix);
    if (number == 0) return 0;
    const Line l = splitLines(text)[number - 1];
    // The whole line goes, its indentation and line end included, and the new one always ends in
    // LF. Line breaks inside the new text become extra lines.
    text.replace(l.begin, l.end - l.begin, std::string(with) + "\n");
    return number;
}

std::uint32_t insertAfter(std::string& text, std::string_view prefix, std::string_view added) {
    const std::uint32_t number = lineOf(text, prefix);
    if (number == 0) return 0;
    const Line l = splitLines(text)[number - 1];
    // The matched line must end in a line break, as every line from writeSkinFile does, for the
    // new text to start on a line of its own.
    text.insert(l.end, std::string(added) + "\n");
    return number + 1;
}

// Later lines move up by one, so the returned number afterwards belongs to the line that followed
// the removed one.
std::uint32_t removeLine(std::string& text, std::string_view prefix) {
    const std::uint32_t number = lineOf(text, prefix);
    if (number == 0) return 0;
    const Line l = splitLines(text)[number - 1];
    text.erase(l.begin, l.end - l.begin);
    return number;
}

namespace {
// Lines of the section's name, "{" and "}" (indices), or false.
bool findSection(const std::string& text, std::string_view name, std::size_t& nameLine, std::size_t& openLine,
                 std::size_t& closeLine) {
    // The three indices are set only on success, so callers must check the result before using
    // them.
    const std::vector<Line> lines = splitLines(text);
    // Written as i + 1 < size because size - 1 would wrap around for empty text.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!isExactly(text, lines[i], name) || !isExactly(text, lines[i + 1], "{")) continue;
        // The first "}" line closes the section; nested braces are not counted.
        for (std::size_t j = i + 2; j < lines.size(); ++j) {
            if (isExactly(text, lines[j], "}")) {
                nameLine = i;
                openLine = i + 1;
                closeLine = j;
                return true;
            }
        }
    }
    return false;
}
}  // namespace

bool replaceSection(std::string& text, std::string_view name, std::string_view body) {
    std::size_t nameLine, openLine, closeLine;
    if (!findSection(text, name, nameLine, openLine, closeLine)) return false;
    // Split before the edit, while the indices from findSection and the offsets still describe the
    // same text.
    const std::vector<Line> lines = splitLines(text);
    std::string replacement(body);
    // Without this line break the closing brace would be glued to the last record and no longer be
    // found as a line of its own. An empty body leaves "{" directly above "}".
    if (!replacement.empty() && replacement.back() != '\n') replacement += '\n';
    text.replace(lines[openLine].end, lines[closeLine].begin - lines[openLine].end, replacement);
    return true;
}

bool dropSection(std::string& text, std::string_view name) {
    std::size_t nameLine, openLine, closeLine;
    if (!findSection(text, name, nameLine, openLine, closeLine)) return false;
    const std::vector<Line> lines = splitLines(text);
    // The blank line that precedes the section in a written file stays behind.
    text.erase(lines[nameLine].begin, lines[closeLine].end - lines[nameLine].begin);
    return true;
}

}  // namespace skin::testing
