/*
 * Builds and runs the dialog that edits how one category, or a whole group of them, is shown on
 * the map: on or off, the range of scales, and the names with their largest scale. The controls
 * hold the pending values; loadState fills them from the filter, and apply writes them back with
 * flags that say which parts count. A single category stores nothing until OK, while a group
 * stores its on/off switch and its restored defaults as soon as the user confirms them. For a
 * group, editing_ decides whether the scale rows show and whether OK has anything left to store.
 */
#include "screens/search/PoiFilterDlg.h"

#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "render/view/MapViewport.h"
#include "search/poi/PoiCategories.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/lists/ScrollView.h"
#include "ui/settings/SettingControls.h"

namespace screens {

namespace img = graphics::img;

namespace {

// Title button kinds.
constexpr std::int32_t kLeftBack = 1;
constexpr std::int32_t kLeftCancel = 2;
// Left and right buttons number their kinds separately: 2 is cancel on the left and OK on the
// right.
constexpr std::int32_t kRightOk = 2;

std::int32_t lastScaleLevel() { return static_cast<std::int32_t>(render::MapViewport::maxScaleLevel()); }

// A level as the scale bar names it, in the user's units.
os::String levelText(std::int32_t level) {
    // A negative level is read as 0, since the cast to unsigned would otherwise turn it into a
    // huge level.
    char16_t buffer[32] = {};
    render::MapViewport::scaleLabel(static_cast<std::uint32_t>(level < 0 ? 0 : level),
                                    os::SettingsUnitPreferences(), buffer, false);
    return os::String(buffer);
}

// Both sliders run over the same levels, 0 to the last one, so their values can be compared
// directly. With two thumbs, index 0 is the low end of the range and index 1 the high end; with
// one thumb the single value is at index 0 and is read with lowValue().
ui::ValueSelector* scaleSlider(bool twoThumbs) {
    auto* slider = new ui::ValueSelector(nullptr, 0, lastScaleLevel(), levelText(0),
                                         levelText(lastScaleLevel()), twoThumbs);
    slider->setFlags(ui::Widget::kFillWidth);
    return slider;
}

// Serves the restore button of a single category too, not just the buttons of a group.
ui::ImageButton* groupButton(const os::String& caption, const graphics::ImageSpec& icon,
                             const graphics::ImageSpec& pressedIcon) {
    ui::ImageButton* button = ui::createButton(nullptr, caption, img::kSmDialogButton, &img::kSmDialogButtonP,
                                               icon, &pressedIcon, POIFilterDlg::kButtonFont);
    button->setFlags(ui::Widget::kFillWidth);
    return button;
}

// True when the widget's visibility changed.
bool showPoiFilterPart(ui::Widget* widget, bool shown) {
    return widget != nullptr && widget->setHidden(!shown);
}

}  // namespace

POIFilterDlg::POIFilterDlg(std::int32_t category, search::PoiFilterCategories& filter)
    : StdDlg(os::TrText{u"POIFilterDlg", nullptr}, true, true, true, false),
      Listener(filter),
      filter_(filter),
      category_(category) {
    const search::PoiCategories& categories = search::PoiCategories::instance();
    isGroup_ = categories.isGroup(category) ? 1 : 0;
    isAllTypes_ = category == 0 ? 1 : 0;
    // A single category is open for editing from the start. A group first shows just its buttons,
    // and the scale rows appear once the edit button sets editing_.
    editing_ = isGroup_ ? 0 : 1;
    name_ = categories.categoryName(category);
    setCaption(name_);

    ui::Widget* content = contentWidget();
    content->setFlags(ui::Widget::kFillBoth);
    auto* frame = new ui::GridLayout(content, 0, 0, ui::Widget::kFillBoth);
    auto* scroll = new ui::ScrollView(nullptr, false, false);
    scroll->setFlags(ui::Widget::kFillBoth);
    frame->addWidget(scroll, 0, 0);
    const std::int32_t gap = 2 * ui::skinLogPixel();
    auto* body = new ui::GridLayout(nullptr, 0, gap, ui::Widget::kFillWidth);

    std::uint32_t row = 0;
    // Just one of the two on/off forms is created: a group gets buttons that act at once, a single
    // category gets a check option that waits for OK. Later code tells them apart by isGroup_ or
    // by testing onOffList_ for null.
    if (isGroup_) {
        onOffButton_ = groupButton(os::String(), img::kSmAutoReg, img::kSmAutoRegP);
        editButton_ = groupButton(os::String(), img::kSmAllPoiSettings, img::kSmAllPoiSettingsP);
        body->addWidget(onOffButton_, 0, row++);
        // Rows that hide give their room to the others.
        body->addWidget(editButton_, 0, row++, 1, 1, 1);
    } else {
        onOffList_ = new ui::SettingOptionList(nullptr, os::String(), false);
        onOffList_->addOption(os::tr(u"Turn On/Off"), 0, 0);
        onOffList_->setFlags(ui::Widget::kFillWidth);
        body->addWidget(new ui::LabeledRow(nullptr, os::String(), onOffList_, false, 1, kCaptionFont), 0,
                        row++);
    }

    auto* scales = new ui::GridLayout(nullptr, gap, gap, ui::Widget::kFillWidth);
    rangeSlider_ = scaleSlider(true);
    scales->addWidget(rangeSlider_, 0, 0);
    scalesRow_ = new ui::LabeledRow(nullptr, os::String(), scales, true, 1, kCaptionFont);
    body->addWidget(scalesRow_, 0, row++, 1, 1, 1);

    auto* labels = new ui::GridLayout(nullptr, gap, gap, ui::Widget::kFillWidth);
    namesCheck_ = new ui::CheckButton(nullptr, os::tr(u"Show POI names"), 0, kOptionFont);
    namesCheck_->setFlags(ui::Widget::kFillWidth);
    labelsSlider_ = scaleSlider(false);
    labels->addWidget(namesCheck_, 0, 0);
    labels->addWidget(labelsSlider_, 0, 1, 1, 1, 1);
    labelsRow_ = new ui::LabeledRow(nullptr, os::String(), labels, true, 1, kCaptionFont);
    body->addWidget(labelsRow_, 0, row++, 1, 1, 1);

    restoreButton_ = groupButton(os::tr(u"Restore defaults"), img::kSmPoiGroupReset, img::kSmPoiGroupResetP);
    body->addWidget(restoreButton_, 0, row++);
    scroll->setContent(body);

    // Has to come after all the rows are built, because it sets values, captions and visibility on
    // them without checking for null.
    loadState();

    setButtonBar(false, false);
    // A group's confirmed on/off and restore changes are already stored at this point of use, so
    // its left button goes back instead of cancelling.
    leftButton_ = addLeftButton(isGroup_ ? kLeftBack : kLeftCancel, os::String());
    rightButton_ = addRightButton(kRightOk, os::String());
    setFocusOrder(leftButton_, 0);
    setFocusOrder(rightButton_, 1);
    setFocus(rightButton_);

    // Subscribed after loadState, so that filling in the first values cannot reach
    // onSliderChanged.
    ui::TrackBar::addListener(connections_, rangeSlider_->trackBar()->changedEvents(),
                              &POIFilterDlg::onSliderChanged);
    ui::TrackBar::addListener(connections_, labelsSlider_->trackBar()->changedEvents(),
                              &POIFilterDlg::onSliderChanged);
}

// The subscriptions go before the sliders, the listener base leaves the
// filter's list after this body.
POIFilterDlg::~POIFilterDlg() { connections_.clear(); }

// Picks between two whole sentences, so that each can be translated by itself. The named one must
// hold exactly one %ls for the category's name; the all-types one is returned without formatting.
os::String POIFilterDlg::groupText(const char16_t* allTypes, const char16_t* named) const {
    if (isAllTypes_) return os::tr(allTypes);
    return os::String::format(os::tr(named).c_str(), name_);
}

// Lays out from the root and not just the content, so that a changed height reaches the widgets
// around it.
void POIFilterDlg::relayout() {
    if (ui::Widget* content = contentWidget()) content->root()->layout();
}

void POIFilterDlg::loadState() {
    search::PoiFilterState state;
    // When the filter has no values for the category, enabled_ and the controls keep what they
    // held, and the captions and visibility are still brought up to date from that.
    if (filter_.getValues(category_, state)) {
        enabled_ = state.enabled ? 1 : 0;
        rangeSlider_->trackBar()->setValue(state.zoomMin, 0);
        rangeSlider_->trackBar()->setValue(state.zoomMax, 1);
        labelsSlider_->trackBar()->setValue(state.labelsZoomMax, 0);
        namesCheck_->setChecked(state.showLabels ? 1 : 0);
        if (onOffList_ != nullptr) onOffList_->setChecked(0, enabled_ != 0);
    }
    updateScaleTexts();
    updateControls();
}

// Derives button texts, pictures and visible rows from enabled_, editing_ and the names check, so
// callers change those first. The results are gathered with |= because each part must be updated
// even after an earlier one has changed; a short-circuiting || would skip the rest.
void POIFilterDlg::updateControls() {
    bool changed = false;
    if (isGroup_) {
        onOffButton_->setText(enabled_ ? groupText(u"Turn off all types", u"Turn off all '%ls'")
                                       : groupText(u"Turn on all types", u"Turn on all '%ls'"));
        editButton_->setText(groupText(u"Edit all types", u"Edit all '%ls'"));
        if (enabled_)
            onOffButton_->setImages(img::kPmCloseMenu, &img::kPmCloseMenuP, nullptr);
        else
            onOffButton_->setImages(img::kPmOk, &img::kPmOkP, nullptr);
        changed |= showPoiFilterPart(editButton_, enabled_ && !editing_);
    } else {
        editing_ = 1;
    }
    changed |= showPoiFilterPart(labelsSlider_, namesCheck_->isChecked());
    const bool rows = enabled_ && editing_;
    changed |= showPoiFilterPart(scalesRow_, rows);
    changed |= showPoiFilterPart(labelsRow_, rows);
    if (changed) relayout();
}

void POIFilterDlg::updateScaleTexts() {
    const std::int32_t zoomMin = rangeSlider_->trackBar()->lowValue();
    const std::int32_t zoomMax = rangeSlider_->trackBar()->highValue();
    const std::int32_t labelsMax = labelsSlider_->trackBar()->lowValue();
    const os::String low = levelText(zoomMin);
    // The names share the low end of the category's own range, and their slider gives just the
    // upper end. With a range of levels 3 to 8 and the names slider at 6, the captions show the
    // labels of levels 3-8 and 3-6.
    scalesRow_->setCaptionText(
        os::String::format(os::tr(u"Seen on scales: %ls-%ls").c_str(), low, levelText(zoomMax)));
    if (namesCheck_->isChecked())
        labelsRow_->setCaptionText(
            os::String::format(os::tr(u"Labels seen on scales: %ls-%ls").c_str(), low, levelText(labelsMax)));
    else
        labelsRow_->setCaptionText(os::tr(u"Labels will be invisible"));
    relayout();
}

// Keeps the names' upper scale inside the category's range. With a range of 3 to 8, a value of 10
// becomes 8 and a value of 2 becomes 3. Both tests use the level read at the start, so with an
// ordered range at most one of them applies.
void POIFilterDlg::clampLabelScale() {
    ui::TrackBar& labels = *labelsSlider_->trackBar();
    const std::int32_t level = labels.lowValue();
    const std::int32_t zoomMin = rangeSlider_->trackBar()->lowValue();
    const std::int32_t zoomMax = rangeSlider_->trackBar()->highValue();
    if (level > zoomMax) labels.setValue(zoomMax, 0);
    if (level < zoomMin) labels.setValue(zoomMin, 0);
}

// Puts the defaults into the controls without touching the filter, so they are stored by OK like
// any other edit of a single category.
void POIFilterDlg::restoreCategoryDefaults() {
    const search::PoiFilterState state = filter_.defaultValues(category_);
    enabled_ = state.enabled ? 1 : 0;
    if (onOffList_ != nullptr) onOffList_->setChecked(0, enabled_ != 0);
    rangeSlider_->trackBar()->setValue(state.zoomMin, 0);
    rangeSlider_->trackBar()->setValue(state.zoomMax, 1);
    labelsSlider_->trackBar()->setValue(state.labelsZoomMax, 0);
    namesCheck_->setChecked(state.showLabels ? 1 : 0);
    updateScaleTexts();
    updateControls();
}

void POIFilterDlg::apply(std::uint32_t flags) {
    search::PoiFilterState state;
    state.enabled = enabled_;
    const ui::TrackBar& labels = *labelsSlider_->trackBar();
    // Fields outside the given flags keep the initial values of PoiFilterState, which is why the
    // flags are handed on to setValues along with the state.
    if (flags & ApplyLabels) {
        state.showLabels = namesCheck_->isChecked() ? 1 : 0;
        state.labelsZoomMax = labels.lowValue();
    }
    if (flags & ApplyScales) {
        state.zoomMin = rangeSlider_->trackBar()->lowValue();
        state.zoomMax = rangeSlider_->trackBar()->highValue();
        const std::int32_t level = labels.lowValue();
        // Replaces the value set under ApplyLabels, so the stored upper scale of the names is not
        // below the start of the range: with zoomMin 5, level 3 is stored as 5 and level 7 stays
        // 7.
        state.labelsZoomMax = static_cast<std::uint32_t>(level) < static_cast<std::uint32_t>(state.zoomMin)
                                  ? state.zoomMin
                                  : level;
    }
    filter_.setValues(category_, state, flags);
}

void POIFilterDlg::onOk() {
    // Declining the question returns before closed is set, so the dialog stays open with its edits
    // intact.
    if (isGroup_ && editing_ &&
        !ui::askYesNo(u"%ls", groupText(u"Change visibility settings for all types?",
                                        u"Change visibility settings for all '%ls'?")))
        return;
    // A group that was not edited has stored its on/off change already.
    if (!isGroup_ || editing_) apply(ApplyEnabled | ApplyScales | ApplyLabels);
    answer = kAccepted;
    closed = true;
    result = 0;
}

void POIFilterDlg::restorePressed() {
    if (!isGroup_) {
        restoreCategoryDefaults();
        return;
    }
    if (!ui::askYesNo(u"%ls",
                      groupText(u"Restore defaults for all types?", u"Restore defaults for all '%ls'?")))
        return;
    // Cleared before loadState, whose updateControls then hides the scale rows. It also keeps OK
    // from writing slider values over the defaults just stored.
    editing_ = 0;
    filter_.resetToDefaults(category_);
    loadState();
}

void POIFilterDlg::onOffPressed() {
    if (!ui::askYesNo(os::tr(u"%ls?").c_str(), onOffButton_->text())) return;
    // Leaves editing mode, so OK will not store slider changes made before this press unless the
    // edit button is pressed again. The new on/off state itself is written below with ApplyEnabled
    // alone, leaving scales and names out of the change.
    editing_ = 0;
    enabled_ = enabled_ ? 0 : 1;
    updateControls();
    apply(ApplyEnabled);
}

void POIFilterDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    StdDlg::onWidgetCommand(widget, command);
    if (widget == nullptr) return;
    if (command.id == ui::ClickableImage::kClickCommand) {
        if (widget == rightButton_) {
            onOk();
        } else if (widget == leftButton_) {
            reject();
        } else if (widget == restoreButton_) {
            restorePressed();
        } else if (widget == onOffButton_) {
            onOffPressed();
        } else if (widget == editButton_) {
            editing_ = 1;
            updateControls();
        }
        return;
    }
    if (command.id != ui::CheckButton::kToggledCommand) return;
    if (onOffList_ != nullptr && onOffList_->indexOf(widget) == 0) {
        // Flips the pending state of a single category; the filter learns of it when OK calls
        // apply.
        enabled_ = enabled_ ? 0 : 1;
        updateControls();
    } else if (widget == namesCheck_) {
        updateControls();
        // The names caption depends on the check as well: it names a scale range while checked and
        // says that labels are invisible otherwise.
        updateScaleTexts();
    }
}

void POIFilterDlg::onSliderChanged(void* dialog, ui::TrackBarChanged&) {
    auto* self = static_cast<POIFilterDlg*>(dialog);
    // Clamping comes first, so that the captions show the corrected level of the names.
    self->clampLabelScale();
    self->updateScaleTexts();
}

}  // namespace screens
