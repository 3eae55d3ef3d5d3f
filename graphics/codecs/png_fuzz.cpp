// PNG files come from skins and from downloads: any bytes must give a
// surface or null, never a read or write out of bounds, a hang or an
// unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/geometry/Geometry.h"
#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"

using namespace graphics;

namespace {

void decode(const std::uint8_t* data, std::size_t size, const Rect* region, int alphaMode, int format) {
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    std::unique_ptr<Surface> s(PngFile::read(stream, region, alphaMode, format));
    if (s && s->pixels && s->width > 0 && s->height > 0) {
        // Touch the last pixel so that a short block shows.
        volatile std::uint8_t last = s->row(s->height - 1)[s->width * s->bytesPerPixel - 1];
        (void)last;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    decode(data, size, nullptr, 1, Argb32);
    const Rect region(-3, 2, 7, 9);
    decode(data, size, &region, 0, Rgb565);
    return 0;
}
