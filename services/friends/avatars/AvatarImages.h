// The image cache's pictures of kinds 8 and 11: avatars found through the
// avatar store by key and pixel size, and picture files named by a key of
// their path, read at once or on a background loader thread.
#pragma once

#include <cstdint>
#include <functional>
#include <list>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/controls/FileImageSource.h"

namespace services {

class AvatarStore;

// The picture-file registry, shared by every thread: the key of a path is the
// CRC-32 of its UTF-16 little-endian bytes; entries are never removed.
std::uint32_t registerImageFile(const os::String& path);
os::String imageFilePath(std::uint32_t key);
// Kind 11 for the file at the wanted size (0: none) and loading mode.
void setImageFile(graphics::ImageSpec& descriptor, const os::String& path, std::uint16_t width,
                  std::uint16_t height, bool loadInBackground);
// Kind 8 for the avatar at the store's pixel size of the class (0 small,
// 1 normal, 2 large).
void requestAvatarImage(graphics::ImageSpec& descriptor, std::uint32_t avatarKey, std::int32_t sizeClass,
                        AvatarStore& store);

// The decoded picture of a file (BMP, PNG or JPEG); throws os::IOException
// when it cannot be read.
os::RefPtr<graphics::Bitmap> loadImageFile(const os::String& path);
// The picture at the wanted size: both 0 keep it; one 0 follows the other by
// the picture's aspect ratio; both given fit it inside them keeping the
// ratio.  Sizes are worked in floating point and truncated.
os::RefPtr<graphics::Bitmap> fitImage(const os::RefPtr<graphics::Bitmap>& picture, std::int32_t width,
                                      std::int32_t height);
// Whether a decoded picture can be shown: pixels and a positive size.
bool isValidPicture(const os::RefPtr<graphics::Bitmap>& picture);

class ImageFileLoader final : public os::Thread {
public:
    static constexpr std::size_t kMaxQueued = 31;

    struct Hooks {
        // Reads a file; empty: loadImageFile.
        std::function<os::RefPtr<graphics::Bitmap>(const os::String&)> read;
        // Takes a finished picture over, under the loader lock; empty: the
        // toolkit's image cache.
        std::function<void(const graphics::ImageSpec&, os::RefPtr<graphics::Bitmap>&&)> deliver;
        // After a delivery, outside the lock; empty: the application's update.
        std::function<void()> update;
    };

    explicit ImageFileLoader(Hooks hooks = {});
    ~ImageFileLoader() override;

    // The program's loader.
    static ImageFileLoader& process();

    void enqueue(const graphics::ImageSpec& descriptor);
    // Empties the list and drops the picture being read.
    void cancel();
    // The list, newest first, and the descriptor being read (kind 0 when none).
    std::list<graphics::ImageSpec> queued();
    graphics::ImageSpec current();

protected:
    void run() override;

private:
    Hooks hooks_;
    os::Mutex lock_;
    std::list<graphics::ImageSpec> list_;
    graphics::ImageSpec current_;
};

// Drops every background picture request (the image cache's release).
void cancelImageFileLoads();

// The loaders of kinds 8 and 11 that the image cache calls.
class AvatarImages final : public graphics::AvatarSource {
public:
    AvatarImages(AvatarStore* store, ImageFileLoader& loader) : store_(store), loader_(loader) {}

    os::RefPtr<graphics::Bitmap> makeFriendAvatar(const graphics::ImageSpec& descriptor) override;
    os::RefPtr<graphics::Bitmap> makeSourceAvatar(const graphics::ImageSpec& descriptor) override;
    void cancelPending() override { loader_.cancel(); }

private:
    AvatarStore* store_;
    ImageFileLoader& loader_;
    ui::FileImageSource files_;
};

}  // namespace services
