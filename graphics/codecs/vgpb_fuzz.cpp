// Binary vector images come from skins and downloads: any bytes must give an
// image (possibly empty) or a stream exception, never a read outside the data,
// a hang, an endless curve or an allocation beyond what the bytes can fill.
// What was read is rendered, plain and turned, into a small bitmap.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "graphics/codecs/VectorImage.h"
#include "graphics/raster/core/Painter.h"

using namespace graphics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // Only the binary form: the SVG text has its own target.
    if (size < 4 || data[0] != 'V' || data[1] != 'G' || data[2] != 'P' || data[3] != 'B') return 0;
    VectorImage image;
    {
        os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
        try {
            VectorImage::load(image, stream);
        } catch (const os::IOException&) {
            // A file cut inside a record: the shapes before it stay.
        }
    }
    {
        os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
        VectorImageHeader header;
        try {
            VectorImage::readHeader(stream, header);
        } catch (const os::IOException&) {
        }
    }
    // Bitmaps of a fixed small size, whatever the header says.
    std::unique_ptr<Bitmap> plain(VectorImage::render(image, 24, 16, 0, 0.0f, 0.0f));
    std::unique_ptr<Bitmap> turned(VectorImage::render(image, 16, 24, 1, 0.7f, 0.4f));
    VectorImageHeader frameHeader;
    frameHeader.width = 20;
    frameHeader.height = 20;
    frameHeader.nia = VectorRect{2, 2, 16, 16};
    VectorImage::renderInto(image, *plain, frameHeader, 0);
    return 0;
}
