// The point-of-interest category screen that the search-area menu opens
// with a caption naming where the search runs: the recently used
// categories first, then the category tree; choosing a category opens the
// nearest-places list for it, a group's fold toggle opens or closes it.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/search/PoiCategoryTreeAdapter.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class ListView;
class SimpleListView;
}  // namespace ui

namespace screens {

// The category rows: with the recent group on and at least one recent
// category stored, the recent categories first, then "All types" and the
// category tree, whose groups open and close by their fold toggle.  Every
// row maps to a category number.
class PoiCategoryListAdapter final : public PoiCategoryTreeAdapter {
public:
    explicit PoiCategoryListAdapter(bool recentGroup);
    ~PoiCategoryListAdapter() override;

    // How many of the first rows are the recent categories.
    std::int32_t recentCount() const { return recentCount_; }
    // The row's group opens or closes (nothing for a row without categories
    // under it).
    void toggle(std::int32_t row);

    // The recent categories stand without indent.
    const graphics::ImageSpec* leadingImage() override;
    // A category without a picture of its own shows its group's.
    const graphics::ImageSpec* icon() override;
    const graphics::ImageSpec* trailingImage() override { return nullptr; }
    const graphics::ImageSpec* innerFrame() override { return nullptr; }

private:
    std::int32_t recentCount_ = 0;
};

class FindPOIDlg final : public ui::OkCancelDlg {
public:
    explicit FindPOIDlg(std::int32_t routeMode);
    ~FindPOIDlg() override;

    // Creates the screen in route mode or not, captions it, runs it modally:
    // 0 when the user left it with Back, -2 when it was closed by going to
    // the map.
    static std::int32_t run(const os::String& caption, bool routeMode);

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    void back() override;
    // The OK key does nothing here.
    void accept() override {}

    // Opens the nearest list of the category (a seam for tests).
    using OpenNearest = std::int32_t (*)(std::int32_t category, std::int32_t routeMode);
    static void setOpenNearest(OpenNearest open);

    std::int32_t routeMode() const { return routeMode_; }
    PoiCategoryListAdapter& adapter() { return *adapter_; }
    ui::SimpleListView* listView() const { return list_; }
    // A chosen row opens the nearest list of its category.
    void chooseRow(std::int32_t row);

private:
    std::int32_t routeMode_;
    std::unique_ptr<PoiCategoryListAdapter> adapter_;
    ui::SimpleListView* list_ = nullptr;
};

// The search-area menu's way in.
inline std::int32_t runFindPOIDlg(const os::String& caption, bool routeMode) {
    return FindPOIDlg::run(caption, routeMode);
}

}  // namespace screens
