// Carries out the on-screen keyboard's key commands on a text field the way
// an entry dialog does, for tests that type with the keyboard.
#pragma once

#include "ui/keyboard/Keyboard.h"

namespace ui {

class TextEdit;

namespace testing {

// Whether the command was one that edits (types 1, 3, 9, 10).
bool applyKeyCommand(const KeyDelegate& command, TextEdit& field);

}  // namespace testing
}  // namespace ui
