// The default skin package loaded the way the program loads it: the package
// with its image cache, the skin object's factory and the one skin holder
// installed, the toolkit's image cache, skin provider and frame services set.
// Everything is taken down again when the object goes.  The device root must
// be a temporary one (the package is written into its program folder).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/memory/RefObject.h"
#include "graphics/skin/SkinProvider.h"
#include "render/draw/Skin.h"
#include "render/draw/SkinHolder.h"
#include "skin/package/PackageSkinServices.h"

namespace graphics {
class ImageCache;
}
namespace ui {
class WidgetFrames;
}

namespace render::testing {

class DefaultSkinObjects {
public:
    // hostPackage: the built package's host path.  Throws os::IOException
    // when it does not load for the screen.
    DefaultSkinObjects(const std::string& hostPackage, const graphics::ScreenTriple& screen);
    ~DefaultSkinObjects();
    DefaultSkinObjects(const DefaultSkinObjects&) = delete;
    DefaultSkinObjects& operator=(const DefaultSkinObjects&) = delete;

    skin::PackageSkinServices& package() { return *package_; }
    graphics::ImageCache& imageCache() { return package_->imageCache(); }
    SkinHolder& holder() { return holder_; }
    // The held skin; null when none.
    Skin* skin() const { return holder_.skin().get(); }

private:
    SkinHolder holder_;
    os::RefPtr<skin::PackageSkinServices> package_;
    std::unique_ptr<ui::WidgetFrames> frames_;
};

}  // namespace render::testing
