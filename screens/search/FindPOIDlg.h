// The point-of-interest category screen that the search-area menu opens
// with a caption naming where the search runs: the recently used
// categories first, then the category tree; choosing a category opens the
// nearest-places list for it, choosing a group's fold row opens or closes
// the group.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/lists/ListAdapter.h"

namespace ui {
class ListView;
}

namespace screens {

// The category rows: with the recent group on and at least one recent
// category stored, a first group of the recent categories ("Recent"),
// then "All types" and the visible category tree, each group followed by
// its categories while it is open.  Every row but the recent group's
// header maps to a category number.
class PoiCategoryListAdapter final : public ui::ListAdapter {
public:
    static constexpr std::int32_t kNoCategory = -1;

    explicit PoiCategoryListAdapter(bool recentGroup);
    ~PoiCategoryListAdapter() override;

    std::int32_t count() override { return static_cast<std::int32_t>(rows_.size()); }
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

    // The category of a row; kNoCategory for the recent header and rows
    // that do not exist.
    std::int32_t categoryAt(std::int32_t row) const;
    // The row a chosen row toggles on instead of opening a list: a group's
    // row while the group has categories to show; -1 for a row that opens.
    bool isToggleRow(std::int32_t row) const;
    // Opens or closes the group of the row.
    void toggle(std::int32_t row);
    // Reads the recent categories and the tree again.
    void rebuild();
    // The row's indentation level (0 top).
    std::int32_t levelAt(std::int32_t row) const;
    bool isExpanded(std::int32_t row) const;

private:
    struct Row {
        std::int32_t category;
        std::int32_t level;
        std::uint8_t group;
        std::uint8_t expanded;
    };
    void addTree(std::int32_t first, std::int32_t level);

    std::uint8_t recentGroup_;
    std::uint8_t recentOpen_ = 1;
    std::vector<Row> rows_;
    std::vector<std::int32_t> open_;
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
    ui::ListView* listView() const { return list_; }
    // A chosen row: toggles a group or opens the nearest list.
    void chooseRow(std::int32_t row);

private:
    std::int32_t routeMode_;
    std::unique_ptr<PoiCategoryListAdapter> adapter_;
    ui::ListView* list_ = nullptr;
};

// The search-area menu's way in.
inline std::int32_t runFindPOIDlg(const os::String& caption, bool routeMode) {
    return FindPOIDlg::run(caption, routeMode);
}

}  // namespace screens
