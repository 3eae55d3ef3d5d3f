// The package skin's day and night variants as the day and night switch
// drives them, and the switch the program builds over them.
//
// While it exists the variants object is the skin holder that image lookups
// ask for the variant: the night alternates of the package's "night" folders
// are used while the night variant is shown.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/skin/SkinProvider.h"
#include "ui/daynight/DayNight.h"

namespace app {
class Application;
class Service;
}  // namespace app

namespace skin {

class PackageSkinServices;

class PackageSkinVariants final : public ui::SkinVariants, public graphics::SkinHolderSeam {
public:
    // services: the skin services to switch; null means the current skin
    // services, whenever they are package skin services.  Installs itself
    // as the current skin holder.
    explicit PackageSkinVariants(PackageSkinServices* services = nullptr);
    // Puts back the holder that was current before.
    ~PackageSkinVariants() override;
    PackageSkinVariants(const PackageSkinVariants&) = delete;
    PackageSkinVariants& operator=(const PackageSkinVariants&) = delete;

    bool isLoaded() const override;
    bool isDayShown() const override;
    std::int32_t showVariant(bool day) override;

    // A skin is held when the package has the shown variant's skin file.
    bool reload(graphics::SkinProvider& provider) override;
    void release() override {}
    bool isNight() const override { return !isDayShown(); }

private:
    PackageSkinServices* services() const;

    PackageSkinServices* services_;
    graphics::SkinHolderSeam* previous_;
};

// The application's day and night switch over the package skin; the caller
// then runs its first update (ui::DayNight::current()->update()).
std::unique_ptr<app::Service> makeDayNightSwitch(app::Application& application);

}  // namespace skin
