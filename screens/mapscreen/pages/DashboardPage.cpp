#include "screens/mapscreen/pages/DashboardPage.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "screens/mapscreen/services/Gauges.h"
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

// --- GaugeFieldWidget -----------------------------------------------------------------------

GaugeFieldWidget::GaugeFieldWidget(DashboardField* field)
    : ui::ImageButton(nullptr, os::String(), img::kSmMenuButton, &img::kSmMenuButtonP, kFieldFont),
      field_(field) {
    setCaption(caption());
}

void GaugeFieldWidget::setField(DashboardField* field) {
    field_ = field;
    setCaption(caption());
}

os::String GaugeFieldWidget::caption() const {
    if (field_ == nullptr) return os::String();
    os::String text = field_->title();
    text.append(u": ");
    text.append(field_->valueText());
    return text;
}

void GaugeFieldWidget::paint(graphics::Canvas& canvas) {
    const os::String now = caption();
    if (!(now == text())) setCaption(now);
    ui::ImageButton::paint(canvas);
}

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
        DashboardField* field = Gauges::current().find(key);
        if (field == nullptr) continue;
        auto* widget = new GaugeFieldWidget(field);
        holder_->addChild(widget);
        fields_.push_back(widget);
    }
    return true;
}

void DashboardPage::clearFields() {
    // The grid's cells point at the fields it places: it goes first, after
    // they were taken out of it.
    for (GaugeFieldWidget* widget : fields_) holder_->addChild(widget);
    delete grid_;
    grid_ = nullptr;
    columns_ = 0;
    rows_ = 0;
    for (GaugeFieldWidget* widget : fields_) delete widget;
    fields_.clear();
}

void DashboardPage::revertToDefaults() {
    Gauges& gauges = Gauges::current();
    if (fields_.size() < kDefaultCount) {
        clearFields();
        for (const char16_t* key : kDefaultKeys) {
            DashboardField* field = gauges.find(os::String(key));
            if (field == nullptr) continue;
            auto* widget = new GaugeFieldWidget(field);
            holder_->addChild(widget);
            fields_.push_back(widget);
        }
    }
    os::SettingsRegistry& registry = settings::Settings::instance().registry();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    std::uint32_t i = 0;
    for (const char16_t* key : kDefaultKeys) {
        DashboardField* field = gauges.find(os::String(key));
        if (field == nullptr || i >= fields_.size()) continue;
        fields_[i]->setField(field);
        gaugesSetting().setAt(i, os::String(key));
        ++i;
    }
}

void DashboardPage::growTo(std::uint32_t count) {
    std::uint32_t turn = 0;
    while (fields_.size() < count) {
        const char16_t* key = kDefaultKeys[turn % kDefaultCount];
        ++turn;
        auto* widget = new GaugeFieldWidget(Gauges::current().find(os::String(key)));
        holder_->addChild(widget);
        gaugesSetting().setAt(static_cast<std::uint32_t>(fields_.size()), os::String(key));
        fields_.push_back(widget);
    }
}

void DashboardPage::create() {
    if (!loadFields()) revertToDefaults();
    bigGauges_ = settings::Settings::instance().BigGauges.get() ? 1 : 0;
    if (leftButton_ == nullptr) {
        setButtonBar(false, false);
        leftButton_ = addLeftButton(1, os::String());
        rightButton_ = addRightButton(1, os::String());
    }
    arrangeGauges();
    PageDlg::create();
    ui::DialogServices::requestUpdate();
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
    if (timerId != -1 && timerId == timerId_) {
        ui::DialogServices::requestUpdate();
        return;
    }
    PageDlg::invoke(timerId, value);
}

bool DashboardPage::zoomKey(std::int32_t step) {
    if (step != 0 && step != 1) return false;
    setBigGauges(step == 0);
    return true;
}

void DashboardPage::setBigGauges(bool big) {
    bigGauges_ = big ? 1 : 0;
    settings::Settings::instance().BigGauges.set(big);
    arrangeGauges();
    ui::DialogServices::requestUpdate();
}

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
    if (columns == columns_ && rows == rows_) return;
    columns_ = columns;
    rows_ = rows;
    const std::uint32_t cells = static_cast<std::uint32_t>(columns) * static_cast<std::uint32_t>(rows);
    if (fields_.size() < cells) growTo(cells);

    ui::Widget* focused = root()->focusedWidget();
    bool focusedPlaced = false;
    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, kGridFlags);
    for (std::uint32_t i = 0; i < cells; ++i) {
        GaugeFieldWidget* widget = fields_[i];
        const std::uint32_t row = i / static_cast<std::uint32_t>(columns);
        widget->setHidden(false);
        widget->setFlags(ui::Widget::kFillBoth);
        grid->addWidget(widget, i % static_cast<std::uint32_t>(columns), row);
        widget->oddRow = row % 2 == 1 && rows > 2 ? 1 : 0;
        widget->smallStyle = big ? 0 : 1;
        if (widget == focused) focusedPlaced = true;
    }
    grid->layout();
    for (std::uint32_t i = cells; i < fields_.size(); ++i) {
        GaugeFieldWidget* widget = fields_[i];
        widget->setHidden(true);
        widget->oddRow = 0;
        holder_->addChild(widget);
    }
    delete grid_;
    grid_ = grid;
    if (ui::Widget* body = contentWidget()) body->layout();
    if (focusedPlaced) {
        root()->setFocus(focused);
    } else if (!fields_.empty()) {
        root()->setFocus(fields_[0]);
    }
}

std::vector<ui::MenuItem> DashboardPage::gaugeMenuItems(const DashboardField* field) const {
    auto item = [](const char16_t* text, const graphics::ImageSpec& image, const graphics::ImageSpec& pressed,
                   const graphics::ImageSpec& disabledImage, std::uint16_t command, bool disabled) {
        ui::MenuItem entry;
        entry.caption = os::tr(text);
        entry.icon = image;
        entry.pressedIcon = pressed;
        entry.disabledIcon = disabledImage;
        entry.commandId = command;
        entry.disabled = disabled ? 1 : 0;
        return entry;
    };
    std::vector<ui::MenuItem> items;
    items.push_back(item(u"Select gauge", img::kSmSelectGauge, img::kSmSelectGaugeP, img::kSmSelectGauge,
                         kSelectGauge, false));
    items.push_back(item(u"Reset gauge", img::kSmResetGauge, img::kSmResetGaugeP, img::kSmResetGaugeD,
                         kResetGauge, field == nullptr || !field->canReset()));
    items.push_back(item(u"Reset all gauges", img::kSmResetGauges, img::kSmResetGaugesP, img::kSmResetGauges,
                         kResetAllGauges, false));
    items.push_back(item(u"Default gauges", img::kSmRevertGaugesDefault, img::kSmRevertGaugesDefaultP,
                         img::kSmRevertGaugesDefault, kDefaultGauges, false));
    if (bigGauges_) {
        items.push_back(item(u"Small dashboard", img::kSmSmallGauges, img::kSmSmallGaugesP,
                             img::kSmSmallGauges, kSwitchSize, false));
    } else {
        items.push_back(item(u"Big dashboard", img::kSmBigGauges, img::kSmBigGaugesP, img::kSmBigGauges,
                             kSwitchSize, false));
    }
    return items;
}

void DashboardPage::openGaugeMenu(DashboardField* field) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    // Menu id 0 is also the grid's back command: Cancel sends nothing.
    ui::PopupMenuDlg menu(this, {u"Gauges", nullptr}, std::uint16_t{0}, false);
    for (const ui::MenuItem& item : gaugeMenuItems(field))
        menu.menu()->addItem(item.caption, item.icon, item.pressedIcon, item.disabledIcon, item.commandId,
                             item.disabled != 0);
    application->runModal(&menu);
}

void DashboardPage::runCommand(std::uint16_t id, bool& closeMenu) {
    closeMenu = true;
    const bool hasSelected = selectedGauge_ >= 0 && static_cast<std::size_t>(selectedGauge_) < fields_.size();
    GaugeFieldWidget* selected = hasSelected ? fields_[static_cast<std::size_t>(selectedGauge_)] : nullptr;
    switch (id) {
    case kSelectGauge: {
        if (selected == nullptr) return;
        bool closePage = false;
        DashboardField* chosen = Gauges::current().pick(selected->field(), closePage);
        if (chosen != nullptr) {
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
        if (selected == nullptr || selected->field() == nullptr) return;
        selected->field()->reset(DashboardField::kResetDashboardField, selectedGauge_);
        ui::DialogServices::requestUpdate();
        return;
    case kResetAllGauges:
        if (Gauges::current().resetTripCounters()) ui::DialogServices::requestUpdate();
        return;
    case kDefaultGauges: {
        if (!ui::askYesNo(u"%ls", os::tr(u"Do you really want to revert to default fields?"))) return;
        os::SettingsRegistry& registry = settings::Settings::instance().registry();
        registry.beginUpdate();
        os::SettingsUpdateGuard batch(registry);
        revertToDefaults();
        ui::DialogServices::requestUpdate();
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
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i] != widget) continue;
        selectedGauge_ = static_cast<std::int32_t>(i);
        if (fields_[i]->field() != nullptr) openGaugeMenu(fields_[i]->field());
        return;
    }
}

}  // namespace screens
