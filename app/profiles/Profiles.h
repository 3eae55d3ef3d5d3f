// The profile operations the Profiles screen and the reset action share:
// the listed names, saving the current profile, renaming, and which names
// may be typed.
#pragma once

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/String.h"

namespace os {
template <class T>
class Vector;
}

namespace settings {
class Settings;
}

namespace app::profile {

// The translation of "By car".
os::String defaultProfileName();

// The stored names, then the current profile's name when it is not among
// them (saved as a profile on the way).  An empty CurrentProfile becomes the
// default name first.
void listProfiles(settings::Settings& settings, os::Vector<os::String>& names);

// Saves the settings into the current profile, when there is one.
void saveCurrentProfile(settings::Settings& settings);

// The characters whose keys the name entry disables: a profile's name is
// also the name of its file.
extern const char16_t kForbiddenNameCharacters[];
bool isForbiddenNameCharacter(char16_t c);
// A name the name entry may hand on: not empty, none of the forbidden
// characters, and one the settings storage takes as a file name (which also
// refuses control characters, surrounding blanks and over-long names).  A
// hardware keyboard can type what the on-screen one disables, so the entry
// checks the whole name as well.
bool isAcceptableProfileName(const os::String& name);

// Renames a profile; the profile in use keeps its settings, and
// CurrentProfile follows a rename of it.
class RenameProfileCommand : public os::SettingsTwoStepAction {
public:
    // With replace, a profile stored under the new name is deleted first,
    // once everything before the move has succeeded.
    RenameProfileCommand(settings::Settings& settings, const os::String& oldName, const os::String& newName,
                         bool replace = false)
        : settings_(settings), oldName_(oldName), newName_(newName), replace_(replace) {}
    // The current profile.
    void loudStep() override;
    // Another profile: loaded under its new name so that its copy records
    // that name, then the current one loaded back, all without notices.
    void silentStep() override;
    bool result() const { return result_; }

private:
    // False when the profile to move is not there.
    bool makeRoom();

    settings::Settings& settings_;
    os::String oldName_;
    os::String newName_;
    bool replace_;
    bool result_ = true;
};

bool runRenameProfile(settings::Settings& settings, RenameProfileCommand& command);

}  // namespace app::profile
