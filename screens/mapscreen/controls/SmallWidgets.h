// Small pieces shared by the map screen's buttons, balloons and gauges and
// by a few screens elsewhere: a padded colour box, a base of widgets that
// keep taps from reaching the map below, the value-and-unit text drawing,
// and the records of the friends, chat and notification lists.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"
#include "ui/layouts/BoxLayout.h"

namespace graphics {
class Canvas;
}

namespace screens {

// A rectangle of one colour inside its margins (or over the whole widget),
// which swallows the taps, presses and releases on it.
class ColorBox : public ui::PaddingBox {
public:
    ColorBox(ui::Widget* parent, std::int32_t horizontal, std::int32_t vertical, bool fillWhole,
             graphics::Color color);

    void onClick(ui::UIEvent& event) override;
    void onPress(ui::UIEvent& event) override;
    void onRelease(ui::UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    graphics::Color color() const { return color_; }
    void setColor(graphics::Color color) { color_ = color; }

private:
    graphics::Color color_;
    std::uint8_t fillWhole_;
};

// A widget over the map whose taps, presses, releases, flings and events of
// type 9 never reach the map below.  Subclasses paint.
class TapAbsorbingWidget : public ui::Widget {
public:
    explicit TapAbsorbingWidget(ui::Widget* parent, std::int32_t layoutFlags = 0)
        : ui::Widget(parent, layoutFlags) {}

    void onClick(ui::UIEvent& event) override;
    void onPress(ui::UIEvent& event) override;
    void onRelease(ui::UIEvent& event) override;
    void onType9(ui::UIEvent& event) override;
    void onFling(ui::UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override = 0;
};

// The value and its unit in the two skin fonts inside rect, in the colour
// with two effect colours (shadow, outline); flags 1 centre, 2 right, else
// left.  The rectangle the texts take; with measureOnly nothing is drawn.
graphics::Rect drawValueUnit(graphics::Canvas& canvas, const graphics::Rect& rect, const os::String& value,
                             const os::String& unit, std::int32_t valueFont, std::int32_t unitFont,
                             graphics::Color colour, graphics::Color shadowColour,
                             graphics::Color outlineColour, std::uint32_t flags, bool measureOnly);
// Pairs of values and units (lists of one length) side by side in one row,
// shrunk to fit the rectangle.
graphics::Rect drawValueUnit(graphics::Canvas& canvas, const graphics::Rect& rect,
                             const os::Vector<os::String>& values, const os::Vector<os::String>& units,
                             std::int32_t valueFont, std::int32_t unitFont, graphics::Color colour,
                             graphics::Color shadowColour, graphics::Color outlineColour, std::uint32_t flags,
                             bool measureOnly);

// A text with the key it is known by.
struct KeyedText {
    std::int32_t key = 0;
    os::String text;
};

// A counted record of two texts and a keyed text, shared by the holders of
// one picture handle.
struct ImageHandleRef {
    std::int32_t references = 1;
    KeyedText keyed;
    os::String first;
    os::String second;

    // Drops the holder's reference, freeing the record with the last; the
    // holder is null afterwards in every case.
    static void release(ImageHandleRef*& holder);
    static void reset(ImageHandleRef*& holder) { release(holder); }
};

// An entry of the friends and notification lists.  The members go in
// reverse order: the detail before the name.
struct NamedEntry {
    os::String name;
    os::String detail;
};

// Two texts and an id (the friends and chat lists); -1 for none.
struct TextPairWithId {
    os::String first;
    os::String second;
    std::int32_t id = -1;
};

}  // namespace screens
