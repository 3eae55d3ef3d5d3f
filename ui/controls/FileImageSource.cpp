#include "ui/controls/FileImageSource.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"

namespace ui {

namespace {

// The producer may run on the image cache's other threads.
std::mutex& pathLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::uint32_t, os::String>& paths() {
    static std::map<std::uint32_t, os::String> table;
    return table;
}

std::uint16_t toHalf(std::int32_t v) {
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, 65535));
}

}  // namespace

std::uint32_t FileImageSource::keyOf(const os::String& path) {
    os::Crc32 crc;
    crc.init();
    const char16_t* text = path.c_str();
    for (std::uint32_t i = 0; i < path.length(); ++i) {
        crc.updateByte(static_cast<std::uint8_t>(text[i] & 0xFF));
        crc.updateByte(static_cast<std::uint8_t>(text[i] >> 8));
    }
    // The image cache keeps a picture by its descriptor: a file replaced
    // under the same path (the camera's next "photo.jpg") must not be served
    // the old picture, nor be cropped by fractions of the old one's shape.
    const os::Path file(path);
    if (os::File::isFile(file)) {
        const os::DateTime written = os::File::modificationTime(file);
        const std::int64_t stamp[] = {static_cast<std::int64_t>(os::File::size(file)),
                                      written.year,
                                      written.month,
                                      written.day,
                                      written.hour,
                                      written.minute,
                                      written.second,
                                      written.millisecond};
        for (const std::int64_t value : stamp)
            for (int shift = 0; shift < 64; shift += 8)
                crc.updateByte(static_cast<std::uint8_t>(value >> shift));
    }
    return crc.final();
}

graphics::ImageSpec FileImageSource::describe(const os::String& path, std::int32_t maxWidth,
                                              std::int32_t maxHeight) {
    const std::uint32_t key = keyOf(path);
    {
        std::lock_guard<std::mutex> guard(pathLock());
        paths()[key] = path;
    }
    return graphics::ImageSpec::sourceAvatarImage(key, toHalf(maxWidth), toHalf(maxHeight), 0);
}

os::String FileImageSource::pathOf(std::uint32_t key) {
    std::lock_guard<std::mutex> guard(pathLock());
    const auto found = paths().find(key);
    return found == paths().end() ? os::String() : found->second;
}

os::RefPtr<graphics::Bitmap> FileImageSource::decodeFitted(const os::String& path, std::int32_t maxWidth,
                                                           std::int32_t maxHeight) {
    if (path.isEmpty() || maxWidth <= 0 || maxHeight <= 0) return nullptr;
    // The picture comes from outside the program (a camera, a download), which
    // may have replaced the file since the shared block cache last read it.
    os::Cache::instance().invalidate(path);
    os::RefPtr<graphics::Bitmap> decoded;
    try {
        decoded = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(path));
    } catch (const os::Exception&) {
        // A file that is missing or cannot be read is no picture.
        return nullptr;
    }
    return fitInto(decoded, maxWidth, maxHeight);
}

os::RefPtr<graphics::Bitmap> FileImageSource::fitInto(const os::RefPtr<graphics::Bitmap>& decoded,
                                                      std::int32_t maxWidth, std::int32_t maxHeight) {
    if (!decoded || maxWidth <= 0 || maxHeight <= 0) return nullptr;
    if (!graphics::drawableWithFormat(*decoded)) return nullptr;
    const std::int32_t w = decoded->width();
    const std::int32_t h = decoded->height();
    if (w <= 0 || h <= 0) return nullptr;
    if (w <= maxWidth && h <= maxHeight) return decoded;

    // The side that overflows more decides the scale.
    std::int32_t fw, fh;
    if (static_cast<std::int64_t>(w) * maxHeight >= static_cast<std::int64_t>(h) * maxWidth) {
        fw = maxWidth;
        fh = static_cast<std::int32_t>(static_cast<std::int64_t>(h) * maxWidth / w);
    } else {
        fh = maxHeight;
        fw = static_cast<std::int32_t>(static_cast<std::int64_t>(w) * maxHeight / h);
    }
    fw = std::max(fw, 1);
    fh = std::max(fh, 1);

    // Halving averages the pixels a plain nearest sample would skip, so a
    // large photo does not shimmer when shrunk.
    os::RefPtr<graphics::Bitmap> source = decoded;
    if (decoded->format() != graphics::Argb32) {
        // The halving and the scaled copy work within one format; a 16-bit
        // picture is widened first.
        source = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(w, h));
        if (!graphics::drawable(*source)) return nullptr;
        graphics::Painter::blitAlpha(*decoded, *source, graphics::Rect(0, 0, w, h), graphics::Point{0, 0},
                                     255, false);
    }
    while (source->width() >= 2 * fw && source->height() >= 2 * fh) {
        auto half = os::RefPtr<graphics::Bitmap>::adopt(
            new graphics::Bitmap(source->width() / 2, source->height() / 2));
        if (!graphics::drawable(*half)) return nullptr;
        graphics::Painter::downsampleHalf(*source, *half);
        source = half;
    }
    auto fitted = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(fw, fh));
    if (!graphics::drawable(*fitted)) return nullptr;
    graphics::Painter::stretchBlit(*source, *fitted, 0, 0, fw, fh, 0, 0, source->width(), source->height());
    return fitted;
}

os::RefPtr<graphics::Bitmap> FileImageSource::makeSourceAvatar(const graphics::ImageSpec& descriptor) {
    if (descriptor.kind != 11 || descriptor.sourceAvatar.asynchronous) return nullptr;
    return decodeFitted(pathOf(descriptor.sourceAvatar.sourceKey), descriptor.sourceAvatar.width,
                        descriptor.sourceAvatar.height);
}

ScopedFileImages::ScopedFileImages() {
    if (graphics::AvatarSource::current() == nullptr) {
        graphics::AvatarSource::setCurrent(&source_);
        installed_ = true;
    }
}

ScopedFileImages::~ScopedFileImages() {
    if (installed_ && graphics::AvatarSource::current() == &source_)
        graphics::AvatarSource::setCurrent(nullptr);
}

}  // namespace ui
