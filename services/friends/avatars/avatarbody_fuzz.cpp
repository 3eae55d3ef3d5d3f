// A downloaded avatar body of arbitrary bytes through the store's check: the
// bounds-checked PNG reader decides, and a body it takes must decode again
// to a picture whose last pixel can be read.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "services/friends/avatars/AvatarStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!services::isAcceptableAvatarBody(data, size)) return 0;
    if (size > services::kAvatarBodyLimit) __builtin_trap();
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    std::unique_ptr<graphics::Surface> picture(graphics::PngFile::read(stream, nullptr, 1, graphics::Argb32));
    if (!picture || picture->width <= 0 || picture->height <= 0) __builtin_trap();
    volatile std::uint8_t last =
        picture->row(picture->height - 1)[picture->width * picture->bytesPerPixel - 1];
    (void)last;
    return 0;
}
