// The holder of the one current skin and its day or night variant.  The skin
// package asks it to build the skin whenever a package or a screen loads, the
// day and night switch asks it for the other variant, and drawing code reads
// the skin it holds through graphics::SkinServices::current().
//
// The program owns one holder and installs it; instance() is that holder.
// Everything here runs on the application thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/memory/RefObject.h"
#include "graphics/skin/SkinProvider.h"
#include "ui/daynight/DayNight.h"

namespace app {
class Application;
class Service;
}  // namespace app

namespace render {

class Skin;

class SkinHolder final : public graphics::SkinHolderSeam, public ui::SkinVariants {
public:
    // Variant values: the night skin file is variant 0, any other value is the day's.
    static constexpr std::uint8_t kNight = 0;
    static constexpr std::uint8_t kDay = 1;

    // No skin, the day variant, no day background carried over.
    SkinHolder();
    // Drops the skin; a holder still installed uninstalls itself first.
    ~SkinHolder() override;
    SkinHolder(const SkinHolder&) = delete;
    SkinHolder& operator=(const SkinHolder&) = delete;

    // Makes this the program's holder: instance(), and the holder the skin
    // package builds its skin through.  The holder that was installed before
    // comes back on uninstall.
    void install();
    void uninstall();
    // The installed holder; null when none is.
    static SkinHolder* instance();
    // The installed holder's skin; null without a holder or a skin.
    static os::RefPtr<Skin> heldSkin();

    // Shows variant (kNight or kDay).  The variant that is held already
    // changes nothing (changed = false, true); any other reloads
    // (changed = true) and answers as reload does.
    bool select(graphics::SkinProvider& provider, std::uint8_t variant, bool* changed = nullptr);
    // Builds the variant's skin from the provider.  A skin that loads
    // replaces the held one, keeps its day-background choice and becomes the
    // current skin services; one that fails keeps the held skin (a failed
    // day/night switch must not blank the map) and answers false.
    bool reload(graphics::SkinProvider& provider) override;
    // Remembers the held skin's day-background choice for the next skin.
    void saveFlags();
    // The variant's skin parsed from the provider's skin file; null when the
    // file is missing or bad, or a font of the package does not load.
    os::RefPtr<Skin> loadSkin(graphics::SkinProvider& provider);

    const os::RefPtr<Skin>& skin() const { return skin_; }
    std::uint8_t variant() const { return variant_; }
    bool savedDayBackground() const { return savedDayBackground_ != 0; }
    // Run when a selection turns from day to night pictures or back (and
    // back again when the new variant did not load): the program flushes
    // the pictures of the variant before.  Empty: nothing.
    void setVariantChanged(std::function<void()> changed) { variantChanged_ = std::move(changed); }

    // The package was closed: its skin goes with it.
    void release() override;
    bool isNight() const override { return variant_ == kNight; }

    // The day and night switch: a skin is held; the day variant is wanted;
    // the variant shown through the provider of the last load.
    bool isLoaded() const override { return skin_ != nullptr; }
    bool isDayShown() const override { return variant_ != kNight; }
    std::int32_t showVariant(bool day) override;

private:
    void publish();

    os::RefPtr<Skin> skin_;
    graphics::SkinProvider* provider_ = nullptr;  // the last load's; not owned
    graphics::SkinHolderSeam* previous_ = nullptr;
    SkinHolder* previousInstance_ = nullptr;
    std::function<void()> variantChanged_;
    std::uint8_t variant_ = kDay;
    std::uint8_t savedDayBackground_ = 0;
    bool installed_ = false;
};

// The application's day and night switch over the installed holder; the
// caller runs its first update (ui::DayNight::current()->update()).
std::unique_ptr<app::Service> makeDayNightSwitch(app::Application& application);

}  // namespace render
