#include "screens/settings/LanguageChoices.h"

#include <algorithm>

#include "base/files/DirectoryIterator.h"
#include "base/files/Path.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Locale.h"
#include "base/text/LocaleEntry.h"
#include "settings/Settings.h"
#include "ui/controls/ChoiceButton.h"

namespace screens {

namespace {

os::IntSetting& systemLanguage() { return settings::Settings::instance().SystemLanguage; }

}  // namespace

os::String languageChoiceText(std::uint16_t langId) {
    const os::LocaleEntry& entry = os::Locale::findByLangId(langId);
    const os::String& native = entry.nativeName;
    os::String english = entry.englishName;
    if (english.equals(native)) english = os::String();
    if (native.isEmpty() && english.isEmpty())
        return os::String::format(u"<%04x>", static_cast<std::uint32_t>(langId));
    if (native.isEmpty()) return english;
    if (english.isEmpty()) return native;
    return os::String::format(u"%ls (%ls)", native, english);
}

void addLanguageChoice(ui::ChoiceButton& row, std::uint16_t langId, std::uint16_t currentLangId) {
    row.addChoice(languageChoiceText(langId), langId);
    if (langId == currentLangId) row.setCurrent(static_cast<std::int32_t>(row.choiceCount()) - 1);
}

int compareLanguageNames(std::uint16_t a, std::uint16_t b) {
    return os::Locale::findByLangId(a).englishName.compareRangeNoCase(
        os::Locale::findByLangId(b).englishName);
}

void mergeLanguages(std::vector<std::uint16_t>& ids, const std::vector<std::uint16_t>& more) {
    ids.insert(ids.end(), more.begin(), more.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Stable: languages the table names alike keep the order of their ids.
    std::stable_sort(ids.begin(), ids.end(),
                     [](std::uint16_t a, std::uint16_t b) { return compareLanguageNames(a, b) < 0; });
}

std::vector<std::uint16_t> catalogueLanguages(const os::String& folder) {
    std::vector<std::uint16_t> ids;
    const os::Path where = folder.isEmpty() ? os::Path::applicationFolder() : os::Path(folder);
    os::RefPtr<os::DirectoryIterator> files =
        os::DirectoryIterator::openIn(where, os::String(u"*.mo"), false);
    if (!files) return ids;
    for (os::Path file = files->next(); !file.isEmpty(); file = files->next()) {
        if (!files->isFile()) continue;
        os::LocaleEntry entry;
        // The empty code would find the table's empty row.
        const os::String code = file.withoutExtension();
        if (code.isEmpty() || !os::Locale::findByCode(code, entry)) continue;
        ids.push_back(entry.langId);
    }
    return ids;
}

std::int32_t InterfaceLanguageBinding::get() { return static_cast<std::int32_t>(systemLanguage().get()); }

void InterfaceLanguageBinding::set(std::int32_t value) {
    settings::Settings& s = settings::Settings::instance();
    s.SystemLanguage.set(static_cast<std::uint32_t>(value));
    os::SettingsRegistry& registry = s.registry();
    registry.beginUpdate();
    const os::SettingsUpdateGuard batch(registry);
    s.KbrdLangs.set(os::String::format(u"0409 %04x", s.SystemLanguage.get()));
}

void InterfaceLanguageBinding::addListener(os::SettingListener* listener) {
    systemLanguage().registry()->addListener(listener, systemLanguage());
}

void InterfaceLanguageBinding::removeListener(os::SettingListener* listener) {
    systemLanguage().registry()->removeListener(listener, systemLanguage());
}

}  // namespace screens
