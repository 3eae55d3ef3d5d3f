// The dialog "Waypoint": the fields of one waypoint (position, name,
// description, the proximity alarm's distance and the type) on one page and
// the "Select Type" page with the symbol list on the other.  It edits a
// working copy and writes it to the stored waypoint only on OK; a change of
// the store while it is open (the waypoint removed or changed elsewhere) is
// told to the user.
//
// The free functions beside it are the waypoint operations the map screen,
// the main menu and the settings reset call: creating through the dialog,
// deleting one waypoint (with the question and the Home/Work settings) and
// deleting every waypoint.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/datetime/DateTime.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class DialogTextEdit;
class ImageButton;
class ListView;
class StackedLayout;
class TextEdit;
class TextLabel;
}  // namespace ui

namespace screens {

class WaypointSymbolListAdapter;

// What the waypoint screens ask of the screens around them.  An empty
// member takes the program's own: the position source menu, the map
// window's view and cursor, its redraw, the waypoint's card on the map, the
// waypoint export and import commands.  Tests set their own.
struct WaypointScreenHooks {
    // The position source menu: true with a chosen point and its text.
    std::function<bool(os::Point& point, os::String& text)> choosePosition;
    // The point the map shows at its middle: distances are measured from it.
    std::function<os::Point()> referencePoint;
    // The map cursor, or the map's fallback point without one.
    std::function<os::Point()> cursorPoint;
    // Asks the map to draw again.
    std::function<void()> redraw;
    // The waypoint's information card.
    std::function<void(tracks::Waypoint& waypoint)> showCard;
    // The point details dialog of a waypoint card at the point.
    std::function<void(tracks::Waypoint& waypoint)> showDetails;
    // The waypoint export command.
    std::function<void()> exportWaypoints;
    // The waypoint import: true when waypoints were added to the store.
    std::function<bool()> importWaypoints;
    // Whether the dialog is the window the user sees now.
    std::function<bool(const ui::StdDlg& dialog)> isTopWindow;
};

// The hooks with every empty member that the program has its own of filled
// with it.
WaypointScreenHooks withProgramHooks(WaypointScreenHooks hooks);

class WaypointDlg : public ui::StdDlg, private tracks::WaypointStoreListener {
public:
    // Pending notices.
    static constexpr std::int32_t kNoNotice = 0;
    static constexpr std::int32_t kChangedNotice = 1;
    static constexpr std::int32_t kRemovedNotice = 2;
    // Feet in a metre, and metres in a foot, as the distance field converts.
    static constexpr float kFeetPerMetre = 3.2808399f;
    static constexpr float kMetresPerFoot = 0.3048f;
    // The key that deletes the waypoint (with the question); the key-binding
    // action "Object properties" applies and shows the waypoint's card.
    static constexpr std::uint8_t kDeleteKey = 46;
    static constexpr std::int32_t kShowAction = 15;

    // The waypoint is the store's or a new record not yet in it; it must
    // outlive the dialog.
    WaypointDlg(tracks::WaypointStore& store, tracks::Waypoint& waypoint, WaypointScreenHooks hooks = {});
    ~WaypointDlg() override;

    // Runs the dialog modally; true when it closed with OK.
    static bool edit(tracks::WaypointStore& store, tracks::Waypoint& waypoint,
                     WaypointScreenHooks hooks = {});

    // --- The window ---------------------------------------------------------------------
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    bool keyUp(std::uint16_t key) override;
    bool runAction(std::int32_t action) override;
    void resume() override;
    void accept() override;
    void back() override;

    // --- What the widgets run -------------------------------------------------------------
    // The name field took a new text: OK, the type button and a Home/Work
    // type follow it.
    void nameChanged(const os::String& name);
    // The "Coordinates" dialog with both values; on OK both fields take its
    // values.
    void editCoordinates();
    // "%ls %ls" of the two fields on the clipboard.
    void copyCoordinates();
    // Both fields from a pair on the clipboard; false when it holds none.
    bool pasteCoordinates();
    // The position source menu; a valid choice fills the position and the
    // description.
    void selectPosition();
    void showTypePage();
    void showFieldPage();
    // The highlighted type of the type page becomes the chosen one; false
    // when no type is highlighted.
    bool chooseHighlightedType();
    // The field page's values into the copy, and the copy into the stored
    // waypoint (and the store when it lists it).  Nothing with an empty name.
    void apply();
    // The waypoint deleted with the question; true when it was.
    bool deleteWithQuestion();

    // --- State ------------------------------------------------------------------------------
    bool inStore() const { return inStore_ != 0; }
    bool metric() const { return metric_ != 0; }
    bool onTypePage() const { return typePage_ != 0; }
    std::int32_t chosenType() const { return chosenType_; }
    std::int32_t pendingNotice() const { return notice_; }
    std::int32_t shownNotice() const { return shownNotice_; }
    const tracks::Waypoint& copy() const { return copy_; }
    tracks::Waypoint& waypoint() const { return waypoint_; }

    // A tap on either position field opens the "Coordinates" dialog.
    ui::TextEdit* latitudeField() const { return latitudeField_; }
    ui::TextEdit* longitudeField() const { return longitudeField_; }
    ui::DialogTextEdit* nameField() const { return nameField_; }
    ui::DialogTextEdit* descriptionField() const { return descriptionField_; }
    ui::DialogTextEdit* distanceField() const { return distanceField_; }
    ui::ImageButton* copyButton() const { return copyButton_; }
    ui::ImageButton* pasteButton() const { return pasteButton_; }
    ui::ImageButton* selectButton() const { return selectButton_; }
    ui::ImageButton* typeButton() const { return typeButton_; }
    ui::TextLabel* typeLabel() const { return typeLabel_; }
    ui::ImageButton* okButton() const { return okButton_; }
    ui::ImageButton* backButton() const { return backButton_; }
    ui::ListView* typeList() const { return typeList_; }
    WaypointSymbolListAdapter* typeAdapter() const { return typeAdapter_.get(); }

    // The distance field's text of a proximity in metres: empty for a
    // negative one, else whole metres or feet.
    static os::String distanceText(float proximity, bool metric);
    // The proximity in metres a distance text gives; -1 when it does not
    // parse.
    static float distanceValue(const os::String& text, bool metric);

private:
    void onWaypointsReloaded() override;
    void fillFields();
    void showTypeIcon();
    void updateButtons();
    void showNotice();
    void closeWith(std::int32_t answerCode);
    bool isTop() const;

    tracks::WaypointStore& store_;
    tracks::Waypoint& waypoint_;
    tracks::Waypoint copy_;
    WaypointScreenHooks hooks_;
    std::uint8_t inStore_ = 0;
    std::uint8_t metric_ = 1;
    std::uint8_t typePage_ = 0;
    std::int32_t notice_ = kNoNotice;
    std::int32_t shownNotice_ = kNoNotice;
    std::int32_t chosenType_ = 0;
    // The point the position fields were last filled from, and the texts
    // they were given for it.
    os::Point fieldPoint_;
    os::String fieldLatitude_;
    os::String fieldLongitude_;

    ui::StackedLayout* pages_ = nullptr;
    ui::TextEdit* latitudeField_ = nullptr;
    ui::TextEdit* longitudeField_ = nullptr;
    ui::DialogTextEdit* nameField_ = nullptr;
    ui::DialogTextEdit* descriptionField_ = nullptr;
    ui::DialogTextEdit* distanceField_ = nullptr;
    ui::TextLabel* unitLabel_ = nullptr;
    ui::ImageButton* copyButton_ = nullptr;
    ui::ImageButton* pasteButton_ = nullptr;
    ui::ImageButton* selectButton_ = nullptr;
    ui::ImageButton* typeButton_ = nullptr;
    ui::TextLabel* typeLabel_ = nullptr;
    ui::ImageButton* okButton_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    std::unique_ptr<WaypointSymbolListAdapter> typeAdapter_;
    ui::ListView* typeList_ = nullptr;
};

// A new waypoint at the position through the dialog: on OK it joins the
// store, which is saved, and true comes back; otherwise the record is freed.
bool createWaypointWithDialog(tracks::WaypointStore& store, const os::Point& position,
                              const os::DateTime& time, float altitude, bool hasAltitude,
                              WaypointScreenHooks hooks = {});

// Marks the waypoint removed (after "Are you sure you want to delete the
// waypoint '%ls'?" when ask is set; No keeps it and gives false), notes a
// deleted Home or Work in the settings, tells the listeners and saves.
bool deleteWaypoint(tracks::WaypointStore& store, tracks::Waypoint& waypoint, bool ask);

// Marks every waypoint removed, tells the listeners of each and saves once.
void deleteAllWaypoints(tracks::WaypointStore& store);

}  // namespace screens
