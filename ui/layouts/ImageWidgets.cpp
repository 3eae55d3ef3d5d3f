/*
 * Sizes and draws the picture and background widgets. A widget's size comes from an image, a frame
 * or the skin, and painting goes through the toolkit's image cache, the skin services or the
 * canvas itself. ImageWidget::setSize is the centre of the framed panel: it lays the frame out for
 * the size asked, offers the content area to the child and measures back from what the child took,
 * and layout, onChildAdded and both setImage overloads end in it. Layouts that dictate a size
 * write it with storeSize, because Widget::setSize leads back to layout.
 */
#include "ui/layouts/ImageWidgets.h"

#include <algorithm>
#include <limits>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"

namespace ui {

using graphics::ImageSpec;
using graphics::Picture;

namespace {

graphics::Point pointOf(const Size& size) { return {size.width, size.height}; }
Size sizeOf(const graphics::Point& p) { return {p.x, p.y}; }

// A plain cast to 16 bits would wrap, turning 65546 into 10. Clamping gives 65535 there, and 0 for
// a negative size.
std::uint16_t clampToHalf(std::int32_t v) {
    return static_cast<std::uint16_t>(
        std::clamp<std::int32_t>(v, 0, std::numeric_limits<std::uint16_t>::max()));
}

// Writes a size into the descriptor's size fields; kinds without a size are left alone.
void setSizeWords(ImageSpec& descriptor, const Size& size) {
    switch (descriptor.kind) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 9:
        // Each of these kinds begins with its width and height.
        descriptor.words[0] = static_cast<std::uint32_t>(size.width);
        descriptor.words[1] = static_cast<std::uint32_t>(size.height);
        break;
    case 12:
        descriptor.vector.width = clampToHalf(size.width);
        descriptor.vector.height = clampToHalf(size.height);
        break;
    default:
        break;
    }
}

// A panel's frame: a skin image becomes a scaled descriptor with no scale given, so that
// it is laid out for the panel's size.
ImageSpec frameFor(const ImageSpec& image, const Size& size) {
    // Kind 1 has no size fields that setSizeWords could write, so it is wrapped in a descriptor
    // that can be resized in place. Other kinds pass through unchanged.
    if (image.kind != 1) return image;
    ImageSpec scaled = ImageSpec::scaledImage(pointOf(size), image, -1.0f, -1.0f);
    scaled.effect = image.effect;
    return scaled;
}

// Stores a size without laying out: the caller has placed the children already.
void storeSize(std::int32_t& width, std::int32_t& height, std::uint8_t& dirty, const Size& size) {
    // An unchanged size leaves the dirty flag as it was, so a repeated layout does not mark the
    // widget for drawing.
    if (size.width == width && size.height == height) return;
    width = size.width;
    height = size.height;
    dirty = 1;
}

}  // namespace

// --- ImageWidget -------------------------------------------------------------------------

ImageWidget::ImageWidget(Widget* parent, const ImageSpec& image, std::uint8_t delegateState,
                         std::uint8_t cacheFlag)
    : Widget(parent, 0),
      frame_(frameFor(image, Size{})),
      effect_(image.effect),
      delegateState_(delegateState),
      cacheFlag_(cacheFlag) {
    resolvePicture();
    // There is no child yet, so this gives the panel the frame's own smallest size. The qualified
    // name states which version runs, as a derived override is not reached during construction.
    ImageWidget::setSize(size());
}

// Brings picture_, the source of all margins used below, in line with frame_. Call it after
// changing frame_ and before measuring; without a cache picture_ keeps its former values.
void ImageWidget::resolvePicture() {
    if (graphics::ImageCache* cache = Toolkit::imageCache()) cache->resolvePicture(picture_, frame_);
}

// The size is a request: the frame's limits and the child may both change it, so callers must read
// size() afterwards.
void ImageWidget::setSize(const Size& size) {
    Widget* child = children_.count() != 0 ? children_[0] : nullptr;
    if (child) {
        setSizeWords(frame_, size);
        resolvePicture();
        const graphics::Point inner = Frame::innerSize(picture_, pointOf(size), 0);
        child->setPosition({x_ + picture_.left, y_ + picture_.top});
        child->setSize(sizeOf(inner));
        // The child may have refused its offer, so the panel is measured from the size it really
        // has. With margins of 3 and 2, a request for 60 x 40 offers 54 x 36; a child that stays
        // 10 wide needs 16, and a frame at least 20 wide makes that 20.
        const graphics::Point outer = Frame::outerSize(picture_, {child->width(), child->height()}, 0);
        Widget::setPosition({child->x() - picture_.left, child->y() - picture_.top});
        // Widget::setSize would lay the child out again over the whole panel, frame
        // margins included: the child is placed already.
        storeSize(width_, height_, dirty_, sizeOf(outer));
        if (child->width() < outer.x - picture_.right - picture_.left ||
            child->height() < outer.y - picture_.bottom - picture_.top) {
            // A child that did not take the room is placed by the frame's alignment,
            // keeping its own fill bits.
            const std::int32_t flags = child->getFlags();
            // The child's own alignment bits are left out here, so that the frame's alignment
            // decides where it sits.
            child->setFlags(static_cast<std::int32_t>(Frame::flags(picture_)) | (flags & kFillBoth));
            // Uses bounds(), so the new position and size must have been stored before this point.
            const Rect inner = Frame::innerRect(picture_, bounds(), 0);
            placeChild(child, &inner);
            // The borrowed alignment lasts for one placement; the child gets its own flags back.
            child->setFlags(flags);
        }
    } else {
        resolvePicture();
        const graphics::Point inner = Frame::innerSize(picture_, pointOf(size), 0);
        // Going to the content size and back out applies the frame's limits, so 4 x 4 becomes 20 x
        // 12 for a frame of that size. Widget::setSize leads to layout, which does nothing without
        // a child, so this does not recurse.
        Widget::setSize(sizeOf(Frame::outerSize(picture_, inner, 0)));
    }
    // The size reached can differ from the one asked, and frame_ is what paint looks up, so it is
    // written and resolved once more for the final size.
    setSizeWords(frame_, this->size());
    resolvePicture();
}

void ImageWidget::layout() {
    // Widget's layout would spread the child over the whole panel, margins
    // included.  setSize places a child without laying this widget out
    // again, and without a child there is nothing to place.
    if (children_.count() != 0) setSize(size());
}

// Wraps the panel around the child's present size, except that a side the child fills keeps the
// panel's length. A child of 10 x 30 with fill width in a panel 80 wide, with 2 above and below,
// asks for 80 x 34.
void ImageWidget::onChildAdded(Widget* child) {
    graphics::Point outer = Frame::outerSize(picture_, {child->width(), child->height()}, 0);
    const std::int32_t flags = child->getFlags();
    if (flags & kFillWidth) outer.x = width_;
    if (flags & kFillHeight) outer.y = height_;
    setSize(sizeOf(outer));
}

bool ImageWidget::isAnimated() { return ImageSpec::differs(frame_, lastDrawn_); }

void ImageWidget::paint(graphics::Canvas& canvas) {
    if (graphics::ImageCache* cache = Toolkit::imageCache()) {
        if (os::RefPtr<graphics::SharedImage> image = cache->get(frame_, cacheFlag_))
            canvas.drawImage(*image, position(), 255, 1);
    }
    // Recorded even when no image was drawn, so isAnimated reports false until frame_ changes
    // again.
    lastDrawn_ = frame_;
}

void ImageWidget::setImage(const ImageSpec& image) {
    frame_ = frameFor(image, size());
    effect_ = image.effect;
    setSize(size());
}

void ImageWidget::setImage(const ImageSpec& image, float xScale, float yScale) {
    // The scales apply to kind 1 alone; any other descriptor is taken as it is and the scales are
    // ignored.
    if (image.kind == 1) {
        frame_ = ImageSpec::scaledImage(pointOf(size()), image, xScale, yScale);
        frame_.effect = image.effect;
    } else {
        frame_ = image;
    }
    effect_ = image.effect;
    setSize(size());
}

// Flags set while there is no child stay with the panel and are not handed on later. getFlags
// makes the same choice, so a value set is read back from the same place.
void ImageWidget::setFlags(std::int32_t flags) {
    if (delegateState_ != 0 && children_.count() != 0) {
        children_[0]->setFlags(flags);
        return;
    }
    Widget::setFlags(flags);
}

std::int32_t ImageWidget::getFlags() const {
    if (delegateState_ != 0 && children_.count() != 0) return children_[0]->getFlags();
    return Widget::getFlags();
}

// --- ImageBox ----------------------------------------------------------------------------

ImageBox::ImageBox(Widget* parent, const ImageSpec& image) : Widget(parent, 0), image_(image) {
    sizeToImage();
}

void ImageBox::layout() { sizeToImage(); }

void ImageBox::sizeToImage() {
    Size s;
    // A vector image states its size in the descriptor, so it is measured without the cache having
    // to make an image.
    if (image_.kind == 12) {
        s = {image_.vector.width, image_.vector.height};
    } else if (image_.kind == 0 || ImageSpec::equals(image_, ImageSpec::noImage())) {
        s = {0, 0};
    } else if (graphics::ImageCache* cache = Toolkit::imageCache()) {
        s = sizeOf(cache->naturalSize(image_));
    }
    // This runs inside layout, so Widget::setSize would call layout again without end.
    storeSize(width_, height_, dirty_, s);
}

void ImageBox::setImage(const ImageSpec& image) {
    // A new image of the same size must still be drawn.
    if (ImageSpec::differs(image_, image)) dirty_ = 1;
    image_ = image;
    layout();
}

void ImageBox::setImageKeepSize(const ImageSpec& image) {
    // The image may now be larger or smaller than the box, and the next layout takes the image's
    // size again.
    image_ = image;
    dirty_ = 1;
}

void ImageBox::picture(Picture& out) const {
    // Starts from the box's size and lets the cache fill in the rest, so without a cache the size
    // is all that is set.
    out = Picture(width_, height_);
    if (graphics::ImageCache* cache = Toolkit::imageCache()) setPictureImage(*cache, out, image_);
}

void ImageBox::paint(graphics::Canvas& canvas) {
    if (image_.kind == 0) return;
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return;
    // The image is drawn whole from the box's position, not scaled or cut to the box's size.
    if (os::RefPtr<graphics::SharedImage> image = cache->get(image_, 1))
        canvas.drawImage(*image, position(), 255, 1);
}

// --- BackgroundBox -----------------------------------------------------------------------

BackgroundBox::BackgroundBox(Widget* parent, const ImageSpec& image, std::int32_t layoutFlags)
    : Widget(parent, layoutFlags), image_(image) {
    BackgroundBox::setSize(Size{0, 0});
    setPosition(Point{0, 0});
}

void BackgroundBox::setSize(const Size& size) {
    Picture picture;
    if (graphics::ImageCache* cache = Toolkit::imageCache()) setPictureImage(*cache, picture, image_);
    // Each axis is raised on its own: 30 x 10 asked of a 24 x 24 image gives 30 x 24.
    Widget::setSize(
        Size{std::max(size.width, picture.naturalWidth), std::max(size.height, picture.naturalHeight)});
}

void BackgroundBox::paint(graphics::Canvas& canvas) {
    if (graphics::ImageCache* cache = Toolkit::imageCache()) Frame::drawBox(*cache, canvas, bounds(), image_);
}

// --- Map samples -------------------------------------------------------------------------

MapIconBox::MapIconBox(Widget* parent, std::uint16_t objectType)
    : Widget(parent, 0), objectType_(objectType) {}

void MapIconBox::layout() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // Ignores any size the box was given; without a skin it shrinks to nothing.
    storeSize(width_, height_, dirty_, skin ? sizeOf(skin->mapIconSize()) : Size{});
}

void MapIconBox::paint(graphics::Canvas& canvas) {
    if (const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current())
        skin->drawMapIcon(canvas, position(), objectType_);
}

MapSampleBox::MapSampleBox(Widget* parent, std::int32_t sampleKind, std::int32_t value1, std::int32_t value2,
                           const os::String& text)
    : Widget(parent, 0), sampleKind_(sampleKind), value1_(value1), value2_(value2), text_(text) {}

void MapSampleBox::layout() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    storeSize(width_, height_, dirty_, skin ? sizeOf(skin->legendSampleSize()) : Size{});
}

void MapSampleBox::paint(graphics::Canvas& canvas) {
    if (const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current())
        skin->drawLegendSample(canvas, sampleKind_, value1_, value2_, text_, position(), pointOf(size()));
}

// --- ColourBox ---------------------------------------------------------------------------

ColourBox::ColourBox(Widget* parent, graphics::Color colour, std::uint8_t highlight)
    : Widget(parent, kFillBoth), colour_(colour), highlight_(highlight) {}

bool ColourBox::canFocus(Widget* candidate) { return selectable_ != 0 || Widget::canFocus(candidate); }

void ColourBox::onClick(UIEvent& event) {
    // The command carries this box's address, so whoever handles it can tell which swatch was
    // tapped.
    event.postCommand(new Command(kTappedCommand, this));
    event.handled = 1;
}

void ColourBox::onPress(UIEvent& event) { event.handled = 1; }

void ColourBox::onRelease(UIEvent& event) { event.handled = 1; }

void ColourBox::paint(graphics::Canvas& canvas) {
    const Rect box = bounds();
    canvas.fillRect(box, colour_);
    if (isFocused()) {
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        // Without a skin there is no unit to measure by, so a focused box gets no ring, and no
        // highlight outline either.
        const std::int32_t rings = skin ? 2 * skin->logPixel() : 0;
        const graphics::Color ring = isActive() ? kActiveRing : kInactiveRing;
        Rect r = box;
        // Each pass draws one pixel further in. A unit of 2 gives four rings; a 3 x 3 box stops
        // after two, as the third rectangle would be empty.
        for (std::int32_t i = 0; i < rings && !r.isEmpty(); ++i) {
            canvas.drawFrame(r, ring, 1);
            r = Rect(r.x0 + 1, r.y0 + 1, r.x1 - 1, r.y1 - 1);
        }
    } else if (highlight_) {
        canvas.drawFrame(box, kHighlight, 1);
    }
}

// --- Dialog and screen backgrounds -------------------------------------------------------

DialogBackground::DialogBackground(Widget* parent, std::int32_t style)
    : Widget(parent, kFillBoth), style_(style) {}

void DialogBackground::paint(graphics::Canvas& canvas) {
    graphics::SkinProvider* provider = Toolkit::skinProvider();
    graphics::ImageCache* cache = Toolkit::imageCache();
    const ImageSpec& picture = graphics::img::kNpBkDlg;
    // The provider is asked first, so a package without the picture falls through to the skin
    // instead of drawing nothing.
    if (provider && cache && provider->hasImage(picture.named.id)) {
        Frame::drawBox(*cache, canvas, bounds(), picture);
    } else if (const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current()) {
        skin->drawDialogBackground(canvas, bounds());
    }
}

ScreenBackground::ScreenBackground(Widget* parent)
    : Widget(parent, kFillBoth), source_(Toolkit::makeScreenImage()) {}

// Defined here because the header only forward-declares graphics::Image, and unique_ptr needs the
// complete type to delete it.
ScreenBackground::~ScreenBackground() = default;

void ScreenBackground::paint(graphics::Canvas& canvas) {
    // The widget's own position is ignored, so the picture stays fixed to the screen wherever the
    // widget lies.
    if (source_) canvas.drawImage(*source_, Point{0, 0}, 255, 0);
}

}  // namespace ui
