// The Regional settings page: the language block, the keyboard layout, the
// keyboard languages and the units.  A new interface language closes the
// page and its runner builds it again in that language.
//
// Application thread only.
#pragma once

#include "screens/settings/LanguagePage.h"
#include "ui/settings/SettingsPageDlg.h"

namespace screens {

class KeyboardBlock;
class KeyboardLanguagesRow;
class UnitsBlock;
class VoiceScreenServices;

class RegionalPageDlg final : public ui::SettingsPageDlg, public LanguageBlockOwner {
public:
    explicit RegionalPageDlg(VoiceScreenServices* voices,
                             const LanguageSources& sources = LanguageSources::current());

    // Back and Map as every page has them; a finished language block
    // closes the page with answer 2.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void languageBlockFinished() override;

    LanguageBlock* languageBlock() const { return language_; }
    KeyboardBlock* keyboardBlock() const { return keyboard_; }
    KeyboardLanguagesRow* keyboardLanguagesRow() const { return keyboardLanguages_; }
    UnitsBlock* unitsBlock() const { return units_; }

    // Runs the page, again in the new language while the language block
    // closed it.  True when the interface language now differs from the
    // one before; false when the map window closed the page.
    static bool show(VoiceScreenServices* voices);

private:
    LanguageBlock* language_ = nullptr;
    KeyboardBlock* keyboard_ = nullptr;
    KeyboardLanguagesRow* keyboardLanguages_ = nullptr;
    UnitsBlock* units_ = nullptr;
};

}  // namespace screens
