#include "ui/dialogs/KeyboardEntryDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/core/Frame.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/PasswordEdit.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListAdapter.h"

namespace ui {

namespace img = graphics::img;

namespace {

// Title button kinds.
constexpr std::int32_t kCancelKind = 2;
constexpr std::int32_t kOkKind = 2;
constexpr std::int32_t kLabelFont = 4;
// The font of the dialogs' edit fields.
constexpr std::int32_t kEditFont = 54;
// The spacer's label flags, single line and several lines.
constexpr std::int32_t kSpacerSingleFlags = 53;
constexpr std::int32_t kSpacerMultiFlags = 37;

// The keyboard at the bottom at the height it takes, the spacer over it as
// high as an edit box of the skin, and the framed field above: at its own
// height on the spacer for one line, filling the rest for several.
class EntryBody : public Widget {
public:
    EntryBody(Widget* parent, bool multiLine) : Widget(parent, kFillBoth), multiLine_(multiLine) {}

    void layout() override {
        if (!box || !spacer || !keyboard) return;
        const std::int32_t w = width();
        keyboard->setSize({w, height()});
        const std::int32_t keyboardHeight = std::min(keyboard->height(), height());
        keyboard->setPosition({x(), y() + height() - keyboardHeight});
        const std::int32_t spacerHeight =
            std::clamp(loadPicture(img::kNpEditbox).naturalHeight, 0, height() - keyboardHeight);
        spacer->setPosition({x(), y() + height() - keyboardHeight - spacerHeight});
        spacer->setSize({w, spacerHeight});
        spacer->layout();
        const std::int32_t room = std::max(0, height() - keyboardHeight - spacerHeight);
        std::int32_t boxHeight = room;
        if (!multiLine_) {
            // The field's height follows its font, which the skin may have changed.
            edit->updateLayout();
            boxHeight = std::min(room, edit->height() + Frame::verticalMargins(loadPicture(img::kNpText), 0));
        }
        box->setPosition({x(), y() + room - boxHeight});
        box->setSize({w, boxHeight});
        box->layout();
        keyboard->layout();
    }

    Widget* box = nullptr;
    TextEdit* edit = nullptr;
    TextLabel* spacer = nullptr;
    Keyboard* keyboard = nullptr;

private:
    bool multiLine_;
};

// One line of the field's font with room around it, and never lower than
// the skin's edit box.
std::int32_t singleLineHeight() {
    const graphics::Picture box = loadPicture(img::kNpEditbox);
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kEditFont) : nullptr;
    const std::int32_t line = font ? font->lineHeight() : 0;
    return std::max(box.naturalHeight - 2, line * 3 / 2 + Frame::verticalMargins(box, 0));
}

std::int32_t trimmedLength(const os::String& text) {
    const char16_t* s = text.c_str();
    std::int32_t first = 0;
    std::int32_t last = static_cast<std::int32_t>(text.length());
    while (first < last && s[first] < 33) ++first;
    while (last > first && s[last - 1] < 33) --last;
    return last - first;
}

MultiLayoutKeyboard* textKeyboard(std::uint16_t language) {
    // Language 0 is the keyboard's own choice: the keyboard language setting,
    // else the system language.
    MultiLayoutKeyboard* keyboard =
        Keyboard::createAlphabetic(nullptr, language == TextEntryDlg::kSymbolsFirst ? 0 : language);
    if (language == TextEntryDlg::kSymbolsFirst) keyboard->setSymbolLayout(true);
    return keyboard;
}

}  // namespace

// --- KeyboardEntryDlg -------------------------------------------------------------------

KeyboardEntryDlg::KeyboardEntryDlg(const os::TrText& caption, const os::String& text, bool multiLine,
                                   std::int32_t maxLength, Keyboard* keyboard, bool selectAll)
    : StdDlg(caption, true, true, false, false),
      keyboard_(keyboard),
      maxLength_(maxLength),
      multiLine_(multiLine ? 1 : 0) {
    auto* body = new EntryBody(contentWidget(), multiLine);
    auto* box = new ImageWidget(body, img::kNpText, 0, 0);
    edit_ = new PasswordEdit(box, text, multiLine ? TextEdit::kSizeByLayout : TextEdit::kSizePixels,
                             multiLine ? 0 : singleLineHeight(), kEditFont);
    edit_->setMaxLength(maxLength);
    edit_->setShowCaretAlways(true);
    if (selectAll) edit_->setSelection(0, static_cast<std::int32_t>(text.length()));
    spacer_ = new TextLabel(body, os::String(), 0, multiLine ? kSpacerMultiFlags : kSpacerSingleFlags,
                            kLabelFont, 0, !multiLine);
    body->addChild(keyboard_);
    body->box = box;
    body->edit = edit_;
    body->spacer = spacer_;
    body->keyboard = keyboard_;

    setFocus(keyboard_);
    keyboard_->setInputMode(edit_->selectionStart() > 0 ? 1 : 0);
    keyboard_->setType4Enabled(multiLine);
}

KeyboardEntryDlg::~KeyboardEntryDlg() = default;

const os::String& KeyboardEntryDlg::text() const { return edit_->text(); }

void KeyboardEntryDlg::setMasked(bool masked) { edit_->setPassword(masked); }

void KeyboardEntryDlg::setPlaceholder(const os::String& text) { edit_->setHint(text); }

void KeyboardEntryDlg::setExcludedChars(const std::vector<char16_t>& chars) {
    excludedChars_ = chars;
    keyboard_->refreshAllKeys();
    disableExcludedKeys();
}

void KeyboardEntryDlg::setMinLength(std::int32_t n) {
    minLength_ = n;
    updateOkButton();
}

bool KeyboardEntryDlg::okAvailable() const { return trimmedLength(edit_->text()) >= minLength_; }

void KeyboardEntryDlg::accept() {
    if (okAvailable()) StdDlg::accept();
}

void KeyboardEntryDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    keyboard_->setScreenSize(width, height);
    StdDlg::setScreenSize(width, height);
}

void KeyboardEntryDlg::updateInputMode() { keyboard_->setInputMode(edit_->text().isEmpty() ? 0 : 1); }

void KeyboardEntryDlg::updateOkButton() {
    if (rightButton) rightButton->setDisabled(!okAvailable());
}

void KeyboardEntryDlg::disableExcludedKeys() {
    if (!excludedChars_.empty()) keyboard_->disableKeysOf(excludedChars_);
}

void KeyboardEntryDlg::beforeEvent(UIEvent& event) {
    StdDlg::beforeEvent(event);
    if (event.type != UIEvent::kBlink) return;
    edit_->setActive(event.phase != 0);
    edit_->markDirty();
}

void KeyboardEntryDlg::onWidgetCommand(Widget* widget, Command& command) {
    StdDlg::onWidgetCommand(widget, command);
    if (command.id == KeyDelegate::kId && widget == keyboard_) {
        onKeyCommand(static_cast<const KeyDelegate&>(command));
        updateOkButton();
    } else if (command.id == TextEdit::kClickedCommand && widget == edit_) {
        onFieldTapped();
    } else if (command.id == ClickableImage::kClickCommand && widget) {
        if (widget == rightButton) {
            accept();
        } else if (widget == leftButton) {
            reject();
        }
    }
}

void KeyboardEntryDlg::onKeyCommand(const KeyDelegate& key) {
    bool blank = false;
    switch (key.type) {
    case kKeyChar:
        if (!key.text.isEmpty()) {
            blank = key.text.c_str()[0] == u' ';
            edit_->insertChar(key.text.c_str()[0]);
        }
        break;
    case kKeyBackspace:
        edit_->backspace();
        break;
    case kKeyNewLine:
        if (multiLine_) edit_->insertText(os::String(u"\r\n"));
        break;
    case kKeyLeft:
        edit_->setCursor(std::max(0, std::min(edit_->selectionStart(), edit_->selectionEnd()) - 1));
        break;
    case kKeyRight:
        edit_->setCursor(std::max(edit_->selectionStart(), edit_->selectionEnd()) + 1);
        break;
    case kKeyOk:
        accept();
        break;
    case kKeyCancel:
        reject();
        break;
    case kKeyTab:
        if (!multiLine_) edit_->insertChar(u'\t');
        break;
    default:
        break;
    }
    updateInputMode();
    // A blank ends a run of symbols: the letters come back for the next word.
    if (blank) keyboard_->setSymbolLayout(false);
    // Switching the language, the symbols or the shift shows the keys anew,
    // the excluded ones enabled among them.
    disableExcludedKeys();
}

void KeyboardEntryDlg::onFieldTapped() {
    updateInputMode();
    disableExcludedKeys();
}

// --- EntryDlg and its variants ------------------------------------------------------------

EntryDlg::EntryDlg(const os::TrText& caption, const os::String& text, bool multiLine, std::int32_t maxLength,
                   Keyboard* keyboard, bool selectAll)
    : KeyboardEntryDlg(caption, text, multiLine, maxLength, keyboard, selectAll) {
    setButtonBar(false, false);
    leftButton = addLeftButton(kCancelKind, os::String());
    rightButton = addRightButton(kOkKind, os::String());
    setFocusOrder(edit(), 0);
    setFocusOrder(this->keyboard(), 1);
    setFocusOrder(leftButton, 2);
    setFocusOrder(rightButton, 3);
    setFocus(this->keyboard());
    updateOkButton();
}

EntryDlg::~EntryDlg() = default;

KeypadEntryDlg::KeypadEntryDlg(const os::TrText& caption, const os::String& text, std::int32_t maxLength,
                               bool selectAll)
    : EntryDlg(caption, text, false, maxLength, Keyboard::createKind2(nullptr), selectAll) {
    keyboard()->hintsAllowed = 0;
}

KeypadEntryDlg::~KeypadEntryDlg() = default;

CapsEntryDlg::CapsEntryDlg(const os::TrText& caption, const os::String& text, bool multiLine,
                           std::int32_t maxLength, Keyboard* keyboard, bool selectAll)
    : EntryDlg(caption, text, multiLine, maxLength, keyboard, selectAll) {
    if (!this->keyboard()->shift()) this->keyboard()->toggleShift();
    this->keyboard()->refreshKeysOfType(kKeyShift);
}

CapsEntryDlg::~CapsEntryDlg() = default;

void CapsEntryDlg::onKeyCommand(const KeyDelegate& key) {
    KeyboardEntryDlg::onKeyCommand(key);
    if (key.type > 15 || closed) return;
    capitalise();
}

void CapsEntryDlg::onFieldTapped() {
    KeyboardEntryDlg::onFieldTapped();
    capitalise();
}

void CapsEntryDlg::capitalise() {
    const std::int32_t caret = std::min(edit()->selectionStart(), edit()->selectionEnd());
    bool capitals = caret == 0;
    if (caret >= 2) {
        const char16_t* s = edit()->text().c_str();
        const char16_t mark = s[caret - 2];
        capitals = s[caret - 1] == u' ' && (mark == u'.' || mark == u'!' || mark == u'?');
    }
    if (keyboard()->shift() != capitals) keyboard()->toggleShift();
    keyboard()->refreshKeysOfType(kKeyShift);
    disableExcludedKeys();
}

TextEntryDlg::TextEntryDlg(const os::TrText& caption, const os::String& text, std::int32_t maxLength,
                           std::uint16_t language, bool selectAll, bool multiLine)
    : CapsEntryDlg(caption, text, multiLine, maxLength, textKeyboard(language), selectAll) {}

TextEntryDlg::~TextEntryDlg() = default;

// --- The text entry button's dialog ---------------------------------------------------------

std::unique_ptr<KeyboardEntryDlg> makeEntryDialog(const EntryDialogRequest& request) {
    const os::TrText caption{request.caption.c_str(),
                             request.captionContext.isEmpty() ? nullptr : request.captionContext.c_str()};
    const bool selectAll = request.flag != 0;
    std::unique_ptr<KeyboardEntryDlg> dialog;
    switch (request.inputKind) {
    case 0:
        dialog = std::make_unique<TextEntryDlg>(caption, request.text, request.maxLength, 0, selectAll);
        break;
    case 2:
        dialog = std::make_unique<KeypadEntryDlg>(caption, request.text, request.maxLength, selectAll);
        break;
    case 3:
        dialog = std::make_unique<TextEntryDlg>(caption, request.text, request.maxLength,
                                                TextEntryDlg::kSymbolsFirst, selectAll);
        break;
    case 4:
    case 5:
        dialog = std::make_unique<EntryDlg>(caption, request.text, false, request.maxLength, textKeyboard(0),
                                            selectAll);
        break;
    default:
        dialog = std::make_unique<TextEntryDlg>(caption, request.text, request.maxLength, 0, selectAll, true);
        break;
    }
    dialog->setMasked(request.password);
    dialog->setPlaceholder(request.hint);
    if (request.characters.size() != 0)
        dialog->setExcludedChars(std::vector<char16_t>(request.characters.begin(), request.characters.end()));
    return dialog;
}

std::int32_t runEntryDialog(const EntryDialogRequest& request, os::String& text) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return 0;
    std::unique_ptr<KeyboardEntryDlg> dialog = makeEntryDialog(request);
    application->runModal(dialog.get());
    if (dialog->answer != StdDlg::kAccepted) return 0;
    text = dialog->text();
    return 1;
}

}  // namespace ui
