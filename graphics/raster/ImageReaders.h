// The image file readers that Painter::loadImage tries in turn: BMP, PNG and
// JPEG.  Each reads from the stream's current position; a stream that is not
// its kind of file gives 0 or null (the stream position is then undefined).
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "graphics/raster/BitmapFile.h"

namespace os {
class InputStream;
}
class Painter;
class Surface;

class PngFile {
public:
    // A new surface of the format holding the image (or the region of it),
    // or null when the stream is no PNG it can decode.  Flag 1: Argb32 rows
    // premultiplied, 16-bit surfaces receive no rows; flag 0: Argb32 with the
    // alpha byte cleared, 16-bit rows converted.
    static Surface* read(os::InputStream& stream, const Rect* region, int flag, int format);
};

class JpegFile {
public:
    // A new surface of the format holding the whole image, or null when the
    // decoder fails; throws os::IOException on the decoder's status -225.
    static Surface* read(os::InputStream& stream, const Rect* region, int format);
};
