#include "graphics/raster/ImageReaders.h"

// These recognise nothing until the BMP, PNG and JPEG decoders replace them.

Surface* PngFile::read(os::InputStream&, const Rect*, int, int) { return nullptr; }

Surface* JpegFile::read(os::InputStream&, const Rect*, int) { return nullptr; }
