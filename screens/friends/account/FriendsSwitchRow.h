// The one "Turn on Orvalis.Friends" switch: the friends settings page and
// the online services page both show this row.  Turning it on or off only
// writes the setting; the friends service starts or stops on its own
// notice of it.
//
// Application thread only.
#pragma once

namespace ui {
class SwitchRow;
class Widget;
}  // namespace ui

namespace screens {

// The row over "FriendsServiceEnabled" on parent (null: for a frame to adopt).
ui::SwitchRow* createFriendsSwitchRow(ui::Widget* parent);
// The same row in a section frame on a settings page's column, as the
// online services page lends it; the row.
ui::Widget* makeFriendsSwitchRow(ui::Widget& column);

}  // namespace screens
