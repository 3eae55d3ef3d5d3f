// The skin package as the program holds it: the package loaded for the
// screen and an image cache over its pictures.  The skin object itself is
// built by the installed skin holder (graphics::SkinHolderSeam) whenever a
// load asks for it; drawing code finds it as graphics::SkinServices::current().
//
// The object lives as long as the program holds a skin: a switch to another
// package or screen keeps the image cache (the toolkit and the widget frames
// hold it) and flushes it instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/skin/SkinProvider.h"
#include "skin/package/SkinResources.h"

namespace graphics {
class ImageCache;
}  // namespace graphics

namespace skin {

class PackageSkinServices : public os::RefObject {
public:
    // Nothing loaded yet: an empty image cache.
    PackageSkinServices();
    ~PackageSkinServices() override;
    PackageSkinServices(const PackageSkinServices&) = delete;
    PackageSkinServices& operator=(const PackageSkinServices&) = delete;

    // The package's switch (0 failed, 1 unchanged, 2 loaded).  A full load
    // (splashOnly false) has the installed skin holder build the skin from
    // the package; a splash load only indexes the splash pictures.  A failed
    // switch leaves no package open.
    int switchSkin(const os::String& path, const graphics::ScreenTriple& screen, bool splashOnly);
    // The resolution for another screen, from the package already open.
    int reloadForScreen(const graphics::ScreenTriple& screen);
    // A full package is loaded, not only its splash pictures.
    bool isFullyLoaded() const { return fullyLoaded_; }

    SkinResources& resources() { return resources_; }
    graphics::ImageCache& imageCache() { return *imageCache_; }

private:
    int runSwitch(const graphics::ScreenTriple& screen, const std::function<int()>& doSwitch);

    SkinResources resources_;
    std::unique_ptr<graphics::ImageCache> imageCache_;
    bool fullyLoaded_ = false;
};

}  // namespace skin
