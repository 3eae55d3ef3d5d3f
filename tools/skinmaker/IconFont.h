// The icon font the default skin's icons are drawn from: a TrueType font of
// pictograms on a 24-unit design grid, and the list that names each of its
// glyphs ("search": e8b6).  Glyphs are rendered by FreeType, antialiased, at
// the pixel size a picture asks, or turned into SVG path data for the
// vector images.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "graphics/raster/core/Painter.h"

namespace skin::maker {

class IconFont {
public:
    // The font file and the codepoints list: lines holding "name": hex,
    // as a style sheet's map or a plain "name hex" list gives them.
    IconFont(const std::string& fontFile, const std::string& codepointsFile);
    ~IconFont();
    IconFont(const IconFont&) = delete;
    IconFont& operator=(const IconFont&) = delete;

    // True when the list names the glyph and the font draws it.
    bool has(const std::string& glyph) const;
    // The glyph's codepoint; throws for a name the font lacks.
    std::uint32_t codepoint(const std::string& glyph) const;

    // The glyph's 24-unit design square scaled to side pixels with its top
    // left at (x, y), in ink (0xAARRGGBB), laid over what the bitmap holds;
    // turned clockwise by degrees about the square's middle.
    void draw(graphics::Bitmap& bmp, int x, int y, int side, const std::string& glyph, std::uint32_t ink,
              double degrees = 0.0) const;

    // The glyph's outline as SVG path data: a design-grid point (u, v)
    // lands at (u * scale + dx, v * scale + dy).
    std::string svgPath(const std::string& glyph, double scale, double dx, double dy) const;

private:
    struct Face;
    std::unique_ptr<Face> face_;
    std::map<std::string, std::uint32_t> codepoints_;
};

}  // namespace skin::maker
