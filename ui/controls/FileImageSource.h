// Pictures decoded from files for descriptors of kind 11.  The descriptor
// carries only a CRC-32 of the path's UTF-16LE bytes (and of the file's
// size and time), so the path is
// remembered under that key when the descriptor is made, and the producer
// finds it there again.  The image is decoded (BMP, PNG or JPEG) and scaled
// down, keeping its proportions, to fit the descriptor's width and height.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/BitmapCounting.h"
#include "graphics/skin/ImageSpec.h"

namespace ui {

class FileImageSource final : public graphics::AvatarSource {
public:
    // The synchronous kind-11 descriptor of the file's picture fitted into
    // maxWidth x maxHeight (each clamped to 0..65535); the path is
    // remembered for the producer.
    static graphics::ImageSpec describe(const os::String& path, std::int32_t maxWidth,
                                        std::int32_t maxHeight);
    // The key describe files a path under: the path's CRC, continued over
    // the file's size and last-write time when it exists.
    static std::uint32_t keyOf(const os::String& path);
    // The path remembered under the key; empty when none is.
    static os::String pathOf(std::uint32_t key);

    // The decoded picture fitted into size, never enlarged; null when the file
    // cannot be read or is no picture, or the size is 0 in either direction.
    static os::RefPtr<graphics::Bitmap> decodeFitted(const os::String& path, std::int32_t maxWidth,
                                                     std::int32_t maxHeight);
    // A decoded picture fitted the same way: itself when it fits, null when
    // it has no pixels or the size is 0.
    static os::RefPtr<graphics::Bitmap> fitInto(const os::RefPtr<graphics::Bitmap>& decoded,
                                                std::int32_t maxWidth, std::int32_t maxHeight);

    // Friends' avatars are not files.
    os::RefPtr<graphics::Bitmap> makeFriendAvatar(const graphics::ImageSpec&) override { return nullptr; }
    os::RefPtr<graphics::Bitmap> makeSourceAvatar(const graphics::ImageSpec& descriptor) override;
    // Decoding is synchronous: nothing waits.
    void cancelPending() override {}
};

// Installs a file source for its lifetime while no other source is installed,
// so that a dialog of file pictures works before any service has set one up.
class ScopedFileImages {
public:
    ScopedFileImages();
    ~ScopedFileImages();
    ScopedFileImages(const ScopedFileImages&) = delete;
    ScopedFileImages& operator=(const ScopedFileImages&) = delete;

private:
    FileImageSource source_;
    bool installed_ = false;
};

}  // namespace ui
