// The door through which drawing code below the skin reaches the loaded skin.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "graphics/text/TextTypes.h"

namespace os {
class String;
}

namespace graphics {
class Canvas;
class Font;

struct ToolBarStyle {
    Color first = 0;
    Color second = 0;
};
struct RouteStyleColours {
    Color road = 0, outline = 0, route = 0, fourth = 0;  // guidance pictures, in descriptor order
    Color markerOutline1 = 0, markerOutline2 = 0;
    Color missingFixFill = 0;  // the marker's fill without a good fix
};
// Marker size: mode 1 the pixels, 2 the map length at the view's scale, 3 the larger.
struct MarkerStyle {
    Color fill = 0;
    std::uint8_t pixels = 0, mapLength = 0, mode = 0;
};

// What drawing code reads of the loaded skin.  The skin object derives from this and is
// installed by its holder; the skin and the widget toolkit add what they need here.
// current() and setCurrent belong to the application thread.
class SkinServices : public os::RefObject {
public:
    ~SkinServices() override;
    static os::RefPtr<SkinServices> current();   // null when no skin is loaded
    static void setCurrent(SkinServices* skin);  // takes a reference; null clears

    // Fonts: the font cache's font of that size and weight; a font by skin font id.
    virtual Font* getFont(std::uint32_t pixelSize, std::uint8_t bold, std::uint8_t antialias,
                          std::uint32_t outlineWidth) = 0;
    virtual Font* font(std::int32_t id) = 0;
    // General value 0 "LogPixel" (low byte): the size unit; text blocks multiply gaps by it.
    virtual std::uint8_t logPixel() const = 0;
    // Colours: a named colour by index; the rich-text link colour; marked-part pairs 0..2.
    virtual Color colour(std::int32_t index) const = 0;
    virtual Color linkColour() const = 0;
    virtual SpanColours markColours(std::int32_t pair) const = 0;
    // Icons: point-of-interest icon drawing and its size; skin image by 16-bit id and the
    // small-icon size.  Each answers whether something was drawn.
    virtual bool drawPoiIcon(Canvas& canvas, std::int32_t iconSet, std::int32_t index, std::int32_t arg1,
                             std::int32_t arg2, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height) = 0;
    virtual Point poiIconSize() const = 0;
    virtual bool drawImageById(Canvas& canvas, std::int32_t x, std::int32_t y, std::uint16_t id) = 0;
    virtual Point smallIconSize() const = 0;
    // Map icons by the 16-bit map object type, at their stored size; false when the skin has
    // no icon for the type.
    virtual Point mapIconSize() const = 0;
    virtual bool drawMapIcon(Canvas& canvas, Point at, std::uint16_t objectType) = 0;
    // A legend sample of a map object kind (two values and a text, as the kind reads them)
    // in the skin's sample style, and the size samples are stored at.
    virtual Point legendSampleSize() const = 0;
    virtual void drawLegendSample(Canvas& canvas, std::int32_t kind, std::int32_t value1, std::int32_t value2,
                                  const os::String& text, Point at, Point size) = 0;
    // The plain dialog background in the skin's colours, for packages without a picture of it.
    virtual void drawDialogBackground(Canvas& canvas, const Rect& rect) = 0;

    // Text fields: the padding added inside a field's frame on each side, and the caret's
    // width in pixels (both bytes of the skin).
    virtual std::uint8_t textPadding() const = 0;
    virtual std::uint8_t caretWidth() const = 0;
    // The scale value (a byte): generated icons are sized in its multiples.
    virtual std::uint8_t scaleValue() const = 0;
    // The tool bar style's two colours.
    virtual ToolBarStyle toolBarStyle() const = 0;
    // The route style: the guidance pictures' colours and the position marker's outlines.
    virtual RouteStyleColours routeStyle() const = 0;
    // The position marker's fill colour and size record.
    virtual MarkerStyle marker() const = 0;
    // The needle parameter of the compass (1 gives the narrow halo).
    virtual std::uint8_t needleParameter() const = 0;
    // The two values of the colour set ahead of the named colours; 0 is the compass halo.
    virtual Color colourSetLead(std::int32_t index) const = 0;
    // Dialogs: the general values "HorizontalMargin" (the gap on each side of a dialog's
    // content) and "BottomMargin" (the gap under it, where the dialog asks for one).
    virtual std::int32_t horizontalMargin() const = 0;
    virtual std::int32_t bottomMargin() const = 0;
    // The general value "MapProgressBarHeight": the height of the map
    // screen's one-line status bar; 0 where the skin gives none.
    virtual std::int32_t mapProgressBarHeight() const { return 0; }
    // Menu grids: the general value "MainMenuItemsColumnsCount" and the real value
    // "MainMenuItemsRowsCount", or with submenu "MenuItemsColumnsCount" and
    // "MenuItemsRowsCount"; 0 where the skin gives none.
    virtual std::int32_t menuColumns(bool /*submenu*/) const { return 0; }
    virtual double menuRows(bool /*submenu*/) const { return 0; }
    // The dashboard's grid: the general values "TripCompBigGaugeColCount" and
    // "TripCompBigGaugeRowCount", or for the small dashboard
    // "TripCompSmallGaugeColCount" and "TripCompSmallGaugeRowCount"; 0 where the
    // skin gives none.
    virtual std::int32_t dashboardColumns(bool /*big*/) const { return 0; }
    virtual std::int32_t dashboardRows(bool /*big*/) const { return 0; }
    // The on-screen keyboard: the general flags "ShowKeyboardHints" (flag 0, an
    // enlarged hint over the held key) and "FlatKeyboardStyle" (flag 2, no background
    // of its own); off where the skin gives none.
    virtual bool keyboardHints() const { return false; }
    virtual bool flatKeyboard() const { return false; }
};
}  // namespace graphics
