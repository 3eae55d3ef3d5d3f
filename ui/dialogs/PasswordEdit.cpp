/*
 * Masks the text but lets the last character through for a moment. Each edit changes the text in
 * TextEdit first and then calls setReveal, which sets the flag, restarts the timer and marks the
 * field dirty; displayText reads the flag, and the timer's invoke clears it.
 */
#include "ui/dialogs/PasswordEdit.h"

#include <string>

#include "graphics/skin/NamedImages.h"
#include "ui/core/Toolkit.h"

namespace ui {

PasswordEdit::PasswordEdit(Widget* parent, const os::String& text, std::int32_t sizeMode,
                           std::int32_t sizeValue, std::int32_t fontIndex)
    : TextEdit(parent, text, sizeMode, sizeValue, true, fontIndex, false, &graphics::img::kNpEditbox) {}

PasswordEdit::~PasswordEdit() { Toolkit::killTimer(revealTimer_); }

void PasswordEdit::setText(const os::String& text) {
    TextEdit::setText(text);
    setReveal(false);
}

void PasswordEdit::insertChar(char16_t c) {
    TextEdit::insertChar(c);
    // Only a plain caret at the end qualifies: with three characters both selection ends must be
    // 3, while a caret at 2 keeps everything masked.
    setReveal(selectionEnd() == static_cast<std::int32_t>(text().length()) &&
              selectionStart() == selectionEnd());
}

void PasswordEdit::insertText(const os::String& text) {
    TextEdit::insertText(text);
    setReveal(false);
}

void PasswordEdit::backspace() {
    TextEdit::backspace();
    setReveal(false);
}

os::String PasswordEdit::displayText() const {
    os::String shown = TextEdit::displayText();
    const std::uint32_t n = text().length();
    // The mask is patched by index, so it must be as long as the text.
    if (!reveal_ || n == 0 || shown.length() != n) return shown;
    std::u16string units(shown.c_str(), shown.length());
    units[n - 1] = text().c_str()[n - 1];
    return os::String(units.c_str(), static_cast<std::uint32_t>(units.size()));
}

void PasswordEdit::setReveal(bool reveal) {
    reveal_ = reveal ? 1 : 0;
    Toolkit::killTimer(revealTimer_);
    if (reveal_ && password()) revealTimer_ = Toolkit::startTimer(kRevealMs, this);
    dirty_ = 1;
}

void PasswordEdit::invoke(std::int32_t, std::intptr_t) { setReveal(false); }

}  // namespace ui
