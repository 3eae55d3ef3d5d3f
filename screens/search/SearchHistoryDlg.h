// The history screens: one screen class shows either the search history
// ("History") or the favourites ("Favorites").  Each row shows the place's
// icon, name, description and its distance from the centre of the main map
// view.  Choosing a row shows the place on the map, or, when the screen was
// opened for choosing, closes it and leaves the item readable; in edit mode
// rows are deleted one by one; the menu key offers "Clear list".  Every
// change goes to the history file at once and the list is read back from
// it: the screen never edits its copy.  A row's details action shows the
// details dialog over the objects around the entry.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/dialogs/objects/ObjectPicks.h"
#include "screens/dialogs/objects/SearchScreenDlg.h"
#include "search/history/HistoryItem.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListRowRenderer.h"

namespace ui {
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class ObjectDetailsServices;
class SearchHistoryDlg;
class HistoryRowRenderer;

// What the screen hands to the screens around it.  Empty members take the
// program's.
struct HistoryScreenHooks {
    // Shows the item as a search result on the map (the map preview with
    // its object card).  typeCode and subType make the type filter of a
    // point object; typeCode is -1 for the other kinds.
    std::function<void(const search::HistoryItem& item, std::int32_t typeCode, std::int32_t subType)> show;
    // The number the open atlas gives the sub-type key; 0 for none.
    std::function<std::int32_t(const os::String& key)> subTypeNumber;
    // The centre of the main map view, from which distances are measured.
    std::function<os::Point()> viewCenter;
    // What the details action asks for the cards and the dialog; null: the
    // program's (ProgramHistoryDetails).  Not owned.
    HistoryDetailsServices* details = nullptr;
};

// The details action's services of the running program: the cards of the
// map objects around the entry, the entry's own marked as the chosen one,
// and the object details dialog opened on that card.
class ProgramHistoryDetails final : public HistoryDetailsServices {
public:
    // What the details dialog does its route and map commands with; null:
    // the program's map window (programDetailsServices).
    explicit ProgramHistoryDetails(ObjectDetailsServices* services = nullptr) : services_(services) {}

    std::vector<ObjectCard> nearbyCards(const ObjectCard& card, std::int32_t maximum) override;
    // Opens on the chosen card (the first when none is marked).
    std::int32_t runDetails(const std::vector<ObjectCard>& cards, const os::Point& point) override;

private:
    ObjectDetailsServices* services_;
};

// The list as the history file holds it, read again after every change.
class HistoryListModel : public ui::ListAdapter {
public:
    // The favourites show no more rows than this.
    static constexpr std::int32_t kFavouriteRows = 100;

    HistoryListModel(bool favourites, const os::Point& referencePoint);
    ~HistoryListModel() override;

    std::int32_t count() override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // Reads the list again from the file; a selection past the new rows
    // moves to the last one.
    void reload();
    const os::Point& referencePoint() const { return referencePoint_; }
    void setReferencePoint(const os::Point& point) { referencePoint_ = point; }
    // The item of a row; null past the rows.
    const search::HistoryItem* item(std::int32_t row) const;
    const search::HistoryItem* selectedItem() const { return item(selectedRow()); }
    bool favourites() const { return favourites_ != 0; }
    // The distance text of a row.
    os::String distanceText(std::int32_t row) const;
    // Tells the rows which one is highlighted in edit mode.
    void setRenderer(const HistoryRowRenderer* renderer) { renderer_ = renderer; }

private:
    search::HistoryList items_;
    std::uint8_t favourites_;
    os::Point referencePoint_;
    const HistoryRowRenderer* renderer_ = nullptr;
};

// The rows' icons by item kind, and in edit mode the delete control.
class HistoryRowRenderer : public ui::ListRowRenderer {
public:
    static constexpr std::int32_t kLayoutNormal = 1;
    static constexpr std::int32_t kLayoutEdit = 2;

    HistoryRowRenderer(HistoryListModel& model, SearchHistoryDlg& dialog, bool favourites, bool choosing);

    // The edit flag, the row layout and the highlighted row together.
    void setEditMode(bool on);
    bool editMode() const { return edit_ != 0; }
    std::int32_t rowLayout() const { return layout_; }
    std::int32_t highlightedRow() const { return editingRow(); }
    void setHighlightedRow(std::int32_t row) { setEditingRow(row); }
    bool favourites() const { return favourites_ != 0; }
    bool choosing() const { return choosing_ != 0; }

    // The skin image drawn for an item kind (houses and crossings); null
    // for the kinds drawn with a map object icon or none.
    static const graphics::ImageSpec* kindImage(std::int32_t kind);

protected:
    void deleteRow(std::int32_t row) override;
    // The row's action becomes Delete.
    void editRow(std::int32_t row) override;

private:
    HistoryListModel& model_;
    SearchHistoryDlg& dialog_;
    std::uint8_t favourites_;
    std::uint8_t choosing_;
    std::uint8_t edit_ = 0;
    std::int32_t layout_ = kLayoutNormal;
};

class SearchHistoryDlg : public SearchScreenDlg {
public:
    // Commands of the dialog's command interface.
    static constexpr std::int32_t kChooseCommand = 1;
    static constexpr std::int32_t kDeleteCommand = 2;
    static constexpr std::int32_t kClearCommand = 64;
    // The menu keys.
    static constexpr std::uint8_t kMenuKey = 18;
    static constexpr std::uint8_t kMenuKey2 = 159;
    // Exit actions.
    static constexpr std::int32_t kExitNone = 0;
    static constexpr std::int32_t kExitChosen = 1;

    SearchHistoryDlg(bool favourites, bool choosing, HistoryScreenHooks hooks = {});
    ~SearchHistoryDlg() override;

    // The two entries of the Find menu: the screen runs modally, not for
    // choosing; true when it ended with an exit action.
    static bool runHistory(HistoryScreenHooks hooks = {});
    static bool runFavorites(HistoryScreenHooks hooks = {});
    // The history opened for choosing with its caption replaced: the chosen
    // item when the run closed with result 0 holding one, else null.
    static std::unique_ptr<search::HistoryItem> chooseFromHistory(const os::String& caption,
                                                                  HistoryScreenHooks hooks = {});

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    bool keyUp(std::uint16_t key) override;
    bool onCommand(std::int32_t id, std::intptr_t value) override;

    // --- SearchScreenDlg ------------------------------------------------------------------
    ui::Widget* currentList() override;
    // The pick key and the right action choose the selected row.
    void onPick() override;
    void onAccept() override;
    // The third key action leaves as the Back button does.
    void onStepBack() override;
    // The row layout: HistoryRowRenderer::kLayoutNormal or kLayoutEdit.
    std::int32_t screenState() override;

    void choose();
    void showItem();
    // The details action of a row: the details dialog over the cards
    // around the entry, opened at its position.  Nothing past the rows.
    void showEntryDetails(std::int32_t index);
    void setEditMode(bool on);
    // "Select action" with "Clear list", run modally.
    void actionMenu();
    void confirmClear();
    void confirmDelete();
    // The renderer's delete in edit mode.
    void deleteRow(std::int32_t row);

    // Read after the run by the callers that opened it for choosing.
    const search::HistoryItem* chosenItem() const { return chosen_; }
    std::int32_t exitAction() const { return exitAction_; }
    bool favourites() const { return favourites_ != 0; }
    bool choosing() const { return choosing_ != 0; }
    bool editMode() const { return renderer_->editMode(); }
    HistoryListModel& model() { return *model_; }
    HistoryRowRenderer& renderer() { return *renderer_; }
    ui::ListView* list() const { return list_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    class MenuCommands;

    void updateRightButton();
    void refreshList();

    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    // The view listens to the model and the renderer: both outlive it.
    std::unique_ptr<HistoryListModel> model_;
    ui::ListView* list_ = nullptr;
    const search::HistoryItem* chosen_ = nullptr;
    std::unique_ptr<HistoryRowRenderer> renderer_;
    std::uint8_t favourites_;
    std::uint8_t choosing_;
    std::int32_t exitAction_ = kExitNone;
    HistoryScreenHooks hooks_;
};

}  // namespace screens
