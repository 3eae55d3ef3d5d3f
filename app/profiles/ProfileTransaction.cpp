#include "app/profiles/ProfileTransaction.h"

#include "app/content/ContentFolders.h"
#include "app/profiles/Profiles.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"
#include "settings/SettingsExceptions.h"

namespace app::profile {

ProfileTransaction::ProfileTransaction(settings::Settings& settings, ProfileHost& host)
    : settings_(settings), host_(host) {
    append(new GpsResumeStep(host));
    append(new KeepSettingStep<os::EnumSetting>(settings.MapXc));
    append(new KeepSettingStep<os::EnumSetting>(settings.MapYc));
    append(new KeepSettingStep<os::IntSetting>(settings.MapZoom));
    append(new KeepSettingStep<os::IntSetting>(settings.TCPSessionID));
    append(new KeepStringSettingStep(settings.LastUsedOrvalisVersion));
    append(new SaveCurrentProfileStep(settings));
}

void ProfileTransaction::run() {
    // Counted afresh in each loop: a step may not add steps, but the count is
    // the array's, never a copy that could run past it.
    for (std::uint32_t i = 0; i < steps_.count(); ++i) steps_[i]->before();
    for (std::uint32_t i = 0; i < steps_.count(); ++i) steps_[i]->run();
    for (std::uint32_t i = 0; i < steps_.count(); ++i) steps_[i]->after();
}

void GpsResumeStep::before() {
    if (host_.isGpsSwitchedOff()) host_.switchGpsOnOrHold(ProfileHost::kUserSwitchOff);
}

void KeepStringSettingStep::before() { kept_ = setting_.get(); }

void KeepStringSettingStep::after() { setting_.set(kept_); }

void SaveCurrentProfileStep::before() { saveCurrentProfile(settings_); }

void SaveCurrentProfileStep::after() {
    if (os::SettingsStorage* storage = settings_.registry().storage()) storage->backup();
}

void LoadProfileStep::run() {
    if (!settings_.registry().loadProfile(name_))
        throw ProfileFormatException(os::String::format(u"Can not load profile \"%ls\"", name_));
    // The profile may come from an older program.
    settings_.migrate();
    settings_.CurrentProfile.set(name_);
}

void ResetGpsStep::before() {
    if (!host_.isGpsSwitchedOff()) return;
    host_.clearRouteHolderFlag();
    host_.switchGpsOnOrHold(ProfileHost::kUserSwitchOff);
}

void ResetSettingsStep::run() {
    const os::String current = settings_.CurrentProfile.get();
    // One batch: outside one, every reset would rewrite the whole store.
    os::SettingsRegistry& registry = settings_.registry();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    registry.resetAll();
    const std::uint16_t language = os::Locale::systemLangId();
    settings_.SystemLanguage.set(language);
    settings_.MapLanguage.set(language);
    if (current.isEmpty()) return;
    settings_.CurrentProfile.set(current);
    // Saving a profile saves the store first, batch or not.
    registry.saveProfile(current);
}

MapsFolderWatchStep::MapsFolderWatchStep(ProfileHost& host, FolderSource folder)
    : host_(host), folder_(folder ? std::move(folder) : FolderSource(&currentMapsFolder)) {}

void MapsFolderWatchStep::before() { kept_ = folder_(); }

void MapsFolderWatchStep::after() {
    if (!folder_().equals(kept_)) host_.reopenMaps();
}

os::Path currentMapsFolder() {
    // mapsFolderFor gives the default folder for the content marker, and
    // nothing when no folder is stored.
    os::Path folder = ContentFolders::mapsFolderFor();
    if (folder.isEmpty()) folder = ContentFolders::defaultMapsFolder();
    return folder;
}

LoadProfileTransaction::LoadProfileTransaction(settings::Settings& settings, ProfileHost& host,
                                               const os::String& name)
    : ProfileTransaction(settings, host) {
    append(new LoadProfileStep(settings, name));
}

ResetTransaction::ResetTransaction(settings::Settings& settings, ProfileHost& host)
    : ProfileTransaction(settings, host) {
    insertAt(0, new ResetGpsStep(host));
    append(new ClearRouteStep(host));
    append(new ResetSettingsStep(settings));
}

}  // namespace app::profile
