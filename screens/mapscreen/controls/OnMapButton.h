// The bases of the buttons and gauges drawn over the map.  An OnMapButton
// shows a normal or a pressed skin picture, turns a tap into the layer's
// click command, keeps the taps it takes from reaching the map below, and
// hides itself in the states the user switched off in the map-button table.
// A StatusButton sits in a slot of the status strip (aligned, stretched,
// animated); a BadgeButton draws a small text over its picture; a
// GaugeButton is a framed box with a title, a value and a unit.
//
// Each remembers what it painted, and changed() compares that with what it
// would paint now: the map screen repaints its controls only when one of
// them changed.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/mapscreen/MapControls.h"
#include "ui/core/Widget.h"

namespace screens {

class OnMapButton : public ui::Widget, public MapControl {
public:
    // How far beyond its picture a finger still hits a button, on each side.
    static constexpr std::int32_t kTouchMargin = 30;

    // The widget takes the drawn size of the normal picture.
    OnMapButton(ui::Widget* parent, const graphics::ImageSpec& normal, const graphics::ImageSpec& pressed);

    void setImages(const graphics::ImageSpec& normal, const graphics::ImageSpec& pressed);
    // Unless the button is hidden or its map window is not on the window
    // stack: the map window's balloon with the text (or the widget, which it
    // takes either way) pointing at the button's top middle, for time
    // seconds (0: the window's default).
    void showBalloon(const os::String& text, std::int32_t time);
    void showBalloonWidget(ui::Widget* widget, std::int32_t time);
    // The map screen's own remark: the title over the text in a balloon
    // for time seconds, or the title alone as a hint for the default time.
    void showBalloon(const os::String& title, const os::String& text, std::int32_t time) override;
    // The window of those balloons; without one the button shows none.
    void setMapWindow(MapWindow* window) override { balloonWindow_ = window; }
    MapWindow* mapWindow() const { return balloonWindow_; }

    // Hidden whatever is asked while the map-button table hides the button's
    // present state; showing it forgets a press.
    bool setHidden(bool hidden) override;
    void setDisabled(bool disabled) override;
    // A hidden button ignores events, except the release of a press it took
    // before it was hidden.
    bool filterEvent(ui::UIEvent& event) override;
    // The picture's rectangle grown by kTouchMargin on every side.
    bool getTapArea(ui::Rect& area) override;
    // The map's buttons never take the keyboard focus.
    bool canFocus(ui::Widget* candidate) override;
    bool isAnimated() override { return changed(); }
    void onClick(ui::UIEvent& event) override;
    void onPress(ui::UIEvent& event) override;
    void onRelease(ui::UIEvent& event) override;
    // Swallowed so that they never reach the map below.
    void onType9(ui::UIEvent& event) override;
    void onHold(ui::UIEvent& event) override;
    void onFling(ui::UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    // --- The button's own operations ----------------------------------------------------
    virtual bool isPressed() const { return pressed_ != 0; }
    // The button's id in the map-button table; -1 for none.
    virtual std::int32_t buttonId() const { return -1; }
    // The pictures for the present state.
    virtual graphics::ImageSpec normalImage() const { return normal_; }
    virtual graphics::ImageSpec pressedImage() const { return pressedImage_; }
    // The natural size of the picture shown now.
    virtual ui::Size imageSize();
    // The button's state as the map-button table knows it; -1 for none.
    virtual std::int32_t state() const { return -1; }
    // The pressed picture under the finger, else the normal one.
    virtual graphics::ImageSpec currentImage();
    // What it would paint differs from what it painted last.
    virtual bool changed();

    const graphics::ImageSpec& drawnImage() const { return drawnImage_; }
    bool pressedWhileHidden() const { return pressedWhileHidden_ != 0; }

protected:
    // The window the button's balloons go to now; null when none may show.
    MapWindow* shownBalloonWindow() const;
    // The size of a picture as the image cache draws it; 0 x 0 without a cache.
    static ui::Size drawnSizeOf(const graphics::ImageSpec& image);
    // The natural size of a picture; 0 x 0 without a cache.
    static ui::Size naturalSizeOf(const graphics::ImageSpec& image);

    graphics::ImageSpec normal_;
    graphics::ImageSpec pressedImage_;
    std::uint8_t pressed_ = 0;
    std::uint8_t pressedWhileHidden_ = 0;
    graphics::ImageSpec drawnImage_;
    MapWindow* balloonWindow_ = nullptr;
};

// A button of the status strip.  It takes its width from the strip's cell;
// its alignment and stretch come from the status bar.
class StatusButton : public OnMapButton {
public:
    static constexpr std::int32_t kCentred = 0;
    static constexpr std::int32_t kLeft = 1;
    static constexpr std::int32_t kRight = 2;

    StatusButton(ui::Widget* parent, const graphics::ImageSpec& normal, const graphics::ImageSpec& pressed);

    // A stretch not above 0, or above 1, is stored as 1.
    void setStretch(float stretch);
    float stretch() const { return stretch_; }
    void setAlignMode(std::int32_t mode) { alignMode_ = mode; }
    std::int32_t alignMode() const { return alignMode_; }

    // The natural width widened towards the slot width by the stretch; the
    // natural height.  The size asked for is not used.
    void setSize(const ui::Size& size) override;
    // A picture of several frames shows the frame of the present moment:
    // every animation runs once a second from the button's construction.
    graphics::ImageSpec currentImage() override;
    bool changed() override;
    void paint(graphics::Canvas& canvas) override;

    // The width the strip gives the button: 1.5 times its natural width when
    // aligned to a side, twice that when centred.
    virtual std::int32_t slotWidth();
    // The status bar may hide the button when space runs out.
    virtual bool droppable() const { return true; }

protected:
    // Where the picture of that width goes in the widget's rectangle.
    std::int32_t pictureX(std::int32_t pictureWidth) const;
    // Resolves the picture, draws it by the alignment and remembers it;
    // the picture's rectangle is left in drawn.  False when nothing was
    // drawn.
    bool paintPicture(graphics::Canvas& canvas, const graphics::ImageSpec& image, ui::Rect& drawn);

    std::int32_t alignMode_ = kCentred;
    float stretch_ = 0;
    std::uint32_t animStart_;
    graphics::ImageSpec frameImage_;
};

// A status button with a small text over its picture.
class BadgeButton : public StatusButton {
public:
    BadgeButton(ui::Widget* parent, const graphics::ImageSpec& normal, const graphics::ImageSpec& pressed,
                std::int32_t badgeFont);

    bool changed() override;
    void paint(graphics::Canvas& canvas) override;

    // The text to draw now.
    virtual os::String badge() const = 0;

    const os::String& badgeText() const { return badgeText_; }
    std::int32_t badgeFont() const { return badgeFont_; }

protected:
    os::String badgeText_;
    std::int32_t badgeFont_;
};

// A framed box with a title over a value and its unit.  The gauges that
// derive from it give the texts; this base shows none.
class GaugeButton : public OnMapButton {
public:
    GaugeButton(ui::Widget* parent, const graphics::ImageSpec& frame, const graphics::ImageSpec& pressed,
                std::int32_t valueFont, std::int32_t unitFont, std::int32_t titleFont);

    bool changed() override;
    // The frame's size, except in the directions the layout flags hand to
    // the cell.
    void setSize(const ui::Size& size) override;
    void paint(graphics::Canvas& canvas) override;

    // A route gauge panel may hide the gauge when space runs out.
    virtual bool droppable() const { return true; }
    virtual os::String titleText() const { return os::String(); }
    // The title's and the value's rectangles inside the frame over the
    // widget.
    virtual void textAreas(ui::Rect& title, ui::Rect& value);
    // The value as a row of value and unit pieces (both lists of one
    // length); empty for a gauge with a single value.
    virtual void textLines(os::Vector<os::String>& values, os::Vector<os::String>& units) const;
    // The single value and its unit.
    virtual void valueTexts(os::String& value, os::String& unit) const;
    // The pieces joined, or the single value and unit.
    void shownTexts(os::String& values, os::String& units) const;

    const os::String& drawnValues() const { return drawnValues_; }
    const os::String& drawnUnits() const { return drawnUnits_; }

protected:
    std::int32_t valueFont_;
    std::int32_t unitFont_;
    std::int32_t titleFont_;
    os::String drawnValues_;
    os::String drawnUnits_;
};

}  // namespace screens
