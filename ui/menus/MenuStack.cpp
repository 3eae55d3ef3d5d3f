/*
 * Holds raw menu pointers in opening order, walks them by index to close them, and drops entries
 * without deleting the dialogs.
 */
#include "ui/menus/MenuStack.h"

#include "ui/menus/MenuDlg.h"

namespace ui {

MenuStack::MenuStack() { current_ = this; }

MenuStack::~MenuStack() {
    if (current_ == this) current_ = nullptr;
}

void MenuStack::closeAll() {
    for (std::uint32_t i = 0; i < menus_.size(); ++i) menus_[i]->close();
}

void MenuStack::closeWhereAllowed() {
    for (std::uint32_t i = 0; i < menus_.size(); ++i)
        if (menus_[i]->closesOnCommand()) menus_[i]->close();
}

bool MenuStack::push(MenuDlg* menu) { return menus_.pushBack(menu); }

void MenuStack::removeLast() {
    if (!menus_.isEmpty()) menus_.popBack();
}

void MenuStack::remove(MenuDlg* menu) {
    // Searches from the newest entry down and stops at the first match; a menu that is not listed
    // changes nothing.
    for (std::uint32_t i = menus_.size(); i > 0; --i) {
        if (menus_[i - 1] == menu) {
            menus_.eraseAt(i - 1);
            return;
        }
    }
}

}  // namespace ui
