// A picture with a square chosen on it: the picture drawn darkened, the
// square drawn as it is inside the skin's crop frame, whose corners and
// inside can be dragged.  The square is kept as 16.16 fractions of the
// view's size, so that the caller can cut the full-size picture at any
// resolution.
#pragma once

#include <cstdint>

#include "graphics/skin/ImageSpec.h"
#include "ui/layouts/ImageWidgets.h"

namespace ui {

class ImageCropView : public ImageBox {
public:
    // What a press took hold of.
    enum DragMode : std::int32_t {
        kNone = 0,
        kTopLeft = 1,
        kTopRight = 2,
        kBottomLeft = 3,
        kBottomRight = 4,
        kWhole = 5,
    };
    // The drawing effect of the image cache that darkens the picture outside
    // the square.
    static constexpr std::int32_t kOutsideEffect = 3;

    // Sized to the image, with a centred square of half the shorter side.
    ImageCropView(Widget* parent, const graphics::ImageSpec& image);

    void layout() override;
    bool isAnimated() override;
    void paint(graphics::Canvas& canvas) override;
    void onPress(UIEvent& event) override;
    void onDrag(UIEvent& event) override;

    // Pixels relative to the view; all 0 while the view has no area.
    void setCropPixels(const Rect& pixels);
    Rect cropPixels() const;
    // {left, top, right, bottom} in 16.16 fractions of the width and height.
    const Rect& crop() const { return crop_; }

    // The drag mode of a press at a point relative to the view.
    std::int32_t zoneAt(const Point& point) const;
    // pixels moved into the view as the mode keeps it; true when what is left
    // is at least the minimum size.
    bool clampToView(Rect& pixels, std::int32_t mode) const;

    std::int32_t dragMode() const { return dragMode_; }
    std::int32_t handleWidth() const { return handleWidth_; }
    std::int32_t handleHeight() const { return handleHeight_; }
    std::int32_t minimumWidth() const { return minimumWidth_; }
    std::int32_t minimumHeight() const { return minimumHeight_; }
    const Rect& drawnCrop() const { return drawnCrop_; }

private:
    // Handle and minimum sizes from the frame picture.
    void readFrameSizes();

    Rect crop_;
    Rect drawnCrop_;
    std::int32_t handleWidth_ = 0;
    std::int32_t handleHeight_ = 0;
    std::int32_t minimumWidth_ = 0;
    std::int32_t minimumHeight_ = 0;
    std::int32_t dragMode_ = kNone;
};

}  // namespace ui
