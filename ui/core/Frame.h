// Skin images drawn at any size.  A skin picture carries a one-pixel marker
// border: the top row and left column say which columns and rows stretch, the
// bottom row and right column mark the content areas of up to three states,
// and marker colours and corners give the text colours and the placement of
// content.  Frame reads that border into a graphics::Picture once per image,
// size and split ratio (the image cache keeps the list), and sizes, places and
// draws frames, content images and captions with it.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {
class Bitmap;
class BitmapSource;
class Canvas;
class ImageCache;
class Painter;
class TextLayoutBase;
struct ImageSpec;
}  // namespace graphics

namespace ui {

// One run of columns (or rows) of a nine-patch: where it lies in the image
// (border included) and where it lands in the laid-out picture.
struct FrameSegment {
    static constexpr std::int32_t kFixed = 1;
    static constexpr std::int32_t kStretching = -1;

    std::int32_t kind = kFixed;
    std::int32_t sourceFirst = 0, sourceLast = 0;  // inclusive, image coordinates
    std::int32_t destFirst = 0, destLast = 0;      // inclusive, picture coordinates

    std::int32_t sourceLength() const { return sourceLast - sourceFirst + 1; }
    std::int32_t destLength() const { return destLast - destFirst + 1; }
};

using FrameSegments = os::Vector<FrameSegment>;

class Frame {
public:
    // The picture of a scaled descriptor (kind 6; a kind-1 descriptor is taken at its
    // natural size) from the list, built and appended on first use, copied into picture.
    // False, with picture left as it was, when the image cannot be had.
    static bool find(graphics::BitmapSource& images, graphics::PictureList& list, graphics::Picture& picture,
                     const graphics::ImageSpec& descriptor);
    // Reads the marker border of the descriptor's image and appends its picture for the
    // descriptor's size and ratios; false when the bitmap cannot be had or the list
    // cannot grow.
    static bool build(graphics::BitmapSource& images, graphics::PictureList& list,
                      const graphics::ImageSpec& descriptor);
    // The column and row segments of a bordered image laid out for target (each side at
    // least 1).  Stretching runs never shrink below their source length; with exactly two
    // stretching runs on an axis a positive ratio places the end of the first.  False when
    // the lists cannot grow.
    static bool layoutSegments(const graphics::Painter& source, graphics::Point target, float ratioX,
                               float ratioY, FrameSegments& columns, FrameSegments& rows);
    // Natural size, placement and the nine text colours from the border and corners.
    static void readColours(const graphics::Painter& source, graphics::Picture& picture);

    static std::int32_t horizontalMargins(const graphics::Picture& picture, std::int32_t state);
    static std::int32_t verticalMargins(const graphics::Picture& picture, std::int32_t state);
    // The frame size around content of that size, and the content size inside a frame.
    static graphics::Point outerSize(const graphics::Picture& picture, graphics::Point size,
                                     std::int32_t state);
    static graphics::Point innerSize(const graphics::Picture& picture, graphics::Point size,
                                     std::int32_t state);
    // The content rectangle inside a frame drawn over rect, and the frame around a
    // content rectangle.
    static graphics::Rect innerRect(const graphics::Picture& picture, const graphics::Rect& rect,
                                    std::int32_t state);
    // innerRect on a 24.8 rectangle.
    static graphics::Rect innerRectFixed(const graphics::Picture& picture, const graphics::Rect& rect,
                                         std::int32_t state);
    static graphics::Rect outerRect(const graphics::Picture& picture, const graphics::Rect& rect,
                                    std::int32_t state);
    // The placement as widget alignment flags: 1 left, 2 right, 4 top, 8 bottom.
    static std::uint32_t flags(const graphics::Picture& picture);

    // The rectangle of the descriptor's image placed in the content area of the state
    // inside rect; false (rect unchanged) for a state the picture does not have.
    static bool contentRect(graphics::ImageCache& cache, graphics::Rect& rect,
                            const graphics::Picture& picture, const graphics::ImageSpec& descriptor,
                            std::int32_t state);
    // A skin image stretched over rect as its markers allow, or a vector image at rect.
    static void drawBox(graphics::ImageCache& cache, graphics::Canvas& canvas, const graphics::Rect& rect,
                        const graphics::ImageSpec& descriptor, std::uint8_t alpha = 255);
    static void drawBoxFixed(graphics::ImageCache& cache, graphics::Canvas& canvas,
                             const graphics::Rect& rect, const graphics::ImageSpec& descriptor);
    // The descriptor's image at its own size in the content area of the frame over rect.
    static void drawImage(graphics::ImageCache& cache, graphics::Canvas& canvas,
                          const graphics::Picture& picture, const graphics::Rect& rect,
                          const graphics::ImageSpec& descriptor, std::int32_t state, std::uint8_t alpha);
    // The descriptor's image stretched over its content rectangle.
    static void drawContent(graphics::ImageCache& cache, graphics::Canvas& canvas, const graphics::Rect& rect,
                            const graphics::Picture& picture, const graphics::ImageSpec& descriptor,
                            std::int32_t state);
    // A caption in state 0's content area, in the skin font of that index and the
    // picture's colours and placement; layout null wraps at spaces and punctuation.
    // Pictures without content markers take no caption.
    static void drawText(graphics::Canvas& canvas, const graphics::Rect& rect,
                         const graphics::Picture& picture, const os::String& text, std::int32_t fontIndex,
                         graphics::TextLayoutBase* layout);
    static void drawTextFixed(graphics::Canvas& canvas, const graphics::Rect& rect,
                              const graphics::Picture& picture, const os::String& text,
                              std::int32_t fontIndex, graphics::TextLayoutBase* layout);
    // The bitmap of a kind-6 descriptor: its image stretched to the size (each side at
    // least 1), transparent where the picture does not reach; null when it cannot be made.
    static os::RefPtr<graphics::Bitmap> render(graphics::BitmapSource& images, graphics::PictureList& list,
                                               const graphics::ImageSpec& descriptor);
};

}  // namespace ui
