/*
 * Runs the modal dialogs that show one place on a map of their own: a point, a friend, a vehicle
 * or a position to pick. The entry points at the end hand the main map's centre to the route
 * manager, run the dialog and then act on its answer. Inside a dialog, clicks and balloon commands
 * meet in onWidgetCommand, and closeWith records how it ended. The chosen place lives in the
 * cursor card of the dialog's map, where the label, the details and the route command all read it.
 * Whatever goes back to the main map passes through PointDialogMap, and create() must have run
 * before the dialog's map can be used.
 */
#include "screens/mapscreen/mapcontrol/MapPointDlg.h"

#include <utility>

#include "app/core/Application.h"
#include "base/log/Log.h"
#include "base/text/Translate.h"
#include "base/threads/Mutex.h"
#include "graphics/skin/NamedImages.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/mapscreen/MapInput.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/balloons/BalloonKinds.h"
#include "screens/mapscreen/balloons/OverlayPanel.h"
#include "screens/mapscreen/mapcontrol/InteractiveMapControl.h"
#include "screens/mapscreen/mapcontrol/MapControl.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ImageWidgets.h"

namespace screens::mapcontrol {

namespace {

constexpr std::int32_t kCloseAll = app::Window::kCloseAll;
constexpr std::int32_t kGoFont = 21;
constexpr std::int32_t kCardFlags = 32;

}  // namespace

// --- The main map window ------------------------------------------------------------------------

bool PointDialogMap::viewCenter(os::Point& out) {
    // Without a main window out is left as it was, so a caller that ignores the result must give
    // it a value first, as pendAtMainCenter does.
    MapWindow* window = MapWindow::instance();
    if (window == nullptr) return false;
    out = window->view().center;
    return true;
}

void PointDialogMap::centerView(const os::Point& point) {
    if (MapWindow* window = MapWindow::instance()) window->centerView(point);
}

void PointDialogMap::setViewScale(float scale) {
    // The cast drops the fraction: a dialog map at scale 4.7 asks the main window for level 4.
    if (MapWindow* window = MapWindow::instance()) window->setLevel(static_cast<std::int32_t>(scale), false);
}

void PointDialogMap::showObjectAt(const os::Point& point, float radius, const ObjectCard* card) {
    if (MapWindow* window = MapWindow::instance()) window->showObjectAt(point, radius, card);
}

void PointDialogMap::showObjectBalloon(const ObjectCard& card) {
    if (MapWindow* window = MapWindow::instance()) window->showObjectBalloon(card);
}

void PointDialogMap::showFriendBalloon(std::int32_t idA, std::int32_t idB) {
    if (MapWindow* window = MapWindow::instance()) window->showFriendBalloon(idA, idB);
}

void PointDialogMap::showVehicleBalloon(const os::String& id) {
    if (MapWindow* window = MapWindow::instance()) window->showVehicleBalloon(id);
}

void PointDialogMap::stopFollowing() {
    if (MapWindow* window = MapWindow::instance()) window->stopFollowing();
}

void PointDialogMap::syncViews() {
    if (MapWindow* window = MapWindow::instance()) window->syncViews();
}

void PointDialogMap::redrawMap() {
    // The map is marked before the update is requested, so the update finds something to draw. The
    // request goes out even when there is no main window.
    if (MapWindow* window = MapWindow::instance()) window->markMapDirty();
    ui::DialogServices::requestUpdate();
}

bool PointDialogMap::onCursorCommand(std::int32_t command) {
    MapWindow* window = MapWindow::instance();
    // No window gives false, which goTo takes as a command that was not carried out, and the
    // dialog stays open.
    return window != nullptr && window->onCursorCommand(command);
}

void PointDialogMap::setPendingPoint(const app::RoutePlanPoint& point, std::int32_t flag) {
    // Without an application or a route manager the point is dropped silently, and the dialog that
    // follows still opens.
    app::Application* application = app::Application::instance();
    if (application == nullptr) return;
    if (app::RouteManagerSeam* routes = application->routeManager()) routes->setPendingPoint(point, flag);
}

void PointDialogMap::runModal(ui::BaseDlg& dialog) {
    // Without an application the dialog is never run, and the caller goes on with the answer the
    // dialog was made with.
    if (app::Application* application = app::Application::instance()) application->runModal(&dialog);
}

// --- The card label ----------------------------------------------------------------------------------

CardLabel::CardLabel(ui::Widget* parent, CardTextSource& source, std::int32_t height)
    : ui::TextLabel(parent, os::String(), height, kFillWidth, kGoFont, 0xFF000000u, false),
      source_(&source) {}

// Asks the source afresh on each call. The source is not owned and must outlive the label; the
// dialog passes itself and holds the label among its widgets.
os::String CardLabel::currentText() const {
    os::String out;
    source_->text(out);
    return out;
}

void CardLabel::paint(graphics::Canvas& canvas) {
    const os::String now = currentText();
    // The text is brought up to date at paint time, so nobody has to tell the label that the card
    // or the balloon changed. It is set only when it differs from the text already held.
    if (now != text()) setText(now);
    ui::TextLabel::paint(canvas);
}

// The label does not open the details itself. It posts a command, and the dialog's onWidgetCommand
// calls showDetails when the sender is its own label.
void CardLabel::onClick(ui::UIEvent& event) {
    event.postCommand(new ui::Command(kDetailsCommand, this));
    event.handled = true;
}

// --- The point dialog -----------------------------------------------------------------------------

MapPointDlg::MapPointDlg(const os::Point& position, float radius, std::int32_t scaleLevel,
                         const ObjectCard* card, const SearchAreas* areas, LabelObject* label,
                         const map::ObjectTypeSet* filter)
    : MapPointDlg(os::TrText{u"My route", nullptr}, false, position, radius, scaleLevel, card, areas, label,
                  filter) {}

// Shared by the point dialog and the selection dialog. The areas, the label object and the filter
// are kept as pointers and not copied, so the caller must keep them alive as long as the dialog.
MapPointDlg::MapPointDlg(const os::TrText& caption, bool okCancel, const os::Point& position, float radius,
                         std::int32_t scaleLevel, const ObjectCard* card, const SearchAreas* areas,
                         LabelObject* label, const map::ObjectTypeSet* filter)
    : ui::OkCancelDlg(caption, true, okCancel, false),
      position_(position),
      radius_(radius),
      scaleLevel_(scaleLevel),
      areas_(areas),
      label_(label),
      filter_(filter) {
    // The card is copied, so the caller's may go. Its type and subtype are also kept apart from
    // it, because showDetails compares them with the current card even after a tap on the map has
    // dropped card_.
    if (card != nullptr) {
        card_ = *card;
        filterKind_ = card->kind;
        filterType_ = card->typeCode;
        // Going through 16 unsigned bits keeps the subtype from being negative: a typeExtra of -1
        // becomes 65535, which showDetails leaves out of its range.
        filterSubtype_ = static_cast<std::int32_t>(static_cast<std::uint16_t>(card->typeExtra));
    }
}

std::unique_ptr<MapPointDlg> MapPointDlg::forSelection(const os::Point& position, std::int32_t scaleLevel) {
    std::unique_ptr<MapPointDlg> dialog(new MapPointDlg(os::TrText{u"Select position", nullptr}, true,
                                                        position, -1.0f, scaleLevel, nullptr, nullptr,
                                                        nullptr, nullptr));
    // The mode is set after construction but must be in place before create(), which reads it to
    // hide the bottom row.
    dialog->selectMode_ = 1;
    return dialog;
}

MapPointDlg::~MapPointDlg() = default;

// Builds the widgets first and gives the map its view last. Until this has run map_ is null, which
// is why many methods here test it.
void MapPointDlg::create() {
    ui::OkCancelDlg::create();
    if (titlePanel() != nullptr) titlePanel()->setImage(graphics::img::kSearchResultsTop);
    // Falls back to the root widget when the base dialog made no content widget.
    ui::Widget* content = contentWidget() != nullptr ? contentWidget() : root();
    body_ = new ui::VBox(content, 0, ui::Widget::kFillBoth);
    // A box places only its entries: a widget made with the box as its
    // parent would keep its own size at the box's corner.  The map takes
    // the room the row leaves.
    auto* frame = new ui::ImageWidget(nullptr, graphics::img::kMapBody, 1, 0);
    frame->setFlags(ui::Widget::kFillBoth);
    body_->addWidget(frame, 0);
    map_ = new InteractiveMapControl(frame, true);
    bottomRow_ = new ui::HBox(nullptr, kRowSpacing, ui::Widget::kFillWidth);
    body_->addWidget(bottomRow_, 1);
    goButton_ = new ui::ImageButton(nullptr, os::tr(u"Go!"), graphics::img::kCmGoToMap,
                                    &graphics::img::kCmGoToMapP, kGoFont);
    bottomRow_->addWidget(goButton_, 0);
    // The text is read only when the label is painted, and a label without
    // height is never painted: the row's height is its own from the start.
    cardLabel_ = new CardLabel(nullptr, *this, goButton_->height());
    cardLabel_->setFlags(kCardFlags);
    bottomRow_->addWidget(cardLabel_, 0);
    // Selection has neither "Go!" nor a card text. The row is hidden before the layout, so the map
    // gets its room as well.
    if (selectMode_) bottomRow_->setHidden(true);
    content->layout();

    // The map already has its size from the layout when the view is set. The card comes before the
    // balloon, because showing a card takes away the balloon on show.
    map_->setScale(static_cast<float>(scaleLevel_));
    map_->setCenter(position_);
    map_->showCard(position_, radius_, card_ ? &*card_ : nullptr);
    if (card_) map_->showObjectBalloon(*card_);
    if (label_ != nullptr) map_->setLabelObject(label_);
}

MapControl* MapPointDlg::mapControl() const { return map_; }

// Ends the dialog by setting its state only; nothing is destroyed here. The answer tells the entry
// point what to do once runModal returns, and the result goes to the window code.
void MapPointDlg::closeWith(std::int32_t answerValue, std::int32_t closing) {
    answer = answerValue;
    closed = true;
    result = closing;
}

void MapPointDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::OkCancelDlg::onWidgetCommand(widget, command);
    // All clicks end in this branch, also those from widgets that are not listed, so they never
    // reach the checks for balloons and details.
    if (command.id == ui::ClickableImage::kClickCommand && widget != nullptr) {
        if (widget == goButton_) {
            goTo(kGoCommand);
        } else if (widget == map_) {
            // A tap on the map ends the role of the card the dialog was opened with. From then on
            // the place is whatever the map's cursor card holds.
            card_.reset();
        } else if (widget == rightButton) {
            // Confirming a selection closes with 0, so only this dialog is meant; a point dialog
            // closes with kCloseAll.
            closeWith(kConfirmed, selectMode_ ? 0 : kCloseAll);
        }
        return;
    }
    if (command.id == BalloonCommand::kId) {
        auto& balloonCommand = static_cast<BalloonCommand&>(command);
        OverlayPanel* balloon = balloonCommand.balloon();
        // The command carries a pointer to the balloon that sent it, and that balloon may have
        // been replaced since. It is compared with the current one before anything is read through
        // it.
        if (map_ == nullptr || !map_->isCurrentBalloon(balloon)) return;
        // While selecting, a press on the balloon confirms the place instead of opening its
        // details.
        if (selectMode_) {
            closeWith(kConfirmed, 0);
            return;
        }
        onBalloonCommand(*balloon, balloonCommand.code);
        return;
    }
    if (command.id == CardLabel::kDetailsCommand && widget != nullptr && widget == cardLabel_) showDetails();
}

void MapPointDlg::twoFingerDown(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    // The press of the first finger ends here, without a click.
    ui::OkCancelDlg::twoFingerDown(x1, y1, x2, y2);
    // The base dialog hears of the gesture first and the map second, in all three two-finger
    // methods. The map is skipped while it does not exist yet.
    if (map_ != nullptr) map_->beginPinch(x1, y1, x2, y2);
}

void MapPointDlg::twoFingerMove(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    ui::OkCancelDlg::twoFingerMove(x1, y1, x2, y2);
    if (map_ != nullptr) map_->updatePinch(x1, y1, x2, y2);
}

void MapPointDlg::twoFingerUp(std::int32_t x, std::int32_t y) {
    ui::OkCancelDlg::twoFingerUp(x, y);
    if (map_ != nullptr) map_->endPinch(x, y);
}

void MapPointDlg::keyDown(std::uint16_t key) {
    ui::OkCancelDlg::keyDown(key);
    if (map_ == nullptr) return;
    // Only the high byte of the key is looked at: a key of 0x1234 is matched as 0x12. Each
    // direction has two codes, and the base dialog has already seen the key.
    switch (static_cast<std::uint8_t>(key >> 8)) {
    case kKeyPlus:
    case kKeyEquals:
        map_->zoomIn();
        break;
    case kKeyMinus:
    case kKeyDash:
        map_->zoomOut();
        break;
    default:
        break;
    }
}

// The two zoom actions are taken here and not passed on; true tells the caller they were handled.
// Without a map they go to the base dialog like any other action.
bool MapPointDlg::runAction(std::int32_t action) {
    if (map_ != nullptr && action == PageDlg::kActionIncrease) {
        map_->zoomIn();
        return true;
    }
    if (map_ != nullptr && action == PageDlg::kActionDecrease) {
        map_->zoomOut();
        return true;
    }
    return ui::OkCancelDlg::runAction(action);
}

// The kind of the balloon decides the cast, so each case may use only the panel type that belongs
// to its kind.
void MapPointDlg::onBalloonCommand(OverlayPanel& balloon, std::uint16_t code) {
    switch (balloon.kind()) {
    case OverlayPanel::kMapObject:
        showDetails();
        break;
    case OverlayPanel::kFriend: {
        auto& friendBalloon = static_cast<FriendPanel&>(balloon);
        ControlFriends& friends = ControlFriends::current();
        // The avatar leads to that one friend. Any other code asks for all the friends at the
        // balloon's anchor, since several may stand on the same spot.
        if (code == FriendPanel::kAvatarCode) {
            friends.showUserInfo(friendBalloon.name(), friendBalloon.userId());
            break;
        }
        std::vector<FriendEntry> here;
        map_->friendMarkers().friendsAt(friendBalloon.anchorOnScreen(), here);
        if (!here.empty()) friends.showFriendsAt(here);
        break;
    }
    case OverlayPanel::kVehicle: {
        // Only code 0 opens the list of vehicles; other codes do nothing.
        if (code != 0) break;
        auto& vehicleBalloon = static_cast<VehiclePanel&>(balloon);
        std::vector<DispatchVehicle> vehicles;
        if (!ControlDispatch::current().vehiclesAt(vehicleBalloon.vehicleOnScreen(), vehicles)) break;
        std::vector<ObjectCard> cards;
        // The vehicles are turned into cards so that pickFromList can offer them like places. A
        // vehicle with the id 17 gets the description "ID: 17", and its position is what the map
        // moves to when it is chosen.
        for (const DispatchVehicle& vehicle : vehicles) {
            ObjectCard card;
            card.source = kCardDispatchVehicle;
            card.position = vehicle.position;
            card.addressLine.append(vehicle.name, os::String());
            ObjectCard::setOnlineDescription(card, os::String(u"ID: ") + vehicle.id);
            cards.push_back(std::move(card));
        }
        pickFromList(cards);
        break;
    }
    default:
        break;
    }
}

void MapPointDlg::text(os::String& out) {
    // A friend's balloon comes before the cursor card, so the label beside the button names the
    // friend and not an object lying beneath.
    if (map_ != nullptr && map_->currentBalloonKind() == OverlayPanel::kFriend) {
        const auto* balloon = static_cast<const FriendPanel*>(map_->currentBalloon());
        out = ControlFriends::current().friendText(balloon->idA(), balloon->idB());
        return;
    }
    if (map_ == nullptr) {
        out = os::String();
        return;
    }
    map_->cursorCard().text(out);
}

// Follows the same order as text(): no map is empty, a friend's balloon never is, and otherwise
// the cursor card decides.
bool MapPointDlg::isEmpty() {
    if (map_ == nullptr) return true;
    if (map_->currentBalloonKind() == OverlayPanel::kFriend) return false;
    return map_->cursorCard().isEmpty();
}

// Gives a copy of the first card that may be used as a place. Nothing is returned for an empty
// list or a waypoint, nor for a card of kind 1 unless a position is being selected.
std::optional<ObjectCard> MapPointDlg::currentCard() {
    if (map_ == nullptr) return std::nullopt;
    CursorCard& cursor = map_->cursorCard();
    // The lock covers the reading and the copying. The caller gets its own card and can use it
    // after the list has changed.
    os::MutexLock lock(cursor.listLock());
    const ObjectCard* card = cursor.firstCard();
    if (card == nullptr || card->source == kCardWaypoint) return std::nullopt;
    if (card->kind == 1 && !selectMode_) return std::nullopt;
    return *card;
}

void MapPointDlg::goTo(std::int32_t command) {
    PointDialogMap& main = PointDialogMap::current();
    const std::optional<ObjectCard> current = currentCard();
    // A card gives its own position unless it is of kind 2; then, or without a card, the cursor's
    // point is used.
    const os::Point at = current && current->kind != 2 ? current->position : map_->cursorCard().point();
    // The command below carries only its number, so the main window must already hold the place
    // when the command arrives.
    main.showObjectAt(at, 0.0f, current ? &*current : nullptr);
    // If the main window does not take the command, the dialog stays open and its map is drawn
    // again. The main map is centred on the place in both cases.
    if (main.onCursorCommand(command))
        closeWith(kRouteStarted, kCloseAll);
    else
        map_->markDirty();
    main.centerView(at);
}

// Settles the cursor on the current card, gathers the cards to offer and passes them to
// pickFromList. Objects nearby are looked for only when search areas were given.
void MapPointDlg::showDetails() {
    CursorCard& cursor = map_->cursorCard();
    const std::optional<ObjectCard> current = currentCard();
    // An object of kind 0 moves the cursor to its own position. For other kinds, or no card, the
    // cursor keeps its point.
    if (current && current->kind == 0)
        cursor.set(current->position, map_->view(), &*current);
    else
        cursor.set(cursor.point(), map_->view(), current ? &*current : nullptr);

    std::vector<ObjectCard> cards;
    const bool passes =
        current && (filter_ == nullptr || filter_->contains(current->kind, current->typeCode));
    // The search needs areas and a card of kind 0 that the filter lets through; having no filter
    // lets all through.
    if (areas_ != nullptr && current && current->kind == 0 && passes) {
        NearbyTypes types;
        types.kind = current->kind;
        types.type = current->typeCode;
        const std::int32_t subtype =
            static_cast<std::int32_t>(static_cast<std::uint16_t>(current->typeExtra));
        // A type other than the opening card's widens the search to the whole filter. The same
        // type is narrowed only if the subtypes agree: opening and current cards both with
        // typeExtra 3 search for subtype 3, while two cards with 0 search by type alone.
        if (static_cast<std::int32_t>(current->typeCode) != filterType_) {
            types.set = filter_;
        } else if (filterSubtype_ >= 1 && filterSubtype_ <= 0xFFFE && filterSubtype_ == subtype) {
            types.subtype = subtype;
        }
        PlaceSearch& search = PlaceSearch::current();
        // First asks for a single object close to the card. Only when that finds nothing is the
        // wider circle around the cursor searched, with its larger limit.
        search.findNearbyObjects(current->position, kNearMetres, *current, areas_, types, 1, cards);
        if (cards.empty())
            search.findNearbyObjects(cursor.point(), kWideMetres, *current, areas_, types, kWideMaximum,
                                     cards);
    }
    // With no search made, or nothing found, the cards under the cursor are offered instead.
    if (cards.empty()) cards = cursor.cards();
    pickFromList(cards);
}

void MapPointDlg::pickFromList(const std::vector<ObjectCard>& cards) {
    if (cards.empty()) return;
    // Starts outside the list, so an answer of kChosen that comes without an index is not taken
    // for the first card.
    std::int32_t index = -1;
    const std::int32_t answerOfDetails =
        PlaceSearch::current().showDetails(cards, cards.front().position, index);
    if (answerOfDetails == PlaceSearch::kChosen && index >= 0 &&
        static_cast<std::size_t>(index) < cards.size()) {
        const ObjectCard chosen = cards[static_cast<std::size_t>(index)];
        // The choice is put on the dialog's map before closing, because the entry point reads the
        // place from that map's cursor card afterwards.
        map_->setCenter(chosen.position);
        map_->showCard(chosen.position, radius_, &chosen);
        closeWith(kConfirmed, kCloseAll);
    } else if (answerOfDetails == PlaceSearch::kSecondAction) {
        // Closes as if a route had been started, so the entry points do not move the main map
        // afterwards.
        closeWith(kRouteStarted, kCloseAll);
    }
}

// --- The friend's dialog -----------------------------------------------------------------------------

FriendOnMapDlg::FriendOnMapDlg(std::int32_t idA, std::int32_t idB, const os::String& caption,
                               const os::Point& position, float radius, std::int32_t scaleLevel)
    : MapPointDlg(position, radius, scaleLevel, nullptr, nullptr, nullptr, nullptr), idA_(idA), idB_(idB) {
    // The caption replaces the one the base constructor set. The dialog then listens from
    // construction on, so a notice can arrive before create(), and refresh() has to allow for a
    // missing map.
    setCaption(caption);
    FriendsAccess::current().addFriendsListener(this);
    FriendsAccess::current().addDevicesListener(this);
    ControlFriends::current().addPositionsListener(this);
}

// Takes back the three registrations of the constructor in reverse order. One left behind would
// call a dialog that no longer exists.
FriendOnMapDlg::~FriendOnMapDlg() {
    ControlFriends::current().removePositionsListener(this);
    FriendsAccess::current().removeDevicesListener(this);
    FriendsAccess::current().removeFriendsListener(this);
}

void FriendOnMapDlg::create() {
    MapPointDlg::create();
    // The balloon needs the map the base method makes, and it must come after the card shown
    // there, which would take it away.
    map_->showFriendBalloon(idA_, idB_);
}

void FriendOnMapDlg::refresh() {
    if (map_ == nullptr) return;
    // An id of -1 means that the last tap left no friend selected, so there is nobody to move to.
    if (idA_ != -1 && map_->currentBalloonKind() == OverlayPanel::kFriend) {
        os::Point at;
        // When the position is not known the card and the balloon stay at the last place.
        if (ControlFriends::current().positionOf(idA_, idB_, at)) {
            // The card goes along with the friend at each notice, but the view does so only until
            // the user first presses the dialog.
            if (follow_) map_->setCenter(at);
            map_->showCard(at, 0.0f, nullptr);
            // Showing the card has removed the balloon, so it is put back at the new place.
            map_->showFriendBalloon(idA_, idB_);
        }
    }
    map_->markDirty();
    ui::DialogServices::requestUpdate();
}

bool FriendOnMapDlg::pointerDown(std::int32_t x, std::int32_t y) {
    const bool taken = MapPointDlg::pointerDown(x, y);
    // From the first press the view belongs to the user: later positions no longer pull it back to
    // the friend, and none of the methods here turns following on again.
    follow_ = 0;
    pressed_ = 1;
    return taken;
}

bool FriendOnMapDlg::pointerUp(std::int32_t x, std::int32_t y) {
    const bool taken = MapPointDlg::pointerUp(x, y);
    // A release counts only after a press of this dialog. The base method has handled the tap by
    // now, so the balloon read below is the one the tap led to.
    if (pressed_) {
        pressed_ = 0;
        if (map_ != nullptr && map_->currentBalloonKind() == OverlayPanel::kFriend) {
            const auto* balloon = static_cast<const FriendPanel*>(map_->currentBalloon());
            // The tap may have opened another friend's balloon. That friend is then the one
            // refresh() keeps up with and the one shown on the main map later.
            idA_ = balloon->idA();
            idB_ = balloon->idB();
        } else {
            idA_ = -1;
            idB_ = -1;
        }
    }
    return taken;
}

// --- The vehicle's dialog ----------------------------------------------------------------------------

namespace {

// A vehicle without a name is called by its id, so the caption and the pending point do not lack a
// name that the id can give.
os::String vehicleTitle(const DispatchVehicle& vehicle) {
    return vehicle.name.isEmpty() ? vehicle.id : vehicle.name;
}

}  // namespace

VehicleOnMapDlg::VehicleOnMapDlg(const DispatchVehicle& vehicle, float radius, std::int32_t scaleLevel)
    : MapPointDlg(vehicle.position, radius, scaleLevel, nullptr, nullptr, nullptr, nullptr), id_(vehicle.id) {
    setCaption(vehicleTitle(vehicle));
}

VehicleOnMapDlg::~VehicleOnMapDlg() {
    // The listener is added only in create(), so a dialog that was never created has nothing to
    // take back.
    if (listening_) ControlDispatch::current().removeListener(this);
}

void VehicleOnMapDlg::create() {
    MapPointDlg::create();
    map_->showVehicleBalloon(id_);
    // Added last, when the map and the balloon exist, so a notice finds a complete dialog.
    ControlDispatch::current().addListener(this);
    listening_ = 1;
}

void VehicleOnMapDlg::onVehiclesChanged() {
    if (map_ == nullptr) return;
    try {
        DispatchVehicle vehicle;
        // A vehicle that is not found leaves the map where it was.
        if (DispatchAccess::current().findVehicle(id_, vehicle)) {
            // Each notice centres the map again, even after the user has moved it; this dialog has
            // no following to switch off.
            map_->setCenter(vehicle.position);
            map_->showCard(vehicle.position, 0.0f, nullptr);
            // Put back after the card, which takes the old balloon away.
            map_->showVehicleBalloon(id_);
        }
    } catch (...) {
        // A vehicle that cannot be read now is shown where it was; the next
        // notification tries again.
    }
    // Outside the try block, so the map is redrawn whether or not the vehicle could be read.
    map_->markDirty();
    ui::DialogServices::requestUpdate();
}

// --- Entry points -------------------------------------------------------------------------------------

namespace {

// Where the main window goes after a dialog that did not start a route: the
// dialog map's card and scale, and the balloon of what it showed.
void showPlaceOnMain(MapPointDlg& dialog, bool objectBalloonToo, std::int32_t idA, std::int32_t idB,
                     const os::String* vehicleId) {
    PointDialogMap& main = PointDialogMap::current();
    MapControl& map = *dialog.mapControl();
    // The place is read from the dialog's cursor card and not from the position it was opened
    // with, so a tap or a choice in the dialog carries over.
    main.centerView(map.cursorCard().point());
    main.setViewScale(map.view().scale);
    if (objectBalloonToo) {
        // Used for a confirmed point: the main window gets the card together with its balloon.
        const std::optional<ObjectCard> copy = dialog.currentCard();
        main.showObjectAt(map.cursorCard().point(), 0.0f, copy ? &*copy : nullptr);
        if (copy) main.showObjectBalloon(*copy);
    } else {
        main.showObjectAt(map.cursorCard().point(), 0.0f, nullptr);
        // For friends and vehicles the card is left out, and the balloon open in the dialog
        // decides which one the main map shows.
        switch (map.currentBalloonKind()) {
        case OverlayPanel::kMapObject:
            if (const std::optional<ObjectCard> copy = dialog.currentCard()) main.showObjectBalloon(*copy);
            break;
        case OverlayPanel::kFriend:
            // The ids come from the caller, which reads them from the dialog after it has closed.
            main.showFriendBalloon(idA, idB);
            break;
        case OverlayPanel::kVehicle:
            // The pointer only says that vehicles are wanted here; the id itself is taken from the
            // balloon on show.
            if (vehicleId != nullptr) {
                const auto* balloon = static_cast<const VehiclePanel*>(map.currentBalloon());
                main.showVehicleBalloon(balloon->id());
            }
            break;
        default:
            break;
        }
    }
    // These come last, when centre, scale, card and balloon are all in place, so the views are
    // brought in line and redrawn once for all the changes.
    main.stopFollowing();
    main.syncViews();
    main.redrawMap();
}

// Hands the main map's centre to the route manager before a dialog opens. If the centre cannot be
// read, the point stays at 0, 0.
void pendAtMainCenter(const os::String& name, std::int32_t flag) {
    PointDialogMap& main = PointDialogMap::current();
    os::Point center{0, 0};
    main.viewCenter(center);
    main.setPendingPoint(app::RoutePlanPoint(center, name), flag);
}

}  // namespace

void showPointOnMap(const os::Point& position, float radius, const ObjectCard* card, const SearchAreas* areas,
                    LabelObject* label, const map::ObjectTypeSet* filter, std::int32_t scaleLevel) {
    // The one way every search shows its choice: the log says which place,
    // so that a run can follow it to the route that leads there.
    os::Log::printf(u"map: showing \"%ls\" at %d %d", card != nullptr ? card->name : os::String(), position.x,
                    position.y);
    PointDialogMap& main = PointDialogMap::current();
    pendAtMainCenter(os::String(), 0);
    MapPointDlg dialog(position, radius, scaleLevel, card, areas, label, filter);
    main.runModal(dialog);
    // The left button only stores the place as the coordinates to search by, with y as the
    // latitude and x as the longitude; the main map is not moved.
    if (dialog.answer == MapPointDlg::kLeftButton) {
        const os::Point at = dialog.mapControl() ? dialog.mapControl()->cursorCard().point() : position;
        settings::Settings& s = settings::Settings::instance();
        s.FindByCoordsLat.set(at.y);
        // A confirmed place goes to the main map next. After kRouteStarted nothing is done,
        // because goTo has already put the place there.
        s.FindByCoordsLon.set(at.x);
    } else if (dialog.answer == MapPointDlg::kConfirmed && dialog.mapControl() != nullptr) {
        showPlaceOnMain(dialog, true, -1, -1, nullptr);
    }
}

void showFriendOnMap(std::int32_t idA, std::int32_t idB, const os::String& caption,
                     const os::Point& position) {
    pendAtMainCenter(caption, 1);
    FriendOnMapDlg dialog(idA, idB, caption, position, 0.0f, 4);
    PointDialogMap::current().runModal(dialog);
    // Any answer except a started route moves the main map, even closing the dialog without
    // confirming; a point dialog has to be confirmed for that. The ids are read only now, since a
    // tap may have changed the friend.
    if (dialog.answer != MapPointDlg::kRouteStarted && dialog.mapControl() != nullptr)
        showPlaceOnMain(dialog, false, dialog.idA(), dialog.idB(), nullptr);
}

void showVehicleOnMap(const os::String& id) {
    DispatchVehicle vehicle;
    // An unknown id returns before a pending point is set, so nothing changes.
    if (!DispatchAccess::current().findVehicle(id, vehicle)) return;
    pendAtMainCenter(vehicleTitle(vehicle), 1);
    VehicleOnMapDlg dialog(vehicle, 0.0f, 4);
    PointDialogMap::current().runModal(dialog);
    if (dialog.answer != MapPointDlg::kRouteStarted && dialog.mapControl() != nullptr)
        showPlaceOnMain(dialog, false, -1, -1, &dialog.vehicleId());
}

bool selectPosition(os::Point& position, std::int32_t scaleLevel, ObjectCard* card) {
    pendAtMainCenter(os::String(), 0);
    std::unique_ptr<MapPointDlg> dialog = MapPointDlg::forSelection(position, scaleLevel);
    PointDialogMap::current().runModal(*dialog);
    // The position is written back whatever the answer, as is the card below, so the caller has to
    // go by the return value to know whether the user confirmed.
    if (dialog->mapControl() != nullptr) position = dialog->mapControl()->cursorCard().point();
    if (card != nullptr) {
        // A card of the caller's is always replaced: with no usable card under the cursor it
        // becomes an empty one.
        const std::optional<ObjectCard> current = dialog->currentCard();
        *card = current ? *current : ObjectCard();
    }
    return dialog->answer == MapPointDlg::kConfirmed;
}

void MapPointDialogs::showPointOnMap(const os::Point& position, float radius, const ObjectCard& card,
                                     const SearchAreas* areas, LabelObject* label,
                                     const map::ObjectTypeSet* filter) {
    // The namespace has to be written out, because inside the class the plain name finds the
    // method itself and not the free function. The scale level is left to its default.
    mapcontrol::showPointOnMap(position, radius, &card, areas, label, filter);
}

void MapPointDialogs::showMapPoint(const os::Point& position, const ObjectCard* card,
                                   std::int32_t scaleLevel) {
    // Without areas the details search for nothing nearby and offer only the cards under the
    // cursor.
    mapcontrol::showPointOnMap(position, 0.0f, card, nullptr, nullptr, nullptr, scaleLevel);
}

void MapPointDialogs::showFriendOnMap(std::int32_t idA, std::int32_t idB, const os::String& caption,
                                      const os::Point& position) {
    mapcontrol::showFriendOnMap(idA, idB, caption, position);
}

void MapPointDialogs::showVehicleOnMap(const os::String& id) { mapcontrol::showVehicleOnMap(id); }

MapPointDialogs& MapPointDialogs::instance() {
    // Made on the first call and shared by all callers from then on; the language makes sure that
    // this happens once, even with several threads.
    static MapPointDialogs dialogs;
    return dialogs;
}

}  // namespace screens::mapcontrol
