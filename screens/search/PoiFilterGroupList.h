// The "POI filter" list of the main menu: the point-of-interest category
// tree, "All types" first with the top-level groups open under it, each row
// with the combined on/off state of its types.  A tap on a row switches the
// whole category (on unless it is fully on already), its edit button opens
// the detailed filter (POIFilterDlg) of the category, and its fold toggle
// opens or closes the categories under it.  "Back" leaves, "Map" goes back
// to the map.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/skin/ImageSpec.h"
#include "screens/search/PoiCategoryTreeAdapter.h"
#include "search/poi/PoiFilterCategories.h"
#include "ui/lists/ListPageDlg.h"

namespace ui {
class ImageButton;
class SimpleListView;
}  // namespace ui

namespace screens {

class SettingsPageRegistry;

class PoiFilterGroupAdapter : public PoiCategoryTreeAdapter, public search::PoiFilterCategories::Listener {
public:
    // The rows' check states.
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kShown = 1;
    static constexpr std::int32_t kHidden = 2;
    static constexpr std::int32_t kPartly = 3;
    // The skin font of the row texts: "TreeListItemLabelFont".
    static constexpr std::int32_t kLabelFont = kCategoryFont;

    // A node's id is its category.  The filter is borrowed.
    explicit PoiFilterGroupAdapter(search::PoiFilterCategories& filter);
    ~PoiFilterGroupAdapter() override;

    // The row's combined state as last computed.
    std::int32_t stateAt(std::int32_t row) const;
    // Reads every category's combined state from the filter again and has
    // the list drawn again.
    void recompute();

    // The filter changed, here or elsewhere.
    void filterChanged() override { recompute(); }

    // The edit button.
    const graphics::ImageSpec* trailingImage() override;
    // The check look of the row's state.
    const graphics::ImageSpec* innerFrame() override;

private:
    search::PoiFilterCategories& filter_;
    // By category: the combined state.
    std::vector<std::int32_t> states_;
};

class PoiFilterGroupList : public ui::ListPageDlg {
public:
    // Title button kinds: Back on the left, the map on the right.
    static constexpr std::int32_t kLeftKind = 1;
    static constexpr std::int32_t kRightKind = 1;

    explicit PoiFilterGroupList(
        search::PoiFilterCategories& filter = search::PoiFilterCategories::instance());
    ~PoiFilterGroupList() override;

    ui::ListView* listView() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;

    // Sets every type of the row's category on, or off when all are on.
    void switchRow(std::int32_t row);
    // Runs the detailed filter of the row's category.
    void editRow(std::int32_t row);

    bool modified() const { return modified_ != 0; }
    PoiFilterGroupAdapter& adapter() { return *adapter_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    search::PoiFilterCategories& filter_;
    std::unique_ptr<PoiFilterGroupAdapter> adapter_;
    ui::SimpleListView* list_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    std::uint8_t modified_ = 0;
};

// Runs the "POI filter" list over the program's filter; changed (when not
// null) tells whether it closed to the map.  The map is drawn anew after.
void showPoiFilterList(bool* changed = nullptr);

// The main menu's "POI filter" opens the list.
void addPoiFilterPage(SettingsPageRegistry& pages);

}  // namespace screens
