// Where the labels of a frame are measured and drawn.  The label tiles and
// the layout never touch a painter or a font directly: they go through this
// target, so that a test can record what was placed where (text, font,
// rectangle) instead of comparing pixels, and the frame supplies the real
// painter and the skin's fonts.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"

namespace graphics {
class Bitmap;
struct IconDescription;
}  // namespace graphics

namespace render {

// A label's text look: the skin font number, the text colour and the colour
// of the shadow or halo around it (0xAARRGGBB as the skin gives them).
struct LabelTextLook {
    std::int32_t font = 0;
    std::uint32_t colour = 0;
    std::uint32_t shadow = 0;
};

class LabelDrawTarget {
public:
    virtual ~LabelDrawTarget() = default;

    // True while the frame has something to draw on; measuring works without.
    virtual bool ready() const = 0;

    // The pixel size of the text in the skin font (a number past the last
    // font means the last one); {0, 0} for an empty text or no font.
    virtual os::Point measureText(const os::String& text, std::int32_t font) = 0;
    // The line height in pixels of the skin font, 0 without fonts.
    virtual std::int32_t lineHeight(std::int32_t font) = 0;

    // Draws the text with its shadow (none when the shadow colour is fully
    // transparent).  box is in 16.16 screen units; alignment as the text
    // drawing's codes: 0 puts the text's top-left corner at (x0, y0), 8 its
    // bottom on y1 (pinned labels), 0x104 centres it vertically in the box
    // (road numbers).
    virtual void drawText(const os::String& text, const LabelTextLook& look, const os::Rect& box,
                          std::int32_t alignment) = 0;
    // Draws the text with its halo glyph by glyph along a polyline of 16.16
    // screen points (street names), starting at the first point.
    virtual void drawTextAlong(const os::String& text, const LabelTextLook& look, const os::Point* points,
                               std::int32_t count) = 0;

    // A road-number shield: the box (16.16) filled and framed.
    virtual void fillBox(const os::Rect& box, std::uint32_t fill, std::uint32_t frame) = 0;

    // The image of a skin icon, null when the skin has none.
    virtual os::RefPtr<graphics::Bitmap> iconImage(const graphics::IconDescription& icon) = 0;
    // Blits an image with its top-left corner at a 24.8 screen position.
    virtual void drawImage(const graphics::Bitmap& image, const os::Point& at) = 0;

    // --- Font metrics of texts set on their baseline (centered labels) ---
    // The descender (negative: pixels below the baseline) and the cap height
    // (the height of "W") of the skin font.  A target that knows no more
    // than the line height answers no descender and the whole line.
    virtual void textMetrics(std::int32_t font, std::int32_t& descender, std::int32_t& capHeight) {
        descender = 0;
        capHeight = lineHeight(font);
    }
};

}  // namespace render
