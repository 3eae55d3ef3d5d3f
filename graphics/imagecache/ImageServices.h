// What the image cache needs of the layers above it: the window layer's
// pictures and nine-part frames (scaled skin images, boxed images, animation
// strips) and the friends service's avatars.  Each layer installs its
// implementation at start-up; while none is installed the images that need it
// are not made.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Bitmap;
class Canvas;
class SharedImage;
struct ImageSpec;

// A skin image laid out for one size: its content margins, text colours, placement and
// stretch, as the window layer reads them from the image's marker border.  The same
// record serves a widget's picture and an entry of the image cache's picture list.
struct Picture {
    Picture(std::int32_t width = 1, std::int32_t height = 1) : width(width), height(height) {}

    std::int32_t imageId = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // content margins of state 0
    std::int32_t fixedWidth = 0, fixedHeight = 0;
    std::uint32_t colours[9] = {};  // three records {text, outline, shadow}
    std::int32_t naturalWidth = 0, naturalHeight = 0;
    std::int32_t width, height;   // the size laid out for
    std::uint32_t placement = 5;  // 1 centre x, 2 right, 4 centre y, 8 bottom
    std::uint32_t stretch = 0;    // 1 some column stretches, 2 some row stretches
    float ratioX = -1.0f, ratioY = -1.0f;
    std::int32_t stateMode = 0;
    std::int32_t stateLead[2] = {};
    std::int32_t stateTrail[2] = {};
    std::int32_t stateCount = 0;
};

using PictureList = os::Vector<Picture>;

// The content rectangle inside a frame drawn over rect, for a state of the picture: the
// leading margins move in; a side that stretches (and is wider than the image) gives up its
// trailing margin, a side that does not ends where the image's content ends.
Rect frameInnerRect(const Picture& picture, const Rect& rect, std::int32_t state);

// The window layer's pictures and frames.
class FrameServices {
public:
    virtual ~FrameServices();
    // The bitmap of a kind-6 descriptor: the base image stretched to the size (at least 1x1).
    virtual os::RefPtr<Bitmap> renderScaled(PictureList& pictures, const ImageSpec& scaled) = 0;
    // The drawable of a kind-6 descriptor: base is a kind-1 descriptor of the base image.
    virtual os::RefPtr<SharedImage> makeScaledImage(const ImageSpec& base, Point size, float xScale,
                                                    float yScale, std::int32_t flag) = 0;
    // Finds or builds the picture of a descriptor in the list and copies it out.
    virtual void resolvePicture(PictureList& pictures, Picture& picture, const ImageSpec& descriptor) = 0;
    // Sets a picture to a descriptor at a size, through the image cache.
    virtual void setImage(Picture& picture, const ImageSpec& descriptor, std::int32_t width,
                          std::int32_t height) = 0;
    // A frame image stretched over the rectangle as a nine-part box.
    virtual void drawBox(Canvas& canvas, const Rect& rect, const ImageSpec& frame) = 0;
    // A content image placed inside the frame's content area of that state.
    virtual void drawContent(Canvas& canvas, const Rect& rect, const Picture& picture,
                             const ImageSpec& content, std::int32_t state) = 0;

    static FrameServices* current();
    static void setCurrent(FrameServices* services);  // not owned; null clears
};

// The friends service's avatars (kinds 8 and 11).
class AvatarSource {
public:
    virtual ~AvatarSource();
    // A friend's avatar (kind 8), or null for a missing or invalid image.
    virtual os::RefPtr<Bitmap> makeFriendAvatar(const ImageSpec& descriptor) = 0;
    // An avatar decoded from its source and scaled (kind 11); with the asynchronous flag the
    // request is queued for the loader thread and the answer is null.
    virtual os::RefPtr<Bitmap> makeSourceAvatar(const ImageSpec& descriptor) = 0;
    // Drops the loader's pending requests (on memory release and when the cache goes).
    virtual void cancelPending() = 0;

    static AvatarSource* current();
    static void setCurrent(AvatarSource* source);  // not owned; null clears
};

}  // namespace graphics
