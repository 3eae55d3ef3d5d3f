/*
 * Turns image descriptors into bitmaps. A picture file's path is registered under a checksum key,
 * which the descriptor carries and the loaders resolve back to the path. Synchronous requests are
 * read and fitted in the call; background ones go through the loader's list, and its thread reads
 * them and hands the result to the hooks. Friend avatars take their path from the avatar store
 * instead and are not scaled here. The loader's lock guards its list and current descriptor, and
 * the registry's lock is taken inside it.
 */
#include "services/friends/avatars/AvatarImages.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/core/Application.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"
#include "graphics/imagecache/ImageCache.h"
#include "services/friends/avatars/AvatarStore.h"
#include "ui/core/Toolkit.h"

namespace services {

namespace {

// Built at the first call, so the registry can be used at any point of the program's start.
os::Mutex& registryLock() {
    static os::Mutex lock;
    return lock;
}

std::unordered_map<std::uint32_t, os::String>& registry() {
    static std::unordered_map<std::uint32_t, os::String> table(16);
    return table;
}

}  // namespace

std::uint32_t registerImageFile(const os::String& path) {
    os::Crc32 crc;
    // Low byte first whatever the machine's byte order: the letter A (0x0041) feeds 0x41, then
    // 0x00. The same path thus gives the same key each time.
    for (std::uint32_t i = 0; i < path.length(); ++i) {
        const char16_t unit = *path.charAt(i);
        crc.updateByte(static_cast<std::uint8_t>(unit & 0xFF));
        crc.updateByte(static_cast<std::uint8_t>(unit >> 8));
    }
    const std::uint32_t key = crc.final();
    os::MutexLock lock(registryLock());
    registry()[key] = path;
    return key;
}

os::String imageFilePath(std::uint32_t key) {
    os::MutexLock lock(registryLock());
    const auto found = registry().find(key);
    // An empty path tells the caller that the key is not registered.
    return found == registry().end() ? os::String() : found->second;
}

void setImageFile(graphics::ImageSpec& descriptor, const os::String& path, std::uint16_t width,
                  std::uint16_t height, bool loadInBackground) {
    descriptor = graphics::ImageSpec::sourceAvatarImage(registerImageFile(path), width, height,
                                                        loadInBackground ? 1 : 0);
}

void requestAvatarImage(graphics::ImageSpec& descriptor, std::uint32_t avatarKey, std::int32_t sizeClass,
                        AvatarStore& store) {
    // The descriptor's first field is the pixel size, its second the key.
    descriptor = graphics::ImageSpec::friendAvatarImage(avatarKey, store.avatarPixelSize(sizeClass));
}

os::RefPtr<graphics::Bitmap> loadImageFile(const os::String& path) {
    return os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(path));
}

bool isValidPicture(const os::RefPtr<graphics::Bitmap>& picture) {
    return picture && graphics::drawable(*picture) && picture->width() > 0 && picture->height() > 0;
}

os::RefPtr<graphics::Bitmap> fitImage(const os::RefPtr<graphics::Bitmap>& picture, std::int32_t width,
                                      std::int32_t height) {
    // An invalid picture comes back as it was, possibly null, so callers that need pixels must
    // check the result themselves.
    if (!isValidPicture(picture) || (width <= 0 && height <= 0)) return picture;
    const float w = static_cast<float>(picture->width()), h = static_cast<float>(picture->height());
    // Each side follows from the other given side alone: a common scale
    // factor, rounded in floating point, can leave the limiting side a
    // pixel short of what was asked for.
    const auto heightFor = [&](std::int32_t wanted) {
        // A 400x300 picture wanted 100 wide becomes 300 * 100 / 400 = 75 high.
        return static_cast<std::int32_t>(h * static_cast<float>(wanted) / w);
    };
    const auto widthFor = [&](std::int32_t wanted) {
        return static_cast<std::int32_t>(w * static_cast<float>(wanted) / h);
    };
    std::int32_t fw = width, fh = height;
    if (height <= 0) {
        fh = heightFor(width);
    } else if (width <= 0) {
        fw = widthFor(height);
    } else if (height < heightFor(width)) {
        // The height is the tighter limit: 400x300 into 100x50 would need 75 rows at full width,
        // so the width becomes 400 * 50 / 300, truncated to 66.
        fw = widthFor(height);
    } else {
        // The width limits, or both sides fit exactly: 400x300 into 100x100 gives 100x75.
        fh = heightFor(width);
    }
    // A very thin picture can lose a side to truncation: 1000x1 wanted 100 wide would be 0 high.
    if (fw <= 0 || fh <= 0) return nullptr;
    // No copy is made; the caller shares the bitmap it passed in.
    if (fw == picture->width() && fh == picture->height()) return picture;
    auto fitted = os::RefPtr<graphics::Bitmap>::adopt(new graphics::Bitmap(fw, fh));
    if (!graphics::drawable(*fitted)) return nullptr;
    graphics::Painter::stretchBlit(*picture, *fitted, 0, 0, fw, fh, 0, 0, picture->width(),
                                   picture->height());
    return fitted;
}

// --- background loader --------------------------------------------------------

ImageFileLoader::ImageFileLoader(Hooks hooks) : hooks_(std::move(hooks)) {
    if (!hooks_.read) hooks_.read = loadImageFile;
    if (!hooks_.deliver)
        hooks_.deliver = [](const graphics::ImageSpec& descriptor, os::RefPtr<graphics::Bitmap>&& picture) {
            // Without an image cache the finished picture is simply dropped.
            if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
                cache->storeLoaded(descriptor, std::move(picture));
        };
    if (!hooks_.update)
        hooks_.update = [] { app::Application::requestUpdateOf(app::Application::instance()); };
}

ImageFileLoader::~ImageFileLoader() {
    // The list is emptied first so that the thread finds no further work, then the thread is
    // stopped while the members it uses still exist.
    cancel();
    stop();
}

ImageFileLoader& ImageFileLoader::process() {
    static ImageFileLoader loader;
    return loader;
}

void ImageFileLoader::enqueue(const graphics::ImageSpec& descriptor) {
    bool wake = false;
    {
        os::MutexLock lock(lock_);
        // Already being read, so its delivery will serve this request too. After a cancel the
        // current descriptor is blank and the same picture can be queued again.
        if (graphics::ImageSpec::equals(descriptor, current_)) return;
        for (auto it = list_.begin(); it != list_.end(); ++it) {
            if (graphics::ImageSpec::equals(*it, descriptor)) {
                // A repeated request moves to the front, so the picture asked for last is read
                // next.
                list_.splice(list_.begin(), list_, it);
                return;
            }
        }
        list_.push_front(descriptor);
        // The oldest request gives way: adding a 32nd drops the one at the back, without notice to
        // whoever asked for it.
        if (list_.size() > kMaxQueued) list_.pop_back();
        // Decided under the lock that run holds when it finds the list empty and sets the stop
        // event. Either run still sees the new entry, or this sees the stop and starts another
        // run; no request is left waiting in between.
        wake = !isRunActive() || isStopRequested();
    }
    if (wake) start();
}

void ImageFileLoader::cancel() {
    os::MutexLock lock(lock_);
    list_.clear();
    // A read under way is not interrupted; the blank descriptor makes run discard its result.
    current_ = graphics::ImageSpec();
}

std::list<graphics::ImageSpec> ImageFileLoader::queued() {
    os::MutexLock lock(lock_);
    return list_;
}

graphics::ImageSpec ImageFileLoader::current() {
    os::MutexLock lock(lock_);
    return current_;
}

void ImageFileLoader::run() {
    while (!isStopRequested()) {
        os::String path;
        {
            os::MutexLock lock(lock_);
            if (list_.empty()) {
                // Ends the run; the next background request starts another.
                stopEvent().set();
                return;
            }
            current_ = list_.front();
            list_.pop_front();
            path = imageFilePath(current_.sourceAvatar.sourceKey);
        }
        os::RefPtr<graphics::Bitmap> picture;
        bool read = true;
        try {
            // Read without the lock, so enqueue and cancel need not wait for the disk.
            picture = hooks_.read(path);
        } catch (const os::Exception&) {
            read = false;
        }
        bool delivered = false;
        {
            os::MutexLock lock(lock_);
            // Fitting and delivery stay under the lock, so a cancel comes either before the check,
            // and the picture is dropped, or after the delivery is complete.
            if (current_.kind != 0 && read && isValidPicture(picture)) {
                os::RefPtr<graphics::Bitmap> fitted =
                    fitImage(picture, current_.sourceAvatar.width, current_.sourceAvatar.height);
                if (fitted) {
                    hooks_.deliver(current_, std::move(fitted));
                    delivered = true;
                }
            }
            // A cancel during the read cleared the descriptor: the picture is dropped.
            current_ = graphics::ImageSpec();
        }
        picture = nullptr;
        if (delivered) hooks_.update();
    }
}

void cancelImageFileLoads() { ImageFileLoader::process().cancel(); }

// --- the loaders --------------------------------------------------------------

os::RefPtr<graphics::Bitmap> AvatarImages::makeSourceAvatar(const graphics::ImageSpec& descriptor) {
    if (descriptor.kind != 11) return nullptr;
    if (descriptor.sourceAvatar.asynchronous != 0) {
        loader_.enqueue(descriptor);
        // Null means not yet here; the picture arrives later through the loader's deliver hook.
        return nullptr;
    }
    const os::String path = imageFilePath(descriptor.sourceAvatar.sourceKey);
    // The file pictures of the widgets keep their own keys.
    if (path.isEmpty()) return files_.makeSourceAvatar(descriptor);
    if (!os::File::isFile(os::Path(path))) return nullptr;
    try {
        return fitImage(loadImageFile(path), descriptor.sourceAvatar.width, descriptor.sourceAvatar.height);
    } catch (const os::Exception&) {
        return nullptr;
    }
}

os::RefPtr<graphics::Bitmap> AvatarImages::makeFriendAvatar(const graphics::ImageSpec& descriptor) {
    if (descriptor.kind != 8 || store_ == nullptr) return nullptr;
    const std::uint16_t size = descriptor.friendAvatar.avatarKey;  // the pixel size
    const std::uint32_t key = descriptor.friendAvatar.owner;       // the avatar key
    const os::String path = store_->avatarPath(key, size);
    // A missing file is not reported as bad; only one that exists but gives no usable picture is.
    if (path.isEmpty() || !os::File::isFile(os::Path(path))) return nullptr;
    os::RefPtr<graphics::Bitmap> picture;
    try {
        picture = loadImageFile(path);
    } catch (const os::Exception&) {
        picture = nullptr;
    }
    // A failed read and a picture without usable pixels end alike, both reported to the store.
    if (!isValidPicture(picture)) {
        store_->reportBadAvatar(key, size);
        return nullptr;
    }
    return picture;
}

}  // namespace services
