// The leaf widgets that show pictures and backgrounds: the framed panel that
// holds one child, the plain image, the stretched background, the skin's map
// icon and legend sample, the colour swatch, and the two full-area
// backgrounds put under dialogs.  Images come from the toolkit's image cache
// (Toolkit::imageCache); while none is installed nothing is measured or drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/core/Widget.h"

namespace graphics {
class Image;
}

namespace ui {

// A skin frame around one child.  The frame is laid out for the panel's size and
// the child gets what the frame's content margins leave; without a child the panel
// takes the frame's own size where the frame does not stretch.
class ImageWidget : public Widget {
public:
    // delegateState: state changes are meant for the child; cacheFlag goes to
    // ImageCache::get with the frame.
    ImageWidget(Widget* parent, const graphics::ImageSpec& image, std::uint8_t delegateState,
                std::uint8_t cacheFlag);

    void setSize(const Size& size) override;
    // Places the child inside the frame's margins again.
    void layout() override;
    // The frame changed since it was drawn last.
    bool isAnimated() override;
    void paint(graphics::Canvas& canvas) override;
    void onChildAdded(Widget* child) override;

    // With delegateState and a child, the layout flags are the child's.
    void setFlags(std::int32_t flags) override;
    std::int32_t getFlags() const override;

    // Shows another frame; the panel keeps its size and the next frame is drawn
    // because isAnimated sees the change.
    void setImage(const graphics::ImageSpec& image);
    // The same with the frame's scales (-1: natural size); the panel is sized
    // again for the new frame.
    virtual void setImage(const graphics::ImageSpec& image, float xScale, float yScale);
    const graphics::ImageSpec& frame() const { return frame_; }
    const graphics::Picture& picture() const { return picture_; }
    std::uint8_t delegatesState() const { return delegateState_; }

protected:
    void resolvePicture();

    // The frame, scaled to the panel's size where its kind carries a size.
    graphics::ImageSpec frame_;
    std::int32_t effect_ = 0;
    graphics::Picture picture_;
    std::uint8_t delegateState_;
    std::uint8_t cacheFlag_;
    graphics::ImageSpec lastDrawn_;
};

// One image at its own size.
class ImageBox : public Widget {
public:
    ImageBox(Widget* parent, const graphics::ImageSpec& image);

    // Sizes the box to its image.
    void layout() override;
    void paint(graphics::Canvas& canvas) override;

    // Takes the image and its size.
    void setImage(const graphics::ImageSpec& image);
    // Takes the image and keeps the box's size.
    void setImageKeepSize(const graphics::ImageSpec& image);
    // The picture of the image laid out for the box's current size.
    void picture(graphics::Picture& out) const;
    const graphics::ImageSpec& image() const { return image_; }

private:
    void sizeToImage();

    graphics::ImageSpec image_;
};

// A skin image stretched as a nine-part box over the whole widget, which is
// never smaller than the image.
class BackgroundBox : public Widget {
public:
    BackgroundBox(Widget* parent, const graphics::ImageSpec& image, std::int32_t layoutFlags);

    void setSize(const Size& size) override;
    void paint(graphics::Canvas& canvas) override;
    const graphics::ImageSpec& image() const { return image_; }

private:
    graphics::ImageSpec image_;
};

// The skin's icon of a map object type, at the skin's map icon size.
class MapIconBox : public Widget {
public:
    MapIconBox(Widget* parent, std::uint16_t objectType);

    void layout() override;
    void paint(graphics::Canvas& canvas) override;

private:
    std::uint16_t objectType_;
};

// A legend sample of a map object kind, at the skin's legend sample size.
class MapSampleBox : public Widget {
public:
    MapSampleBox(Widget* parent, std::int32_t sampleKind, std::int32_t value1, std::int32_t value2,
                 const os::String& text);

    void layout() override;
    void paint(graphics::Canvas& canvas) override;

private:
    std::int32_t sampleKind_;
    std::int32_t value1_;
    std::int32_t value2_;
    os::String text_;
};

// A colour swatch; a selectable one takes the focus and shows it as a ring.
class ColourBox : public Widget {
public:
    // Posted with the box when it is tapped.
    static constexpr std::int32_t kTappedCommand = 14;
    static constexpr graphics::Color kActiveRing = 0xFFFF8000u;
    static constexpr graphics::Color kInactiveRing = 0xFFFFFFFFu;
    static constexpr graphics::Color kHighlight = 0xFF000000u;

    ColourBox(Widget* parent, graphics::Color colour, std::uint8_t highlight);

    bool canFocus(Widget* candidate) override;
    void onClick(UIEvent& event) override;
    void onPress(UIEvent& event) override;
    void onRelease(UIEvent& event) override;
    void paint(graphics::Canvas& canvas) override;

    void setSelectable(bool selectable) { selectable_ = selectable ? 1 : 0; }
    graphics::Color colour() const { return colour_; }

private:
    graphics::Color colour_;
    std::uint8_t selectable_ = 0;
    std::uint8_t highlight_;
};

// The background of a dialog: the package's "np_bk_dlg.png" stretched over the
// widget, or the skin's plain dialog background when the package has none.
class DialogBackground : public Widget {
public:
    DialogBackground(Widget* parent, std::int32_t style);

    void paint(graphics::Canvas& canvas) override;
    std::int32_t style() const { return style_; }

private:
    std::int32_t style_;
};

// The screen image behind a dialog, drawn at the screen's origin.
class ScreenBackground : public Widget {
public:
    explicit ScreenBackground(Widget* parent);
    ~ScreenBackground() override;

    void paint(graphics::Canvas& canvas) override;

private:
    std::unique_ptr<graphics::Image> source_;
};

}  // namespace ui
