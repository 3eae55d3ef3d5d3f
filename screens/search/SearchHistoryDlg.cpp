/*
 * Shows the stored search history or the favourites as a list whose rows can be shown on the map,
 * deleted, or handed back to a caller that wants one chosen. The model loads the entries and draws
 * each row, the renderer holds the edit and highlight state and passes deletions to the dialog,
 * and the dialog changes the store and then reloads the model. Pointers to entries are borrowed
 * from the model and last until its next reload, so the dialog drops its chosen entry before
 * reloading. Hooks passed by the caller replace the program's own map centre, map display,
 * sub-type lookup and details services.
 */
#include "screens/search/SearchHistoryDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/SubtypeTable.h"
#include "map/formats/Map.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/dialogs/objects/MapWindowDetails.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"
#include "screens/dialogs/objects/ObjectPicks.h"
#include "screens/dialogs/objects/SearchResultLists.h"
#include "screens/mapscreen/MapWindow.h"
#include "search/history/SearchHistory.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ListView.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace {

namespace img = graphics::img;

// Title button kinds.
constexpr std::int32_t kBackKind = 1;
constexpr std::int32_t kEditKind = 3;
constexpr std::int32_t kPlainKind = 0;

// The map object kind that an item kind draws its icon as; -1 for the kinds
// drawn otherwise.
std::int32_t mapObjectKindOf(std::int32_t itemKind) {
    // Kind 2 gives 1 and kind 5 gives 0. Kind 4 falls to -1 here and is drawn by its own branch in
    // drawContent, while houses and crossings use fixed pictures before this value is looked at.
    switch (itemKind) {
    case 2:
        return 1;  // a line
    case 3:
        return 2;  // an area
    case 1:
    case 5:
    case 9:
    case 10:
        return 0;  // a point
    default:
        return -1;
    }
}

// An item of this kind carries an image id in its type, so its icon is fetched by id and not by
// map object type.
constexpr std::int32_t kWaypointKind = 4;

os::Point programViewCenter() {
    // Without a map window the point keeps its default value, and the distances in the list are
    // measured from there.
    os::Point center;
    if (MapWindow* window = MapWindow::instance()) window->viewCenter(center);
    return center;
}

// The item as a search result on the map, recorded in the history again; a
// point object with the filter of its type.
void programShow(const search::HistoryItem& item, std::int32_t typeCode, std::int32_t subType) {
    // A negative code means that the item is not a typed point object; it is then reopened without
    // a filter.
    if (typeCode < 0) {
        reopenHistoryItem(item, nullptr);
        return;
    }
    // The filter lives on the stack and is passed by address, so it is valid just for the duration
    // of the reopenHistoryItem call.
    map::ObjectTypeSet filter;
    filter.setType(0, static_cast<std::uint16_t>(typeCode), static_cast<std::uint16_t>(subType), true);
    reopenHistoryItem(item, &filter);
}

// The number the open atlas's sub-type list gives the key; 0 without an
// atlas or for a key it does not know.
std::int32_t programSubTypeNumber(const os::String& key) {
    // The cast of a null map is null as well, so having no map and having a map that is not an
    // atlas both end in 0.
    auto* atlas = dynamic_cast<map::Atlas*>(map::Map::currentMap());
    if (atlas == nullptr || atlas->subtypeTable() == nullptr) return 0;
    return atlas->subtypeTable()->find(key);
}

}  // namespace

// --- HistoryListModel ----------------------------------------------------------------------

HistoryListModel::HistoryListModel(bool favourites, const os::Point& referencePoint)
    : ui::ListAdapter(false), favourites_(favourites ? 1 : 0), referencePoint_(referencePoint) {
    // The loader has one destination for the history and one for the favourites. Passing null for
    // the other makes this model hold a single list.
    search::SearchHistory::load(favourites ? nullptr : &items_, favourites ? &items_ : nullptr);
}

HistoryListModel::~HistoryListModel() = default;

std::int32_t HistoryListModel::count() {
    // The size is clamped before the cast so that it cannot turn negative. Favourites are cut
    // further, to kFavouriteRows, and item() applies the same limit.
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(items_.size(), 0x7FFFFFFF));
    return favourites_ ? std::min(size, kFavouriteRows) : size;
}

// Returns null for a row outside the list, including the -1 of no selection, so callers can pass a
// row on unchecked. The pointer stays owned by the model and must not be kept across reload().
const search::HistoryItem* HistoryListModel::item(std::int32_t row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size()) return nullptr;
    if (favourites_ && row >= kFavouriteRows) return nullptr;
    return items_[static_cast<std::size_t>(row)].get();
}

void HistoryListModel::reload() {
    // This drops the entries that earlier pointers from item() refer to.
    items_.clear();
    search::SearchHistory::load(favourites_ ? nullptr : &items_, favourites_ ? &items_ : nullptr);
    const std::int32_t rows = count();
    // A selection past the new end moves to the last row: with row 4 selected and four rows left
    // it becomes 3, and with none left it becomes -1. A selection of -1 is kept.
    if (selectedRow() >= rows) setSelectedRow(rows - 1);
    postChanged();
}

os::String HistoryListModel::distanceText(std::int32_t row) const {
    const search::HistoryItem* entry = item(row);
    if (entry == nullptr) return os::String();
    os::String text;
    os::SettingsUnitPreferences preferences;
    // Measured from the point fixed when the model was built, so the distances do not follow the
    // map if it moves while the list is open.
    os::Units::formatDistance(text, os::geo::distancePrecise(referencePoint_, os::Point{entry->x, entry->y}),
                              preferences);
    return text;
}

// Serves both for measuring and for painting. When measuring, or without a canvas or an entry, it
// just sets the bottom of the rectangle and draws nothing.
void HistoryListModel::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // One icon column for every row: the map icons' size, or the house and
    // crossing pictures' when they are larger.
    const graphics::Point mapIcon = skin ? skin->poiIconSize() : graphics::Point{0, 0};
    const graphics::Picture house = ui::loadPicture(img::kFbaBuilding);
    const std::int32_t column = std::max(mapIcon.x, house.naturalWidth);
    const std::int32_t iconHeight = std::max(mapIcon.y, house.naturalHeight);
    const std::int32_t textHeight = ui::skinFontHeight(kLabelFont) + ui::skinFontHeight(kDescriptionFont);
    const search::HistoryItem* entry = item(currentRow_);
    if (measureOnly || canvas == nullptr || entry == nullptr) {
        // The tallest part decides: with texts of 40, icons of 48 and a minimum of 44 pixels the
        // row becomes 48 high.
        rect.y1 = rect.y0 + std::max({textHeight, iconHeight, minContentHeight()});
        return;
    }
    graphics::Rect texts = rect;
    // A gap of a quarter column separates icon and texts: a column of 32 starts the texts 40
    // pixels in. Without any icon size the texts keep the full width.
    if (column > 0) texts.x0 = rect.x0 + column + column / 4;
    const std::int32_t objectKind = mapObjectKindOf(entry->kind);
    // Fixed pictures take precedence, then map object icons, then waypoint images. An item that
    // matches none leaves the column empty, and its texts still line up with the other rows.
    if (const graphics::ImageSpec* image = HistoryRowRenderer::kindImage(entry->kind)) {
        const graphics::Picture picture = ui::loadPicture(*image);
        // Centred in the shared column: a picture 24 wide in a column of 40 starts 8 pixels in.
        const std::int32_t left = rect.x0 + (column - picture.naturalWidth) / 2;
        const std::int32_t top = rect.y0 + (rect.height() - picture.naturalHeight) / 2;
        ui::drawFrameBox(*canvas,
                         graphics::Rect(left, top, left + picture.naturalWidth, top + picture.naturalHeight),
                         *image);
    } else if (skin && (objectKind >= 0 || entry->kind == kWaypointKind)) {
        const std::int32_t left = rect.x0 + (column - mapIcon.x) / 2;
        const std::int32_t top = rect.y0 + (rect.height() - mapIcon.y) / 2;
        if (objectKind >= 0) {
            // Just the low 16 bits of the type are the object type here, the same mask that
            // showItem uses for the filter.
            skin->drawPoiIcon(*canvas, objectKind, entry->type & 0xFFFF, 0, 0, left, top, mapIcon.x,
                              mapIcon.y);
        } else {
            skin->drawImageById(*canvas, left, top, static_cast<std::uint16_t>(entry->type));
        }
    }
    // The delete control of the highlighted row takes the distance's place.
    const bool hideDistance =
        renderer_ && renderer_->editMode() && renderer_->highlightedRow() == currentRow_;
    drawTexts(*canvas, texts, entry->name.text(), entry->description.text(),
              hideDistance ? os::String() : distanceText(currentRow_));
}

// --- HistoryRowRenderer --------------------------------------------------------------------

HistoryRowRenderer::HistoryRowRenderer(HistoryListModel& model, SearchHistoryDlg& dialog, bool favourites,
                                       bool choosing)
    : ui::ListRowRenderer(model, false),
      model_(model),
      dialog_(dialog),
      favourites_(favourites ? 1 : 0),
      choosing_(choosing ? 1 : 0) {
    setActive(false);
}

// Null tells drawContent to look for another kind of icon; it is not an error.
const graphics::ImageSpec* HistoryRowRenderer::kindImage(std::int32_t kind) {
    if (kind == search::kHistoryKindHouse) return &img::kFbaBuilding;
    if (kind == search::kHistoryKindCrossing) return &img::kFbaCrossroad;
    return nullptr;
}

void HistoryRowRenderer::setEditMode(bool on) {
    edit_ = on ? 1 : 0;
    layout_ = on ? kLayoutEdit : kLayoutNormal;
    setActive(on);
    // Closes a row opened for editing in both directions, so no row stays open after edit mode
    // ends and none is open when it begins.
    setEditingRow(-1);
}

// Handed to the dialog because deleting also touches the store, the chosen entry, the selection
// and the title button, which the renderer does not manage.
void HistoryRowRenderer::deleteRow(std::int32_t row) { dialog_.deleteRow(row); }

void HistoryRowRenderer::editRow(std::int32_t row) {
    // A row outside the list is ignored, so the row open for editing stays as it was.
    if (row >= 0 && row < model_.count()) setEditingRow(row);
}

// --- ProgramHistoryDetails -----------------------------------------------------------------

std::vector<ObjectCard> ProgramHistoryDetails::nearbyCards(const ObjectCard& card, std::int32_t maximum) {
    // A negative maximum becomes 0; cast directly, it would turn into a huge unsigned count.
    const auto wanted = static_cast<std::size_t>(std::max(maximum, 0));
    std::vector<ObjectCard> cards;
    cardsAround(card, static_cast<std::uint32_t>(wanted), cards);
    // The chosen card sorts first: the cut keeps it.
    if (cards.size() > wanted) cards.resize(wanted);
    return cards;
}

std::int32_t ProgramHistoryDetails::runDetails(const std::vector<ObjectCard>& cards, const os::Point& point) {
    const auto chosen =
        std::find_if(cards.begin(), cards.end(), [](const ObjectCard& c) { return c.chosen(); });
    // The details open on the chosen card: if it is the third one, start is 2. With no chosen
    // card, or no cards at all, start is 0.
    const auto start = chosen == cards.end() ? 0 : static_cast<std::int32_t>(chosen - cards.begin());
    return PoiDetailsDlg::run(cards, point, start, nullptr,
                              services_ != nullptr ? *services_ : programDetailsServices());
}

// --- SearchHistoryDlg ----------------------------------------------------------------------

// The action menu's commands reach the dialog's command interface.
class SearchHistoryDlg::MenuCommands : public ui::MenuOwner {
public:
    explicit MenuCommands(SearchHistoryDlg& dialog) : dialog_(dialog) {}
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override {
        closeMenu = true;
        // The command is carried out before this returns, including any question it asks, and the
        // menu is told to close whatever the answer was.
        dialog_.onCommand(commandId, 0);
    }
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

private:
    SearchHistoryDlg& dialog_;
};

SearchHistoryDlg::SearchHistoryDlg(bool favourites, bool choosing, HistoryScreenHooks hooks)
    : SearchScreenDlg({favourites ? u"Favorites" : u"History", nullptr}, true),
      favourites_(favourites ? 1 : 0),
      choosing_(choosing ? 1 : 0),
      hooks_(std::move(hooks)) {
    // The reference point is read once, here. The model must exist before the renderer, which
    // keeps a reference to it, and before the list view, which is given its address.
    model_ = std::make_unique<HistoryListModel>(favourites, hooks_.viewCenter ? hooks_.viewCenter()
                                                                              : programViewCenter());
    // No row is chosen until the user moves to one: the menu key then offers
    // the list's actions.
    model_->setSelectedRow(-1);
    renderer_ = std::make_unique<HistoryRowRenderer>(*model_, *this, favourites, choosing);
    model_->setRenderer(renderer_.get());
    model_->setDecorator(renderer_.get());

    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    list_ = new ui::ListView(nullptr, model_.get(), true, true);
    list_->setFlags(ui::Widget::kFillBoth);
    list_->setRowListener(renderer_.get());
    grid->addWidget(list_, 0, 0);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackKind, os::String());
    rightButton_ = addRightButton(kEditKind, os::String());
    setFocusOrder(list_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);

    setEditMode(false);
    // Has to come before the focus is chosen, because the choice below reads whether this button
    // is disabled. With rows present the list takes the focus; an empty list disables the button
    // and the focus goes to Back.
    updateRightButton();
    if (model_->count() > 0) {
        setFocus(list_);
    } else if (!rightButton_->isDisabled()) {
        setFocus(rightButton_);
    } else {
        setFocus(leftButton_);
    }
}

SearchHistoryDlg::~SearchHistoryDlg() {
    // The view listens to the model and the renderer, which go before the
    // dialog's tree.
    delete list_;
    list_ = nullptr;
}

namespace {

bool runScreen(SearchHistoryDlg& screen) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&screen);
    // Back sets kExitNone, so the result is true when the screen was left in some other way, such
    // as by choosing an entry.
    return screen.exitAction() != SearchHistoryDlg::kExitNone;
}

}  // namespace

bool SearchHistoryDlg::runHistory(HistoryScreenHooks hooks) {
    SearchHistoryDlg screen(false, false, std::move(hooks));
    return runScreen(screen);
}

bool SearchHistoryDlg::runFavorites(HistoryScreenHooks hooks) {
    SearchHistoryDlg screen(true, false, std::move(hooks));
    return runScreen(screen);
}

std::unique_ptr<search::HistoryItem> SearchHistoryDlg::chooseFromHistory(const os::String& caption,
                                                                         HistoryScreenHooks hooks) {
    SearchHistoryDlg screen(false, true, std::move(hooks));
    screen.setCaption(caption);
    runScreen(screen);
    // The result is 0 for Back as well as for a choice, so the chosen entry is what tells them
    // apart: after Back it is null.
    if (screen.result != 0 || screen.chosenItem() == nullptr) return nullptr;
    // The entry belongs to the model of the local screen, which is destroyed on return, so the
    // caller gets a copy of its own.
    return screen.chosenItem()->clone();
}

void SearchHistoryDlg::updateRightButton() { rightButton_->setDisabled(model_->count() == 0); }

void SearchHistoryDlg::refreshList() {
    renderer_->setHighlightedRow(-1);
    model_->postChanged();
    ui::DialogServices::requestUpdate();
}

void SearchHistoryDlg::setEditMode(bool on) {
    // Compared before the renderer is switched; afterwards the two values would be equal and the
    // button would never change.
    const bool changed = on != renderer_->editMode();
    renderer_->setEditMode(on);
    model_->postChanged();
    // The title is rebuilt just for a real change. Calling this again with the same mode still
    // closes a row open for editing and redraws the list.
    if (changed) {
        if (on) {
            setButtonKind(rightButton_, kPlainKind, os::tr(u"Done"));
        } else {
            setButtonKind(rightButton_, kEditKind, os::String());
        }
        relayoutTitle();
    }
    ui::DialogServices::requestUpdate();
}

void SearchHistoryDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    SearchScreenDlg::onWidgetCommand(widget, command);
    // The list's activation carries the row in its value, not the list.
    if (command.id == ui::ListView::kActivateCommand) {
        // Returns at once so that the activation is not also examined as a button click below.
        choose();
        return;
    }
    if (widget == nullptr || command.id != ui::ClickableImage::kClickCommand) return;
    if (widget == rightButton_) {
        // The same button starts and ends edit mode; the current state decides which.
        setEditMode(!renderer_->editMode());
    } else if (widget == leftButton_) {
        onStepBack();
    }
}

ui::Widget* SearchHistoryDlg::currentList() { return list_; }

void SearchHistoryDlg::onPick() { choose(); }

void SearchHistoryDlg::onAccept() { choose(); }

void SearchHistoryDlg::onStepBack() {
    // Clears the exit action, since the result of 0 is shared with a successful choice and cannot
    // mark a step back by itself.
    exitAction_ = kExitNone;
    closed = true;
    result = 0;
}

// Reports the renderer's row layout, so normal and edit mode count as different states of the
// screen.
std::int32_t SearchHistoryDlg::screenState() { return renderer_->rowLayout(); }

bool SearchHistoryDlg::keyUp(std::uint16_t key) {
    // The key code sits in the high byte: a key of 0x0D00 gives the code 0x0D.
    const auto code = static_cast<std::uint8_t>(key >> 8);
    // A release is handled just when it matches the recorded press, so one that belongs to another
    // key is left alone.
    if (code != pressedKey()) return false;
    if (code != kMenuKey && code != kMenuKey2) return SearchScreenDlg::keyUp(key);
    // The menu key acts on the selected row if there is one: first its row menu, and if that does
    // not run, the row is chosen. With no selection it opens the menu for the whole list.
    if (model_->selectedItem() == nullptr) {
        actionMenu();
    } else if (!renderer_->runRowMenu(model_->selectedRow())) {
        choose();
    }
    return true;
}

bool SearchHistoryDlg::onCommand(std::int32_t id, std::intptr_t value) {
    switch (id) {
    case kChooseCommand:
        choose();
        return true;
    case kDeleteCommand:
        confirmDelete();
        return true;
    case kClearCommand:
        confirmClear();
        return true;
    default:
        return SearchScreenDlg::onCommand(id, value);
    }
}

void SearchHistoryDlg::choose() {
    // A borrowed pointer into the model, valid until the next reload, which is why the deleting
    // and clearing paths set it to null first.
    chosen_ = model_->selectedItem();
    if (chosen_ == nullptr) return;
    // When choosing for a caller the screen closes with the entry; otherwise the entry is shown on
    // the map and the list stays open behind it.
    if (choosing_) {
        result = 0;
        exitAction_ = kExitChosen;
        closed = true;
        return;
    }
    showItem();
    model_->postChanged();
    ui::DialogServices::requestUpdate();
}

void SearchHistoryDlg::showItem() {
    const search::HistoryItem* item = model_->selectedItem();
    if (item == nullptr) return;
    // Stays -1 for anything but a point object, which makes programShow reopen the item without a
    // type filter.
    std::int32_t typeCode = -1;
    std::int32_t subType = 0;
    if (item->kind == search::kHistoryKindPoint) {
        // Keeps the low 16 bits, so a type of 0x12345 gives 0x2345 and the code can never be
        // negative.
        typeCode = item->type & 0xFFFF;
        const os::String key = item->subTypeKey();
        // Without a sub-type key the number stays 0 and no lookup is made.
        if (!key.isEmpty())
            subType = hooks_.subTypeNumber ? hooks_.subTypeNumber(key) : programSubTypeNumber(key);
    }
    if (hooks_.show) {
        hooks_.show(*item, typeCode, subType);
    } else {
        programShow(*item, typeCode, subType);
    }
}

void SearchHistoryDlg::showEntryDetails(std::int32_t index) {
    const search::HistoryItem* entry = model_->item(index);
    // Also covers an index outside the list, for which the model returns null.
    if (entry == nullptr) return;
    ProgramHistoryDetails program;
    // What the dialog chose has been carried out by then.
    showHistoryItemDetails(*entry, hooks_.details != nullptr ? *hooks_.details : program);
}

void SearchHistoryDlg::actionMenu() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    // The command receiver and the menu both live on the stack; that holds because runModal
    // returns after the menu has closed.
    MenuCommands commands(*this);
    // Menu id 0 is also the grid's back command: Cancel sends nothing.
    ui::PopupMenuDlg menu(&commands, {u"Select action", nullptr}, std::uint16_t{0}, false);
    // The entry appears either way, so the menu is never blank; for an empty list it is disabled
    // and uses the greyed image in all three places.
    if (model_->count() > 0) {
        menu.menu()->addItem(os::tr(u"Clear list"), img::kSmDeleteAllWp, img::kSmDeleteAllWpP,
                             img::kSmDeleteAllWp, static_cast<std::uint16_t>(kClearCommand), false);
    } else {
        menu.menu()->addItem(os::tr(u"Clear list"), img::kSmDeleteAllWpD, img::kSmDeleteAllWpD,
                             img::kSmDeleteAllWpD, static_cast<std::uint16_t>(kClearCommand), true);
    }
    application->runModal(&menu);
}

void SearchHistoryDlg::confirmClear() {
    // The question is passed as an argument to a bare %ls format, so a percent sign in a
    // translation would be shown as text and not read as a placeholder.
    if (ui::askYesNo(u"%ls", os::tr(u"Are you sure you want to empty the list of objects?"))) {
        search::SearchHistory::replaceList(search::HistoryList(), favourites_ != 0);
        // Set to null before the reload, which drops the entry it points to.
        chosen_ = nullptr;
        model_->reload();
        // An empty list must leave edit mode, because updateRightButton then disables the button
        // that would otherwise end it.
        if (model_->count() == 0) setEditMode(false);
        updateRightButton();
    }
    // Runs after a No as well, so the row highlight is cleared and the list is redrawn in both
    // cases.
    refreshList();
}

void SearchHistoryDlg::confirmDelete() {
    const search::HistoryItem* item = model_->selectedItem();
    if (item == nullptr) return;
    // The row number doubles as the index in the stored list. Removal goes by this position and
    // not by name, so another entry with the same name is kept.
    const std::int32_t row = model_->selectedRow();
    if (ui::askYesNo(os::tr(u"Are you sure you want to delete \"%ls\" from the list of objects?").c_str(),
                     item->name.text())) {
        search::SearchHistory::removeAt(static_cast<std::uint32_t>(row), favourites_ != 0);
        chosen_ = nullptr;
        model_->reload();
        if (model_->count() == 0) setEditMode(false);
        updateRightButton();
    }
    model_->postChanged();
    ui::DialogServices::requestUpdate();
}

// Deletes without asking, unlike confirmDelete, and afterwards keeps a row selected so that
// several can be removed in turn.
void SearchHistoryDlg::deleteRow(std::int32_t row) {
    // A row that is no longer in the list must be refused before its number is cast to an unsigned
    // index.
    if (row < 0 || row >= model_->count()) return;
    search::SearchHistory::removeAt(static_cast<std::uint32_t>(row), favourites_ != 0);
    chosen_ = nullptr;
    model_->reload();
    // The list stays on the row that now holds the index.
    const std::int32_t rows = model_->count();
    if (rows > 0) {
        // Deleting row 1 of five leaves row 1 selected, now the former row 2. Deleting row 4
        // leaves four rows, and min(4, 3) selects the new last one.
        model_->setSelectedRow(std::min(row, rows - 1));
        list_->ensureVisible();
    }
    // Checked after the selection, using the count from after the reload; with nothing left to
    // delete the screen returns to its normal layout.
    if (rows == 0) setEditMode(false);
    updateRightButton();
    ui::DialogServices::requestUpdate();
}

}  // namespace screens
