#include "graphics/raster/ImageReaders.h"

// The readers are defined beside their formats: BitmapFile.cpp, PngFile.cpp
// and JpegFile.cpp.
