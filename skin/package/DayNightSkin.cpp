/*
 * Lets the day and night switch drive the package skin's two variants. The object makes itself the
 * current skin holder for its lifetime and remembers the one before. When it was given no skin
 * services it looks up the current ones on each call, so a skin changed in between is followed.
 * With no package skin current it reports not loaded, day shown and a failed switch.
 */
#include "skin/package/DayNightSkin.h"

#include "base/streams/Stream.h"
#include "graphics/skin/SkinServices.h"
#include "skin/package/PackageSkinServices.h"
#include "ui/daynight/ApplicationDayNight.h"

namespace skin {

PackageSkinVariants::PackageSkinVariants(PackageSkinServices* services)
    : services_(services), previous_(graphics::SkinHolderSeam::current()) {
    graphics::SkinHolderSeam::setCurrent(this);
}

PackageSkinVariants::~PackageSkinVariants() {
    // A holder installed after this one stays current.
    if (graphics::SkinHolderSeam::current() == this) graphics::SkinHolderSeam::setCurrent(previous_);
}

PackageSkinServices* PackageSkinVariants::services() const {
    if (services_ != nullptr) return services_;
    return dynamic_cast<PackageSkinServices*>(graphics::SkinServices::current().get());
}

bool PackageSkinVariants::isLoaded() const {
    const PackageSkinServices* skin = services();
    return skin != nullptr && skin->isFullyLoaded();
}

bool PackageSkinVariants::isDayShown() const {
    const PackageSkinServices* skin = services();
    return skin == nullptr || !skin->isNight();
}

std::int32_t PackageSkinVariants::showVariant(bool day) {
    PackageSkinServices* skin = services();
    if (skin == nullptr) return kFailed;
    // The skin services take a night flag, so day is turned round here.
    switch (skin->showVariant(!day)) {
    case 1:
        return kAlreadyShown;
    case 2:
        return kSwitched;
    default:
        return kFailed;
    }
}

bool PackageSkinVariants::reload(graphics::SkinProvider& provider) {
    const std::unique_ptr<os::InputStream> file(provider.openSkinFile(isDayShown()));
    return file != nullptr && file->size() > 0;
}

std::unique_ptr<app::Service> makeDayNightSwitch(app::Application& application) {
    return std::make_unique<ui::ApplicationDayNight>(application, std::make_unique<PackageSkinVariants>());
}

}  // namespace skin
