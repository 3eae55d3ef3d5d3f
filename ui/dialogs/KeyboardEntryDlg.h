// The dialogs in which the user types a text on the on-screen keyboard: one
// edit field over the keyboard, closed with the keyboard's own OK and Cancel
// keys, the hardware keys or, in EntryDlg and below, the Cancel and Ok
// buttons.  The caller builds one, runs it modally and reads text() when the
// answer is kAccepted.
//
//   KeyboardEntryDlg > EntryDlg > KeypadEntryDlg
//                      EntryDlg > CapsEntryDlg > TextEntryDlg
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {

class Command;
class ImageButton;
class Keyboard;
class KeyDelegate;
class PasswordEdit;
class TextLabel;
struct EntryDialogRequest;

class KeyboardEntryDlg : public StdDlg {
public:
    // The dialog's tree takes the keyboard.  maxLength 0: no limit.
    KeyboardEntryDlg(const os::TrText& caption, const os::String& text, bool multiLine,
                     std::int32_t maxLength, Keyboard* keyboard, bool selectAll);
    ~KeyboardEntryDlg() override;

    // Not trimmed.
    const os::String& text() const;
    void setMasked(bool masked);
    // Shown while the field is empty.
    void setPlaceholder(const os::String& text);
    // Their keys are disabled at once and stay so across layout changes.
    void setExcludedChars(const std::vector<char16_t>& chars);
    // Ok stays unavailable while the text without its leading and trailing
    // blanks and control characters is shorter; 0 for no minimum.
    void setMinLength(std::int32_t n);

    void setScreenSize(std::int32_t width, std::int32_t height) override;
    void onWidgetCommand(Widget* widget, Command& command) override;
    // The keyboard holds the focus, so the dialog's caret blink reaches the
    // field only through here.
    void beforeEvent(UIEvent& event) override;
    // Refused while the text is shorter than the minimum length, whichever
    // way it is asked for (Ok, the keyboard's OK key, the hardware key).
    void accept() override;

    Keyboard* keyboard() const { return keyboard_; }
    PasswordEdit* edit() const { return edit_; }
    TextLabel* spacer() const { return spacer_; }
    bool multiLine() const { return multiLine_ != 0; }
    std::int32_t maxLength() const { return maxLength_; }
    std::int32_t minLength() const { return minLength_; }
    const std::vector<char16_t>& excludedChars() const { return excludedChars_; }
    bool okAvailable() const;

    ImageButton* rightButton = nullptr;
    ImageButton* leftButton = nullptr;

protected:
    // The key table; afterwards the input mode and the keys follow the text.
    virtual void onKeyCommand(const KeyDelegate& key);
    // A tap on the field moved the caret.
    virtual void onFieldTapped();
    void updateInputMode();
    void updateOkButton();
    void disableExcludedKeys();

private:
    Keyboard* keyboard_;
    std::int32_t maxLength_;
    std::uint8_t multiLine_;
    std::int32_t minLength_ = 0;
    std::vector<char16_t> excludedChars_;
    TextLabel* spacer_ = nullptr;
    PasswordEdit* edit_ = nullptr;
};

// With the Cancel and Ok buttons below.
class EntryDlg : public KeyboardEntryDlg {
public:
    EntryDlg(const os::TrText& caption, const os::String& text, bool multiLine, std::int32_t maxLength,
             Keyboard* keyboard, bool selectAll);
    ~EntryDlg() override;
};

// Digits on the keypad keyboard, one line.
class KeypadEntryDlg : public EntryDlg {
public:
    KeypadEntryDlg(const os::TrText& caption, const os::String& text, std::int32_t maxLength, bool selectAll);
    ~KeypadEntryDlg() override;
};

// Writes sentences: a capital at the start and after ". ", "! " and "? ",
// small letters elsewhere.
class CapsEntryDlg : public EntryDlg {
public:
    CapsEntryDlg(const os::TrText& caption, const os::String& text, bool multiLine, std::int32_t maxLength,
                 Keyboard* keyboard, bool selectAll);
    ~CapsEntryDlg() override;

protected:
    void onKeyCommand(const KeyDelegate& key) override;
    void onFieldTapped() override;

private:
    void capitalise();
};

// On the text keyboard of a language: 0 for the keyboard language setting
// (the system language when that is 0 too), kSymbolsFirst to open on the
// symbols layout.
class TextEntryDlg : public CapsEntryDlg {
public:
    static constexpr std::uint16_t kSymbolsFirst = 0xFFFF;

    TextEntryDlg(const os::TrText& caption, const os::String& text, std::int32_t maxLength,
                 std::uint16_t language, bool selectAll, bool multiLine = false);
    ~TextEntryDlg() override;
};

// The dialog a text entry button of the given request opens: chosen by its
// input type, with its limit, select-all flag, mask, placeholder and
// excluded characters.
std::unique_ptr<KeyboardEntryDlg> makeEntryDialog(const EntryDialogRequest& request);
// Runs that dialog modally; 1 with the text in `text` when accepted, else 0
// (also when no application runs dialogs).
std::int32_t runEntryDialog(const EntryDialogRequest& request, os::String& text);

}  // namespace ui
