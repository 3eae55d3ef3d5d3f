// One dashboard field drawn as a captioned cell: a header frame with the
// field's caption over (or beside) a body frame with its value.  The panel
// kind picks the pair of skin frames; the cell's geometry follows the
// frames' margins and the caption font.
//
// The panel keeps no state: it only hands the body frame's colours to the
// field before the field draws.  Application thread only.
#pragma once

#include <cstdint>

namespace graphics {
class Canvas;
struct ImageSpec;
}  // namespace graphics
namespace os {
class UnitPreferences;
}

namespace screens {

class GaugeKind;
class GaugeText;

class GaugePanel {
public:
    // The panel kinds: six plain colours, the weather strip's first, middle
    // and last cell, the selected last weather cell and the selected cell.
    static constexpr std::int32_t kLight = 0;
    static constexpr std::int32_t kDark = 1;
    static constexpr std::int32_t kBlue = 2;
    static constexpr std::int32_t kLightBlue = 3;
    static constexpr std::int32_t kBrown = 4;
    static constexpr std::int32_t kGreen = 5;
    static constexpr std::int32_t kWeatherFirst = 6;
    static constexpr std::int32_t kWeatherMiddle = 7;
    static constexpr std::int32_t kWeatherLast = 8;
    static constexpr std::int32_t kWeatherLastSelected = 9;
    static constexpr std::int32_t kSelected = 10;
    static constexpr std::int32_t kKindCount = 11;

    // The frames of a kind; null outside 0..10.
    static const graphics::ImageSpec* headerImage(std::int32_t kind);
    static const graphics::ImageSpec* bodyImage(std::int32_t kind);

    // Draws the field's cell into (x, y, width, height): nothing at all for
    // a null descriptor, without an installed registry or while its gauges
    // are not drawable.
    // The caption is in the skin font captionFont, on top or at the left
    // (at least minCaptionWidth wide there); the value is drawn by the
    // field inside the body, moved in by the insets (the left and top ones
    // count twice in the value's width and height).  A kind the chosen
    // caption place has no frames for is drawn as kind 0 with the caption
    // on top and neither insets nor a minimum caption width.
    static void draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                     const os::UnitPreferences& units, std::int32_t width, std::int32_t height,
                     const GaugeKind* descriptor, std::int32_t kind, std::int32_t captionFont,
                     bool captionOnTop, std::int32_t minCaptionWidth, std::int32_t leftInset,
                     std::int32_t topInset, std::int32_t rightInset, std::int32_t bottomInset);
    // The same, measuring and drawing the caption through text.
    static void draw(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                     std::int32_t y, const os::UnitPreferences& units, std::int32_t width,
                     std::int32_t height, const GaugeKind* descriptor, std::int32_t kind,
                     std::int32_t captionFont, bool captionOnTop, std::int32_t minCaptionWidth,
                     std::int32_t leftInset, std::int32_t topInset, std::int32_t rightInset,
                     std::int32_t bottomInset);
};

}  // namespace screens
