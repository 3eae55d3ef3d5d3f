// The questions that wait for an answer (the end-user agreement, Yes or No)
// in a run without a display, where nobody can see them: asked on the
// terminal when standard input is one; otherwise the program says on
// standard error what it waits for and which setting answers it, and waits.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/text/String.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace program {

// Where the questions that cannot be seen go.  With no input (the default,
// and in tests that leave it) they stay on the screen; the program's start
// sets its own terminal when it runs without a display.
struct UnseenQuestions {
    std::istream* in = nullptr;
    // The question, and the agreement's text before it.
    std::ostream* out = nullptr;
    // The line that says what the program waits for.
    std::ostream* err = nullptr;
    // Whether in is a terminal a person types at; if not, nobody answers
    // there and the questions stay on the screen after the line on err.
    bool interactive = false;
};
void setUnseenQuestions(const UnseenQuestions& where);

// The answer of an agreement put on the terminal when none came: the input
// ended (Ctrl+D, a closed pipe) or a request to end the program cut the
// question short.  Unlike a decline, which asks again, nobody is left to
// ask.
constexpr std::int32_t kAgreementUnanswered = 3;

// The end-user agreement, with showAgreement's answers, and
// kAgreementUnanswered from the terminal.
std::int32_t askAgreement();

// The answer to a Yes or No question from the terminal: 1 Yes, 0 No (also
// for the end of the input); -1 when it stays on the screen, after the line
// that names the question and the setting that answers it (none when
// setting is empty) for a terminal nobody types at.
std::int32_t askOnTerminal(const os::String& question, const os::String& yes, const os::String& no,
                           const std::string& setting);

// The message boxes' Yes or No questions (ui::setUnseenQuestions): the
// terminal's answer as askOnTerminal gives it, with the setting that
// answers the quit question ahead of time.
std::int32_t answerUnseenQuestion(const ui::UnseenQuestion& question);

// The message boxes' error, warning and information boxes
// (ui::setUnseenMessages): said on standard error, one line, when nobody
// sees the screen; false (shown on the screen) otherwise.
bool tellUnseenMessage(const os::String& caption, const os::String& text);

// Whether nobody sees the screen of this run: its questions go to the
// terminal.
bool questionsUnseen();
// A line for the person who started a run nobody sees (standard error).
void tellUnseen(const std::string& line);

// "Name = value in <host path of the settings file>", for the lines above.
std::string settingLine(const char* name, const char* value);

}  // namespace program
