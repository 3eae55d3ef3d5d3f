#include "ui/testing/KeyCommands.h"

#include <algorithm>

#include "ui/controls/TextFields.h"
#include "ui/keyboard/KeyboardLayout.h"

namespace ui::testing {

bool applyKeyCommand(const KeyDelegate& command, TextEdit& field) {
    switch (command.type) {
    case kKeyChar:
        field.insertText(command.text);
        return true;
    case kKeyBackspace:
        field.backspace();
        return true;
    case kKeyLeft:
        field.setCursor(std::max(0, field.selectionStart() - 1));
        return true;
    case kKeyRight:
        field.setCursor(std::min(static_cast<std::int32_t>(field.text().length()), field.selectionEnd() + 1));
        return true;
    default:
        return false;
    }
}

}  // namespace ui::testing
