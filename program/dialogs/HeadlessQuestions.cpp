/*
 * Puts questions on the terminal when a run's screen cannot be seen, using the streams kept in
 * gUnseen. Its in pointer decides whether the terminal is used at all, and interactive whether
 * somebody can answer there; if not, sayWaiting() writes a line and the question falls back to the
 * screen.
 */
#include "program/dialogs/HeadlessQuestions.h"

#include <ostream>

#include "base/files/Path.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Encoding.h"
#include "platform/Terminal.h"
#include "program/root/CommandLine.h"
#include "screens/agreement/AgreementScreen.h"
#include "settings/Settings.h"

namespace program {

namespace {

// Holds plain pointers, so the streams must outlive their use here; setting an empty value returns
// all questions to the screen.
UnseenQuestions gUnseen;

void sayWaiting(const std::string& what, const std::string& setting) {
    if (gUnseen.err == nullptr) return;
    *gUnseen.err
        << "orvalis: waiting for " << what
        << " on the screen, which this run without a display cannot show; start it from a terminal to "
           "answer there"
        << (setting.empty() ? std::string(".") : ", or set " + setting + " before the start.") << std::endl;
}

}  // namespace

void setUnseenQuestions(const UnseenQuestions& where) { gUnseen = where; }

bool questionsUnseen() { return gUnseen.in != nullptr; }

void tellUnseen(const std::string& line) {
    if (gUnseen.err != nullptr) *gUnseen.err << "orvalis: " << line << std::endl;
}

bool tellUnseenMessage(const os::String& caption, const os::String& text) {
    if (!questionsUnseen()) return false;
    std::string line = os::toUtf8String(caption) + ": " + os::toUtf8String(text);
    // Working on single bytes is fine in UTF-8, where no byte of a longer character equals a line
    // break. "\r\n" becomes two spaces.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    tellUnseen(line);
    return true;
}

std::string settingLine(const char* name, const char* value) {
    // This wording stays when the cast below fails, which includes a null storage.
    std::string where = "the settings file";
    // The registry may stand on any storage; only a file has a path to name.
    if (auto* file = dynamic_cast<os::SettingsFile*>(settings::Settings::instance().registry().storage()))
        where = hostPathOf(file->mainPath().text());
    return std::string(name) + " = " + value + " in " + where;
}

std::int32_t askAgreement() {
    if (gUnseen.in == nullptr) return screens::showAgreement();
    // Without a text there is nothing to wait for: the start fails.
    os::Path file;
    if (ui::languageTextFileProblem(os::String(screens::kAgreementFileBase), file) != nullptr)
        return screens::showAgreement();
    if (!gUnseen.interactive) {
        sayWaiting("the end-user agreement to be accepted", settingLine("ShowLicense", "0"));
        return screens::showAgreement();
    }
    const os::String text = ui::loadLanguageText(os::String(screens::kAgreementFileBase));
    // The file passed the check above but may still give no text; nobody is asked to accept an
    // empty agreement.
    if (text.isEmpty()) return screens::kAgreementMissing;
    // What the screen would show, then its two buttons.
    *gUnseen.out << os::toUtf8String(text) << "\n" << std::endl;
    const int answer =
        platform::askOnTerminal(*gUnseen.in, *gUnseen.out, "Do you accept the end-user agreement?",
                                {"Accept", "Decline"});
    // The answer is the index of the choice: 0 for Accept, 1 for Decline, negative when none came.
    // The negative case must be caught first or it would count as a decline.
    if (answer < 0) return kAgreementUnanswered;
    return answer == 0 ? screens::kAgreementAccepted : screens::kAgreementDeclined;
}

std::int32_t askOnTerminal(const os::String& question, const os::String& yes, const os::String& no,
                           const std::string& setting) {
    if (gUnseen.in == nullptr) return -1;
    const std::string text = os::toUtf8String(question);
    if (!gUnseen.interactive) {
        sayWaiting("the answer to \"" + text + "\"", setting);
        return -1;
    }
    // Turns the index round: Yes is choice 0 and gives 1, No is choice 1 and gives 0. A negative
    // result also gives 0, where askAgreement() keeps it apart.
    return platform::askOnTerminal(*gUnseen.in, *gUnseen.out, text,
                                   {os::toUtf8String(yes), os::toUtf8String(no)}) == 0
               ? 1
               : 0;
}

std::int32_t answerUnseenQuestion(const ui::UnseenQuestion& question) {
    // Both spellings of the name count as the quit question; other questions get no setting to
    // suggest.
    const bool quit = question.name == u"QuitPromptMsgBox" || question.name == u"quitPromptMsgBox";
    return askOnTerminal(question.text, question.yes, question.no,
                         quit ? settingLine("QuitPromptDontAsk", "1") : std::string());
}

}  // namespace program
