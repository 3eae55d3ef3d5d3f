#include "screens/settings/SkinRows.h"

#include "app/content/ContentFolders.h"
#include "app/core/Application.h"
#include "app/map/MapWindowSeam.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/SkinProvider.h"
#include "settings/Settings.h"
#include "settings/SettingsExceptions.h"
#include "ui/core/Toolkit.h"
#include "ui/daynight/DayNight.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {

namespace {

settings::Settings& current() { return settings::Settings::instance(); }

[[noreturn]] void refuse(const char16_t* key) {
    throw settings::SetSettingException(os::String::format(u"Can't set %ls setting", key));
}

void redrawMap() {
    app::Application* application = app::Application::instance();
    if (application == nullptr) return;
    if (app::MapWindowSeam* map = application->mapWindow(); map != nullptr && map->exists())
        map->markMapDirty();
}

void notifySkinChanged() {
    // The pictures of the package before are not the new one's.
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache()) cache->flush();
    if (app::Application* application = app::Application::instance()) application->notifySkinChanged();
}

// Opens a package for the screen the skin is loaded for now.
bool openPackage(graphics::SkinProvider& skin, const os::String& path, const graphics::ScreenTriple& screen) {
    return !path.isEmpty() && skin.switchSkin(path, screen, false) != 0;
}

}  // namespace

// --- Bindings ---------------------------------------------------------------------------------

SkinBinding::SkinBinding(const os::Vector<os::Path>& candidates) : candidates_(candidates) {}

std::int32_t SkinBinding::get() {
    const os::String stored = current().Skin.get();
    for (std::uint32_t i = 0; i < candidates_.size(); ++i)
        if (candidates_[i].absoluteFromApplication().text().compareRangeNoCase(stored) == 0)
            return static_cast<std::int32_t>(i);
    return -1;
}

void SkinBinding::set(std::int32_t value) {
    if (value < 0 || static_cast<std::uint32_t>(value) >= candidates_.size()) refuse(u"Skin");
    const os::String chosen = candidates_[static_cast<std::uint32_t>(value)].absoluteFromApplication().text();
    const os::String previous = current().Skin.get();
    graphics::SkinProvider* skin = ui::Toolkit::skinProvider();
    const graphics::ScreenTriple screen = skin ? skin->loadedScreen() : graphics::ScreenTriple{};
    if (skin == nullptr || !openPackage(*skin, chosen, screen)) {
        // A package that did not open may have closed the one before.
        if (skin != nullptr) openPackage(*skin, previous, screen);
        ui::showErrorBox(os::tr(u"Failed to open skin %ls due to errors.").c_str(), chosen);
        notifySkinChanged();
        refuse(u"Skin");
    }
    notifySkinChanged();
    current().Skin.set(chosen);
    redrawMap();
}

void SkinBinding::addListener(os::SettingListener* listener) {
    os::StringSetting& setting = current().Skin;
    setting.registry()->addListener(listener, setting);
}

void SkinBinding::removeListener(os::SettingListener* listener) {
    os::StringSetting& setting = current().Skin;
    setting.registry()->removeListener(listener, setting);
}

std::int32_t SkinTypeBinding::get() {
    const ui::DayNight* dayNight = ui::DayNight::current();
    if (dayNight == nullptr) return -1;
    // The mode stored for the switch: the row may hear of a change made
    // elsewhere before the switch takes it (a mode it cannot show is stored
    // back at once).
    const std::int32_t stored = current().NightMode.get();
    const std::int32_t mode =
        stored >= ui::DayNight::kModeDay && stored <= ui::DayNight::kModeAuto ? stored : dayNight->mode();
    return mode - 1;
}

void SkinTypeBinding::set(std::int32_t value) {
    ui::DayNight* dayNight = ui::DayNight::current();
    // Without the switch there is no mode to take: the row keeps showing none.
    if (dayNight == nullptr) refuse(u"SkinType");
    // A mode that cannot be shown puts the one before back.
    if (!dayNight->setMode(value + 1)) refuse(u"SkinType");
    redrawMap();
}

void SkinTypeBinding::addListener(os::SettingListener* listener) {
    os::EnumSetting& setting = current().NightMode;
    setting.registry()->addListener(listener, setting);
}

void SkinTypeBinding::removeListener(os::SettingListener* listener) {
    os::EnumSetting& setting = current().NightMode;
    setting.registry()->removeListener(listener, setting);
}

// --- Rows -------------------------------------------------------------------------------------

SkinRow::SkinRow(ui::Widget* parent, const os::Vector<os::Path>& candidates)
    : ChoiceRow(parent, {u"Skin", nullptr}, false) {
    for (std::uint32_t i = 0; i < candidates.size(); ++i) {
        const os::Path absolute = candidates[i].absoluteFromApplication();
        addChoiceWithDetail(absolute.fileName(), absolute.folder(), static_cast<std::int32_t>(i));
    }
    // A package that is no candidate shows no choice, not the first.
    ui::ChoiceButton::setCurrent(-1);
    wrapAndBind(new SkinBinding(candidates));
}

SkinTypeRow::SkinTypeRow(ui::Widget* parent) : OptionItem(parent, os::String(), false) {
    addOption(os::tr(u"Day skin"), 0, 0);
    addOption(os::tr(u"Night skin"), 1, 0);
    addOption(os::tr(u"Auto"), 2, 0);
    wrapAndBind(new SkinTypeBinding());
    // Without the switch no option is marked, not even the first.
    if (currentIndex() < 0) selectNone();
}

SkinBlock::SkinBlock(ui::Widget* parent) : SettingsBlock(parent, 0, 0) {
    app::ContentFolders::skinPackages(candidates_, u"*.ys2");
    skin_ = new SkinRow(nullptr, candidates_);
    addWidget(skin_->outer(), 0, 0);
    type_ = new SkinTypeRow(nullptr);
    addWidget(type_, 0, 1);
}

std::int32_t SkinBlock::orderFocus(ui::Widget& root, std::int32_t position) {
    position = ui::orderRowFocus(root, skin_, position);
    return ui::orderRowFocus(root, type_, position);
}

}  // namespace screens
