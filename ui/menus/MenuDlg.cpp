#include "ui/menus/MenuDlg.h"

#include <algorithm>

#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/menus/MenuGrid.h"
#include "ui/menus/MenuStack.h"
#include "ui/menus/PagedMenuGrid.h"

namespace ui {

namespace {

// What both menu dialogs give their grids to keep.
constexpr std::uint8_t kMenuStyle = 255;
constexpr std::uint32_t kMenuFirstColour = 0xFF292929u;
constexpr std::uint32_t kMenuSecondColour = 0xFFFFFFFFu;

}  // namespace

MenuOwner::~MenuOwner() = default;

MenuDlg::MenuDlg(const os::TrText& caption, MenuGrid* menu, MenuOwner* owner, bool autoClose,
                 bool closeAllOnTimeout, bool popup)
    : BaseDlg(os::tr(caption), os::String(caption.text ? caption.text : u""), false, false, false, false),
      menu_(menu),
      owner_(owner),
      autoClose_(autoClose ? 1 : 0),
      closeAllOnTimeout_(closeAllOnTimeout ? 1 : 0) {
    overlay = popup ? 1 : 0;
    MenuDlg::setCaption(os::tr(caption));
}

MenuDlg::~MenuDlg() {
    stopAutoClose();
    // A dialog that goes without its tear-down must not stay listed.
    if (joined_ && joined_ == MenuStack::current()) joined_->remove(this);
    // Before create the menu is the dialog's own; after it the tree's.
    if (menu_ && !menu_->parent()) delete menu_;
}

void MenuDlg::setCaption(const os::String& text) {
    BaseDlg::setCaption(text);
    if (menu_) menu_->setTitle(text);
}

void MenuDlg::create() {
    if (Widget* body = contentWidget(); body && menu_) {
        body->addChild(menu_);
        body->layout();
    }
    if (MenuStack* stack = MenuStack::current(); stack && !joined_) {
        if (stack->push(this)) joined_ = stack;
    }
    if (owner_) owner_->onMenuOpened(this);
}

void MenuDlg::killTimers() {
    if (owner_) owner_->onMenuClosed(this);
    stopAutoClose();
    if (joined_) {
        if (joined_ == MenuStack::current()) joined_->removeLast();
        joined_ = nullptr;
    }
    BaseDlg::killTimers();
}

void MenuDlg::resume() {
    if (menu_) menu_->restyle();
    if (autoClose_) restartAutoClose();
    BaseDlg::resume();
}

void MenuDlg::suspend() {
    stopAutoClose();
    BaseDlg::suspend();
}

bool MenuDlg::pointerUp(std::int32_t x, std::int32_t y) {
    if (autoClose_) restartAutoClose();
    return BaseDlg::pointerUp(x, y);
}

bool MenuDlg::pointerDown(std::int32_t x, std::int32_t y) {
    if (autoClose_) stopAutoClose();
    return BaseDlg::pointerDown(x, y);
}

bool MenuDlg::keyBinding(std::uint16_t key, bool pressed, std::int32_t extra) {
    if ((extra & kKeepTimerFlag) == 0 && autoClose_) {
        if (pressed) {
            stopAutoClose();
        } else {
            restartAutoClose();
        }
    }
    return BaseDlg::keyBinding(key, pressed, extra);
}

bool MenuDlg::unhandledKey(std::uint16_t key) {
    const std::uint8_t code = static_cast<std::uint8_t>(key >> 8);
    if (code == kCloseKey) {
        close();
        return true;
    }
    if (code == kBackKey && menu_) {
        dispatchCommand(menu_->backCommand());
        return true;
    }
    return false;
}

void MenuDlg::onWidgetCommand(Widget* widget, Command& command) {
    BaseDlg::onWidgetCommand(widget, command);
    if (!menu_ || widget != menu_) return;
    if (command.id == MenuCommand::kChosen) {
        dispatchCommand(static_cast<MenuCommand&>(command).menuId);
    } else if (command.id == MenuCommand::kPageChanged) {
        menu_->refresh();
    }
}

void MenuDlg::invoke(std::int32_t timerId, std::intptr_t value) {
    if (timerId != -1 && timerId == autoCloseTimer_) {
        stopAutoClose();
        MenuStack* stack = MenuStack::current();
        if (closeAllOnTimeout_ && stack) {
            stack->closeAll();
        } else {
            close();
        }
    }
    BaseDlg::invoke(timerId, value);
}

void MenuDlg::close() {
    closed = true;
    result = 0;
}

void MenuDlg::dispatchCommand(std::uint16_t commandId) {
    if (!menu_) return;
    if (commandId == MenuGrid::kPageBackId) {
        if (menu_->isPastFirstPage()) menu_->previousPage(true);
        return;
    }
    if (commandId == menu_->backCommand()) {
        close();
        return;
    }
    bool closeMenu = true;
    if (owner_) owner_->onMenuCommand(commandId, closeMenu);
    if (!closeMenu) return;
    if (closesOnCommand()) {
        close();
    } else if (MenuStack* stack = MenuStack::current()) {
        stack->closeAll();
    } else {
        close();
    }
}

void MenuDlg::restartAutoClose() {
    stopAutoClose();
    const std::int64_t ms =
        static_cast<std::int64_t>(settings::Settings::instance().HideMenuTime.get()) * 1000;
    if (ms <= 0) return;
    autoCloseTimer_ =
        Toolkit::startTimer(static_cast<std::uint32_t>(std::min<std::int64_t>(ms, 0x7FFFFFFF)), this);
}

void MenuDlg::stopAutoClose() { Toolkit::killTimer(autoCloseTimer_); }

// --- PopupMenuDlg ---------------------------------------------------------------------

PopupMenuDlg::PopupMenuDlg(MenuOwner* owner, const os::TrText& caption, std::uint16_t menuId, bool autoClose)
    : PopupMenuDlg(owner, caption,
                   new PagedMenuGrid(menuId, &kMenuStyle, &kMenuFirstColour, &kMenuSecondColour,
                                     PagedMenuGrid::kTitleFont, PagedMenuGrid::kItemFont),
                   autoClose) {}

PopupMenuDlg::PopupMenuDlg(MenuOwner* owner, const os::TrText& caption, MenuGrid* menu, bool autoClose)
    : MenuDlg(caption, menu, owner, autoClose, false, true) {}

}  // namespace ui
