// Windows bitmap files: the first reader that Painter::loadImage tries, the
// reader of raster texture maps (which keep 8-bit images as palette indices)
// and the writer behind screenshots.
#pragma once

#include <cstdint>

namespace os {
class InputStream;
class OutputStream;
class Path;
class String;
}  // namespace os

namespace graphics {

class Painter;

class BitmapFile {
public:
    // Decodes a BMP (8, 16, 24 or 32 bits, uncompressed or with bit fields,
    // short or long info header, either row order) from the stream's current
    // position into a painter without pixels, at its size divided by
    // 2^sizeShift when both sides are multiples of it (else at full size).
    // With keepPalette an 8-bit image stays one index byte a pixel with its
    // palette attached to the surface.  False, the painter untouched, for
    // anything that is not such a file, for a painter that already has
    // pixels, and for sizes the stream cannot hold; false too for a file
    // that ends inside its rows (rows not read are cleared).  A stream
    // failure while reading rows is thrown once at the end as
    // os::IOException (code -1); one while reading the headers reaches the
    // caller as it is.
    static bool read(os::InputStream& stream, Painter& painter, std::int32_t sizeShift, bool keepPalette);

    // Writes the painter's surface: an 8-bit file with its 256-entry palette
    // for a palette surface, else a 32-bit file, rows top-down, 3780 pixels
    // a metre; a surface of no area gives the headers alone.  A surface of a
    // format other than Argb32, Rgb565 or Rgb555, or one that has rows but no
    // pixel block, throws os::UnrecognizedBitmapFormatException before
    // anything is written.
    static void write(os::OutputStream& stream, const Painter& painter);

    // Writes the file under the path with ".tmp" added and renames it over
    // the path once it is complete, so that a failure never leaves a partial
    // file or loses an older one.  Throws as write does, or os::IOException
    // when the file cannot be written or replaced.
    static void save(const os::Path& path, const Painter& painter);

    // "Screenshot<n>.bmp" in the folder with the lowest n whose file does not
    // exist yet.
    static os::Path screenshotPath(const os::Path& folder);
};

}  // namespace graphics
