/*
 * Builds the page from four blocks and runs it modally in a loop. Commands go to the page first
 * and then to the language block; once that block has finished, the page closes itself, show()
 * applies the languages and a new page is built, so its captions are translated afresh.
 */
#include "screens/settings/RegionalPage.h"

#include "app/base/ApplicationBase.h"
#include "app/window/Window.h"
#include "screens/settings/KeyboardRows.h"
#include "screens/settings/UnitRows.h"
#include "settings/Settings.h"

namespace screens {

RegionalPageDlg::RegionalPageDlg(VoiceScreenServices* voices, const LanguageSources& sources)
    : SettingsPageDlg({u"Regional settings", nullptr}) {
    language_ = new LanguageBlock(nullptr, false, this, voices, sources);
    addRow(language_);
    keyboard_ = new KeyboardBlock(nullptr);
    addRow(keyboard_);
    keyboardLanguages_ = new KeyboardLanguagesRow(nullptr);
    addRow(keyboardLanguages_);
    units_ = new UnitsBlock(nullptr);
    addRow(units_);
    orderFocus();
}

void RegionalPageDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    SettingsPageDlg::onWidgetCommand(widget, command);
    // The block is asked whether it has finished only after it has seen the command, so the page
    // closes on the very command that completes the choice.
    language_->handleCommand(widget, command);
    if (language_->finished()) languageBlockFinished();
}

void RegionalPageDlg::languageBlockFinished() {
    answer = kToMap;
    closed = true;
    result = 0;
}

bool RegionalPageDlg::show(VoiceScreenServices* voices) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    os::IntSetting& language = settings::Settings::instance().SystemLanguage;
    // Read once, before the loop, so the final comparison spans all rounds: switching to another
    // language and back again returns false.
    const auto before = static_cast<std::uint16_t>(language.get());
    for (;;) {
        bool again = false;
        std::int32_t result = 0;
        {
            RegionalPageDlg page(voices);
            application->runModal(&page);
            // Both values are copied out because the page dies at the end of this scope, together
            // with the blocks it holds. applyLanguages() then runs with no page of this loop
            // alive.
            again = page.languageBlock()->finished();
            result = page.result;
        }
        if (!again) {
            if (result == app::Window::kCloseAll) return false;
            return static_cast<std::uint16_t>(language.get()) != before;
        }
        applyLanguages();
    }
}

}  // namespace screens
