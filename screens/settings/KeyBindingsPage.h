// The "Buttons" page: the actions the device's hardware keys can be bound
// to, one row each with the key bound to it, and a menu on each row that
// the user may change to assign a key by pressing it, give back the
// action's default key, take its key away or give every action its default
// again.  Every change goes into "KeyBinds" at once, so it holds whether
// the page is left with Back or with the right button.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListPageDlg.h"
#include "ui/menus/MenuDlg.h"

namespace ui {
class ImageButton;
class MenuGrid;
class PopupMenuDlg;
}  // namespace ui

namespace screens {

// One row per action of the key-binding store, in action order.
class KeyBindingListAdapter final : public ui::ListAdapter {
public:
    // The skin fonts of the key label (tried in this order until it fits
    // the key cap) and of the action's caption.
    static constexpr std::int32_t kKeyFonts[] = {6, 8, 7};
    static constexpr std::int32_t kCaptionFont = 10;
    // Captions longer than this are cut.
    static constexpr std::uint32_t kCaptionLength = 127;

    KeyBindingListAdapter();
    ~KeyBindingListAdapter() override;

    // What an action's row shows: its name, or "<Description is not
    // defined>" for one without; the bound key's name, or its first key
    // code as "0x%x" when the key has no name; empty without a key.
    static os::String caption(std::int32_t action);
    static os::String keyLabel(std::int32_t action);
    // Whether the user may change the action's key.
    static bool isEditable(std::int32_t action);

    std::int32_t count() override;
    void drawBackground(graphics::Canvas& canvas, graphics::Rect& rect) override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void onSkinChanged() override;

    // Whether the current row is drawn on the fixed actions' picture.
    bool onFixedPicture();

private:
    const graphics::Picture& rowPicture();

    graphics::Picture fixedPicture_;
};

class KeyBindingsPage : public ui::ListPageDlg, public ui::MenuOwner {
public:
    // The title buttons' kinds: Back and the right button.
    static constexpr std::int32_t kLeftKind = 1;
    static constexpr std::int32_t kRightKind = 1;
    // The action menu's commands.
    enum MenuCommand : std::uint16_t { kAssign = 1, kRestore = 2, kDelete = 3, kRestoreAll = 4 };

    KeyBindingsPage();
    ~KeyBindingsPage() override;

    // Builds the page, runs it modally and destroys it; leftToMap (when
    // given) receives whether it was left with the right button.  Nothing
    // runs without an application.
    static void run(bool* leftToMap = nullptr);

    ui::ListView* listView() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // The menu of the row's action: nothing for an action the user may not
    // change.
    void openActionMenu(std::int32_t row);
    // The menu's four items for the action, with Restore disabled while the
    // action has its default key and Delete while it has none.
    static void fillActionMenu(ui::MenuGrid& menu, std::int32_t action);

    // The commands on an action; each saves the bindings.
    void assignKey(std::int32_t action);
    void restoreKey(std::int32_t action);
    void deleteKey(std::int32_t action);
    void restoreAllKeys();

    // --- ui::MenuOwner -----------------------------------------------------------------
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override;
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

    KeyBindingListAdapter& adapter() { return *adapter_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

protected:
    // The questions the commands ask: the next key pressed (-1 when the
    // user cancelled), whether to take a key from another action, and the
    // menu's modal run.  Tests answer them themselves.
    virtual std::int32_t captureKey();
    virtual bool confirmTakeOver();
    virtual void runActionMenu(ui::PopupMenuDlg& menu);

private:
    void changed();

    std::unique_ptr<KeyBindingListAdapter> adapter_;
    ui::ListView* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    // The action the open menu acts on.
    std::int32_t menuAction_ = -1;
};

}  // namespace screens
