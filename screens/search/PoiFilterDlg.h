// The detailed POI filter of one category: whether its objects are drawn,
// between which scale levels, whether their names are drawn and up to which
// level.  A group (category 0 is the group of all types) opens with its
// on/off, edit and restore buttons, which store at once; the edit button
// opens the scale rows, which Ok stores for every type of the group.  A
// single category shows its rows at once and stores only on Ok.
//
// The dialog reads and writes the POI filter only, never the settings, and
// follows every change of the filter while it is open.  Built by its caller,
// run modally, destroyed by its caller; answer is 1 after Ok, else 0.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/threads/EventHandlers.h"
#include "search/poi/PoiFilterCategories.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {
class CheckButton;
class ImageButton;
class LabeledRow;
class SettingOptionList;
class TrackBarChanged;
class ValueSelector;
}  // namespace ui

namespace screens {

class POIFilterDlg : public ui::StdDlg, public search::PoiFilterCategories::Listener {
public:
    // The parts apply stores.
    static constexpr std::uint32_t ApplyEnabled = search::PoiFilterCategories::kApplyEnabled;
    static constexpr std::uint32_t ApplyScales = search::PoiFilterCategories::kApplyScales;
    static constexpr std::uint32_t ApplyLabels = search::PoiFilterCategories::kApplyLabels;
    // The skin fonts of the buttons and the rows' captions.
    static constexpr std::int32_t kButtonFont = 10;
    static constexpr std::int32_t kCaptionFont = 76;  // "SettingsHeading2Font"
    static constexpr std::int32_t kOptionFont = 11;   // "ControlsFont"

    // The filter is borrowed and outlives the dialog.
    explicit POIFilterDlg(std::int32_t category,
                          search::PoiFilterCategories& filter = search::PoiFilterCategories::instance());
    ~POIFilterDlg() override;

    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // Asks before it stores the scales of a whole group.
    virtual void onOk();
    // Stores the parts the flags name for every type of the category.
    virtual void apply(std::uint32_t flags);

    void filterChanged() override { loadState(); }

    void loadState();
    void updateControls();
    void updateScaleTexts();
    void clampLabelScale();
    void restoreCategoryDefaults();

    std::int32_t category() const { return category_; }
    bool enabled() const { return enabled_ != 0; }
    bool isGroup() const { return isGroup_ != 0; }
    bool isAllTypes() const { return isAllTypes_ != 0; }
    bool editing() const { return editing_ != 0; }
    ui::ImageButton* onOffButton() const { return onOffButton_; }
    ui::ImageButton* editButton() const { return editButton_; }
    ui::SettingOptionList* onOffList() const { return onOffList_; }
    ui::LabeledRow* scalesRow() const { return scalesRow_; }
    ui::LabeledRow* labelsRow() const { return labelsRow_; }
    ui::ValueSelector* rangeSlider() const { return rangeSlider_; }
    ui::ValueSelector* labelsSlider() const { return labelsSlider_; }
    ui::CheckButton* namesCheck() const { return namesCheck_; }
    ui::ImageButton* restoreButton() const { return restoreButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }
    ui::ImageButton* leftButton() const { return leftButton_; }

private:
    // A question about the category: the text without a name for all types,
    // else the one with '%ls' filled with the category's name.
    os::String groupText(const char16_t* allTypes, const char16_t* named) const;
    void relayout();
    void restorePressed();
    void onOffPressed();
    static void onSliderChanged(void* dialog, ui::TrackBarChanged& event);

    search::PoiFilterCategories& filter_;
    std::int32_t category_;
    os::String name_;
    ui::ImageButton* onOffButton_ = nullptr;
    ui::ImageButton* editButton_ = nullptr;
    ui::SettingOptionList* onOffList_ = nullptr;
    ui::LabeledRow* scalesRow_ = nullptr;
    ui::LabeledRow* labelsRow_ = nullptr;
    ui::ValueSelector* rangeSlider_ = nullptr;
    ui::ValueSelector* labelsSlider_ = nullptr;
    ui::CheckButton* namesCheck_ = nullptr;
    ui::ImageButton* restoreButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    // The working on/off state; on until the filter says otherwise, so that
    // a category the filter does not know opens with its rows to edit.
    std::uint8_t enabled_ = 1;
    std::uint8_t isGroup_;
    std::uint8_t isAllTypes_;
    std::uint8_t editing_;
    os::EventConnections connections_{this};
};

}  // namespace screens
