// The Atlases screen: the user's atlases with their folders and map counts
// (or the state of an update running on one), the atlas of the default maps
// folder first under the name "Orvalis maps".  A tapped row opens its atlas
// (indexing it first when needed), "Add atlas" lets the user choose a folder
// for a new one, and in edit mode a row's delete action takes an atlas out
// of the list; "Delete all atlases" takes out all but the default one.
// Taking the open atlas out closes it first, after asking.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/lists/ListAdapters.h"
#include "ui/lists/ListRowRenderer.h"

namespace ui {
class ImageButton;
class ListView;
}  // namespace ui

namespace screens {

class AtlasesDlg;

struct AtlasListItem {
    os::String name;
    os::String countText;
    os::String path;
};

class AtlasListAdapter : public ui::SettingsListAdapter {
public:
    AtlasListAdapter();

    // The items again from the atlas list; selects the last row whose stored
    // name is selectName, or without one the open atlas's row.
    void fill(const os::String* selectName = nullptr);

    std::int32_t count() override { return static_cast<std::int32_t>(items_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    const AtlasListItem& item(std::int32_t row) const { return *items_[static_cast<std::uint32_t>(row)]; }
    // The record names as stored (the first row's is not "Orvalis maps").
    const os::String& storedName(std::int32_t row) const { return names_[static_cast<std::uint32_t>(row)]; }
    // The renderer whose marked row shows its action instead of a status
    // line; not owned.
    void setRenderer(const ui::ListRowRenderer* renderer) { renderer_ = renderer; }
    // The status line of a row: the running update's state, else its count.
    os::String statusOf(std::int32_t row) const;

private:
    std::vector<std::unique_ptr<AtlasListItem>> items_;
    std::vector<os::String> names_;
    const ui::ListRowRenderer* renderer_ = nullptr;
};

// The default atlas's row gets neither the marker nor the delete action.
class AtlasRowRenderer : public ui::ListRowRenderer {
public:
    AtlasRowRenderer(AtlasListAdapter& adapter, AtlasesDlg& owner);

    void drawLeading(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    void drawTrailing(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
    // The marked row and the recorded actions go.
    void clearActions();

protected:
    void deleteRow(std::int32_t row) override;
    void editRow(std::int32_t) override {}

private:
    AtlasListAdapter& adapter_;
    AtlasesDlg& owner_;
};

class AtlasesDlg : public ui::StdDlg {
public:
    // The result of a screen left by opening an atlas.
    static constexpr std::int32_t kOpenedResult = -1;

    AtlasesDlg();
    ~AtlasesDlg() override;

    // Runs the screen modally; resultNotZero, when given, receives whether
    // it closed with a result code other than 0 (an atlas was opened).
    static void run(bool* resultNotZero = nullptr);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void accept() override;

    // Opens the current row's atlas.
    void open();
    // Indexes folder (empty: the user chooses one) as a new atlas; whether one
    // was built.
    bool add(const os::String& folder);
    void deleteOne(std::int32_t row);
    void deleteAll();
    void toggleEdit();
    // What an indexing service reports to the open screen.
    void indexingDone(std::int32_t code, const os::String& message);

    bool editMode() const { return editMode_; }
    AtlasListAdapter& adapter() { return *adapter_; }
    AtlasRowRenderer& renderer() { return *renderer_; }
    ui::ListView* listView() const { return listView_; }
    ui::ImageButton* backButton() const { return backButton_; }
    ui::ImageButton* addButton() const { return addButton_; }
    ui::ImageButton* deleteAllButton() const { return deleteAllButton_; }
    ui::ImageButton* editButton() const { return editButton_; }

private:
    void setEditMode(bool on);
    void updateDeleteAll();
    void refill(const os::String* selectName = nullptr);
    // Asks before the open atlas goes; on Yes closes it.  Whether it closed.
    bool closeOpenAtlas();

    // The view listens to the adapter and the renderer: both outlive it.
    std::unique_ptr<AtlasListAdapter> adapter_;
    std::unique_ptr<AtlasRowRenderer> renderer_;
    ui::ListView* listView_ = nullptr;
    ui::ImageButton* backButton_ = nullptr;
    ui::ImageButton* addButton_ = nullptr;
    ui::ImageButton* deleteAllButton_ = nullptr;
    ui::ImageButton* editButton_ = nullptr;
    bool editMode_ = false;
};

}  // namespace screens
