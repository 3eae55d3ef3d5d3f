#include "render/draw/SkinHolder.h"

#include <memory>
#include <new>
#include <utility>

#include "app/core/Services.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "graphics/skin/SkinServices.h"
#include "render/draw/Skin.h"
#include "skin/skinfile/SkinFileParser.h"
#include "ui/daynight/ApplicationDayNight.h"

namespace render {

namespace {

// Set and read by the application thread only.
SkinHolder* gInstalled = nullptr;

// The day and night switch owns its variants object; the holder is the
// program's, so the switch gets this forwarder to whichever holder is
// installed.
class InstalledSkinVariants final : public ui::SkinVariants {
public:
    bool isLoaded() const override {
        const SkinHolder* holder = SkinHolder::instance();
        return holder != nullptr && holder->isLoaded();
    }
    bool isDayShown() const override {
        const SkinHolder* holder = SkinHolder::instance();
        return holder == nullptr || holder->isDayShown();
    }
    std::int32_t showVariant(bool day) override {
        SkinHolder* holder = SkinHolder::instance();
        return holder != nullptr ? holder->showVariant(day) : kFailed;
    }
};

}  // namespace

SkinHolder::SkinHolder() = default;

SkinHolder::~SkinHolder() {
    uninstall();
    if (skin_ != nullptr && graphics::SkinServices::current().get() == skin_.get())
        graphics::SkinServices::setCurrent(nullptr);
}

void SkinHolder::install() {
    if (installed_) return;
    previous_ = graphics::SkinHolderSeam::current();
    previousInstance_ = gInstalled;
    graphics::SkinHolderSeam::setCurrent(this);
    gInstalled = this;
    installed_ = true;
}

void SkinHolder::uninstall() {
    if (!installed_) return;
    if (graphics::SkinHolderSeam::current() == this) graphics::SkinHolderSeam::setCurrent(previous_);
    if (gInstalled == this) gInstalled = previousInstance_;
    installed_ = false;
}

SkinHolder* SkinHolder::instance() { return gInstalled; }

os::RefPtr<Skin> SkinHolder::heldSkin() {
    return gInstalled != nullptr ? gInstalled->skin_ : os::RefPtr<Skin>();
}

bool SkinHolder::select(graphics::SkinProvider& provider, std::uint8_t variant, bool* changed) {
    if (skin_ != nullptr && variant == variant_) {
        if (changed != nullptr) *changed = false;
        return true;
    }
    const std::uint8_t before = variant_;
    variant_ = variant;
    if (changed != nullptr) *changed = true;
    // Pictures cached for the variant before must not serve the new skin,
    // which measures its icons while it is built.
    const bool otherPictures = isNight() != (before == kNight);
    if (otherPictures && variantChanged_) variantChanged_();
    if (reload(provider)) return true;
    // The skin of the variant before stays, and so does its variant: image
    // lookups must keep taking the pictures that go with it.
    if (skin_ != nullptr) {
        variant_ = before;
        if (otherPictures && variantChanged_) variantChanged_();
    }
    return false;
}

bool SkinHolder::reload(graphics::SkinProvider& provider) {
    provider_ = &provider;
    saveFlags();
    os::RefPtr<Skin> loaded = loadSkin(provider);
    if (loaded == nullptr) return false;
    if (loaded.get() != skin_.get()) {
        skin_ = std::move(loaded);
        publish();
    }
    skin_->setUseDayBackground(savedDayBackground_ != 0);
    return true;
}

void SkinHolder::saveFlags() {
    if (skin_ != nullptr) savedDayBackground_ = skin_->useDayBackground() ? 1 : 0;
}

os::RefPtr<Skin> SkinHolder::loadSkin(graphics::SkinProvider& provider) {
    try {
        const std::unique_ptr<os::InputStream> stream(provider.openSkinFile(variant_ != kNight));
        if (stream == nullptr || stream->size() == 0) throw os::IOException(u"Bad skin file stream");
        // The holder builds the map's own skin from what the file says, not
        // whatever the process-wide skin factory would make of it.
        skin::SkinFileParser parser(*stream, provider.poiNumbers());
        graphics::SkinData data;
        parser.parseInto(data);
        return os::RefPtr<Skin>::adopt(new Skin(provider, data));
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const os::IOException&) {
        return nullptr;
    } catch (const os::FormatException&) {
        // The parser's format errors, and a font of the package that does not load.
        return nullptr;
    }
}

void SkinHolder::release() {
    provider_ = nullptr;
    if (skin_ == nullptr) return;
    saveFlags();
    if (graphics::SkinServices::current().get() == skin_.get()) graphics::SkinServices::setCurrent(nullptr);
    skin_ = nullptr;
}

std::int32_t SkinHolder::showVariant(bool day) {
    if (provider_ == nullptr) return kFailed;
    bool changed = false;
    if (!select(*provider_, day ? kDay : kNight, &changed)) return kFailed;
    return changed ? kSwitched : kAlreadyShown;
}

void SkinHolder::publish() { graphics::SkinServices::setCurrent(skin_.get()); }

std::unique_ptr<app::Service> makeDayNightSwitch(app::Application& application) {
    return std::make_unique<ui::ApplicationDayNight>(application, std::make_unique<InstalledSkinVariants>());
}

}  // namespace render
