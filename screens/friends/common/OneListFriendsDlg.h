// A friends screen that is one list filling the dialog, with "Back" on the
// left and "Ok" (or "Map") on the right: the list comes first in the focus
// order and the right button has the focus at first.  "Back" cancels, the
// right button accepts and an activated row goes to activateRow.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/friends/common/FriendsDlg.h"

namespace ui {
class ImageButton;
class ListAdapterBase;
class ListView;
}  // namespace ui

namespace screens {

class OneListFriendsDlg : public FriendsDlg {
public:
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // The right button: answer 1, close code 0.
    virtual void pressRight();
    virtual void activateRow(std::int32_t index) = 0;

protected:
    using FriendsDlg::FriendsDlg;

    // The list over adapter and the two buttons; the right one reads "Map"
    // with toMap.  The adapter belongs to the screen and outlives the list:
    // the screen's destructor calls dropList before it lets it go.
    void buildList(ui::ListAdapterBase& adapter, bool toMap = false);
    void dropList();

    ui::ListView* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
};

}  // namespace screens
