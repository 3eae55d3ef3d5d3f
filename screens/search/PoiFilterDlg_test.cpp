// The detailed POI filter of one category over a filter of its own: the
// texts of category 0 and of a named group, what the group buttons store at
// once and what waits for Ok, the labels slider pulled along by the range,
// a partly-on group, and the dialog in both modes drawn with the default
// skin (poi_filter_group.png, poi_filter_single.png in the look folder).
#include "screens/search/PoiFilterDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "render/view/MapViewport.h"
#include "screens/testing/PoiFilterFixture.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/layouts/TextLabel.h"
#include "ui/settings/SettingControls.h"

namespace screens {
namespace {

namespace img = graphics::img;
using search::PoiFilterCategories;
using search::PoiFilterState;
using Strings = std::vector<std::string>;

// Expected captions are built with MapViewport::scaleLabel under default-built unit preferences,
// so the tests compare whole texts without fixing how a level is worded.
std::string levelName(std::int32_t level) {
    // Zero-filled, so it reads as an empty text if nothing is written to it.
    char16_t buffer[32] = {};
    render::MapViewport::scaleLabel(static_cast<std::uint32_t>(level), os::SettingsUnitPreferences(), buffer,
                                    false);
    return os::testing::toUtf8(buffer);
}

// Adds the user's hand to the fixture. A slider is moved in two steps, as the dialog needs both:
// setValue places the thumb, and a TrackBarChanged sent through the bar's own event list tells
// those who listen to it. The readers look at the widgets themselves, so the tests see what the
// dialog shows and not just what it holds.
class PoiFilterDlgTest : public testing::PoiFilterFixture {
protected:
    static std::string caption(const ui::LabeledRow* row) { return text(row->captionLabel()->text()); }
    // The user moved the range's thumbs.
    static void moveRange(POIFilterDlg& dialog, std::int32_t low, std::int32_t high) {
        // Value 0 is the lower thumb and value 1 the upper one. The event goes out once, after
        // both are set, so its handler reads the finished pair and not a new minimum beside an old
        // maximum.
        ui::TrackBar& bar = *dialog.rangeSlider()->trackBar();
        bar.setValue(low, 0);
        bar.setValue(high, 1);
        ui::TrackBarChanged moved;
        bar.changedEvents().dispatch(moved);
    }
    static void moveLabels(POIFilterDlg& dialog, std::int32_t level) {
        // The labels' bar is used with one thumb, value 0, which labelsLevel reads back as the low
        // value.
        ui::TrackBar& bar = *dialog.labelsSlider()->trackBar();
        bar.setValue(level, 0);
        ui::TrackBarChanged moved;
        bar.changedEvents().dispatch(moved);
    }
    static std::int32_t labelsLevel(const POIFilterDlg& dialog) {
        return dialog.labelsSlider()->trackBar()->lowValue();
    }
    // The picture a button shows for its action: the icon drawn on its face,
    // or the face itself when the icon is a face of its own.
    static std::int32_t shownIcon(const ui::ImageButton& button) {
        if (const auto* overlay = dynamic_cast<const ui::OverlayButton*>(&button))
            return overlay->icon().named.id;
        return button.image().named.id;
    }
    static bool rowsShown(const POIFilterDlg& dialog) {
        // True only when both rows are shown. A false answer means that at least one is hidden,
        // not that both are.
        return !dialog.scalesRow()->isHidden() && !dialog.labelsRow()->isHidden();
    }
};

// Each case takes one dialog through a chain of steps, and a step starts from what the one before
// it left: refused questions, then editing, then a refused Ok, then switching off, then Back. A
// step moved elsewhere would meet another state.
TEST_F(PoiFilterDlgTest, GroupTextsNameTheGroupExceptForAllTypes) {
    struct Case {
        std::int32_t category;
        const char* caption;
        const char* turnOff;
        const char* turnOn;
        const char* edit;
        const char* restore;
        const char* change;
    };
    // The on/off texts serve twice: as the button's text, and with "?" added as the question it
    // asks. "Turn off all 'Food'" is thus asked as "Turn off all 'Food'?".
    const Case cases[] = {
        {0, "All types", "Turn off all types", "Turn on all types", "Edit all types",
         "Restore defaults for all types?", "Change visibility settings for all types?"},
        {kFood, "Food", "Turn off all 'Food'", "Turn on all 'Food'", "Edit all 'Food'",
         "Restore defaults for all 'Food'?", "Change visibility settings for all 'Food'?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        {
            // The dialog keeps a reference to the filter and listens to it, so the inner block
            // ends its life before restartFilter runs below.
            POIFilterDlg dialog(c.category, *filter_);
            EXPECT_EQ(text(dialog.caption()), c.caption);
            EXPECT_EQ(text(dialog.sourceCaption()), "POIFilterDlg");
            ASSERT_TRUE(dialog.isGroup());
            EXPECT_EQ(dialog.isAllTypes(), c.category == 0);
            EXPECT_EQ(dialog.onOffList(), nullptr);
            // Title buttons are told apart by picture. A group has the left look of kind 1, as its
            // buttons have already stored and there is nothing to cancel; a single category has
            // kind 2.
            EXPECT_EQ(dialog.leftButton()->image().named.id,
                      ui::BaseDlg::leftButtonLook(1, {}).image->named.id)
                << "Back";
            EXPECT_EQ(dialog.rightButton()->image().named.id,
                      ui::BaseDlg::rightButtonLook(2, {}).image->named.id)
                << "Ok";
            // A group opens with its buttons only.
            EXPECT_TRUE(dialog.enabled());
            EXPECT_FALSE(dialog.editing());
            EXPECT_FALSE(rowsShown(dialog));
            EXPECT_FALSE(dialog.editButton()->isHidden());
            EXPECT_EQ(text(dialog.onOffButton()->text()), c.turnOff);
            EXPECT_EQ(text(dialog.editButton()->text()), c.edit);
            EXPECT_EQ(text(dialog.restoreButton()->text()), "Restore defaults");

            // No to every question: nothing changes.
            answerNext(false);
            click(dialog, dialog.restoreButton());
            // A prepared answer serves one question, so No is set again for the second click. A
            // click with nothing prepared, as further down, is answered with Yes.
            answerNext(false);
            click(dialog, dialog.onOffButton());
            EXPECT_EQ(takeQuestions(), (Strings{c.restore, std::string(c.turnOff) + "?"}));
            EXPECT_TRUE(dialog.enabled());
            // Looks past the filter into the stored settings, at the category's first position, so
            // a value that changed in only one of the two places is noticed.
            EXPECT_TRUE(storedEnabled(firstPosition(c.category)));
            // A refused question must not write the setting at all, not even with the value it
            // already had.
            EXPECT_FALSE(settings::Settings::instance().FilterPOI_Enabled.isModified());

            // Edit opens the rows; Ok asks before it stores, and No stays.
            click(dialog, dialog.editButton());
            EXPECT_TRUE(dialog.editing());
            EXPECT_TRUE(rowsShown(dialog));
            EXPECT_TRUE(dialog.editButton()->isHidden());
            answerNext(false);
            click(dialog, dialog.rightButton());
            // takeQuestions also empties the list, so only the question asked since the last call
            // is expected here.
            EXPECT_EQ(takeQuestions(), Strings{c.change});
            EXPECT_FALSE(dialog.closed);

            // Yes to the on/off button stores the group off at once and closes the rows.
            click(dialog, dialog.onOffButton());
            EXPECT_EQ(takeQuestions(), Strings{std::string(c.turnOff) + "?"});
            EXPECT_FALSE(dialog.enabled());
            EXPECT_FALSE(dialog.editing());
            EXPECT_FALSE(rowsShown(dialog));
            EXPECT_TRUE(dialog.editButton()->isHidden()) << "nothing to edit while off";
            EXPECT_EQ(text(dialog.onOffButton()->text()), c.turnOn);
            // The picture stands for what a press will do, not for the present state: a group that
            // is off shows the Ok picture, one that is on shows kPmCloseMenu.
            EXPECT_EQ(shownIcon(*dialog.onOffButton()), img::kPmOk.named.id);
            EXPECT_FALSE(values(c.category).enabled);
            EXPECT_FALSE(storedEnabled(firstPosition(c.category)));

            // Back keeps what the buttons stored.
            click(dialog, dialog.leftButton());
            EXPECT_TRUE(dialog.closed);
            // The answer tells only how the dialog was left. Here it is kRejected although the
            // group has been stored as off.
            EXPECT_EQ(dialog.answer, ui::StdDlg::kRejected);
            EXPECT_FALSE(values(c.category).enabled);
        }
        // The next group starts from fresh settings; the dialog is gone first.
        restartFilter();
    }
}

// Both rounds share one filter. Cancel comes first and must leave the defaults untouched, because
// the Ok round opens a new dialog on the same category and compares with the same defaults.
TEST_F(PoiFilterDlgTest, ASingleCategoryStoresOnlyOnOk) {
    const PoiFilterState defaults = filter_->defaultValues(kCafes);
    // The toggles below count from these two being on; with other defaults they would end in the
    // opposite state.
    ASSERT_TRUE(defaults.enabled);
    ASSERT_TRUE(defaults.showLabels);
    const struct { bool ok; } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok ? "Ok" : "Cancel");
        POIFilterDlg dialog(kCafes, *filter_);
        ASSERT_FALSE(dialog.isGroup());
        EXPECT_EQ(dialog.onOffButton(), nullptr);
        EXPECT_EQ(dialog.editButton(), nullptr);
        EXPECT_EQ(dialog.leftButton()->image().named.id, ui::BaseDlg::leftButtonLook(2, {}).image->named.id)
            << "Cancel";
        ASSERT_NE(dialog.onOffList(), nullptr);
        EXPECT_EQ(text(dynamic_cast<ui::CheckButton*>(dialog.onOffList()->optionAt(0))->caption()),
                  "Turn On/Off");
        EXPECT_TRUE(dialog.onOffList()->isChecked(0));
        EXPECT_TRUE(dialog.editing());
        EXPECT_TRUE(rowsShown(dialog));

        // Off hides the rows, on shows them again.
        auto* onOff = dynamic_cast<ui::CheckButton*>(dialog.onOffList()->optionAt(0));
        toggle(dialog, onOff);
        EXPECT_FALSE(dialog.enabled());
        EXPECT_FALSE(rowsShown(dialog));
        toggle(dialog, onOff);
        // The third toggle leaves the category off: off, on, off. The range and the names are then
        // changed while the rows are hidden, and Ok must store them all the same.
        toggle(dialog, onOff);
        moveRange(dialog, 4, 9);
        toggle(dialog, dialog.namesCheck());
        EXPECT_EQ(values(kCafes), defaults) << "nothing stored before Ok";

        click(dialog, c.ok ? dialog.rightButton() : dialog.leftButton());
        // Holds for both rounds, so neither Ok nor Cancel may ask for a single category.
        EXPECT_TRUE(takeQuestions().empty()) << "a single category asks nothing";
        EXPECT_TRUE(dialog.closed);
        EXPECT_EQ(dialog.answer, c.ok ? ui::StdDlg::kAccepted : ui::StdDlg::kRejected);
        const PoiFilterState stored = values(kCafes);
        if (!c.ok) {
            EXPECT_EQ(stored, defaults);
            EXPECT_FALSE(settings::Settings::instance().FilterPOI_ZoomMax.isModified());
            continue;
        }
        EXPECT_FALSE(stored.enabled);
        EXPECT_EQ(stored.zoomMin, 4);
        EXPECT_EQ(stored.zoomMax, 9);
        EXPECT_FALSE(stored.showLabels);
        // The labels' level, below the new minimum, is raised to it.
        EXPECT_EQ(stored.labelsZoomMax, 4);
        // The same values are read from the settings' lists by position, which shows that Ok
        // reached the store behind the filter.
        const std::uint32_t position = static_cast<std::uint32_t>(firstPosition(kCafes));
        EXPECT_FALSE(storedEnabled(static_cast<std::int32_t>(position)));
        EXPECT_EQ(settings::Settings::instance().FilterPOI_ZoomMin.getAt(position, -1), 4);
        EXPECT_EQ(settings::Settings::instance().FilterPOI_ZoomMax.getAt(position, -1), 9);
    }
}

// The expected level is the labels' level limited to the range from low to high: 20 with 10 to 15
// gives 15, 12 with 18 to 21 gives 18, and 12 with 5 to 20 stays 12.
TEST_F(PoiFilterDlgTest, TheLabelsLevelIsPulledIntoTheRange) {
    const struct {
        std::int32_t labels, low, high, pulled;
    } cases[] = {
        {20, 10, 15, 15},  // the maximum moved below the labels' level
        {12, 18, 21, 18},  // the minimum moved above it
        {12, 5, 20, 12},   // inside the range it stays
        {0, 0, 21, 0},
    };
    POIFilterDlg dialog(kCafes, *filter_);
    // With names off the labels' row shows no range at all, so the captions compared below need
    // this.
    ASSERT_TRUE(dialog.namesCheck()->isChecked());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels);
        // One dialog serves all cases, so the range is opened fully before the labels' level is
        // set. Otherwise the last case would put its level 0 under the range 5 to 20 left by the
        // case before.
        moveRange(dialog, 0, static_cast<std::int32_t>(render::MapViewport::maxScaleLevel()));
        moveLabels(dialog, c.labels);
        moveRange(dialog, c.low, c.high);
        EXPECT_EQ(labelsLevel(dialog), c.pulled);
        EXPECT_EQ(caption(dialog.scalesRow()),
                  "Seen on scales: " + levelName(c.low) + "-" + levelName(c.high));
        // The labels' row starts at the range's minimum and ends at the pulled level, so the first
        // case reads from level 10 to level 15.
        EXPECT_EQ(caption(dialog.labelsRow()),
                  "Labels seen on scales: " + levelName(c.low) + "-" + levelName(c.pulled));
    }
    // Without names the labels' slider goes and the row says so.
    toggle(dialog, dialog.namesCheck());
    EXPECT_TRUE(dialog.labelsSlider()->isHidden());
    EXPECT_EQ(caption(dialog.labelsRow()), "Labels will be invisible");
    toggle(dialog, dialog.namesCheck());
    EXPECT_FALSE(dialog.labelsSlider()->isHidden());
    // rfind with position 0 can match only at the very start, so this checks the beginning of the
    // caption and leaves the levels open.
    EXPECT_EQ(caption(dialog.labelsRow()).rfind("Labels seen on scales: ", 0), 0u);
}

TEST_F(PoiFilterDlgTest, APartlyOnGroupShowsAsOnWithItsWidestRangeAndFollowsTheFilter) {
    // A default-built state counts as off. Only the enabled part is stored from it, so its scales
    // and labels do not matter.
    PoiFilterState off;
    ASSERT_TRUE(filter_->setValues(kCafes, off, PoiFilterCategories::kApplyEnabled));
    PoiFilterState dining;
    dining.zoomMin = 2;
    dining.zoomMax = 12;
    dining.enabled = 1;
    dining.showLabels = 1;
    dining.labelsZoomMax = 9;
    // The flags leave out the enabled part, so the 1 set above is not stored; the type is on
    // already. One type off and another on make the group partly on.
    ASSERT_TRUE(filter_->setValues(kDining, dining,
                                   PoiFilterCategories::kApplyScales | PoiFilterCategories::kApplyLabels));
    ASSERT_EQ(filter_->shown(kFood), PoiFilterCategories::Shown::Some);

    POIFilterDlg dialog(kFood, *filter_);
    // Partly on counts as on here, so the button offers to switch the group off. A tap on the same
    // group in the list goes the other way and switches all of it on.
    EXPECT_TRUE(dialog.enabled());
    EXPECT_EQ(text(dialog.onOffButton()->text()), "Turn off all 'Food'");
    EXPECT_EQ(shownIcon(*dialog.onOffButton()), img::kPmCloseMenu.named.id);
    const PoiFilterState defaults = filter_->defaultValues(kFood);
    // The group shows the lowest minimum and the highest maximum of its types. The 2 stored for
    // one type does not raise the 0, and its 12 counts only if the default maximum is not higher:
    // with 10 the result would be 12, with 15 it would be 15.
    EXPECT_EQ(dialog.rangeSlider()->trackBar()->lowValue(), 0);
    EXPECT_EQ(dialog.rangeSlider()->trackBar()->highValue(), std::max(12, defaults.zoomMax));
    EXPECT_EQ(labelsLevel(dialog), std::max(9, defaults.labelsZoomMax));

    // A change of the filter elsewhere reaches the open dialog.
    ASSERT_TRUE(filter_->setValues(kFood, off, PoiFilterCategories::kApplyEnabled));
    // Nothing was called on the dialog in between; it hears of the change through filterChanged,
    // which loads the state again.
    EXPECT_FALSE(dialog.enabled());
    EXPECT_EQ(text(dialog.onOffButton()->text()), "Turn on all 'Food'");

    // Restore with Yes gives every type of the group its defaults at once.
    click(dialog, dialog.restoreButton());
    EXPECT_EQ(takeQuestions(), Strings{"Restore defaults for all 'Food'?"});
    // The restore also brings back the type switched off at the start, and it works while the
    // whole group is off.
    EXPECT_EQ(filter_->shown(kFood), PoiFilterCategories::Shown::All);
    EXPECT_EQ(values(kDining), filter_->defaultValues(kDining));
    EXPECT_TRUE(dialog.enabled());
    EXPECT_FALSE(dialog.editing());
}

TEST_F(PoiFilterDlgTest, EditedGroupScalesAreStoredForEveryTypeOnOk) {
    POIFilterDlg dialog(kFood, *filter_);
    click(dialog, dialog.editButton());
    moveRange(dialog, 3, 11);
    // 7 lies inside 3 to 11, so it is kept as set and not pulled to an end of the range.
    moveLabels(dialog, 7);
    click(dialog, dialog.rightButton());
    EXPECT_EQ(takeQuestions(), Strings{"Change visibility settings for all 'Food'?"});
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted);
    // Two types of the group are read one by one, as a combined value of the group could hide one
    // that was missed.
    for (std::int32_t category : {kDining, kCafes}) {
        SCOPED_TRACE(category);
        const PoiFilterState stored = values(category);
        EXPECT_EQ(stored.zoomMin, 3);
        EXPECT_EQ(stored.zoomMax, 11);
        EXPECT_EQ(stored.labelsZoomMax, 7);
        EXPECT_TRUE(stored.enabled);
    }
}

TEST_F(PoiFilterDlgTest, SingleRestoreShowsTheDefaultsAndStoresNothing) {
    // Starts from the defaults and changes only the three levels, so the whole-state comparison
    // below depends on nothing else.
    PoiFilterState changed = filter_->defaultValues(kCafes);
    changed.zoomMin = 6;
    changed.zoomMax = 14;
    changed.labelsZoomMax = 10;
    ASSERT_TRUE(filter_->setValues(kCafes, changed,
                                   PoiFilterCategories::kApplyScales | PoiFilterCategories::kApplyLabels));
    POIFilterDlg dialog(kCafes, *filter_);
    EXPECT_EQ(dialog.rangeSlider()->trackBar()->lowValue(), 6);
    click(dialog, dialog.restoreButton());
    EXPECT_TRUE(takeQuestions().empty());
    const PoiFilterState defaults = filter_->defaultValues(kCafes);
    EXPECT_EQ(dialog.rangeSlider()->trackBar()->lowValue(), defaults.zoomMin);
    EXPECT_EQ(dialog.rangeSlider()->trackBar()->highValue(), defaults.zoomMax);
    EXPECT_EQ(labelsLevel(dialog), defaults.labelsZoomMax);
    // The sliders already show the defaults while the filter still holds the changed levels. The
    // Ok that follows is what brings the two together.
    EXPECT_EQ(values(kCafes), changed) << "stored only by Ok";
    click(dialog, dialog.rightButton());
    EXPECT_EQ(values(kCafes), defaults);
}

TEST_F(PoiFilterDlgTest, TheDialogIsDrawnInBothModes) {
    const struct {
        std::int32_t category;
        bool edit;
        const char* look;
    } cases[] = {{kFood, false, "poi_filter_group"},
                 {kFood, true, "poi_filter_group_edit"},
                 {kCafes, false, "poi_filter_single"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        POIFilterDlg dialog(c.category, *filter_);
        // Only a group has an edit button. For a single category editButton() is null, so its case
        // must keep edit false.
        if (c.edit) click(dialog, dialog.editButton());
        dialog.setScreenSize(kWidth, kHeight);
        const graphics::Painter picture = draw(dialog, c.look);
        EXPECT_GT(drawnIn(picture, dialog.restoreButton()), 0);
        EXPECT_GT(drawnIn(picture, dialog.rightButton()), 0);
        if (dialog.isGroup()) {
            EXPECT_GT(drawnIn(picture, dialog.onOffButton()), 0);
        }
        // Reached by the edited group and by the single category, which is in editing mode from
        // the start.
        if (dialog.editing()) {
            EXPECT_GT(drawnIn(picture, dialog.scalesRow()), 0);
            EXPECT_GT(drawnIn(picture, dialog.labelsRow()), 0);
            // The range's two thumbs stand apart on the bar.
            const ui::TrackBar& bar = *dialog.rangeSlider()->trackBar();
            EXPECT_NE(bar.valueToPixel(1), bar.valueToPixel(0));
        }
    }
}

}  // namespace
}  // namespace screens
