/*
 * Wires one skin package into process-wide slots and unwires it again. The constructor installs
 * the factory and holder before the package switches skin, since the check after the switch
 * expects the holder to have a skin by then; the toolkit and frame services are set only once that
 * check has passed. The destructor works backwards through the same slots.
 */
#include "render/testing/DefaultSkinObjects.h"

#include "base/system/Exception.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/SkinServices.h"
#include "render/testing/SkinFilesProvider.h"
#include "skin/testing/DefaultPackage.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"

namespace render::testing {

DefaultSkinObjects::DefaultSkinObjects(const std::string& hostPackage, const graphics::ScreenTriple& screen)
    : package_(os::RefPtr<skin::PackageSkinServices>::adopt(new skin::PackageSkinServices())) {
    SkinObjectFactory::install();
    holder_.install();
    holder_.setVariantChanged([cache = &package_->imageCache()] { cache->flush(); });
    if (!skin::testing::writeDefaultPackage(hostPackage, screen))
        throw os::IOException(u"No default skin package");
    package_->resources().setCacheFolder(u"\\Program");
    // Both must hold: the switch has to report 2 and the holder has to have received a skin.
    if (package_->switchSkin(skin::testing::kDefaultPackageDevicePath, screen, false) != 2 ||
        holder_.skin() == nullptr)
        throw os::IOException(u"The default skin package did not load");
    skin::testing::keepDefaultPackageIndex(hostPackage, screen);
    ui::Toolkit::setImageCache(&package_->imageCache());
    ui::Toolkit::setSkinProvider(&package_->resources());
    frames_ = std::make_unique<ui::WidgetFrames>(package_->imageCache());
    graphics::FrameServices::setCurrent(frames_.get());
}

DefaultSkinObjects::~DefaultSkinObjects() {
    // Each global slot is cleared only if it still points at this object's part, so a replacement
    // set meanwhile stays.
    if (graphics::FrameServices::current() == frames_.get()) graphics::FrameServices::setCurrent(nullptr);
    if (ui::Toolkit::imageCache() == &package_->imageCache()) {
        ui::Toolkit::setImageCache(nullptr);
        ui::Toolkit::setSkinProvider(nullptr);
    }
    // The frames were built on the package's image cache, so they go while it exists.
    frames_.reset();
    // The package goes before the holder, while the holder is installed:
    // closing it drops the skin object that borrows it.
    package_ = nullptr;
    holder_.uninstall();
    SkinObjectFactory::uninstall();
}

}  // namespace render::testing
