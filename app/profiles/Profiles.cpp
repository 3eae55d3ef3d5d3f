#include "app/profiles/Profiles.h"

#include "base/collections/Vector.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"

namespace app::profile {

namespace {

bool contains(const os::Vector<os::String>& names, const os::String& name) {
    for (const os::String& n : names) {
        if (n.equals(name)) return true;
    }
    return false;
}

}  // namespace

os::String defaultProfileName() { return os::tr(u"By car"); }

void listProfiles(settings::Settings& settings, os::Vector<os::String>& names) {
    if (os::SettingsStorage* storage = settings.registry().storage()) storage->listProfiles(names);
    os::String current = settings.CurrentProfile.get();
    if (current.isEmpty()) {
        current = defaultProfileName();
        settings.CurrentProfile.set(current);
    }
    if (contains(names, current)) return;
    // The current profile is always listed, stored or not yet.
    settings.registry().saveProfile(current);
    names.pushBack(current);
}

void saveCurrentProfile(settings::Settings& settings) {
    const os::String current = settings.CurrentProfile.get();
    if (!current.isEmpty()) settings.registry().saveProfile(current);
}

const char16_t kForbiddenNameCharacters[] = u"\\/?:*\"><|.";

bool isForbiddenNameCharacter(char16_t c) {
    for (const char16_t* p = kForbiddenNameCharacters; *p != 0; ++p) {
        if (*p == c) return true;
    }
    return false;
}

bool isAcceptableProfileName(const os::String& name) {
    for (std::uint32_t i = 0; i < name.length(); ++i) {
        if (isForbiddenNameCharacter(*name.charAt(i))) return false;
    }
    return os::SettingsFile::isValidProfileName(name);
}

void RenameProfileCommand::silentStep() {
    const os::String current = settings_.CurrentProfile.get();
    if (oldName_.equals(current)) return;
    os::SettingsRegistry& registry = settings_.registry();
    // The settings in use go into their profile first: they are loaded back
    // from it below, and changes made since the last save would be lost.
    if (!current.isEmpty() && !registry.saveProfile(current)) {
        result_ = false;
        return;
    }
    result_ = makeRoom() && registry.renameProfile(oldName_, newName_);
    if (!result_ || current.isEmpty()) return;
    // The renamed copy is made to record its new name.  A failed load
    // brings the store back as it was, the current profile's values.
    if (!registry.loadProfile(newName_)) return;
    settings_.CurrentProfile.set(newName_);
    registry.saveProfile(newName_);
    if (!registry.loadProfile(current)) {
        // The store kept the renamed profile's values: naming the current
        // profile now would save them over it later.  They stay under
        // their own name instead.
        result_ = false;
        return;
    }
    settings_.CurrentProfile.set(current);
}

bool RenameProfileCommand::makeRoom() {
    if (!replace_) return true;
    os::SettingsStorage* storage = settings_.registry().storage();
    os::Vector<os::String> names;
    if (!storage || !storage->listProfiles(names)) return false;
    // The copy under the new name is not deleted here: the move replaces it
    // and then clears its other versions, so a move that fails keeps it.
    return contains(names, oldName_);
}

void RenameProfileCommand::loudStep() {
    if (!oldName_.equals(settings_.CurrentProfile.get())) return;
    result_ = makeRoom() && settings_.registry().renameProfile(oldName_, newName_);
    if (result_) settings_.CurrentProfile.set(newName_);
}

bool runRenameProfile(settings::Settings& settings, RenameProfileCommand& command) {
    settings.registry().runSilently(command);
    return command.result();
}

}  // namespace app::profile
