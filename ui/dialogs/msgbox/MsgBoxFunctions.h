// The calls through which the program reports errors and asks its short
// questions: each builds one of the message boxes, runs it modally on the
// application thread and turns its answer into a plain value.  Nothing here
// stores an answer; a caller that offers "do not ask" keeps the choice
// itself.  Without an application nothing is shown and the "no" or
// "cancel" answer comes back.
//
// The printf-style calls format their text with the program's formatter;
// a text from elsewhere goes in through "%ls", never as the format.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace ui {

// A Yes or No question of a run whose screen nobody sees: the yes/no
// questions, the never-question (whose "never" is not offered) and the
// action prompt (Yes is the action) ask it first.
struct UnseenQuestion {
    const os::String& name;
    const os::String& text;
    const os::String& yes;
    const os::String& no;
};
// 1 Yes, 0 No, or -1 to show the box on the screen as usual.
using UnseenQuestionHook = std::int32_t (*)(const UnseenQuestion& question);
// The program installs its own (the terminal of a run without a display);
// tests install fakes.  Null: every question shows on the screen.
void setUnseenQuestions(UnseenQuestionHook hook);
UnseenQuestionHook unseenQuestions();

// A box that only tells (error, warning, information) in a run whose screen
// nobody sees: true when the hook told it elsewhere, false to show the box
// as usual.  Without it such a box would wait for an OK nobody can give.
using UnseenMessageHook = bool (*)(const os::String& caption, const os::String& text);
// Null: every box shows on the screen.
void setUnseenMessages(UnseenMessageHook hook);
UnseenMessageHook unseenMessages();

// The error box ("ErrorMsgBox"); before a skin is loaded the platform's own
// box, captioned with the untranslated product name.
void showErrorText(const os::String& text);
template <class... A>
void showErrorBox(const char16_t* format, const A&... args) {
    showErrorText(os::String::format(format, args...));
}
inline void showError(const os::String& text) { showErrorBox(u"%ls", text); }
// The same under another caption (an empty one names the product): the
// toolkit's error box, ui::showError(caption, text), by default.
void showErrorWithCaption(const os::String& caption, const os::String& text);

void showWarningText(const os::String& text);
template <class... A>
void showWarningBox(const char16_t* format, const A&... args) {
    showWarningText(os::String::format(format, args...));
}

void showInfoText(const os::String& text);
template <class... A>
void showInfoBox(const char16_t* format, const A&... args) {
    showInfoText(os::String::format(format, args...));
}
void showInfoBoxWithTimeout(const os::String& text, std::int32_t timeoutMs);

// True for Yes.
bool askYesNoText(const os::String& text);
template <class... A>
bool askYesNo(const char16_t* format, const A&... args) {
    return askYesNoText(os::String::format(format, args...));
}
// False on No, back and the time-out.
bool askYesNoWithTimeout(const os::String& text, std::int32_t timeoutMs);
// 0 Yes, 1 No, 2 never; 1 on the time-out.  Empty texts take "Yes", "No"
// and "Do not ask".
std::int32_t askYesNoNever(const os::String& text, const os::String& yesText, const os::String& noText,
                           const os::String& neverText, std::int32_t timeoutMs);
// 2 "Avoid always", 1 "Avoid now", 0 "Cancel" or back; while unavailable
// only "Cancel" can be chosen.
std::int32_t askAvoid(const os::String& text, bool unavailable);
// 1 Yes, 0 No or back.
std::int32_t askQuit();
bool askQuitSimple();
// The text as it stands (never read as a format); with offerRegistration a
// "Register" button, whose choice gives true.
bool showFriendsError(const os::String& text, bool offerRegistration);
// True for the action; timedOut, when given, receives whether the time-out
// closed the box.
bool askAction(const os::String& text, const os::String& actionText, const os::String& cancelText,
               std::int32_t timeoutMs, std::uint8_t* timedOut = nullptr);
// 0 "Load maps", 1 "Open existing maps", 2 "Quit" (also back).
std::int32_t askNoMaps(bool loadingImpossible);
// The named key pressed, or -1 when cancelled.
std::int32_t captureKey();

}  // namespace ui
