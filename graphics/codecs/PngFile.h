// PNG files: the second reader that Painter::loadImage tries.  It reads from
// the stream's current position; a stream that is no PNG gives null (the
// stream position is then undefined).
#pragma once

#include "graphics/raster/core/GeometryNames.h"

namespace os {
class InputStream;
}

namespace graphics {

class Surface;

class PngFile {
public:
    // A new surface of the format (Argb32, Rgb565 or Rgb555) holding the
    // image, or the part of it inside the region, or null when the stream is
    // no PNG it can decode.  Alpha mode 1: colours premultiplied by alpha
    // (16-bit rows get the premultiplied colours, that is the image over
    // black); alpha mode 0: alpha dropped, Argb32 alpha bytes 0.
    static Surface* read(os::InputStream& stream, const Rect* region, int alphaMode, int format);
};

}  // namespace graphics
