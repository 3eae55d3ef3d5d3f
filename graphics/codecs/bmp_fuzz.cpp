// BMP files come from outside (downloaded pictures, skins, map textures): any
// bytes must give a picture, false or os::IOException, never a read outside
// the data, a hang or an allocation beyond what the bytes can fill.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "graphics/codecs/BitmapFile.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"

using namespace graphics;

namespace {

void decodeAndRewrite(const std::uint8_t* data, std::size_t size, std::int32_t format, std::int32_t shift,
                      bool keepPalette) {
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    Painter painter(format);
    try {
        if (!BitmapFile::read(stream, painter, shift, keepPalette)) return;
    } catch (const os::IOException&) {
        return;
    }
    // What was read can be written and read again.
    os::CBufferOutputStream out(1024);
    BitmapFile::write(out, painter);
    const os::Vector<std::uint8_t>& bytes = out.bytes();
    os::CMemoryInputStream again(bytes.begin(), bytes.size());
    Painter copy(format);
    if (!BitmapFile::read(again, copy, 0, keepPalette)) __builtin_trap();
    if (copy.width() != painter.width() || copy.height() != painter.height()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    decodeAndRewrite(data, size, Argb32, 0, false);
    decodeAndRewrite(data, size, Rgb565, 1, true);
    decodeAndRewrite(data, size, Rgb555, 2, false);
    return 0;
}
