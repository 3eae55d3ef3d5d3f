// The dashboard page (page 3, "Dashboard"): the trip computer's fields in a
// grid over the whole screen, big or small as the BigGauges setting says,
// with the zoom keys switching between the two.  The fields come from the
// Gauges setting, one key per cell (31 keys at least, else the defaults);
// the grid's size from the skin, else from the screen.  A tap on a field
// opens its menu: pick another field, reset it or all, go back to the
// defaults, or switch between the big and the small dashboard.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "screens/gauges/GaugeChooser.h"
#include "screens/mapscreen/pages/PageDlg.h"
#include "ui/controls/ImageButtons.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace ui {
class GridLayout;
class Widget;
}  // namespace ui

namespace screens {

class GaugeCell;

class DashboardPage : public PageDlg, public ui::MenuOwner {
public:
    // Cells before the skin's LogPixel scales them.
    static constexpr std::int32_t kBigCellWidth = 120;
    static constexpr std::int32_t kBigCellHeight = 52;
    static constexpr std::int32_t kSmallCellWidth = 80;
    static constexpr std::int32_t kSmallCellHeight = 40;
    static constexpr std::uint32_t kRefreshMs = 2000;
    // A Gauges list counts with this many keys at least.
    static constexpr std::uint32_t kDefaultCount = 31;
    static const char16_t* const kDefaultKeys[kDefaultCount];

    // The cells' panel kinds: odd rows of a grid of more than two rows are
    // drawn apart.
    static constexpr std::int32_t kRowStyle = 1;
    static constexpr std::int32_t kOddRowStyle = 0;
    // The cells' size modes: the small dashboard's small fonts.
    static constexpr std::int32_t kBigLayout = 0;
    static constexpr std::int32_t kSmallLayout = 1;

    // The gauge menu's commands.
    static constexpr std::uint16_t kSelectGauge = 1;
    static constexpr std::uint16_t kResetGauge = 2;
    static constexpr std::uint16_t kResetAllGauges = 3;
    static constexpr std::uint16_t kDefaultGauges = 4;
    static constexpr std::uint16_t kSwitchSize = 6;

    // pageCommand: as PageDlg::selectPageCommand, the dashboard's last
    // command being the default.
    explicit DashboardPage(std::int32_t pageCommand);
    ~DashboardPage() override;

    // Reads the fields and BigGauges, builds the grid and the buttons, starts
    // the refresh timer and focuses the first field.
    void create() override;
    // The page's close, then the refresh timer.
    void killTimers() override;
    void setScreenSize(std::int32_t width, std::int32_t height) override;
    void invoke(std::int32_t timerId, std::intptr_t value) override;
    // Step 0 (Increase) the big dashboard, step 1 (Decrease) the small one.
    bool zoomKey(std::int32_t step) override;
    // Left: back through the page record; right: closes with -1.
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // A click on a cell, or its activation from the keys, selects it and
    // opens its gauge menu when it shows a field.
    void afterEvent(ui::UIEvent& event) override;

    // Stores the choice in the page and in BigGauges, arranges the fields
    // again and asks for a redraw.
    void setBigGauges(bool big);
    // The popup of the cell.
    void openGaugeMenu(GaugeCell* cell);
    // The gauge menu's entries for the cell, then the size switch.
    void addMenuItems(const GaugeCell* cell, ui::MenuDlg& menu) const;
    // closeMenu is always set.
    void runCommand(std::uint16_t id, bool& closeMenu);

    // The field chooser of "Select gauge" (GaugeChooser::run when empty):
    // true when a field was picked into current; closedToMap asks the page
    // to close.
    void setFieldPicker(GaugePicker picker) { picker_ = std::move(picker); }

    // --- The gauge menu's owner ----------------------------------------------------------
    void onMenuCommand(std::uint16_t commandId, bool& closeMenu) override {
        runCommand(commandId, closeMenu);
    }
    void onMenuOpened(ui::MenuDlg*) override {}
    void onMenuClosed(ui::MenuDlg*) override {}

    bool bigGauges() const { return bigGauges_ != 0; }
    // The grid the fields are placed in; null before the first layout.
    ui::GridLayout* gaugeArea() const { return grid_; }
    const std::vector<GaugeCell*>& fields() const { return fields_; }
    std::int32_t columns() const { return columns_; }
    std::int32_t rows() const { return rows_; }
    std::int32_t selectedGauge() const { return selectedGauge_; }
    std::int32_t refreshTimer() const { return timerId_; }
    // How often the fields were arranged; each switch arranges them anew.
    std::uint32_t arrangements() const { return arrangements_; }

private:
    // False when Gauges holds fewer than kDefaultCount keys.
    bool loadFields();
    void revertToDefaults();
    // Appends fields until there are count, each with the default key of its
    // turn, and stores their keys.
    void growTo(std::uint32_t count);
    // A new cell, kept by the holder.
    GaugeCell* addCell(GaugeKind* field);
    void arrangeGauges();
    void clearFields();

    static inline std::int32_t lastPageCommand_ = 0;

    std::uint8_t bigGauges_ = 1;
    std::int32_t columns_ = 0;
    std::int32_t rows_ = 0;
    std::int32_t selectedGauge_ = -1;
    ui::GridLayout* grid_ = nullptr;
    // Keeps the fields no cell shows.
    std::unique_ptr<ui::Widget> holder_;
    std::vector<GaugeCell*> fields_;
    GaugePicker picker_;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    std::int32_t timerId_ = -1;
    std::uint32_t arrangements_ = 0;
};

}  // namespace screens
