#include "graphics/raster/ImageReaders.h"

// These recognise nothing until the BMP, PNG and JPEG decoders replace them.

Surface* JpegFile::read(os::InputStream&, const Rect*, int) { return nullptr; }
