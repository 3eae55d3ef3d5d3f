// The end-user agreement a first start must accept, and the same text shown
// again from the main menu as "Copyrights".  The text is a file of the
// program folder in the interface language, with English as the fallback.
// Application thread only.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "ui/dialogs/LanguageText.h"
#include "ui/dialogs/StdDlg.h"

namespace os {
class Path;
}  // namespace os

namespace ui {
class ImageButton;
class ImageWidget;
class ScrollView;
class TextLabel;
}  // namespace ui

namespace screens {

class AgreementTextLayout;

class AgreementScreen : public ui::StdDlg {
public:
    static constexpr std::int32_t kTextFont = 4;  // "Font", the skin's default
    // Title button kinds.
    static constexpr std::int32_t kBackKind = 1;
    static constexpr std::int32_t kPlainKind = 0;

    explicit AgreementScreen(const os::String& text);

    // Accept (right) accepts, Back (left) declines; keys go through
    // StdDlg::keyUp.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Each activation takes the panel's picture from the skin in use, so a
    // skin changed meanwhile shows its own.
    void resume() override;
    // The text takes the new skin's fonts and the panel's new text style.
    void onSkinChanged() override;

    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    ui::ImageWidget* panel() const { return panel_; }
    ui::ScrollView* scrollView() const { return scrollView_; }
    ui::TextLabel* textLabel() const { return textLabel_; }

private:
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageWidget* panel_ = nullptr;
    ui::ScrollView* scrollView_ = nullptr;
    ui::TextLabel* textLabel_ = nullptr;
    // Owned by the label.
    AgreementTextLayout* textLayout_ = nullptr;
};

// The agreement read again: caption "Copyrights" and OK in place of Accept.
class CopyrightsScreen : public AgreementScreen {
public:
    static constexpr std::int32_t kOkKind = 2;

    explicit CopyrightsScreen(const os::String& text);

    // OK also closes a window beneath that closes with its child (the menu
    // it was opened from); Back closes only this screen.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
};

// showAgreement's answers.
constexpr std::int32_t kAgreementDeclined = 0;
constexpr std::int32_t kAgreementAccepted = 1;
constexpr std::int32_t kAgreementMissing = 2;

// The base name of the agreement's text files.
inline constexpr char16_t kAgreementFileBase[] = u"License Agreement";

// The base name of the licence notices of what the program ships beside
// it (the fonts of the default skin), which the copyrights screen shows
// after the agreement.
inline constexpr char16_t kNoticesFileBase[] = u"Licences";

// Runs the agreement modally over the application's window stack.  Without
// any text nothing is shown (the loader has told the user) and the answer is
// kAgreementMissing.
std::int32_t showAgreement();
// Runs the copyrights screen modally over the agreement and then the
// licence notices when their file is there, with an empty text when there
// is neither.
void showCopyrights();

}  // namespace screens
