// The value source behind one dashboard field: it follows the fixes, keeps
// what the field needs, gives the value and unit texts at draw time and
// draws them into a cell.  Every family of fields derives from GaugeField
// and implements valueText; most keep the standard drawing of the value
// with its unit.
//
// Fields that show the route (distances, arrival times, the next turn) ask
// the application's route manager (app::RouteManagerSeam) when their value
// is asked for; nothing pushes the route to them.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace app {
struct GpsFix;
}
namespace graphics {
class Canvas;
}
namespace os {
class UnitPreferences;
}

namespace screens {

// How the standard drawing measures and draws its texts with the skin's
// fonts (numbered from 1 as the skin lists them).  The skin's own is
// GaugeText::skin(); tests draw through a recording one.
class GaugeText {
public:
    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    virtual ~GaugeText();
    // The text's size in the font; {0, 0} when the font is missing.
    virtual Size measure(std::int32_t font, const os::String& text) = 0;
    // The font's height, which decides whether the big unit font fits.
    virtual std::int32_t fontHeight(std::int32_t font) = 0;
    // The skin's pixel unit: gaps between texts are multiples of it.
    virtual std::int32_t pixelUnit() = 0;
    // The whole text with its baseline at y, starting at x, unclipped.
    virtual void drawAtBaseline(graphics::Canvas& canvas, std::int32_t font, const os::String& text,
                                std::int32_t x, std::int32_t y, graphics::Color colour) = 0;
    // The whole text on one line placed in rect by the placement bits of a
    // skin frame (1 centred, 2 right, 4 in the middle, 8 at the bottom; left
    // and top without them), its shadow one pixel down and right drawn
    // first.  Here through measure and drawAtBaseline, with the text's
    // height standing for the line.
    virtual void drawPlaced(graphics::Canvas& canvas, std::int32_t font, const os::String& text,
                            const graphics::Rect& rect, std::uint32_t placement, graphics::Color colour,
                            graphics::Color shadow);

    // Over the current skin (graphics::SkinServices::current); without a
    // skin nothing is measured or drawn.
    static GaugeText& skin();
};

class GaugeField {
public:
    // The skin fonts of the gauge texts.
    static constexpr std::int32_t kUnitsBigFont = 66;
    static constexpr std::int32_t kUnitsSmallFont = 65;
    static constexpr std::int32_t kDataBigFont = 64;
    static constexpr std::int32_t kDataSmallFont = 63;
    // The cell size mode that asks for the small fonts.
    static constexpr std::int32_t kSmallMode = 1;

    GaugeField();
    virtual ~GaugeField();
    GaugeField(const GaugeField&) = delete;
    GaugeField& operator=(const GaugeField&) = delete;

    // Once, right after the field's kind was registered: fields with stored
    // state load it here.
    virtual void attach() {}
    // Clears what the field has gathered.
    virtual void reset() {}
    // The fix processor's current fix.  Fields keep what they need and do
    // not format it: formatting waits for valueText.
    virtual void onFix(const app::GpsFix& /*fix*/) {}
    // The position has become invalid.
    virtual void onFixLost() {}
    // The standard drawing (drawValue with the skin's texts); extraSize is
    // for fields that draw a picture beside the text.
    virtual void draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                      std::int32_t width, std::int32_t height, const os::UnitPreferences& units,
                      std::int32_t extraSize);
    // The value (left empty when there is none: it is drawn as "-") and its
    // unit, possibly empty.
    virtual void valueText(os::String& value, os::String& unit, const os::UnitPreferences& units) = 0;
    // The value split into named parts, for the on-map widgets; none by
    // default.
    virtual void valueParts(os::Vector<os::String>& names, os::Vector<os::String>& values,
                            const os::UnitPreferences& units);
    // Non-empty: shown in place of the kind's caption.
    virtual void captionOverride(os::String& text);

    // The standard drawing of the value and its unit centred in the cell
    // (x, y, width, height), through the given texts.
    void drawValue(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                   std::int32_t y, std::int32_t width, std::int32_t height, const os::UnitPreferences& units);

    // The skin image "altitude_arrow_up.png" or "altitude_arrow_down.png"
    // with its top-left corner at the point, fully opaque.
    static void drawAltitudeArrow(graphics::Canvas& canvas, const graphics::Point& at, bool up);

    std::int32_t unitsBigFont = kUnitsBigFont;
    std::int32_t unitsSmallFont = kUnitsSmallFont;
    std::int32_t dataBigFont = kDataBigFont;
    std::int32_t dataSmallFont = kDataSmallFont;
    // The panel sets both before it asks the field to draw.
    graphics::Color textColour = 0xFF000000u;
    graphics::Color shadowColour = 0;
};

}  // namespace screens
