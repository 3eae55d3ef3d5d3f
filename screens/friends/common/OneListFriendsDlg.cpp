/*
 * Lays a list and two title buttons into the dialog and turns their commands into a rejection, a
 * call to pressRight or a call to activateRow. A derived screen calls buildList once its adapter
 * exists and overrides the two virtual methods to change what a press or a row does.
 */
#include "screens/friends/common/OneListFriendsDlg.h"

#include "base/text/Translate.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"

namespace screens {

namespace {

// The title buttons' kinds: the left one goes back, the right one is Ok or
// Map.
constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
constexpr std::int32_t kOkButtonKind = 2;

}  // namespace

void OneListFriendsDlg::buildList(ui::ListAdapterBase& adapter, bool toMap) {
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::ListView(nullptr, &adapter, true, false);
    list_->setFlags(ui::Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);
    leftButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    rightButton_ =
        toMap ? addRightButton(kMapButtonKind, os::tr(u"Map")) : addRightButton(kOkButtonKind, os::tr(u"Ok"));
    setFocusOrder(list_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);
    setFocus(rightButton_);
}

// The pointer is cleared so that a second call deletes null, which does nothing.
void OneListFriendsDlg::dropList() {
    delete list_;
    list_ = nullptr;
}

void OneListFriendsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base handler may have closed the dialog already; a closed dialog must not act on the
    // same command again.
    if (closed) return;
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == leftButton_) {
            reject();
        } else if (widget == rightButton_) {
            pressRight();
        }
        // A click from another image ends here and is not read as a row activation.
        return;
    }
    if (command.id == ui::ListView::kActivateCommand) activateRow(static_cast<std::int32_t>(command.value));
}

void OneListFriendsDlg::pressRight() { closeWith(kAccepted, kCloseAccepted); }

}  // namespace screens
