// What the language rows are made of: the text of one language choice, the
// order in which languages are offered, the languages whose catalogues are
// installed, and the binding of the interface language, which also gives
// the keyboard English (United States) and the new language.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "ui/settings/SettingBindings.h"

namespace ui {
class ChoiceButton;
}  // namespace ui

namespace screens {

// English (United States): always offered, and the language of the program's
// own texts.
inline constexpr std::uint16_t kEnglishUs = 1033;

// The text a language is offered by: its native and its English name, one
// of them when the other is empty or the same, "<%04x>" when both are empty.
os::String languageChoiceText(std::uint16_t langId);
// Adds the language to the row as a choice whose value is its id, and shows
// it when it is current (nothing is written: it is stored already).
void addLanguageChoice(ui::ChoiceButton& row, std::uint16_t langId, std::uint16_t currentLangId);
// The English names of the two languages compared without case: negative,
// zero or positive.
int compareLanguageNames(std::uint16_t a, std::uint16_t b);
// Appends more to ids, keeps each id once, and orders them by their English
// names.
void mergeLanguages(std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& more);
// The languages of the "*.mo" catalogues in folder (empty: the program's
// folder) whose names the locale table knows, in no particular order.
std::vector<std::uint16_t> catalogueLanguages(const os::String& folder = os::String());

// SystemLanguage, whose every write also sets KbrdLangs to "0409 %04x" with
// the language now stored: the keyboard offers English and that language.
class InterfaceLanguageBinding final : public ui::SettingBinding {
public:
    std::int32_t get() override;
    void set(std::int32_t value) override;
    void addListener(os::SettingListener* listener) override;
    void removeListener(os::SettingListener* listener) override;
};

}  // namespace screens
