// The producers behind ImageProducers::make, one per kind of descriptor.  Each
// makes a new bitmap (count 1) or gives null when memory runs out; pictures
// of the skin that cannot be had give a 1x1 bitmap instead, so that a partial
// skin still runs.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class Bitmap;
class BitmapSource;
class SkinProvider;
class VectorHeaderList;
struct ImageSpec;

// A new Argb32 bitmap of the size with every pixel 0, or null when memory runs out or a side
// is negative.  A side of 0 gives a picture of nothing.
os::RefPtr<Bitmap> newClearedBitmap(std::int32_t width, std::int32_t height);

// Kind 1: the skin file of the id, decoded; 1x1 without a provider, a file or a picture in it.
struct NamedImageProducer {
    static os::RefPtr<Bitmap> make(const ImageSpec& descriptor, SkinProvider* skin);
};

// Kind 2: a box with rounded corners, border and edge lines.
struct RoundedBoxProducer {
    // The corner radius a negative one stands for: a third of the shorter side, at most 18.
    static std::int32_t automaticRadius(std::int32_t width, std::int32_t height);
    static os::RefPtr<Bitmap> make(const ImageSpec& descriptor);
};

// Kind 3: one third solid, two thirds gradient, optional border.
struct GradientBoxProducer {
    static os::RefPtr<Bitmap> make(const ImageSpec& descriptor);
};

// Kind 7: a two-colour fade over the last two fifths (across), or upward from the middle
// (upright).
struct FadeGradientProducer {
    static os::RefPtr<Bitmap> make(const ImageSpec& descriptor);
};

// Kind 4: a globe-like disc, (2r + 1) pixels square: a dithered radial shading with a grid
// of meridians and parallels, softened, cut to the disc and laid over a soft rim.
struct ShadedDiscProducer {
    static os::RefPtr<Bitmap> make(const ImageSpec& descriptor);
};

// Kind 5: the junction drawing of a maneuver at the size; an empty picture of the size when
// drawing fails.
struct GuidancePictureProducer {
    static os::RefPtr<Bitmap> make(const ImageSpec& descriptor);
};

// Kind 9: a frame image stretched over the size with a content image inside, both drawn by
// the window layer; the cleared bitmap while no window layer is installed.
struct BoxedImageProducer {
    static os::RefPtr<Bitmap> make(const ImageSpec& descriptor);
};

// Kind 12: a skin vector image rendered at a size, alone or inside the rendering of a frame
// image (which comes through the cache).  A picture that cannot be loaded gives 1x1.
struct VectorImageProducer {
    static os::RefPtr<Bitmap> make(const ImageSpec& descriptor, BitmapSource& cache, SkinProvider* skin,
                                   VectorHeaderList& headers);
};

// The one image a kind-12 descriptor renders alone (its frame when it has one, else its
// content) and the fit mode for it: the first only for a frame id above 0.
struct VectorImageChoice {
    std::int32_t id;
    std::int32_t fitMode;
    static VectorImageChoice of(const ImageSpec& descriptor);
};

// The noise amplitude of the dithered gradient fills: a jitter of 4 in red, green and blue.
inline constexpr std::uint32_t kDitherNoise = 0x00040404u;

}  // namespace graphics
