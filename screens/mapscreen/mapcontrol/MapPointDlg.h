// The dialogs that show one place on a small live map with its cursor card,
// its balloon, a "Go!" button and the card's text: a point from a menu, a
// search result or a link; a friend, followed live; a dispatch vehicle; and
// the choice of a position for another screen.  When the user confirms, the
// main map window jumps to the place and shows it there.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/route/RouteRecords.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/mapscreen/CursorCard.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/mapscreen/mapcontrol/MapControlServices.h"
#include "screens/mapscreen/services/Installed.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/TextLabel.h"

namespace map {
class ObjectTypeSet;
}

namespace ui {
class HBox;
class ImageButton;
class TextLabel;
class VBox;
}  // namespace ui

namespace screens {
class OverlayPanel;
}

namespace screens::mapcontrol {

class InteractiveMapControl;
class MapControl;

// What the dialogs ask of the main map window and the application.  The
// plain object reaches the map window while one exists and runs dialogs on
// the application's window stack; tests install a recording one.
class PointDialogMap : public Installed<PointDialogMap> {
public:
    virtual ~PointDialogMap() = default;
    // The main view's centre; false without a map window.
    virtual bool viewCenter(os::Point& out);
    virtual void centerView(const os::Point& point);
    virtual void setViewScale(float scale);
    virtual void showObjectAt(const os::Point& point, float radius, const ObjectCard* card);
    virtual void showObjectBalloon(const ObjectCard& card);
    virtual void showFriendBalloon(std::int32_t idA, std::int32_t idB);
    virtual void showVehicleBalloon(const os::String& id);
    virtual void stopFollowing();
    virtual void syncViews();
    virtual void redrawMap();
    // The cursor command on the main window; true when it was carried out.
    virtual bool onCursorCommand(std::int32_t command);
    // flag 1 keeps the previous pending point for an undo.
    virtual void setPendingPoint(const app::RoutePlanPoint& point, std::int32_t flag);
    // Runs the dialog modally; it is closed when this returns.
    virtual void runModal(ui::BaseDlg& dialog);
};

// The card's text under the map, read again at each paint; a tap asks the
// dialog for the details.
class CardLabel final : public ui::TextLabel {
public:
    static constexpr std::int32_t kDetailsCommand = 17;
    // The height stays whatever the text: the text is only read when the
    // label is painted.
    CardLabel(ui::Widget* parent, CardTextSource& source, std::int32_t height);
    void paint(graphics::Canvas& canvas) override;
    void onClick(ui::UIEvent& event) override;
    // The source's text now.
    os::String currentText() const;

private:
    CardTextSource* source_;
};

class MapPointDlg : public ui::OkCancelDlg, public CardTextSource {
public:
    // Dialog results (answer).
    static constexpr std::int32_t kLeftButton = 0;
    static constexpr std::int32_t kConfirmed = 1;
    static constexpr std::int32_t kRouteStarted = 2;
    // "Go!" routes to the card.
    static constexpr std::int32_t kGoCommand = 18;
    static constexpr std::int32_t kGoButtonKind = 34;
    static constexpr std::int32_t kRowSpacing = 32;
    // The card kind and types of a dialog without a card.
    static constexpr std::int32_t kNoCardKind = 4;
    // The first search looks right at the card, the second around the cursor.
    static constexpr float kNearMetres = 5.0f;
    static constexpr float kWideMetres = 5000.0f;
    static constexpr std::uint32_t kWideMaximum = 10;
    // A dispatch vehicle's card source.
    static constexpr std::int32_t kCardDispatchVehicle = 6;

    // The search areas, the label object and the filter set belong to the
    // search that found the place; the dialog only passes them on.
    MapPointDlg(const os::Point& position, float radius, std::int32_t scaleLevel, const ObjectCard* card,
                const SearchAreas* areas, LabelObject* label, const map::ObjectTypeSet* filter);
    // "Select position": Cancel and Ok, no card, no "Go!" row; a tap on the
    // balloon confirms.
    static std::unique_ptr<MapPointDlg> forSelection(const os::Point& position, std::int32_t scaleLevel);
    ~MapPointDlg() override;

    // Builds the body and sets the map up.
    void create() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    std::int32_t repeatDelay() override { return 200; }

    // --- Gestures and keys, for the map ---------------------------------------------------------
    // The two fingers zoom the map wherever they are on the dialog.
    void twoFingerDown(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void twoFingerMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
    void twoFingerUp(std::int32_t x, std::int32_t y) override;
    // The plus and minus keys step the map's zoom, as on the main map.
    void keyDown(std::uint16_t key) override;
    // The key bindings' Increase and Decrease zoom the map.
    bool runAction(std::int32_t action) override;

    // --- The card text -------------------------------------------------------------------------
    void text(os::String& out) override;
    bool isEmpty() override;

    // A copy of the map's card, but none for a waypoint, or for a line
    // outside the select mode.  Copied under the card list's lock: a memory
    // release on another thread may move the list.
    std::optional<ObjectCard> currentCard();
    void goTo(std::int32_t command);
    void showDetails();
    void pickFromList(const std::vector<ObjectCard>& cards);

    MapControl* mapControl() const;
    // The same control, with its gestures.
    InteractiveMapControl* interactiveMap() const { return map_; }
    CardLabel* cardLabel() const { return cardLabel_; }
    ui::ImageButton* goButton() const { return goButton_; }
    ui::HBox* bottomRow() const { return bottomRow_; }
    bool selectMode() const { return selectMode_ != 0; }
    bool hasCard() const { return card_.has_value(); }
    std::int32_t scaleLevel() const { return scaleLevel_; }

protected:
    MapPointDlg(const os::TrText& caption, bool okCancel, const os::Point& position, float radius,
                std::int32_t scaleLevel, const ObjectCard* card, const SearchAreas* areas, LabelObject* label,
                const map::ObjectTypeSet* filter);
    void closeWith(std::int32_t answerValue, std::int32_t closing);
    void onBalloonCommand(OverlayPanel& balloon, std::uint16_t code);

    InteractiveMapControl* map_ = nullptr;
    CardLabel* cardLabel_ = nullptr;
    ui::ImageButton* goButton_ = nullptr;
    ui::VBox* body_ = nullptr;
    os::Point position_;
    float radius_;
    std::int32_t scaleLevel_;
    std::optional<ObjectCard> card_;
    std::int32_t filterKind_ = kNoCardKind;
    std::int32_t filterType_ = -1;
    std::int32_t filterSubtype_ = -1;
    const SearchAreas* areas_;
    LabelObject* label_;
    const map::ObjectTypeSet* filter_;
    ui::HBox* bottomRow_ = nullptr;
    std::uint8_t selectMode_ = 0;
};

class FriendOnMapDlg final : public MapPointDlg,
                             public FriendsListener,
                             public DevicesListener,
                             public FriendPositionsListener {
public:
    FriendOnMapDlg(std::int32_t idA, std::int32_t idB, const os::String& caption, const os::Point& position,
                   float radius, std::int32_t scaleLevel);
    ~FriendOnMapDlg() override;

    void create() override;
    // A touch stops the following; the release takes the friend the
    // balloon shows then.
    bool pointerDown(std::int32_t x, std::int32_t y) override;
    bool pointerUp(std::int32_t x, std::int32_t y) override;

    void onFriendChanged(std::int32_t, std::int32_t) override { refresh(); }
    void onFriendMoved(std::int32_t, std::int32_t) override { refresh(); }
    void onDeviceMoved(std::int32_t, std::int32_t) override { refresh(); }
    void onPositionsChanged() override { refresh(); }
    void refresh();

    bool following() const { return follow_ != 0; }
    std::int32_t idA() const { return idA_; }
    std::int32_t idB() const { return idB_; }

private:
    std::uint8_t follow_ = 1;
    std::uint8_t pressed_ = 0;
    std::int32_t idA_;
    std::int32_t idB_;
};

class VehicleOnMapDlg final : public MapPointDlg, public DispatchListener {
public:
    VehicleOnMapDlg(const DispatchVehicle& vehicle, float radius, std::int32_t scaleLevel);
    ~VehicleOnMapDlg() override;

    void create() override;
    void onVehiclesChanged() override;
    const os::String& vehicleId() const { return id_; }

private:
    os::String id_;
    std::uint8_t listening_ = 0;
};

// --- Entry points -----------------------------------------------------------------------------------

// Scale level 5 unless the caller shows a point of the main map at its own.
void showPointOnMap(const os::Point& position, float radius, const ObjectCard* card, const SearchAreas* areas,
                    LabelObject* label, const map::ObjectTypeSet* filter, std::int32_t scaleLevel = 5);
// Radius 0, scale level 4.
void showFriendOnMap(std::int32_t idA, std::int32_t idB, const os::String& caption,
                     const os::Point& position);
// Radius 0, scale level 4; nothing when no vehicle has the id.
void showVehicleOnMap(const os::String& id);
// The position chosen (in and out), and the card there when card is not
// null (an empty one without a card); true when the user confirmed.
bool selectPosition(os::Point& position, std::int32_t scaleLevel, ObjectCard* card);

// The point dialog of the object cards.
class MapPointDialogs final : public PointDialogs {
public:
    void showPointOnMap(const os::Point& position, float radius, const ObjectCard& card,
                        const SearchAreas* areas, LabelObject* label,
                        const map::ObjectTypeSet* filter) override;
    void showMapPoint(const os::Point& position, const ObjectCard* card, std::int32_t scaleLevel) override;
    void showFriendOnMap(std::int32_t idA, std::int32_t idB, const os::String& caption,
                         const os::Point& position) override;
    void showVehicleOnMap(const os::String& id) override;
    static MapPointDialogs& instance();
};

}  // namespace screens::mapcontrol
