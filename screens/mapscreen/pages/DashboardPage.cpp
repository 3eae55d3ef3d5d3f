/*
 * Runs a page of gauges in a grid whose size follows the screen, the skin and the big or small
 * choice. create fills fields_ from the Gauges setting, arrangeGauges places the first cells in
 * the grid and parks the rest, hidden, in holder_, and a timer keeps the shown values fresh. A
 * click seen by afterEvent stores the cell's index in selectedGauge_ and opens the menu, and
 * runCommand applies the chosen entry to that cell. columns_ and rows_ describe the grid as last
 * built; setting them to 0 forces arrangeGauges to build it again.
 */
#include "screens/mapscreen/pages/DashboardPage.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "screens/gauges/GaugeCell.h"
#include "screens/gauges/GaugeChooser.h"
#include "screens/gauges/GaugeRegistry.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace {

namespace img = graphics::img;

constexpr os::TrText kCaption{u"Dashboard", nullptr};
// What Gauges answers past its last key.
constexpr const char16_t* kNoSettings = u"NO SETTINGS";
// The layout flags the fields' grid is built with.
constexpr std::int32_t kGridFlags = 53;
constexpr std::int32_t kFieldFont = 4;

os::StringListSetting& gaugesSetting() { return settings::Settings::instance().Gauges; }

// Rounded up, at least 1.
std::int32_t cellsFor(std::int32_t length, std::int32_t cell) {
    if (cell <= 0 || length <= 0) return 1;
    // Adding cell - 1 before the division rounds up: a length of 320 with cells of 150 gives 469 /
    // 150 = 3, and a length of 300 gives 449 / 150 = 2.
    return std::max(1, (length + cell - 1) / cell);
}

}  // namespace

const char16_t* const DashboardPage::kDefaultKeys[kDefaultCount] = {u"avespeed_5min",
                                                                    u"maxspeed",
                                                                    u"avespeed_moving",
                                                                    u"odometer",
                                                                    u"triptime_moving",
                                                                    u"triptime_stopped",
                                                                    u"time",
                                                                    u"sunrise",
                                                                    u"sunset",
                                                                    u"avespeed_moving2",
                                                                    u"triptime_moving2",
                                                                    u"triptime_stopped2",
                                                                    u"tripodometer2",
                                                                    u"x",
                                                                    u"y",
                                                                    u"hdop",
                                                                    u"vdop",
                                                                    u"satellites",
                                                                    u"gpsfix",
                                                                    u"glideratio",
                                                                    u"bearing",
                                                                    u"vspeed",
                                                                    u"elev",
                                                                    u"mapfile",
                                                                    u"mapsincache",
                                                                    u"protocolerrors",
                                                                    u"memory",
                                                                    u"azimuth",
                                                                    u"geoid",
                                                                    u"power",
                                                                    u"pointer"};

// --- DashboardPage --------------------------------------------------------------------------

DashboardPage::DashboardPage(std::int32_t pageCommand)
    : PageDlg(kDashboardPage, kCaption, kPageFlags), holder_(std::make_unique<ui::Widget>(nullptr, 0)) {
    selectPageCommand(pageCommand, lastPageCommand_);
}

DashboardPage::~DashboardPage() {
    // The placed fields go with the grid in the dialog's tree, the others
    // with the holder.
    holder_.reset();
    fields_.clear();
}

// Reads keys by rising index until getAt hands back the fallback text. The keys are counted before
// any cell is made, so a list shorter than kDefaultCount returns false with fields_ untouched and
// create turns to the defaults. Keys without an installed gauge count too but get no cell, so true
// does not promise kDefaultCount cells.
bool DashboardPage::loadFields() {
    os::StringListSetting& stored = gaugesSetting();
    std::vector<os::String> keys;
    for (std::uint32_t i = 0;; ++i) {
        os::String key = stored.getAt(i, os::String(kNoSettings));
        if (key == os::String(kNoSettings)) break;
        keys.push_back(std::move(key));
    }
    if (keys.size() < kDefaultCount) return false;
    for (const os::String& key : keys) {
        GaugeKind* field = GaugeRegistry::findInstalled(key);
        if (field != nullptr) addCell(field);
    }
    return true;
}

// A new cell starts as a child of holder_ and stays there until arrangeGauges moves it into a
// grid. The field may be null, since growTo passes on whatever findInstalled returns, so code that
// reads cell->field() has to check it.
GaugeCell* DashboardPage::addCell(GaugeKind* field) {
    auto* cell = new GaugeCell(holder_.get());
    cell->setField(field);
    fields_.push_back(cell);
    return cell;
}

void DashboardPage::clearFields() {
    // The grid's cells point at the fields it places: it goes first, after
    // they were taken out of it.
    for (GaugeCell* cell : fields_) holder_->addChild(cell);
    delete grid_;
    grid_ = nullptr;
    // With both at 0 the next arrangeGauges cannot take its early return, so it builds a grid in
    // place of the one deleted here.
    columns_ = 0;
    rows_ = 0;
    for (GaugeCell* cell : fields_) delete cell;
    fields_.clear();
}

void DashboardPage::revertToDefaults() {
    // Cells are made anew only when there are too few of them. Otherwise the existing ones stay
    // where they are in the grid and just get other fields below.
    if (fields_.size() < kDefaultCount) {
        clearFields();
        for (const char16_t* key : kDefaultKeys) {
            GaugeKind* field = GaugeRegistry::findInstalled(os::String(key));
            if (field != nullptr) addCell(field);
        }
    }
    os::SettingsRegistry& registry = settings::Settings::instance().registry();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    std::uint32_t i = 0;
    for (const char16_t* key : kDefaultKeys) {
        GaugeKind* field = GaugeRegistry::findInstalled(os::String(key));
        // The index moves on only for an installed gauge, so cells and stored keys are filled
        // without gaps: if maxspeed is not installed, avespeed_moving takes index 1 instead of 2.
        // Cells past the last index used keep their field.
        if (field == nullptr || i >= fields_.size()) continue;
        fields_[i]->setField(field);
        gaugesSetting().setAt(i, os::String(key));
        ++i;
    }
}

// Appends cells until there are count of them, taking the default keys from the first one on,
// whatever the list already holds, and starting over after the last. Growing by two adds
// avespeed_5min and maxspeed. The added keys are stored as well, so a larger grid also lengthens
// the Gauges setting.
void DashboardPage::growTo(std::uint32_t count) {
    std::uint32_t turn = 0;
    while (fields_.size() < count) {
        const char16_t* key = kDefaultKeys[turn % kDefaultCount];
        ++turn;
        const auto index = static_cast<std::uint32_t>(fields_.size());
        addCell(GaugeRegistry::findInstalled(os::String(key)));
        gaugesSetting().setAt(index, os::String(key));
    }
}

void DashboardPage::create() {
    if (!loadFields()) revertToDefaults();
    bigGauges_ = settings::Settings::instance().BigGauges.get() ? 1 : 0;
    // The buttons must exist before arrangeGauges, which takes the left button's width off the
    // height available for rows. The check keeps them from being added twice.
    if (leftButton_ == nullptr) {
        setButtonBar(false, false);
        leftButton_ = addLeftButton(1, os::String());
        rightButton_ = addRightButton(1, os::String());
    }
    arrangeGauges();
    PageDlg::create();
    ui::DialogServices::requestUpdate();
    // Stopping the previous timer first keeps a repeated create from leaving two refresh timers
    // running.
    ui::Toolkit::killTimer(timerId_);
    timerId_ = ui::Toolkit::startTimer(kRefreshMs, this);
    if (!fields_.empty() && !fields_[0]->isHidden()) {
        root()->setFocus(fields_[0]);
    } else if (leftButton_ != nullptr) {
        root()->setFocus(leftButton_);
    }
}

void DashboardPage::killTimers() {
    PageDlg::killTimers();
    ui::Toolkit::killTimer(timerId_);
}

void DashboardPage::setScreenSize(std::int32_t width, std::int32_t height) {
    PageDlg::setScreenSize(width, height);
    arrangeGauges();
}

void DashboardPage::invoke(std::int32_t timerId, std::intptr_t value) {
    // The id -1 is never taken for the refresh timer, even if timerId_ itself holds -1. Other
    // timers go on to the base class.
    if (timerId != -1 && timerId == timerId_) {
        // A frame draws only the widgets marked for it: the values the
        // fields have now are drawn only if their cells are.
        for (GaugeCell* cell : fields_)
            if (!cell->isHidden()) cell->markDirty();
        ui::DialogServices::requestUpdate();
        return;
    }
    PageDlg::invoke(timerId, value);
}

// Step 0 switches to the big gauges and step 1 to the small ones; for other steps false tells the
// caller that the key was not used.
bool DashboardPage::zoomKey(std::int32_t step) {
    if (step != 0 && step != 1) return false;
    setBigGauges(step == 0);
    return true;
}

void DashboardPage::setBigGauges(bool big) {
    bigGauges_ = big ? 1 : 0;
    // Stored at once, because create reads the size from this setting.
    settings::Settings::instance().BigGauges.set(big);
    arrangeGauges();
    ui::DialogServices::requestUpdate();
}

// Works out the grid size, makes missing cells, moves the cells into a new grid and only then
// drops the old one. The skin's own column and row counts come first; a count of 0 or less, or no
// skin, falls back to dividing the screen by the cell size scaled with the skin's logical pixel.
void DashboardPage::arrangeGauges() {
    ++arrangements_;
    const ui::Size screen = root()->size();
    const std::int32_t available = screen.height - (leftButton_ != nullptr ? leftButton_->width() : 0);
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t s = std::max<std::int32_t>(skin ? skin->logPixel() : 1, 1);
    const bool big = bigGauges_ != 0;
    std::int32_t columns = skin ? skin->dashboardColumns(big) : 0;
    if (columns <= 0) columns = cellsFor(screen.width, s * (big ? kBigCellWidth : kSmallCellWidth));
    std::int32_t rows = skin ? skin->dashboardRows(big) : 0;
    if (rows <= 0) rows = cellsFor(available, s * (big ? kBigCellHeight : kSmallCellHeight));
    // An unchanged size keeps the present grid, so a change that needs a rebuild at the same size
    // has to zero columns_ and rows_ beforehand.
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    const std::uint32_t cells = static_cast<std::uint32_t>(columns) * static_cast<std::uint32_t>(rows);
    if (fields_.size() < cells) growTo(cells);

    // Read before the cells change parents, so that the focus can be put back on the same cell at
    // the end.
    ui::Widget* focused = root()->focusedWidget();
    bool focusedPlaced = false;
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, kGridFlags);
    for (std::uint32_t i = 0; i < cells; ++i) {
        GaugeCell* cell = fields_[i];
        // Cells fill the grid row by row: with 3 columns, index 7 lands in row 2, column 1.
        const std::uint32_t row = i / static_cast<std::uint32_t>(columns);
        cell->setHidden(false);
        cell->setFlags(ui::Widget::kFillBoth);
        grid->addWidget(cell, i % static_cast<std::uint32_t>(columns), row);
        // Every second row gets the other style, but only in grids of more than two rows.
        cell->style = row % 2 == 1 && rows > 2 ? kOddRowStyle : kRowStyle;
        cell->layoutKind = big ? kBigLayout : kSmallLayout;
        if (cell == focused) focusedPlaced = true;
    }
    grid->layout();
    for (std::uint32_t i = cells; i < fields_.size(); ++i) {
        GaugeCell* cell = fields_[i];
        cell->setHidden(true);
        cell->style = kRowStyle;
        holder_->addChild(cell);
    }
    // By now each cell has moved to the new grid or to holder_, so deleting the old grid takes no
    // cell with it.
    delete grid_;
    grid_ = grid;
    if (ui::Widget* body = contentWidget()) body->layout();
    // Focus that was on a button, or on a cell now hidden, goes to the first field.
    if (focusedPlaced) {
        root()->setFocus(focused);
    } else if (!fields_.empty()) {
        root()->setFocus(fields_[0]);
    }
}

void DashboardPage::addMenuItems(const GaugeCell* cell, ui::MenuDlg& menu) const {
    addGaugeMenuItems(cell, menu);
    ui::MenuGrid* grid = menu.menu();
    if (grid == nullptr) return;
    // Only the size not in use is offered. Both entries send the same command, which flips the
    // current size.
    if (bigGauges_) {
        grid->addItem(os::tr(u"Small dashboard"), img::kSmSmallGauges, img::kSmSmallGaugesP,
                      img::kSmSmallGauges, kSwitchSize, false);
    } else {
        grid->addItem(os::tr(u"Big dashboard"), img::kSmBigGauges, img::kSmBigGaugesP, img::kSmBigGauges,
                      kSwitchSize, false);
    }
}

void DashboardPage::openGaugeMenu(GaugeCell* cell) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    // Menu id 0 is also the grid's back command: Cancel sends nothing.
    ui::PopupMenuDlg menu(this, {u"Gauges", nullptr}, std::uint16_t{0}, false);
    addMenuItems(cell, menu);
    application->runModal(&menu);
}

void DashboardPage::runCommand(std::uint16_t id, bool& closeMenu) {
    closeMenu = true;
    // The index is checked on each command, as it may be unset or lie past the end of fields_;
    // selected is then null.
    const bool hasSelected = selectedGauge_ >= 0 && static_cast<std::size_t>(selectedGauge_) < fields_.size();
    GaugeCell* selected = hasSelected ? fields_[static_cast<std::size_t>(selectedGauge_)] : nullptr;
    switch (id) {
    case kSelectGauge: {
        if (selected == nullptr) return;
        bool closePage = false;
        GaugeKind* chosen = selected->field();
        // chosen goes in as the present gauge and comes back as the new one. closePage is handled
        // separately below, so the page can close even when nothing was picked.
        const bool picked = picker_ ? picker_(chosen, closePage, GaugeRegistry::kDashboard)
                                    : GaugeChooser::run(chosen, closePage, GaugeRegistry::kDashboard);
        if (picked && chosen != nullptr) {
            selected->setField(chosen);
            gaugesSetting().setAt(static_cast<std::uint32_t>(selectedGauge_), chosen->key());
            ui::DialogServices::requestUpdate();
        }
        if (closePage) {
            closed = true;
            result = 0;
        }
        return;
    }
    case kResetGauge:
        if (selected == nullptr || selected->field() == nullptr || selected->field()->source() == nullptr)
            return;
        selected->field()->source()->reset();
        ui::DialogServices::requestUpdate();
        return;
    case kResetAllGauges:
        // Every field of every group, after the user said yes.
        if (GaugeRegistry* registry = GaugeRegistry::installed();
            registry != nullptr && registry->confirmAndResetAll())
            ui::DialogServices::requestUpdate();
        return;
    case kDefaultGauges: {
        if (!ui::askYesNo(u"%ls", os::tr(u"Do you really want to revert to default fields?"))) return;
        os::SettingsRegistry& registry = settings::Settings::instance().registry();
        registry.beginUpdate();
        os::SettingsUpdateGuard batch(registry);
        revertToDefaults();
        ui::DialogServices::requestUpdate();
        // The defaults may have been set into the existing cells with the grid size unchanged;
        // zeroing it makes arrangeGauges rebuild all the same.
        columns_ = 0;
        rows_ = 0;
        arrangeGauges();
        return;
    }
    case kSwitchSize:
        setBigGauges(bigGauges_ == 0);
        return;
    default:
        return;
    }
}

void DashboardPage::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    PageDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        closeBack();
        return;
    }
    if (widget == rightButton_) {
        closed = true;
        result = -1;
        return;
    }
}

void DashboardPage::afterEvent(ui::UIEvent& event) {
    PageDlg::afterEvent(event);
    if (event.type != ui::UIEvent::kClick && event.type != ui::UIEvent::kActivate) return;
    if (event.target == nullptr) return;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        // Only an event aimed at the cell itself matches. It counts as handled even if the cell
        // has no field, in which case no menu opens.
        if (fields_[i] != event.target) continue;
        selectedGauge_ = static_cast<std::int32_t>(i);
        event.handled = 1;
        if (fields_[i]->field() != nullptr) openGaugeMenu(fields_[i]);
        return;
    }
}

}  // namespace screens
