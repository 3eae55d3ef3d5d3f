// The dialogs that show a menu grid: they hand each chosen item to their
// owner, close themselves after "HideMenuTime" seconds without input, go
// back a page or close on the back command, and join the application's list
// of open menus while they run.
#pragma once

#include <cstdint>

#include "base/text/String.h"
#include "base/text/Translate.h"
#include "ui/dialogs/BaseDlg.h"

namespace ui {

class MenuDlg;
class MenuGrid;
class MenuStack;

// Receives the items chosen in a menu.
class MenuOwner {
public:
    virtual ~MenuOwner();
    // closeMenu comes in true; clearing it keeps the menu open.
    virtual void onMenuCommand(std::uint16_t commandId, bool& closeMenu) = 0;
    virtual void onMenuOpened(MenuDlg* dialog) = 0;
    virtual void onMenuClosed(MenuDlg* dialog) = 0;
};

class MenuDlg : public BaseDlg {
public:
    // Key codes with a meaning to menus: close, and the back command.
    static constexpr std::uint8_t kCloseKey = 3;
    static constexpr std::uint8_t kBackKey = 8;
    // A key binding event with this bit leaves the auto-close timer alone.
    static constexpr std::int32_t kKeepTimerFlag = 8;

    // The dialog takes the menu, which may come later (setMenu).  A popup
    // dialog leaves the screens beneath it visible.
    MenuDlg(const os::TrText& caption, MenuGrid* menu, MenuOwner* owner, bool autoClose,
            bool closeAllOnTimeout, bool popup);
    ~MenuDlg() override;

    // The caption goes to the menu's title as well.
    void setCaption(const os::String& text) override;
    // Puts the menu into the body, joins the open menus, tells the owner.
    void create() override;
    // Tells the owner, leaves the open menus, stops every timer.
    void killTimers() override;
    void resume() override;
    void suspend() override;
    bool pointerUp(std::int32_t x, std::int32_t y) override;
    bool pointerDown(std::int32_t x, std::int32_t y) override;
    bool keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) override;
    // Close and back keys.
    bool unhandledKey(std::uint16_t key) override;
    // Menu commands of the grid: items are dispatched, page changes shown.
    void onWidgetCommand(Widget* widget, Command& command) override;
    void invoke(std::int32_t timerId, std::intptr_t value) override;

    // --- The menu's own operations --------------------------------------------------
    // "popup" for popup menus, empty for the others.
    virtual const char16_t* kindName() const { return u""; }
    // Ends the run with result 0.
    virtual void close();
    // Whether the menu closes after its owner ran a command (else every open
    // menu closes).
    virtual bool closesOnCommand() = 0;

    // Previous page, back, or the owner's command.
    void dispatchCommand(std::uint16_t commandId);
    void restartAutoClose();
    void stopAutoClose();

    MenuGrid* menu() const { return menu_; }
    MenuOwner* owner() const { return owner_; }
    std::int32_t autoCloseTimer() const { return autoCloseTimer_; }

protected:
    // Gives a dialog built without a menu its menu, once, before it is
    // shown; the dialog takes it.
    void setMenu(MenuGrid* menu) { menu_ = menu; }

private:
    MenuGrid* menu_;
    MenuOwner* owner_;
    std::int32_t autoCloseTimer_ = -1;
    std::uint8_t autoClose_;
    std::uint8_t closeAllOnTimeout_;
    // The list this dialog joined, until it leaves it.
    MenuStack* joined_ = nullptr;
};

// The popup menu: a PagedMenuGrid that closes after each command.
class PopupMenuDlg : public MenuDlg {
public:
    // A new popup grid whose Cancel sends menuId.
    PopupMenuDlg(MenuOwner* owner, const os::TrText& caption, std::uint16_t menuId, bool autoClose);
    // The dialog takes the menu.
    PopupMenuDlg(MenuOwner* owner, const os::TrText& caption, MenuGrid* menu, bool autoClose);

    const char16_t* kindName() const override { return u"popup"; }
    bool closesOnCommand() override { return true; }
};

}  // namespace ui
