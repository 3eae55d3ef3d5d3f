#include "tools/skinmaker/SkinArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/VectorImage.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/raster/debug/SaveSurface.h"

namespace skin::maker {
namespace {

using Argb = std::uint32_t;  // 0xAARRGGBB as written in the tables below

// The pixel word of an Argb32 surface keeps red in its low byte.
std::uint32_t pixelOf(Argb c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

std::string hex(Argb c) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s = "#";
    for (int shift = 20; shift >= 0; shift -= 4) s += kDigits[(c >> shift) & 0xF];
    return s;
}

Argb darker(Argb c, int percent) {
    auto ch = [&](int shift) { return ((c >> shift) & 0xFFu) * static_cast<unsigned>(100 - percent) / 100u; };
    return (c & 0xFF000000u) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

Argb greyed(Argb c) {
    const unsigned y = (((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF)) / 10;
    const unsigned g = (y + 0xC0) / 2;
    return (c & 0xFF000000u) | (g << 16) | (g << 8) | g;
}

bool startsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The name without folder, extension and state suffix, and its state.
struct Stem {
    std::string base;
    bool pressed = false;
    bool disabled = false;
    bool active = false;
};

Stem stemOf(const std::string& name) {
    Stem s;
    s.base = name.substr(0, name.find('.'));
    for (bool again = true; again;) {
        again = false;
        if (s.base.size() > 2 && s.base.compare(s.base.size() - 2, 2, "_p") == 0) {
            s.pressed = true;
            s.base.resize(s.base.size() - 2);
            again = true;
        } else if (s.base.size() > 2 && s.base.compare(s.base.size() - 2, 2, "_d") == 0) {
            s.disabled = true;
            s.base.resize(s.base.size() - 2);
            again = true;
        } else if (s.base.size() > 7 && s.base.compare(s.base.size() - 7, 7, "_active") == 0) {
            s.active = true;
            s.base.resize(s.base.size() - 7);
            again = true;
        }
    }
    return s;
}

std::vector<std::string> wordsOf(const std::string& stem) {
    std::vector<std::string> words;
    std::string w;
    for (char c : stem) {
        if (c == '_' || c == '-') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

// --- Palettes -------------------------------------------------------------

struct FrameLook {
    Argb face;
    Argb border;
    Argb text;  // 0: the widget's default (white)
};

struct Palette {
    FrameLook panel, title, button, field, selected;
    Argb accent;
    Argb progress;             // the done part of a progress bar, under the panel's text
    Argb allocated, reserved;  // the storage bar's two fills, under the same text
};

const Palette kDay = {
    {0xFFF4F4F2, 0xFFA0A4AA, 0xFF202020},  // panels, lists, balloons: dark text
    {0xFF1E4E96, 0xFF143A72, 0},           // title bars: white text
    {0xFF1E64C8, 0xFF174E9C, 0},           // buttons: white text
    {0xFFFFFFFF, 0xFF7C8591, 0xFF202020},  // edit boxes
    {0xFF1E64C8, 0xFF174E9C, 0},           // pressed list items
    0xFF1E64C8,
    0xFFA8DDB5,
    0xFF3C82E6,
    0xFFF2A93B,
};

const Palette kNight = {
    {0xFF1C1F24, 0xFF4A505A, 0xFFE0E0E0},
    {0xFF12263F, 0xFF2E4A6E, 0},
    {0xFF2F6DB5, 0xFF4A90E2, 0},
    {0xFF2A2E35, 0xFF5C6470, 0xFFE0E0E0},
    {0xFF2F6DB5, 0xFF4A90E2, 0},
    0xFF4A90E2,
    0xFF1F6B40,
    0xFF2F6DB5,
    0xFFB8791A,
};

// Icon faces: distinct hues that carry white symbols well.
const Argb kHues[] = {0xFF1E64C8, 0xFF2E8B57, 0xFFC0392B, 0xFF8E44AD, 0xFFD35400, 0xFF16808A,
                      0xFF7F8C8D, 0xFFB7950B, 0xFF2C3E50, 0xFFAD1457, 0xFF1565C0, 0xFF558B2F};

Argb hueOf(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return kHues[h % (sizeof kHues / sizeof kHues[0])];
}

// --- A 5 x 7 letter face, column by column, bit 0 the top row -------------

const std::uint8_t kLetters[36][5] = {
    {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00}, {0x72, 0x49, 0x49, 0x49, 0x46},
    {0x21, 0x41, 0x49, 0x4D, 0x33}, {0x18, 0x14, 0x12, 0x7F, 0x10}, {0x27, 0x45, 0x45, 0x45, 0x39},
    {0x3C, 0x4A, 0x49, 0x49, 0x31}, {0x41, 0x21, 0x11, 0x09, 0x07}, {0x36, 0x49, 0x49, 0x49, 0x36},
    {0x46, 0x49, 0x49, 0x29, 0x1E}, {0x7C, 0x12, 0x11, 0x12, 0x7C}, {0x7F, 0x49, 0x49, 0x49, 0x36},
    {0x3E, 0x41, 0x41, 0x41, 0x22}, {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41},
    {0x7F, 0x09, 0x09, 0x09, 0x01}, {0x3E, 0x41, 0x49, 0x49, 0x7A}, {0x7F, 0x08, 0x08, 0x08, 0x7F},
    {0x00, 0x41, 0x7F, 0x41, 0x00}, {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41},
    {0x7F, 0x40, 0x40, 0x40, 0x40}, {0x7F, 0x02, 0x1C, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F},
    {0x3E, 0x41, 0x41, 0x41, 0x3E}, {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E},
    {0x7F, 0x09, 0x19, 0x29, 0x46}, {0x26, 0x49, 0x49, 0x49, 0x32}, {0x01, 0x01, 0x7F, 0x01, 0x01},
    {0x3F, 0x40, 0x40, 0x40, 0x3F}, {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x3F, 0x40, 0x38, 0x40, 0x3F},
    {0x63, 0x14, 0x08, 0x14, 0x63}, {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43},
};

const std::uint8_t* letterColumns(char c) {
    if (c >= '0' && c <= '9') return kLetters[c - '0'];
    if (c >= 'a' && c <= 'z') return kLetters[10 + c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetters[10 + c - 'A'];
    return nullptr;
}

// SVG rectangles spelling text (up to three characters) centred on a 24 x 24 grid.
std::string svgText(const std::string& text, Argb colour) {
    const int n = static_cast<int>(std::min<std::size_t>(text.size(), 3));
    if (n == 0) return "";
    const float cell = n == 1 ? 2.4f : n == 2 ? 1.9f : 1.3f;
    const float width = cell * (6.0f * static_cast<float>(n) - 1.0f);
    const float x0 = 12.0f - width / 2.0f;
    const float y0 = 12.0f - cell * 3.5f;
    std::string svg;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* cols = letterColumns(text[static_cast<std::size_t>(i)]);
        if (!cols) continue;
        for (int cx = 0; cx < 5; ++cx)
            for (int cy = 0; cy < 7; ++cy)
                if (cols[cx] & (1u << cy)) {
                    const float x = x0 + (static_cast<float>(i) * 6.0f + static_cast<float>(cx)) * cell;
                    const float y = y0 + static_cast<float>(cy) * cell;
                    svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                           std::to_string(cell + 0.05f) + "\" height=\"" + std::to_string(cell + 0.05f) +
                           "\" fill=\"" + hex(colour) + "\"/>";
                }
    }
    return svg;
}

// --- Symbols on a 24 x 24 grid: "F" marks the symbol colour, "B" the face --

struct Symbol {
    const char* key;  // a word of the name, or a part of it (4 letters or more)
    const char* svg;
};

const Symbol kSymbols[] = {
    {"zoomin", "<path d='M10 4h4v6h6v4h-6v6h-4v-6H4v-4h6z' fill='F'/>"},
    {"zoomout", "<path d='M4 10h16v4H4z' fill='F'/>"},
    {"plus", "<path d='M10 4h4v6h6v4h-6v6h-4v-6H4v-4h6z' fill='F'/>"},
    {"add", "<path d='M10 4h4v6h6v4h-6v6h-4v-6H4v-4h6z' fill='F'/>"},
    {"minus", "<path d='M4 10h16v4H4z' fill='F'/>"},
    {"find",
     "<circle cx='10' cy='10' r='7' fill='F'/><circle cx='10' cy='10' r='4' fill='B'/>"
     "<polygon points='14,16 16,14 22,20 20,22' fill='F'/>"},
    {"search",
     "<circle cx='10' cy='10' r='7' fill='F'/><circle cx='10' cy='10' r='4' fill='B'/>"
     "<polygon points='14,16 16,14 22,20 20,22' fill='F'/>"},
    {"settings",
     "<polygon points='12,1 14,5 19,4 18,9 23,12 18,15 19,20 14,19 12,23 10,19 5,20 6,15 1,12 6,9 5,4 10,5'"
     " fill='F'/><circle cx='12' cy='12' r='3.5' fill='B'/>"},
    {"options",
     "<polygon points='12,1 14,5 19,4 18,9 23,12 18,15 19,20 14,19 12,23 10,19 5,20 6,15 1,12 6,9 5,4 10,5'"
     " fill='F'/><circle cx='12' cy='12' r='3.5' fill='B'/>"},
    {"home", "<polygon points='12,3 22,12 19,12 19,21 14,21 14,15 10,15 10,21 5,21 5,12 2,12' fill='F'/>"},
    {"day",
     "<circle cx='12' cy='12' r='5' fill='F'/><path d='M11 1h2v4h-2zM11 19h2v4h-2zM1 11h4v2H1zM19 11h4v2h-4z'"
     " fill='F'/>"},
    {"night", "<circle cx='12' cy='12' r='9' fill='F'/><circle cx='16' cy='9' r='8' fill='B'/>"},
    {"fav", "<polygon points='12,2 15,9 22,9 16,14 18,21 12,17 6,21 8,14 2,9 9,9' fill='F'/>"},
    {"star", "<polygon points='12,2 15,9 22,9 16,14 18,21 12,17 6,21 8,14 2,9 9,9' fill='F'/>"},
    {"back", "<polygon points='2,12 11,4 11,9 22,9 22,15 11,15 11,20' fill='F'/>"},
    {"prev", "<polygon points='4,12 15,3 15,21' fill='F'/>"},
    {"left", "<polygon points='4,12 15,3 15,21' fill='F'/>"},
    {"next", "<polygon points='20,12 9,3 9,21' fill='F'/>"},
    {"right", "<polygon points='20,12 9,3 9,21' fill='F'/>"},
    {"top", "<polygon points='12,4 21,15 3,15' fill='F'/>"},
    {"bottom", "<polygon points='12,20 21,9 3,9' fill='F'/>"},
    {"cancel", "<polygon points='5,2 12,9 19,2 22,5 15,12 22,19 19,22 12,15 5,22 2,19 9,12 2,5' fill='F'/>"},
    {"close", "<polygon points='5,2 12,9 19,2 22,5 15,12 22,19 19,22 12,15 5,22 2,19 9,12 2,5' fill='F'/>"},
    {"delete", "<path d='M4 5h16v3H4zM9 2h6v3H9zM6 9h12l-1 13H7z' fill='F'/>"},
    {"exit",
     "<path d='M3 3h10v4h-3v10h3v4H3z' fill='F'/><polygon points='22,12 15,6 15,10 9,10 9,14 15,14 15,18' "
     "fill='F'/>"},
    {"edit", "<polygon points='3,21 4,16 16,4 20,8 8,20' fill='F'/>"},
    {"map",
     "<polygon points='2,5 8,3 16,6 22,4 22,19 16,21 8,18 2,20' fill='F'/><path d='M8 3h1v15H8zM15 "
     "6h1v15h-1z' fill='B'/>"},
    {"sound",
     "<polygon points='3,9 7,9 13,3 13,21 7,15 3,15' fill='F'/><path d='M16 8h2v8h-2zM20 5h2v14h-2z' "
     "fill='F'/>"},
    {"sounds",
     "<polygon points='3,9 7,9 13,3 13,21 7,15 3,15' fill='F'/><path d='M16 8h2v8h-2zM20 5h2v14h-2z' "
     "fill='F'/>"},
    {"volume",
     "<polygon points='3,9 7,9 13,3 13,21 7,15 3,15' fill='F'/><path d='M16 8h2v8h-2zM20 5h2v14h-2z' "
     "fill='F'/>"},
    {"play", "<polygon points='6,3 20,12 6,21' fill='F'/>"},
    {"pause", "<path d='M5 3h5v18H5zM14 3h5v18h-5z' fill='F'/>"},
    {"stop", "<path d='M4 4h16v16H4z' fill='F'/>"},
    {"info",
     "<circle cx='12' cy='12' r='10' fill='F'/><path d='M10.5 10h3v9h-3z' fill='B'/><circle cx='12' cy='6.5' "
     "r='1.8' fill='B'/>"},
    {"warn", "<polygon points='12,2 23,21 1,21' fill='F'/><path d='M11 8h2v7h-2zM11 17h2v2h-2z' fill='B'/>"},
    {"warning",
     "<polygon points='12,2 23,21 1,21' fill='F'/><path d='M11 8h2v7h-2zM11 17h2v2h-2z' fill='B'/>"},
    {"camera", "<path d='M2 7h5l2-3h6l2 3h5v13H2z' fill='F'/><circle cx='12' cy='13' r='4' fill='B'/>"},
    {"phone", "<path d='M7 2h10v20H7z' fill='F'/><path d='M9 4h6v13H9z' fill='B'/>"},
    {"folder", "<path d='M2 5h8l2 2h10v13H2z' fill='F'/>"},
    {"download", "<polygon points='12,21 4,12 9,12 9,3 15,3 15,12 20,12' fill='F'/>"},
    {"upload", "<polygon points='12,3 4,12 9,12 9,21 15,21 15,12 20,12' fill='F'/>"},
    {"refresh",
     "<circle cx='12' cy='12' r='9' fill='F'/><circle cx='12' cy='12' r='5.5' fill='B'/>"
     "<polygon points='12,0 20,6 12,9' fill='F'/><path d='M13 2h10v6H13z' fill='B'/>"},
    {"gps",
     "<circle cx='12' cy='12' r='9' fill='F'/><circle cx='12' cy='12' r='6' fill='B'/><circle cx='12' "
     "cy='12' r='3' fill='F'/>"},
    {"compass",
     "<polygon points='12,2 16,12 12,22 8,12' fill='F'/><polygon points='12,12 16,12 12,22 8,12' fill='B'/>"},
    {"route",
     "<circle cx='6' cy='18' r='3' fill='F'/><circle cx='18' cy='6' r='3' fill='F'/><polygon points='6,17 "
     "17,5 19,7 8,19' fill='F'/>"},
    {"car",
     "<path d='M3 11l3-6h12l3 6v7H3z' fill='F'/><path d='M7 7h10l2 4H5z' fill='B'/><circle cx='7' cy='18' "
     "r='2.5' fill='F'/><circle cx='17' cy='18' r='2.5' fill='F'/>"},
    {"jam",
     "<path d='M3 11l3-6h12l3 6v7H3z' fill='F'/><path d='M7 7h10l2 4H5z' fill='B'/><circle cx='7' cy='18' "
     "r='2.5' fill='F'/><circle cx='17' cy='18' r='2.5' fill='F'/>"},
    {"person", "<circle cx='12' cy='6' r='4' fill='F'/><path d='M4 22c0-6 4-10 8-10s8 4 8 10z' fill='F'/>"},
    {"friends",
     "<circle cx='8' cy='7' r='3.5' fill='F'/><circle cx='16' cy='7' r='3.5' fill='F'/><path d='M1 21c0-5 "
     "3-9 7-9s7 4 7 9zM9 21c0-5 3-9 7-9s7 4 7 9z' fill='F'/>"},
    {"chat", "<path d='M2 4h20v12H9l-5 5v-5H2z' fill='F'/>"},
    {"sms", "<path d='M2 5h20v14H2z' fill='F'/><polygon points='3,6 12,13 21,6 21,8 12,15 3,8' fill='B'/>"},
    {"lock",
     "<path d='M5 11h14v11H5z' fill='F'/><path d='M7 11V7a5 5 0 0 1 10 0v4h-3V7a2 2 0 0 0-4 0v4z' "
     "fill='F'/>"},
    {"clock",
     "<circle cx='12' cy='12' r='10' fill='F'/><circle cx='12' cy='12' r='8' fill='B'/><path d='M11 "
     "5h2v8h-2zM11 11h6v2h-6z' fill='F'/>"},
    {"time",
     "<circle cx='12' cy='12' r='10' fill='F'/><circle cx='12' cy='12' r='8' fill='B'/><path d='M11 "
     "5h2v8h-2zM11 11h6v2h-6z' fill='F'/>"},
    {"battery",
     "<path d='M2 7h17v10H2zM19 10h3v4h-3z' fill='F'/><path d='M4 9h13v6H4z' fill='B'/><path d='M5 "
     "10h8v4H5z' fill='F'/>"},
    {"weather",
     "<circle cx='9' cy='10' r='5' fill='F'/><circle cx='15' cy='11' r='6' fill='F'/><path d='M4 12h16v5H4z' "
     "fill='F'/>"},
    {"cloud",
     "<circle cx='9' cy='10' r='5' fill='F'/><circle cx='15' cy='11' r='6' fill='F'/><path d='M4 12h16v5H4z' "
     "fill='F'/>"},
    {"rain",
     "<circle cx='9' cy='8' r='4' fill='F'/><circle cx='15' cy='9' r='5' fill='F'/><path d='M4 10h16v4H4zM6 "
     "17h2v4H6zM11 17h2v4h-2zM16 17h2v4h-2z' fill='F'/>"},
    {"snow",
     "<path d='M11 2h2v20h-2zM2 11h20v2H2z' fill='F'/><polygon points='4,5 5,4 20,19 19,20' "
     "fill='F'/><polygon points='19,4 20,5 5,20 4,19' fill='F'/>"},
    {"sun",
     "<circle cx='12' cy='12' r='5' fill='F'/><path d='M11 1h2v4h-2zM11 19h2v4h-2zM1 11h4v2H1zM19 "
     "11h4v2h-4z' fill='F'/>"},
    // The weather pictures of the forecasts ("weather_<kind>[_sm|_map]").
    {"fair",
     "<circle cx='8' cy='8' r='5' fill='F'/><path d='M7 0h2v2H7zM0 7h2v2H0z' fill='F'/><circle cx='15' "
     "cy='15' r='5' fill='F'/><path d='M8 16h14v5H8z' fill='F'/>"},
    {"clear",
     "<circle cx='12' cy='12' r='5' fill='F'/><path d='M11 1h2v4h-2zM11 19h2v4h-2zM1 11h4v2H1zM19 "
     "11h4v2h-4z' fill='F'/>"},
    {"claudy",
     "<circle cx='9' cy='10' r='5' fill='F'/><circle cx='15' cy='11' r='6' fill='F'/><path d='M4 12h16v5H4z' "
     "fill='F'/>"},
    {"dull",
     "<circle cx='8' cy='9' r='5' fill='F'/><circle cx='16' cy='9' r='6' fill='F'/><path d='M2 11h20v7H2z' "
     "fill='F'/>"},
    {"cloudburst",
     "<circle cx='9' cy='7' r='4' fill='F'/><circle cx='15' cy='8' r='5' fill='F'/><path d='M4 9h16v4H4zM5 "
     "15h2v7H5zM9 15h2v7H9zM13 15h2v7h-2zM17 15h2v7h-2z' fill='F'/>"},
    {"storm",
     "<circle cx='9' cy='7' r='4' fill='F'/><circle cx='15' cy='8' r='5' fill='F'/><path d='M4 9h16v4H4z' "
     "fill='F'/><polygon points='12,14 8,19 11,19 9,23 15,17 12,17 14,14' fill='F'/>"},
    {"list", "<path d='M3 4h18v3H3zM3 10h18v3H3zM3 16h18v3H3z' fill='F'/>"},
    {"menu", "<path d='M3 4h18v3H3zM3 10h18v3H3zM3 16h18v3H3z' fill='F'/>"},
    {"globe", "<circle cx='12' cy='12' r='10' fill='F'/><path d='M11 3h2v18h-2zM3 11h18v2H3z' fill='B'/>"},
    {"copy", "<path d='M8 2h12v14H8z' fill='F'/><path d='M4 7h3v12h10v3H4z' fill='F'/>"},
    {"paste", "<path d='M5 4h14v18H5z' fill='F'/><path d='M9 2h6v4H9z' fill='B'/>"},
    {"calendar",
     "<path d='M3 5h18v16H3z' fill='F'/><path d='M5 10h14v9H5z' fill='B'/><path d='M7 2h2v5H7zM15 2h2v5h-2z' "
     "fill='F'/>"},
    {"fuel",
     "<path d='M4 3h10v18H4z' fill='F'/><path d='M6 5h6v5H6z' fill='B'/><path d='M15 8h2l3 3v8h-2v-7l-3-2z' "
     "fill='F'/>"},
    {"parking",
     "<path d='M3 3h18v18H3z' fill='F'/><path d='M8 6h5a4 4 0 0 1 0 8h-2v4H8zM11 9v2h2a1 1 0 0 0 0-2z' "
     "fill='B'/>"},
    {"track", "<path d='M2 11h20v2H2z' fill='F'/><circle cx='12' cy='12' r='4' fill='F'/>"},
    {"keyboard",
     "<path d='M2 6h20v12H2z' fill='F'/><path d='M4 8h2v2H4zM8 8h2v2H8zM12 8h2v2h-2zM16 8h2v2h-2zM6 "
     "14h12v2H6z' fill='B'/>"},
    {"earth",
     "<circle cx='12' cy='12' r='11.5' fill='F'/><circle cx='12' cy='12' r='10' fill='B'/>"
     "<circle cx='12' cy='12' r='5' fill='F'/><circle cx='12' cy='12' r='4' fill='B'/>"
     "<path d='M11.5 0.5h1v23h-1zM0.5 11.5h23v1h-23z' fill='F'/>"},
    {"satelities", "<path d='M9 9h6v6H9z' fill='F'/><path d='M1 10h7v4H1zM16 10h7v4h-7z' fill='F'/>"},
    {"poi", "<path d='M12 22l-6-9a7 7 0 1 1 12 0z' fill='F'/><circle cx='12' cy='9' r='3' fill='B'/>"},
    {"position", "<polygon points='12,2 20,21 12,16 4,21' fill='F'/>"},
    // Last: short words that other words of a name say better.
    {"ok", "<polygon points='2,12 5,9 10,14 19,5 22,8 10,20' fill='F'/>"},
    {"on", "<polygon points='2,12 5,9 10,14 19,5 22,8 10,20' fill='F'/>"},
};

bool wordMatches(const std::vector<std::string>& words, const std::string& joined, const std::string& key) {
    for (const std::string& w : words)
        if (w == key) return true;
    return key.size() >= 4 && contains(joined, key);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The symbol of a name, or its first letters on the face.
std::string symbolSvg(const std::string& stem, Argb ink, Argb face) {
    std::vector<std::string> words = wordsOf(stem);
    // The family prefix says where the image sits, not what it shows.
    if (words.size() > 1) words.erase(words.begin());
    // A weather picture's size word says where it is shown, not the weather.
    if (words.size() > 1 && startsWith(stem, "weather_") && (words.back() == "map" || words.back() == "sm"))
        words.pop_back();
    std::string joined;
    for (const std::string& w : words) joined += w;
    for (const Symbol& s : kSymbols) {
        if (!wordMatches(words, joined, s.key)) continue;
        std::string svg = replaceAll(s.svg, "'F'", "'" + hex(ink) + "'");
        return replaceAll(svg, "'B'", "'" + hex(face) + "'");
    }
    // A number in the name is what the image shows (series, levels).
    for (const std::string& w : words)
        if (!w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return svgText(w, ink);
    std::string initials;
    for (const std::string& w : words) {
        if (initials.size() == 2) break;
        if (!w.empty() && letterColumns(w[0])) initials += w[0];
    }
    if (initials.empty()) initials = "x";
    return svgText(initials, ink);
}

int iconSize(const std::string& name) {
    // The satellites page's sky: the globe the satellite icons are laid over.
    if (contains(name, "satelities_earth")) return 200;
    if (startsWith(name, "mb_sattelite")) return 24;
    if (startsWith(name, "sm_")) return 64;
    if (startsWith(name, "splash_")) return 96;
    if (startsWith(name, "pm_") || startsWith(name, "bm_") || startsWith(name, "cm_") ||
        startsWith(name, "mb_"))
        return 48;
    if (startsWith(name, "ds_") || contains(name, "_sm")) return 32;
    return 40;
}

std::unique_ptr<graphics::Bitmap> renderSvg(const std::string& svg, int w, int h) {
    graphics::VectorImage image;
    os::CMemoryInputStream stream(svg.data(), static_cast<std::uint32_t>(svg.size()));
    graphics::VectorImage::parseSvg(image, stream);
    std::unique_ptr<graphics::Bitmap> bmp(graphics::VectorImage::render(image, w, h, 0, 0.0f, 0.0f));
    if (!bmp || bmp->target->width != w || bmp->target->height != h)
        throw std::runtime_error("the vector renderer gave no picture");
    return bmp;
}

std::string svgDocument(const std::string& body, const char* viewBox = "0 0 24 24") {
    return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='") + viewBox +
           "'>" + body + "</svg>";
}

// Icon: a rounded face of the name's hue with the symbol in white.
std::string iconSvg(const std::string& name) {
    const Stem stem = stemOf(name);
    Argb face = hueOf(stem.base);
    if (stem.pressed) face = darker(face, 35);
    if (stem.disabled) face = greyed(face);
    Argb ink = stem.disabled ? 0xFFE8E8E8 : 0xFFFFFFFF;
    // The symbols are drawn on a 24-unit grid; the view around it leaves the
    // face a margin.
    std::string body = "<rect x='-3.5' y='-3.5' width='31' height='31' rx='6' fill='" + hex(face) + "'/>";
    if (stem.active)
        body =
            "<rect x='-4' y='-4' width='32' height='32' rx='6.5' fill='#ffd600'/>"
            "<rect x='-2' y='-2' width='28' height='28' rx='5' fill='" +
            hex(face) + "'/>";
    body += symbolSvg(stem.base, ink, face);
    return svgDocument(body, "-4 -4 32 32");
}

// The rating pictures "ds_rating_stars_<n>": five stars in a row, the first
// n filled in gold and the rest in grey, so that a rating reads at a glance.
constexpr int kRatingStarSide = 16;
constexpr int kRatingStars = 5;

int ratingOf(const std::string& base) {
    const std::string head = "ds_rating_stars_";
    if (!startsWith(base, head) || base.size() != head.size() + 1) return -1;
    const char digit = base.back();
    return digit >= '0' && digit <= '5' ? digit - '0' : -1;
}

std::string ratingSvg(int stars) {
    static constexpr int kStar[10][2] = {{12, 2},  {15, 9}, {22, 9}, {16, 14}, {18, 21},
                                         {12, 17}, {6, 21}, {8, 14}, {2, 9},   {9, 9}};
    std::string body;
    for (int i = 0; i < kRatingStars; ++i) {
        std::string points;
        for (const auto& [x, y] : kStar) points += std::to_string(x + 24 * i) + "," + std::to_string(y) + " ";
        body += "<polygon points='" + points + "' fill='" + (i < stars ? "#f5b400" : "#c8c8c8") + "'/>";
    }
    return std::string(
               "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='24' viewBox='0 0 120 24'>") +
           body + "</svg>";
}

void fill(graphics::Bitmap& bmp, Argb c) {
    graphics::Surface& s = *bmp.target;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) *s.pixel32(x, y) = pixelOf(c);
}

void put(graphics::Bitmap& bmp, int x, int y, Argb c) { *bmp.target->pixel32(x, y) = pixelOf(c); }

// A nine-patch frame of inner size w x h at (1, top + 1): rounded corners in
// fixed 8-pixel corners, stretch over the middle, content inset by 4 pixels.
// A square bottom lets a row frame join the rows that follow it.
void drawFrame(graphics::Bitmap& bmp, int top, int w, int h, const FrameLook& look, int progress, Argb done,
               bool squareBottom = false) {
    const float r = 5.0f;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const float px = static_cast<float>(u) + 0.5f, py = static_cast<float>(v) + 0.5f;
            const float cx = std::clamp(px, r, static_cast<float>(w) - r);
            const float cy = squareBottom && v >= h / 2 ? py : std::clamp(py, r, static_cast<float>(h) - r);
            const float d = std::hypot(px - cx, py - cy);
            if (d > r) continue;
            const bool edge = u == 0 || v == 0 || u == w - 1 || v == h - 1 || d > r - 1.0f;
            Argb c = edge ? look.border : look.face;
            if (!edge && progress >= 0 && u * 100 < progress * w) c = done;
            put(bmp, u + 1, top + v + 1, c);
        }
    const Argb marker = 0xFF000000;
    const int W = w + 2, H = h + 2;
    for (int x = 9; x <= W - 10; ++x) put(bmp, x, top, marker);
    for (int y = 9; y <= H - 10; ++y) put(bmp, 0, top + y, marker);
    for (int x = 5; x <= W - 6; ++x) put(bmp, x, top + H - 1, marker);
    for (int y = 5; y <= H - 6; ++y) put(bmp, W - 1, top + y, marker);
    // The text colour goes in through the corners: bottom-left then top-left
    // leave the placement centred and make the top-left pixel the text colour.
    if (look.text != 0) {
        put(bmp, 0, top + H - 1, look.text);
        put(bmp, 0, top, look.text);
    }
}

// A check box: a caption part on the left that stretches and takes the
// caption, and the box with its mark in a fixed part on the right, so that a
// press on the mark can be told from one on the caption by the margins.
constexpr int kCheckCaptionWidth = 24;
constexpr int kCheckBoxPart = 32;

bool isCheckBox(const std::string& base) { return startsWith(base, "ds_checkbox_"); }

enum class Mark { kNone, kCheck, kDash };

// The box of check boxes and list states, its top-left pixel at (x, y), with a
// 2-pixel border and the mark drawn in ink.
constexpr int kMarkBoxSide = 22;

void drawMarkedBox(graphics::Bitmap& bmp, int x, int y, float r, Argb face, Argb border, Argb ink,
                   Mark mark) {
    const int side = kMarkBoxSide;
    for (int v = 0; v < side; ++v)
        for (int u = 0; u < side; ++u) {
            const float px = static_cast<float>(u) + 0.5f, py = static_cast<float>(v) + 0.5f;
            const float cx = std::clamp(px, r, static_cast<float>(side) - r);
            const float cy = std::clamp(py, r, static_cast<float>(side) - r);
            const float d = std::hypot(px - cx, py - cy);
            if (d > r) continue;
            const bool edge = u < 2 || v < 2 || u >= side - 2 || v >= side - 2 || (r > 2.0f && d > r - 2.0f);
            put(bmp, x + u, y + v, edge ? border : face);
        }
    if (mark == Mark::kNone) return;
    const auto near = [](float px, float py, float x0, float y0, float x1, float y1) {
        const float dx = x1 - x0, dy = y1 - y0;
        const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) <= 1.6f;
    };
    for (int v = 3; v < side - 3; ++v)
        for (int u = 3; u < side - 3; ++u) {
            const float px = static_cast<float>(u) + 0.5f, py = static_cast<float>(v) + 0.5f;
            // The check: a short stroke down to the right, a long one up to the right.
            const bool on = mark == Mark::kCheck ? near(px, py, 5.0f, 11.5f, 9.5f, 16.0f) ||
                                                       near(px, py, 9.5f, 16.0f, 17.0f, 6.0f)
                                                 : near(px, py, 6.0f, 11.0f, 16.0f, 11.0f);
            if (on) put(bmp, x + u, y + v, ink);
        }
}

void drawCheckBox(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    const bool classic = contains(stem.base, "classic");
    const bool on = stem.base.size() >= 3 && stem.base.compare(stem.base.size() - 3, 3, "_on") == 0;
    const int w = kCheckCaptionWidth + kCheckBoxPart, h = kCheckBoxPart;
    const int side = kMarkBoxSide;
    const int left = kCheckCaptionWidth + (kCheckBoxPart - side) / 2, top = (h - side) / 2;
    const float r = classic ? 0.5f : 4.0f;
    Argb face = classic ? palette.field.face : (on ? palette.accent : palette.field.face);
    if (stem.pressed) face = darker(face, 25);
    const Argb border = classic ? palette.field.border : palette.button.border;
    const Argb mark = classic ? palette.field.text : 0xFFFFFFFF;
    drawMarkedBox(bmp, left + 1, top + 1, r, face, border, mark, on ? Mark::kCheck : Mark::kNone);
    const Argb marker = 0xFF000000;
    const int W = w + 2, H = h + 2;
    // Columns stretch inside the caption part only; rows stretch above and below the box,
    // which stays in the middle.
    for (int x = 3; x <= kCheckCaptionWidth - 2; ++x) put(bmp, x, 0, marker);
    for (int y : {2, 3, h - 2, h - 1}) put(bmp, 0, y, marker);
    // The caption's content run covers the caption part; the box is all margin.
    for (int x = 3; x <= kCheckCaptionWidth - 2; ++x) put(bmp, x, H - 1, marker);
    for (int y = 2; y <= h - 1; ++y) put(bmp, W - 1, y, marker);
    // The top-left corner gives the caption colour and places it left, centred down.
    put(bmp, 0, 0, palette.panel.text);
}

// The icons of the message boxes' answers (pm_ok_popup, pm_close_menu_popup):
// the answer's button draws its caption with the picture, so the picture is a
// frame with the icon in a fixed part on the left and, after a gap, a clear
// caption part that stretches and holds the content run.  The caption then
// stands beside the icon, and the button measures as wide as both.
constexpr int kCaptionIconSide = 40;
constexpr int kCaptionIconGap = 10;
constexpr int kCaptionIconCaption = 24;
constexpr int kCaptionIconPad = 4;

bool isCaptionIcon(const std::string& base) {
    return startsWith(base, "pm_") && base.size() > 6 && base.compare(base.size() - 6, 6, "_popup") == 0;
}

void drawCaptionIcon(graphics::Bitmap& bmp, const std::string& name) {
    const int side = kCaptionIconSide, pad = kCaptionIconPad;
    const int w = side + kCaptionIconGap + kCaptionIconCaption, h = side + 2 * pad;
    std::unique_ptr<graphics::Bitmap> icon = renderSvg(iconSvg(name), side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            *bmp.target->pixel32(x + 1, y + pad + 1) = *icon->target->pixel32(x, y);
    const Argb marker = 0xFF000000;
    const int W = w + 2, H = h + 2;
    const int caption = side + kCaptionIconGap + 1;
    // Columns stretch inside the caption part only; rows in the clear bands
    // above and below the icon, which stays in the middle.
    for (int x = caption + 2; x <= W - 3; ++x) put(bmp, x, 0, marker);
    for (int y : {1, 2, H - 3, H - 2}) put(bmp, 0, y, marker);
    // The content run covers the caption part; the icon and the gap are margin.
    for (int x = caption; x <= W - 2; ++x) put(bmp, x, H - 1, marker);
    for (int y = pad + 1; y <= H - pad - 2; ++y) put(bmp, W - 1, y, marker);
    // The top-left corner gives the caption colour (the button's white) and
    // places it left, centred down.
    put(bmp, 0, 0, 0xFFFFFFFF);
}

// --- The special widgets' pictures -----------------------------------------

// The map-button list's state look: laid across the rest of its row, the
// caption in a transparent stretching part and the box in a fixed part on the
// right; "cut" goes with the square-bottomed rows of a group, "round" with
// the rounded ones.
bool isSelectFrame(const std::string& base) { return startsWith(base, "interface_select_"); }

void drawSelectFrame(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    const bool round = contains(stem.base, "_round_");
    const Mark mark = stem.base.size() >= 3 && stem.base.compare(stem.base.size() - 3, 3, "_on") == 0
                          ? Mark::kCheck
                      : contains(stem.base, "_part") ? Mark::kDash
                                                     : Mark::kNone;
    const int w = kCheckCaptionWidth + kCheckBoxPart, h = kCheckBoxPart;
    const int side = kMarkBoxSide;
    Argb face = mark == Mark::kNone ? palette.field.face : palette.accent;
    if (stem.pressed) face = darker(face, 25);
    drawMarkedBox(bmp, kCheckCaptionWidth + (kCheckBoxPart - side) / 2 + 1, (h - side) / 2 + 1,
                  round ? 4.0f : 0.5f, face, palette.button.border, 0xFFFFFFFF, mark);
    const Argb marker = 0xFF000000;
    const int W = w + 2, H = h + 2;
    // The stretching columns lie inside the caption's run, so that the text
    // keeps a small gap to the icon before it and to the box after it.
    for (int x = 9; x <= kCheckCaptionWidth - 6; ++x) put(bmp, x, 0, marker);
    for (int y : {2, 3, h - 2, h - 1}) put(bmp, 0, y, marker);
    for (int x = 5; x <= kCheckCaptionWidth - 2; ++x) put(bmp, x, H - 1, marker);
    for (int y = 1; y <= h; ++y) put(bmp, W - 1, y, marker);
}

// The group rows' fold toggles and the state rows' indentation: icon-wide, as
// tall as the row with the picture kept in the middle.
constexpr int kToggleSide = 38;

bool isTreeToggle(const std::string& base) {
    return base == "poi_group_tree_fold" || base == "poi_group_tree_unfold" || base == "poi_group_space1";
}

void drawTreeToggle(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    if (stem.base == "poi_group_space1") {
        // Clear but for a thin guide down the middle, under the unfolded
        // group's triangle, that ties the state rows to their group.
        for (int y = 1; y <= kToggleSide; ++y) {
            put(bmp, 0, y, 0xFF000000);
            put(bmp, kToggleSide / 2, y, palette.panel.border);
        }
        return;
    }
    const bool unfold = stem.base == "poi_group_tree_unfold";
    // Drawn on the 24-unit grid of the icons, scaled to the toggle's side.
    std::string body;
    if (stem.pressed) body += "<circle cx='12' cy='12' r='9' fill='" + hex(palette.field.border) + "'/>";
    body += std::string("<polygon points='") + (unfold ? "7,9 17,9 12,16.5" : "9,7 16.5,12 9,17") +
            "' fill='" + hex(stem.pressed ? darker(palette.accent, 35) : palette.accent) + "'/>";
    const std::unique_ptr<graphics::Bitmap> art = renderSvg(svgDocument(body), kToggleSide, kToggleSide);
    for (int y = 0; y < kToggleSide; ++y)
        for (int x = 0; x < kToggleSide; ++x)
            *bmp.target->pixel32(x + 1, y + 1) = *art->target->pixel32(x, y);
    // Only rows above and below the picture stretch; its width stays.
    for (int y : {2, 3, kToggleSide - 2, kToggleSide - 1}) put(bmp, 0, y, 0xFF000000);
}

// The storage bar's fills: flat colour with barely rounded corners, so that
// segments side by side meet and a narrow one still fits its share.
bool isSpaceFill(const std::string& base) {
    return base == "np_space_allocated" || base == "np_space_reserved";
}

void drawSpaceFill(graphics::Bitmap& bmp, const std::string& name, const Palette& palette) {
    const bool reserved = stemOf(name).base == "np_space_reserved";
    const Argb face = reserved ? palette.reserved : palette.allocated;
    const Argb border = darker(face, 25);
    const int w = bmp.target->width - 2, h = bmp.target->height - 2;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const bool cornerU = u == 0 || u == w - 1, cornerV = v == 0 || v == h - 1;
            if (cornerU && cornerV) continue;
            put(bmp, u + 1, v + 1, cornerU || cornerV ? border : face);
        }
    const Argb marker = 0xFF000000;
    for (int x = 3; x <= w - 2; ++x) put(bmp, x, 0, marker);
    for (int y = 3; y <= h - 2; ++y) put(bmp, 0, y, marker);
    for (int x = 1; x <= w; ++x) put(bmp, x, h + 1, marker);
    for (int y = 1; y <= h; ++y) put(bmp, w + 1, y, marker);
}

// The halves of a map balloon's tail ("np_..._cursor[_state]_l" and "_r"): a
// band along the top that joins the balloon's body, and half a triangle
// that narrows to the tip where the two halves meet.  Only the band far
// from the tip stretches, so the tip stays at the inner edge however wide
// the half is laid out.
constexpr int kTailWidth = 24;
constexpr int kTailHeight = 12;
constexpr int kTailBand = 2;
constexpr int kTailHalfBase = 10;

int balloonTailSide(const std::string& base) {
    if (!startsWith(base, "np_") || !contains(base, "balloon_cursor") || base.size() < 2) return 0;
    const std::string end = base.substr(base.size() - 2);
    if (end == "_l") return -1;
    if (end == "_r") return 1;
    return 0;
}

void drawBalloonTail(graphics::Bitmap& bmp, bool left, const FrameLook& look) {
    const int w = kTailWidth, h = kTailHeight;
    for (int v = 0; v < h; ++v) {
        // The triangle's width on this row, from its base under the band
        // down to one pixel at the tip.
        const int reach = v < kTailBand ? w : std::max(1, kTailHalfBase * (h - v) / (h - kTailBand));
        for (int u = 0; u < w; ++u) {
            const int fromTip = left ? w - 1 - u : u;
            if (fromTip >= reach) continue;
            const bool edge = (v < kTailBand && v == 0) || (v >= kTailBand && fromTip == reach - 1) ||
                              (v == kTailBand - 1 && fromTip >= kTailHalfBase);
            put(bmp, u + 1, v + 1, edge ? look.border : look.face);
        }
    }
    const Argb marker = 0xFF000000;
    // The stretching columns lie away from the tip.
    const int first = left ? 1 : kTailHalfBase + 2;
    const int last = left ? w - kTailHalfBase - 1 : w;
    for (int x = first; x <= last; ++x) put(bmp, x, 0, marker);
    for (int y = 1; y <= h; ++y) put(bmp, 0, y, marker);
}

// The crop square's frame: a light line round a transparent inside with a
// handle on each corner.  The view grows the square by half the left and top
// margins and takes the handle size from them, so the margins are the handle
// size and the line runs half a handle in from the edge.
constexpr int kCropHandle = 12;
constexpr int kCropSide = 4 * kCropHandle;

void drawCropFrame(graphics::Bitmap& bmp) {
    const int n = kCropSide, half = kCropHandle / 2;
    const Argb line = 0xFFF4F4F2, shade = 0xFF404040;
    for (int v = 0; v < n; ++v)
        for (int u = 0; u < n; ++u) {
            // Distance inwards from the nearest side, and whether (u, v) lies within the line's span.
            const int du = std::min(u, n - 1 - u), dv = std::min(v, n - 1 - v);
            const bool inU = du >= half - 1, inV = dv >= half - 1;
            Argb c = 0;
            if ((du == half - 1 && inV) || (dv == half - 1 && inU)) c = shade;
            if (((du == half || du == half + 1) && inV) || ((dv == half || dv == half + 1) && inU)) c = line;
            if (du < kCropHandle && dv < kCropHandle) {
                const bool edge = du == 0 || dv == 0 || du == kCropHandle - 1 || dv == kCropHandle - 1;
                c = edge ? shade : 0xFFFFFFFF;
            }
            if (c != 0) put(bmp, u + 1, v + 1, c);
        }
    const Argb marker = 0xFF000000;
    for (int i = kCropHandle + 1; i <= n - kCropHandle; ++i) {
        put(bmp, i, 0, marker);
        put(bmp, 0, i, marker);
        put(bmp, i, n + 1, marker);
        put(bmp, n + 1, i, marker);
    }
}

FrameLook frameLook(const std::string& name, const Palette& palette) {
    const Stem stem = stemOf(name);
    const std::string& b = stem.base;
    FrameLook look = palette.panel;
    if (startsWith(b, "tm_") || contains(b, "title") || contains(b, "header"))
        look = palette.title;
    else if (contains(b, "button") || contains(b, "btton") || contains(b, "btn") || contains(b, "radio"))
        look = palette.button;
    else if (contains(b, "editbox") || contains(b, "combobox") || contains(b, "search"))
        look = palette.field;
    // The satellites page's signal bars: used and not used.
    if (b == "np_gps_green") look = {0xFF3CA050, 0xFF2A7038, 0};
    if (b == "np_gps_yellow") look = {0xFFE8C030, 0xFFB08E18, 0xFF202020};
    // The done part of a progress bar lies inside the bar's own panel-coloured
    // frame: in the panel's colours it would not show at all.
    if (b == "np_progress_load") look = {palette.progress, darker(palette.progress, 25), 0};
    if (stem.pressed || stem.active || contains(b, "selected") || contains(b, "_sel")) {
        look = look.text != 0 ? palette.selected : FrameLook{darker(look.face, 30), look.border, 0};
    }
    if (stem.disabled) look = {greyed(look.face), look.border, 0xFF808080};
    return look;
}

int progressOf(const std::string& base) {
    const std::string head = "np_progress_";
    if (!startsWith(base, head)) return -1;
    const std::string rest = base.substr(head.size());
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(rest);
}

// The backgrounds of the gauges over the map (the speed gauge, the route
// gauges): framed boxes that the gauge's value and unit are written into, at
// the size of the icons beside them.
bool isGaugeFrame(const std::string& base) {
    return startsWith(base, "map_speedgauge_bg") || startsWith(base, "route_gauge_bg");
}

// The lines between the route gauges and between the card's buttons: a thin
// rule that stretches along its length, never a tile of its own.
bool isGaugeSeparator(const std::string& base) { return startsWith(base, "route_gauge_sep_"); }

constexpr int kSeparatorThickness = 2;
constexpr int kSeparatorLength = 24;

void drawSeparator(graphics::Bitmap& bmp, bool vertical, Argb ink) {
    const int W = vertical ? kSeparatorThickness + 2 : kSeparatorLength + 2;
    const int H = vertical ? kSeparatorLength + 2 : kSeparatorThickness + 2;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) put(bmp, x, y, ink);
    // Every inner column and row stretches and holds the content.
    const Argb marker = 0xFF000000;
    for (int x = 1; x < W - 1; ++x) {
        put(bmp, x, 0, marker);
        put(bmp, x, H - 1, marker);
    }
    for (int y = 1; y < H - 1; ++y) {
        put(bmp, 0, y, marker);
        put(bmp, W - 1, y, marker);
    }
}

const char* const kIconsAmongFrames[] = {"np_download", "np_pause",      "np_delete",     "np_refresh",
                                         "np_waiting",  "np_satelities", "np_gps_detect", "np_switch"};

}  // namespace

bool isFrame(const std::string& name) {
    const std::string base = stemOf(name).base;
    if (startsWith(base, "np_")) {
        for (const char* icon : kIconsAmongFrames)
            if (startsWith(base, icon)) return false;
        return true;
    }
    if (startsWith(base, "tm_") || startsWith(base, "sm_menu_button") ||
        startsWith(base, "sm_popup_menu_button") || startsWith(base, "sm_dialog_button"))
        return true;
    if (base == "mb_body" || base == "mb_header" || base == "dlg_title" || startsWith(base, "popup_header") ||
        startsWith(base, "popup_body"))
        return true;
    // The panel under long texts such as the agreement: stretched over the whole
    // dialog body, and the text takes its colour from the panel's corner.
    if (base == "mb_download_detail") return true;
    if (isCheckBox(base) || isCaptionIcon(base)) return true;
    if (startsWith(base, "ds_radio_") && !contains(base, "handle")) return true;
    if (startsWith(base, "ds_track_") && !contains(base, "handle")) return true;
    if (isTreeToggle(base) || isSelectFrame(base)) return true;
    if (isGaugeFrame(base) || isGaugeSeparator(base)) return true;
    return startsWith(base, "poi_") && contains(base, "bg");
}

// --- The route's pictures ---------------------------------------------------

namespace {

// The route markers on a grid 24 wide and 30 high: the map point lies at 50 %
// of the width and 41 % of the height (12, 12.3), the disc's middle, with a
// short tail below it.  Empty for any other name.
std::string routeMarkerSvg(const std::string& base) {
    const auto disc = [](const char* face, const std::string& symbol) {
        return svgDocument(std::string("<path d='M8.5 20.5 12 29.5 15.5 20.5z' fill='#ffffff'/>"
                                       "<path d='M9.6 20.8 12 27.4 14.4 20.8z' fill='") +
                               face +
                               "'/>"
                               "<circle cx='12' cy='12.3' r='11' fill='#ffffff'/>"
                               "<circle cx='12' cy='12.3' r='9.4' fill='" +
                               face + "'/>" + symbol,
                           "0 0 24 30");
    };
    if (base == "re_start")
        return disc("#2e9e3e",
                    "<path d='M8.6 6.4v12.2' stroke='#ffffff' stroke-width='1.7' fill='none'/>"
                    "<path d='M9.4 6.6h7.4l-2.2 2.8 2.2 2.8h-7.4z' fill='#ffffff'/>");
    if (base == "re_checkpoint") return disc("#2f6fd0", "<circle cx='12' cy='12.3' r='3.8' fill='#ffffff'/>");
    if (base == "re_finish") {
        std::string squares = "<rect x='6.5' y='6.8' width='11' height='11' fill='#ffffff'/>";
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                if ((row + col) % 2 == 0)
                    squares += "<rect x='" + std::to_string(6.5 + col * 2.75).substr(0, 5) + "' y='" +
                               std::to_string(6.8 + row * 2.75).substr(0, 5) +
                               "' width='2.75' height='2.75' fill='#202020'/>";
        return disc("#c0282c", squares);
    }
    return std::string();
}

// The progress bar's pictures with their sizes: the driven part's grey
// strip (as high as the line), the vehicle's arrow, a via point and the
// chequered finish.  Empty for any other name.
std::string routeBarSvg(const std::string& base, int& w, int& h) {
    if (base == "mb_route_gray_route") {
        w = 16;
        h = 8;
        return svgDocument(
            "<rect x='0' y='0' width='16' height='8' fill='#596068'/>"
            "<rect x='0' y='1' width='16' height='6' fill='#a4aab1'/>",
            "0 0 16 8");
    }
    if (base == "mb_route_arrow") {
        w = 14;
        h = 16;
        return svgDocument(
            "<path d='M1.5 1.5 12.8 8 1.5 14.5 4.4 8z' fill='#2f6fd0' stroke='#ffffff' "
            "stroke-width='1.3'/>",
            "0 0 14 16");
    }
    if (base == "mb_route_point") {
        w = 10;
        h = 10;
        return svgDocument("<circle cx='5' cy='5' r='4' fill='#ffffff' stroke='#303840' stroke-width='1.4'/>",
                           "0 0 10 10");
    }
    if (base == "mb_route_end") {
        w = 16;
        h = 16;
        std::string body = "<rect x='0.5' y='0.5' width='15' height='15' fill='#ffffff' stroke='#202020'/>";
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                if ((row + col) % 2 == 0)
                    body += "<rect x='" + std::to_string(1 + col * 3.5).substr(0, 4) + "' y='" +
                            std::to_string(1 + row * 3.5).substr(0, 4) +
                            "' width='3.5' height='3.5' fill='#202020'/>";
        return svgDocument(body, "0 0 16 16");
    }
    return std::string();
}

}  // namespace

std::string vectorImageSvg(const std::string& name) {
    const std::string marker = routeMarkerSvg(stemOf(name).base);
    return marker.empty() ? iconSvg(name) : marker;
}

ArtWriter::ArtWriter(std::string stagingFolder) : staging_(std::move(stagingFolder)) {}

class Staged {
public:
    static std::string png(ArtWriter& writer, const graphics::Bitmap& bmp) {
        const std::string path = writer.staging_ + "/" + std::to_string(++writer.serial_) + ".png";
        if (!graphics::saveSurfacePng(*bmp.target, path.c_str()))
            throw std::runtime_error("cannot write " + path);
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(path);
        if (bytes.empty()) throw std::runtime_error("empty picture " + path);
        return bytes;
    }
};

std::string ArtWriter::image(const std::string& name, int frames, bool night) {
    const std::string base = stemOf(name).base;
    const Palette& colours = night ? kNight : kDay;
    if (frames == 1 &&
        (isSelectFrame(base) || isTreeToggle(base) || isSpaceFill(base) || base == "np_image_crop_frame")) {
        const bool select = isSelectFrame(base), toggle = isTreeToggle(base),
                   crop = base == "np_image_crop_frame";
        const int w = select   ? kCheckCaptionWidth + kCheckBoxPart
                      : toggle ? kToggleSide
                      : crop   ? kCropSide
                               : 24;
        const int h = select ? kCheckBoxPart : toggle ? kToggleSide : crop ? kCropSide : 24;
        graphics::Bitmap bmp(w + 2, h + 2);
        fill(bmp, 0);
        if (select)
            drawSelectFrame(bmp, name, colours);
        else if (toggle)
            drawTreeToggle(bmp, name, colours);
        else if (crop)
            drawCropFrame(bmp);
        else
            drawSpaceFill(bmp, name, colours);
        return Staged::png(*this, bmp);
    }
    if (const int tail = balloonTailSide(base); tail != 0 && frames == 1) {
        graphics::Bitmap bmp(kTailWidth + 2, kTailHeight + 2);
        fill(bmp, 0);
        FrameLook look = (night ? kNight : kDay).panel;
        if (contains(base, "offline")) look.face = greyed(look.face);
        drawBalloonTail(bmp, tail < 0, look);
        return Staged::png(*this, bmp);
    }
    if (isCaptionIcon(base) && frames == 1) {
        graphics::Bitmap bmp(kCaptionIconSide + kCaptionIconGap + kCaptionIconCaption + 2,
                             kCaptionIconSide + 2 * kCaptionIconPad + 2);
        fill(bmp, 0);
        drawCaptionIcon(bmp, name);
        return Staged::png(*this, bmp);
    }
    if (isCheckBox(stemOf(name).base) && frames == 1) {
        graphics::Bitmap bmp(kCheckCaptionWidth + kCheckBoxPart + 2, kCheckBoxPart + 2);
        fill(bmp, 0);
        drawCheckBox(bmp, name, night ? kNight : kDay);
        return Staged::png(*this, bmp);
    }
    if (const int stars = ratingOf(base); stars >= 0 && frames == 1)
        return Staged::png(*this,
                           *renderSvg(ratingSvg(stars), kRatingStars * kRatingStarSide, kRatingStarSide));
    if (isGaugeSeparator(base) && frames == 1) {
        const bool vertical = contains(base, "_v");
        graphics::Bitmap bmp(vertical ? kSeparatorThickness + 2 : kSeparatorLength + 2,
                             vertical ? kSeparatorLength + 2 : kSeparatorThickness + 2);
        fill(bmp, 0);
        drawSeparator(bmp, vertical, colours.panel.border);
        return Staged::png(*this, bmp);
    }
    if (isFrame(name)) {
        const int side = isGaugeFrame(base) ? iconSize(name) - 2 : 24;
        const int w = side, h = side;
        graphics::Bitmap bmp(w + 2, (h + 2) * frames);
        fill(bmp, 0);
        const Palette& palette = night ? kNight : kDay;
        FrameLook look = frameLook(name, palette);
        // The speed gauge's warnings: over the limit's tolerance, and far over it.
        if (isGaugeFrame(base) && contains(base, "notify")) look.face = 0xFFF2C94C;
        if (isGaugeFrame(base) && contains(base, "alert"))
            look = {0xFFD84A3A, darker(0xFFD84A3A, 40), 0xFFFFFFFF};
        for (int f = 0; f < frames; ++f)
            drawFrame(bmp, f * (h + 2), w, h, look, progressOf(stemOf(name).base), palette.progress,
                      contains(name, "-bg_cut"));
        return Staged::png(*this, bmp);
    }
    if (frames == 1) {
        int w = 0, h = 0;
        const std::string bar = routeBarSvg(base, w, h);
        if (!bar.empty()) return Staged::png(*this, *renderSvg(bar, w, h));
    }
    const int side = iconSize(name);
    std::unique_ptr<graphics::Bitmap> icon = renderSvg(iconSvg(name), side, side);
    if (frames == 1) return Staged::png(*this, *icon);
    // Animation strips: the frames stacked, each a little brighter.
    graphics::Bitmap strip(side, side * frames);
    fill(strip, 0);
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                std::uint32_t p = *icon->target->pixel32(x, y);
                if ((p >> 24) != 0 && (y * frames / side) == f) p |= 0x00303030u;
                *strip.target->pixel32(x, f * side + y) = p;
            }
    return Staged::png(*this, strip);
}

std::string ArtWriter::poiIcon(int number) {
    const Argb hue = kHues[static_cast<std::size_t>(number) % (sizeof kHues / sizeof kHues[0])];
    const std::string body =
        "<circle cx='12' cy='12' r='11' fill='#ffffff'/><circle cx='12' cy='12' r='9.5' fill='" + hex(hue) +
        "'/>" + svgText(std::to_string(number), 0xFFFFFFFF);
    return Staged::png(*this, *renderSvg(svgDocument(body), 24, 24));
}

std::string ArtWriter::lane(std::uint8_t directions, LaneInk ink) {
    // Degrees from straight up of each direction by its bit number: U-turn
    // right, right, keep right, straight, keep left, left, U-turn left.
    static constexpr double kAngles[7] = {165, 90, 45, 0, -45, -90, -165};
    // The lane strip behind shows through; the route's variant is drawn over
    // the plain one, so its arrow takes the same place in white.
    const Argb colour = ink == LaneInk::Route     ? 0xFFFFFFFF
                        : ink == LaneInk::NoRoute ? 0xFFC8CDD2
                                                  : 0xFF8C949C;
    auto num = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v);
        return std::string(text);
    };
    auto polygon = [&](std::initializer_list<std::pair<double, double>> points) {
        std::string list;
        for (const auto& [x, y] : points) list += (list.empty() ? "" : " ") + num(x) + "," + num(y);
        return "<polygon points='" + list + "' fill='" + hex(colour) + "'/>";
    };
    // One common stem from the bottom to the fork, where each arrow leaves.
    const double forkX = 12, forkY = 13, half = 1.3;
    std::string body =
        polygon({{forkX - half, 22}, {forkX + half, 22}, {forkX + half, forkY}, {forkX - half, forkY}});
    for (int bit = 0; bit < 7; ++bit) {
        if ((directions & (1u << bit)) == 0) continue;
        const double a = kAngles[bit] * 3.14159265358979323846 / 180.0;
        const double dx = std::sin(a), dy = -std::cos(a);
        // Across the arrow, for its width.
        const double nx = -dy, ny = dx;
        const double shaft = 5.0, head = 3.5, wing = 3.2;
        const double ex = forkX + dx * shaft, ey = forkY + dy * shaft;
        body += polygon({{forkX + nx * half, forkY + ny * half},
                         {ex + nx * half, ey + ny * half},
                         {ex - nx * half, ey - ny * half},
                         {forkX - nx * half, forkY - ny * half}});
        body += polygon({{ex + nx * wing, ey + ny * wing},
                         {ex + dx * head, ey + dy * head},
                         {ex - nx * wing, ey - ny * wing}});
    }
    const int side = iconSize("mb_lanes");
    return Staged::png(*this, *renderSvg(svgDocument(body), side, side));
}

std::string ArtWriter::texture(int number) {
    graphics::Bitmap bmp(32, 32);
    const Argb a = kHues[static_cast<std::size_t>(number) % (sizeof kHues / sizeof kHues[0])];
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) put(bmp, x, y, ((x / 8 + y / 8) % 2) ? a : greyed(a));
    return Staged::png(*this, bmp);
}

std::string ArtWriter::brushes() {
    graphics::Bitmap bmp(16 * 8, 8);
    fill(bmp, 0);
    for (int t = 0; t < 16; ++t)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = false;
                switch (t % 8) {
                case 0:
                    on = true;
                    break;  // solid
                case 1:
                    on = (x + y) % 2 == 0;
                    break;  // checker
                case 2:
                    on = y % 4 == 0;
                    break;  // horizontal lines
                case 3:
                    on = x % 4 == 0;
                    break;  // vertical lines
                case 4:
                    on = (x + y) % 4 == 0;
                    break;  // diagonal
                case 5:
                    on = (x - y + 8) % 4 == 0;
                    break;  // other diagonal
                case 6:
                    on = x % 4 == 0 || y % 4 == 0;
                    break;  // grid
                default:
                    on = x % 4 == 0 && y % 4 == 0;
                    break;  // dots
                }
                if (t >= 8) on = !on;
                if (on) put(bmp, t * 8 + x, y, 0xFF000000);
            }
    return Staged::png(*this, bmp);
}

}  // namespace skin::maker
