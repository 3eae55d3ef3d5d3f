// The questions and errors the program asks and shows through the system
// rather than through its own screens: the three-answer question (Yes, No,
// Never, with texts the caller gives) and the error box.  Neither needs a
// skin, so a failed skin can still be reported.  Without a screen (the
// offscreen or dummy video driver, or the system cannot show the box) the
// text goes to standard error and the question is answered No.
//
// Also the clipboard's text, which crosses to the system the same way; the
// busy cursor is platform::WaitCursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/text/String.h"
#include "platform/SdlDialogs.h"

namespace app {

// The three-answer question.  It lives on the stack of the one who asks,
// for the length of the modal run.
class NativeMessageDialog {
public:
    // The button ids; the answer is taken from them, so that a box closed
    // some other way (Escape, the close box, a failure) counts as No.
    static constexpr std::int32_t kYesId = 1;
    static constexpr std::int32_t kNoId = 2;
    static constexpr std::int32_t kNeverId = 11112;

    NativeMessageDialog(const os::String& caption, const os::String& message, const os::String& yes,
                        const os::String& no, const os::String& never);

    // Shows the question and waits: PlatformWindow::kYes, kNo (also for
    // Escape, closing, or no screen) or kNever.  Return picks Yes.
    std::int32_t run() const;

    // The buttons in their order, Yes, No, Never, as the system gets them.
    std::vector<platform::DialogButton> buttons() const;
    // The answer for the id of the button taken (-1: none).
    static std::int32_t answerFor(std::int32_t buttonId);

private:
    os::String caption_;
    os::String message_;
    os::String yes_;
    os::String no_;
    os::String never_;
};

// Asks the three-answer question; see NativeMessageDialog::run.
std::int32_t askYesNoNever(const os::String& caption, const os::String& text, const os::String& yes,
                           const os::String& no, const os::String& never);

// Shows an error box with an OK button and waits until it is closed.
void showMessageBox(const os::String& caption, const os::String& text);

// Writes the line to standard error at once, for whoever started the
// program: a headless box, a start that failed, a run that stopped.
void writeToStandardError(const std::string& line);

// The system's UTF-8 for text.  A surrogate without its partner becomes
// U+FFFD, so that the system never gets ill-formed UTF-8.
std::string toSystemText(const os::String& text);
// The program's text for the system's UTF-8 (up to a zero byte); every byte
// that is not part of a well-formed sequence becomes U+FFFD.
os::String fromSystemText(const std::string& text);

// The clipboard's text, on the thread that runs the video (see
// platform/SdlDialogs.h).  Setting is false when the system refused;
// reading gives the empty text when there is none.
bool setClipboardText(const os::String& text);
os::String clipboardText();

}  // namespace app
