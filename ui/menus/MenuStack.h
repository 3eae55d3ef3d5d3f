// The application's list of open menu dialogs, in the order they opened.  A
// menu joins it when it is created and leaves it when it is torn down, so a
// command can close every open menu at once and return the user to the map.
//
// The program's navigator owns the one list (built at start-up); while
// it exists it is the current one, which the menu dialogs join.  Not owning.
// Application thread only.
#pragma once

#include <cstdint>

#include "app/core/Services.h"
#include "base/collections/Vector.h"

namespace ui {

class MenuDlg;

class MenuStack final : public app::Service {
public:
    // Becomes the current list.
    MenuStack();
    // Stops being the current list (a newer list stays current).
    ~MenuStack() override;
    MenuStack(const MenuStack&) = delete;
    MenuStack& operator=(const MenuStack&) = delete;

    // The list the menus join; null while the application has none.
    static MenuStack* current() { return current_; }

    std::uint32_t count() const { return menus_.size(); }
    MenuDlg* at(std::uint32_t index) const { return menus_[index]; }
    // Closes every open menu, first to last.
    void closeAll();
    // Closes, first to last, every open menu that closes after a command.
    void closeWhereAllowed();

    // False when the list cannot grow.
    bool push(MenuDlg* menu);
    // Menus are torn down in the reverse of their opening order.
    void removeLast();
    // Takes out a menu that goes without being torn down.
    void remove(MenuDlg* menu);

private:
    static inline MenuStack* current_ = nullptr;
    os::Vector<MenuDlg*> menus_;
};

}  // namespace ui
