// JPEG files: the last reader that Painter::loadImage tries.  It reads from
// the stream's current position; a stream that is no JPEG gives null (the
// stream position is then undefined).
#pragma once

#include "graphics/raster/core/GeometryNames.h"

namespace os {
class InputStream;
}

namespace graphics {

class Surface;

class JpegFile {
public:
    // A new surface of the format holding the whole image, or null when the
    // decoder fails or the frame is too large: above 16384 x 12288 pixels,
    // or above 512 pixels per byte of the stream (what no whole file can
    // be); throws os::IOException on the decoder's status -225.
    static Surface* read(os::InputStream& stream, const Rect* region, int format);
};

}  // namespace graphics
