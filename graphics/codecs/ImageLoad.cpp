// Decoding image streams and files into painters: the BMP, PNG and JPEG
// readers are tried in that order, so callers never need the file type.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "base/memory/RefObject.h"
#include "base/streams/CachedFileStreams.h"
#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "graphics/codecs/BitmapFile.h"
#include "graphics/codecs/JpegFile.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/Surface.h"

namespace graphics {

namespace {

// Moves a decoded surface's contents into the painter's target; the old
// buffers leave with the decoded surface object.
void takeDecoded(Painter& painter, Surface* decoded) {
    os::RefPtr<Surface> holder = os::RefPtr<Surface>::adopt(decoded);
    Surface::swap(*decoded, *painter.target);
}

}  // namespace

void Painter::loadImage(os::InputStream& stream, const Rect* region, std::uint8_t flagA,
                        std::int32_t sizeShift) {
    const std::int64_t start = stream.tell();
    if (BitmapFile::read(stream, *this, sizeShift, false)) return;
    stream.seek(start, os::kSeekBegin);
    if (loadPng(stream, region, flagA)) return;
    stream.seek(start, os::kSeekBegin);
    loadJpeg(stream, region);
}

bool Painter::loadPng(os::InputStream& stream, const Rect* region, std::uint8_t flagA) {
    if (isValid()) return true;
    Surface* decoded = PngFile::read(stream, region, flagA == 0 ? 1 : 0, format());
    if (decoded == nullptr) return false;
    takeDecoded(*this, decoded);
    return true;
}

bool Painter::loadJpeg(os::InputStream& stream, const Rect* region) {
    if (isValid()) return true;
    Surface* decoded = JpegFile::read(stream, region, format());
    if (decoded == nullptr) return false;
    takeDecoded(*this, decoded);
    return true;
}

void Painter::readImage(const os::String& path, const Rect* region, std::uint8_t flagA) {
    // The stream is destroyed on every way out, exceptions included.
    std::unique_ptr<os::InputStream> stream(new os::FileSourceInputStream(os::String::fromString(path)));
    loadImage(*stream, region, flagA, 0);
}

// --- Constructors that decode -------------------------------------------------
// They keep the empty clip of construction; only the BMP reader, which sizes
// the painter, resets it.

Painter::Painter(const os::String& path, std::uint8_t flagA, std::int32_t format)
    : Painter(format, NoClipReset{}) {
    readImage(path, nullptr, flagA);
}

Painter::Painter(os::InputStream* stream, std::uint8_t flagA, std::int32_t format, std::int32_t sizeShift) try
    : Painter(format, NoClipReset{}) {
    if (stream != nullptr) loadImage(*stream, nullptr, flagA, sizeShift);
    delete stream;
} catch (...) {
    // The stream is owned from the start: it goes also when construction
    // fails (the handler rethrows).
    delete stream;
}

Bitmap::Bitmap(os::InputStream* stream) : Painter(stream, 0, Argb32, 0) {}

Bitmap::Bitmap(const os::String& path) : Painter(path, 0, Argb32) {}

}  // namespace graphics
