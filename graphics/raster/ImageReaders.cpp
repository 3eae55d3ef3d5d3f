#include "graphics/raster/ImageReaders.h"

// These recognise nothing until the BMP, PNG and JPEG decoders replace them.

int BitmapFile::read(const Rect*, os::InputStream&, Painter&, int, int) { return 0; }

Surface* PngFile::read(os::InputStream&, const Rect*, int, int) { return nullptr; }

Surface* JpegFile::read(os::InputStream&, const Rect*, int) { return nullptr; }
