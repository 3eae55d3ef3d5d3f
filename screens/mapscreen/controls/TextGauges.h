// The gauges over the map that show a value and its unit, over an image or in
// a frame, and repaint only when what they show changed; the information bar
// along the bottom that names the street being driven; and the status bar,
// the strip of status buttons that drops buttons from its right end when
// they do not fit.  The progress of a long operation is ProgressStatusBar's.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/mapscreen/MapControls.h"
#include "ui/layouts/ImageWidgets.h"

namespace ui {
class HBox;
}

namespace screens {

class StatusButton;

class TextGauge : public ui::Widget {
public:
    // Skin font numbers of the gauges.
    static constexpr std::int32_t kStreetFont = 24;
    static constexpr std::int32_t kUnitsFont = 26;
    static constexpr std::int32_t kZoomFont = 47;
    // The skin colour of the gauges' texts.
    static constexpr std::int32_t kTextColour = 14;

    // Width 0 fills the cell's width, height 0 its height; with both 0 only
    // the height is filled.
    TextGauge(ui::Widget* parent, std::int32_t width, std::int32_t height, std::int32_t valueFont,
              std::int32_t unitFont);
    // At the image's drawn size, flags 0.
    TextGauge(ui::Widget* parent, const graphics::ImageSpec& image, std::int32_t valueFont,
              std::int32_t unitFont);

    // The image, the value or the unit differ from what was painted.
    virtual bool changed();
    bool isAnimated() override { return changed(); }
    void paint(graphics::Canvas& canvas) override;
    // A gauge over an image takes the image's size again (the skin may have
    // changed).
    void onParentSet(ui::Widget* parent) override;

    // The value and unit to show now.
    virtual void texts(os::String& value, os::String& unit) = 0;
    virtual void drawTexts(graphics::Canvas& canvas);
    virtual void drawBackground(graphics::Canvas& canvas);
    virtual graphics::Color textColour() const;

    void setFixedSize(std::int32_t width, std::int32_t height);
    const graphics::ImageSpec& image() const { return image_; }
    const os::String& drawnValue() const { return drawnValue_; }
    const os::String& drawnUnit() const { return drawnUnit_; }

protected:
    graphics::ImageSpec image_;
    std::int32_t valueFont_;
    std::int32_t unitFont_;
    os::String drawnValue_;
    os::String drawnUnit_;
    graphics::ImageSpec drawnImage_;
};

// A text gauge that fills its cell's width.
class TextGaugeFill : public TextGauge {
public:
    TextGaugeFill(ui::Widget* parent, std::int32_t height, std::int32_t valueFont, std::int32_t unitFont);
};

// A text gauge in a nine-part frame.
class FramedTextGauge : public TextGaugeFill {
public:
    FramedTextGauge(ui::Widget* parent, const graphics::ImageSpec& frame, std::int32_t valueFont,
                    std::int32_t unitFont);

    // The frame or the value differ from what was painted.
    bool changed() override;
    void drawBackground(graphics::Canvas& canvas) override;
    // The frame's natural size, but where the frame stretches the larger of
    // that and the present size.
    void layout() override;
    virtual const graphics::ImageSpec& frame() const { return frame_; }
    // The size the widget framework builds every widget with.
    virtual ui::Size defaultSize() const;

protected:
    graphics::ImageSpec frame_;
    graphics::ImageSpec drawnFrame_;
};

// A framed bar of the street font that hides itself while it has no text.
class InfoBarGauge : public FramedTextGauge, public MapControl {
public:
    InfoBarGauge(ui::Widget* parent, const graphics::ImageSpec& frame);

    // Showing still hides the bar while its value is empty (or cannot be
    // told).
    bool setHidden(bool hidden) override;
    void paint(graphics::Canvas& canvas) override;
    void drawTexts(graphics::Canvas& canvas) override;
    // Fills the width at the frame's height.
    void onParentSet(ui::Widget* parent) override;

    os::String valueText();
    // Where the text goes inside the bar: the frame's inner rectangle.
    ui::Rect textRect() const;
    // The screen x the text is centred on; below 1 the bar's middle.
    void setTextAnchor(std::int32_t x) { textAnchor_ = x; }
    // The route panels centre the text under the map's anchor.
    void setScreenAnchor(std::int32_t x) override { setTextAnchor(x); }
    std::int32_t textAnchor() const { return textAnchor_; }

private:
    std::int32_t textAnchor_ = -1;
};

// The bottom bar: the street of the route, else of the road the position is
// locked on, else the compass point of the heading.
class BottomInfoBar final : public InfoBarGauge {
public:
    explicit BottomInfoBar(ui::Widget* parent);
    void texts(os::String& value, os::String& unit) override;
};

// The strip of status buttons in the frame "mb_status_bar.png".
class StatusBar : public ui::ImageWidget {
public:
    explicit StatusBar(ui::Widget* parent);

    // Appends a status button (or the spare control of a slot without
    // one), behind a stretching spacer when the row already holds one.
    void addItem(ui::Widget* item);
    // Hides or shows every item as it allows, and the spacers between the
    // shown ones; true when anything changed.
    bool applyHidden(bool hide);
    // Hidden while every item is; true when that changed.
    bool hideWhenEmpty();
    void setSize(const ui::Size& size) override;

    // Fits the shown items into the width: drops droppable ones from the
    // right end until the rest fits, then aligns and spaces them.
    void fit(std::int32_t width);

    std::uint32_t itemCount() const;
    ui::Widget* item(std::uint32_t index) const;
    // The spacer behind item index; null after the last.
    ui::Widget* spacerAfter(std::uint32_t index) const;
    ui::Widget* leadingWidget() const { return leading_; }
    ui::HBox* row() const { return row_; }
    // The items the last fit left out, right to left.
    const os::Vector<ui::Widget*>& dropped() const { return dropped_; }

protected:
    void sizeFrame(const ui::Size& size);
    bool wasDropped(const ui::Widget* widget) const;
    // Each spacer between two items follows the item before it; the last
    // item takes the nearest shown spacer in front of it.
    bool showSpacers();

    ui::HBox* row_ = nullptr;
    ui::Widget* leading_ = nullptr;
    os::Vector<ui::Widget*> dropped_;
};

// A status bar that takes the width of its shown items, at least a minimum.
class StatusBarBox final : public StatusBar {
public:
    explicit StatusBarBox(ui::Widget* parent);

    void setSize(const ui::Size& size) override;
    bool setMinimumWidth(std::int32_t width);
    std::int32_t minimumWidth() const { return minimumWidth_; }

private:
    std::int32_t minimumWidth_ = 0;
};

// The stretch factor of the status bar: f = W / (S + W - W1), where W is the
// width left over, S the shown items' slot widths and W1 the width inside the
// frame; 1.0 when f is not a usable float above 0 and at most 1.
float statusBarStretch(std::int32_t left, std::int32_t slots, std::int32_t inner);

}  // namespace screens
