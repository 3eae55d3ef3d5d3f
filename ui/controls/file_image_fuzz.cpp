// Pictures for the crop dialog are whatever files the user points at: any
// bytes, fitted into any box, must give a bitmap no larger than the box or
// null, never a read or write out of bounds, a hang or an unbounded
// allocation.  The first two bytes choose the box.
#include <cstddef>
#include <cstdint>

#include "base/memory/RefObject.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"
#include "ui/controls/FileImageSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const std::int32_t maxWidth = data[0];
    const std::int32_t maxHeight = data[1];
    os::RefPtr<graphics::Bitmap> decoded;
    try {
        decoded = os::RefPtr<graphics::Bitmap>::adopt(
            new graphics::Bitmap(new os::CMemoryInputStream(data + 2, static_cast<std::uint32_t>(size - 2))));
    } catch (const os::Exception&) {
        return 0;
    }
    const os::RefPtr<graphics::Bitmap> fitted = ui::FileImageSource::fitInto(decoded, maxWidth, maxHeight);
    if (!fitted) return 0;
    if (fitted->width() > maxWidth || fitted->height() > maxHeight || fitted->width() < 1 ||
        fitted->height() < 1)
        __builtin_trap();
    graphics::Color last = 0;
    fitted->getPixel(last, fitted->width() - 1, fitted->height() - 1);
    volatile graphics::Color sink = last;
    (void)sink;
    return 0;
}
