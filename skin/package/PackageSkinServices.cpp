/*
 * Runs both kinds of switch, to another package or to another screen, through runSwitch, which
 * then brings the image cache and the fully loaded flag into line with the result.
 */
#include "skin/package/PackageSkinServices.h"

#include "graphics/imagecache/ImageCache.h"

namespace skin {

PackageSkinServices::PackageSkinServices()
    : imageCache_(std::make_unique<graphics::ImageCache>(graphics::Point{0, 0}, &resources_)) {
    resources_.setImageCache(imageCache_.get());
}

// The pointer is withdrawn first because imageCache_, declared after resources_, is destroyed
// before it.
PackageSkinServices::~PackageSkinServices() { resources_.setImageCache(nullptr); }

int PackageSkinServices::switchSkin(const os::String& path, const graphics::ScreenTriple& screen,
                                    bool splashOnly) {
    return runSwitch(screen, [&] { return resources_.switchSkin(path, screen, splashOnly); });
}

int PackageSkinServices::reloadForScreen(const graphics::ScreenTriple& screen) {
    return runSwitch(screen, [&] { return resources_.reloadForScreen(screen); });
}

int PackageSkinServices::runSwitch(const graphics::ScreenTriple& screen,
                                   const std::function<int()>& doSwitch) {
    const int result = doSwitch();
    if (result == 2) {
        // The cache's budgets follow the screen; the old skin's pictures go.
        imageCache_->setScreenSize(graphics::Point{screen.width, screen.height});
        imageCache_->flush();
        fullyLoaded_ = !resources_.splashOnly();
    } else if (result == 0 && resources_.packagePath().isEmpty()) {
        // A failure that still leaves a package path keeps the flag, and result 1 touches neither
        // cache nor flag.
        fullyLoaded_ = false;
    }
    return result;
}

}  // namespace skin
