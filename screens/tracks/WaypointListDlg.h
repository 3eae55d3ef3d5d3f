// The screen "Waypoints": the user's waypoints nearest first, behind the
// Home and Work entries, filtered by a typed text.  In browse mode the
// screen creates, edits, deletes, imports and exports waypoints, and offers
// Home and Work as placeholders until they exist (or were deleted once); in
// select mode it answers the waypoint the user chose.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "screens/tracks/WaypointDlg.h"
#include "tracks/waypoints/Waypoint.h"
#include "tracks/waypoints/WaypointStore.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListRowRenderer.h"

namespace ui {
class DialogTextEdit;
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class WaypointListDlg;

// The rows of the list: the Home and Work group (placeholders first), then
// every other waypoint by increasing distance from the reference point.
class WaypointListModel : public ui::ListAdapter {
public:
    // The part of a row's name the filter matched.
    struct Highlight {
        std::int32_t start = 0;
        std::int32_t length = 0;
    };

    WaypointListModel(tracks::WaypointStore& store, bool showPlaceholders);
    ~WaypointListModel() override;

    // Builds the rows again from the store: the filter, the distances (kept
    // in each waypoint's listDistance), the groups and the placeholders.
    void rebuild();
    // Rows whose stored name matches text; empty shows every waypoint.
    void setFilter(const os::String& text);
    const os::String& filter() const { return filter_; }
    void setReferencePoint(const os::Point& point) { referencePoint_ = point; }
    const os::Point& referencePoint() const { return referencePoint_; }
    // In edit mode no distance is drawn.
    void setEditMode(bool on) { editMode_ = on ? 1 : 0; }

    std::int32_t count() override;
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // The row's waypoint (a placeholder is owned by the model); null past
    // the rows.
    tracks::Waypoint* waypointAt(std::int32_t row) const;
    bool isPlaceholder(std::int32_t row) const;
    // The row's right-hand text: the distance, "Create waypoint" for a
    // placeholder, nothing in edit mode.
    os::String rightText(std::int32_t row) const;
    Highlight highlight(std::int32_t row) const;
    // The row of a waypoint; -1 when it is not shown.
    std::int32_t rowOf(const tracks::Waypoint* waypoint) const;

private:
    tracks::WaypointStore& store_;
    std::uint8_t showPlaceholders_;
    std::uint8_t editMode_ = 0;
    os::String filter_;
    os::Point referencePoint_;
    std::vector<tracks::Waypoint*> rows_;
    std::vector<Highlight> highlights_;
    std::unique_ptr<tracks::Waypoint> homePlaceholder_;
    std::unique_ptr<tracks::Waypoint> workPlaceholder_;
};

// The delete control of edit mode.
class WaypointRowRenderer : public ui::ListRowRenderer {
public:
    WaypointRowRenderer(WaypointListModel& model, WaypointListDlg& dialog);

protected:
    void deleteRow(std::int32_t row) override;
    void editRow(std::int32_t row) override;

private:
    WaypointListModel& model_;
    WaypointListDlg& dialog_;
};

class WaypointListDlg : public ui::StdDlg, private tracks::WaypointStoreListener {
public:
    WaypointListDlg(tracks::WaypointStore& store, bool selecting, WaypointScreenHooks hooks = {});
    ~WaypointListDlg() override;

    // The list in browse mode, run modally; whether anything changed.
    static bool run(tracks::WaypointStore& store, WaypointScreenHooks hooks = {});
    // The list in select mode, run modally: the chosen waypoint of the
    // store, or null.
    static tracks::Waypoint* select(tracks::WaypointStore& store, WaypointScreenHooks hooks = {});
    // Makes select over the store the position source menu's "Waypoint"
    // option; the store must outlive the menu's use of it.
    static void installAsPicker(tracks::WaypointStore& store);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void back() override;
    // The key-binding action "Object properties" is the list's activate
    // action on the selected row.
    bool runAction(std::int32_t action) override;

    // --- The list's actions ------------------------------------------------------------
    // A tap: a placeholder through the position source, a waypoint through
    // its dialog (select mode: the waypoint is chosen).
    void tapRow(std::int32_t row);
    // The activate action: the card in browse mode, nothing in select mode.
    void activateRow(std::int32_t row);
    // The details action (a row held): the choice in select mode, the point
    // details in browse mode.
    void detailsRow(std::int32_t row);
    // The row's delete in edit mode (no question).
    void deleteRow(std::int32_t row);
    void setEditMode(bool on);
    void addWaypoint();
    void exportWaypoints();
    void importWaypoints();
    // The filter field took a new text.
    void filterChanged(const os::String& text);
    void rebuild();

    bool selecting() const { return selecting_ != 0; }
    bool editMode() const { return editMode_ != 0; }
    bool changed() const { return changed_ != 0; }
    tracks::Waypoint* chosen() const { return chosen_; }
    WaypointListModel& model() { return *model_; }
    WaypointRowRenderer& renderer() { return *renderer_; }
    ui::ListView* list() const { return list_; }
    ui::DialogTextEdit* filterField() const { return filterField_; }
    ui::ImageButton* backButton() const { return backButton_; }
    ui::ImageButton* editButton() const { return editButton_; }
    // Null in select mode.
    ui::ImageButton* addButton() const { return addButton_; }
    ui::ImageButton* exportButton() const { return exportButton_; }
    ui::ImageButton* importButton() const { return importButton_; }

private:
    void onWaypointsReloaded() override;
    void markChanged();
    void updateButtons();
    void closeWith(tracks::Waypoint* chosen);

    tracks::WaypointStore& store_;
    WaypointScreenHooks hooks_;
    std::uint8_t selecting_;
    std::uint8_t editMode_ = 0;
    std::uint8_t changed_ = 0;
    tracks::Waypoint* chosen_ = nullptr;
    std::unique_ptr<WaypointListModel> model_;
    std::unique_ptr<WaypointRowRenderer> renderer_;
    ui::ListView* list_ = nullptr;
    ui::DialogTextEdit* filterField_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    ui::ImageButton* editButton_ = nullptr;
    ui::ImageButton* addButton_ = nullptr;
    ui::ImageButton* exportButton_ = nullptr;
    ui::ImageButton* importButton_ = nullptr;
};

}  // namespace screens
