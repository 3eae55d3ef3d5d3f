// The image file readers that Painter::loadImage tries in turn: BMP, PNG and
// JPEG.  Each reads from the stream's current position; a stream that is not
// its kind of file gives 0 or null (the stream position is then undefined).
#pragma once

#include <cstdint>

#include "graphics/images/BitmapFile.h"
#include "graphics/raster/core/Geometry.h"

namespace os {
class InputStream;
}

namespace graphics {

class Painter;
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

class JpegFile {
public:
    // A new surface of the format holding the whole image, or null when the
    // decoder fails or the frame is too large: above 16384 x 12288 pixels,
    // or above 512 pixels per byte of the stream (what no whole file can
    // be); throws os::IOException on the decoder's status -225.
    static Surface* read(os::InputStream& stream, const Rect* region, int format);
};

}  // namespace graphics
