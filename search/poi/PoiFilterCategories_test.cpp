#include "search/poi/PoiFilterCategories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/collections/List.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "search/poi/PoiFilterTypes.h"
#include "settings/Settings.h"

namespace search {

namespace {

class FilterTest : public ::testing::Test {
protected:
    FilterTest() { filter_.load(); }

    // The filter position of a category of the list.
    std::int32_t positionOf(std::int32_t category) const {
        std::int32_t first = -1, last = -1;
        EXPECT_TRUE(filter_.positions(category, first, last)) << category;
        EXPECT_EQ(first, last) << category;
        return first;
    }
    PoiFilterState stored(std::int32_t category) {
        const auto at = static_cast<std::uint32_t>(positionOf(category));
        return {settings_.FilterPOI_ZoomMin.getAt(at), settings_.FilterPOI_ZoomMax.getAt(at),
                static_cast<std::uint8_t>(settings_.FilterPOI_Enabled.getAt(at)),
                static_cast<std::uint8_t>(settings_.FilterPOI_ShowLabels.getAt(at)),
                settings_.FilterPOI_LabelsVisibleZoomMax.getAt(at)};
    }
    PoiFilterState values(std::int32_t category) const {
        PoiFilterState out;
        EXPECT_TRUE(filter_.getValues(category, out)) << category;
        return out;
    }
    // The settings changed behind the filter's back, as a profile or the
    // cloud changes them.
    void changedElsewhere() { filter_.settingsChanged(os::List<os::Setting*>()); }

    os::SettingsRegistry registry_;
    settings::Settings settings_{registry_};
    PoiCategories categories_;
    PoiFilterCategories filter_{categories_, settings_};
};

class CountingListener final : public PoiFilterCategories::Listener {
public:
    CountingListener(PoiFilterCategories& filter, std::vector<int>& heard, int id)
        : Listener(filter), heard_(heard), id_(id) {}
    void filterChanged() override { heard_.push_back(id_); }

private:
    std::vector<int>& heard_;
    int id_;
};

constexpr std::int32_t kCafes = 24;
constexpr std::int32_t kDining = 20;
constexpr std::int32_t kFood = 19;

TEST_F(FilterTest, KeepsOnePositionPerCategoryOfTheList) {
    EXPECT_EQ(filter_.maxScaleLevel(), 28);
    ASSERT_EQ(filter_.positionCount(), 95);
    EXPECT_EQ(filter_.positionCategory(0), 3);
    EXPECT_EQ(filter_.positionCategory(94), 506);
    std::int32_t first = -1, last = -1;
    EXPECT_TRUE(filter_.positions(0, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 94);
    PoiFilterState out;
    for (std::int32_t none : {104, 4, 539, -1, 600}) {
        EXPECT_FALSE(filter_.positions(none, first, last)) << none;
        EXPECT_FALSE(filter_.getValues(none, out)) << none;
        EXPECT_FALSE(filter_.setValues(none, out, PoiFilterCategories::kApplyEnabled)) << none;
    }
}

TEST_F(FilterTest, ShowsTheDefaultsUntilAPositionIsFirstSetAndThenWritesAllFive) {
    EXPECT_EQ(settings_.FilterPOI_ZoomMax.getAt(static_cast<std::uint32_t>(positionOf(kCafes))), 29);
    EXPECT_EQ(values(kCafes), (PoiFilterState{0, 5, 1, 1, 3}));
    EXPECT_EQ(values(101), (PoiFilterState{0, 11, 1, 1, 11}));

    PoiFilterState off;
    off.enabled = 0;
    ASSERT_TRUE(filter_.setValues(kCafes, off, PoiFilterCategories::kApplyEnabled));
    EXPECT_EQ(values(kCafes), (PoiFilterState{0, 5, 0, 1, 3}));
    EXPECT_EQ(stored(kCafes), (PoiFilterState{0, 5, 0, 1, 3}));
    // The neighbours stay unset.
    EXPECT_EQ(settings_.FilterPOI_ZoomMax.getAt(static_cast<std::uint32_t>(positionOf(kCafes) + 1)), 29);
    EXPECT_EQ(settings_.FilterPOI_ZoomMax.getAt(static_cast<std::uint32_t>(positionOf(kCafes) - 1)), 29);
}

TEST_F(FilterTest, KeepsTheLabelsInsideTheRange) {
    const struct {
        std::int32_t labels, zoomMin, zoomMax, expected;
    } cases[] = {
        {20, 10, 15, 15},  // lowered to the range's end
        {12, 18, 25, 18},  // raised to its start
        {12, 10, 15, 12},
        {0, 0, 28, 0},
    };
    for (const auto& c : cases) {
        PoiFilterState wide{0, 28, 1, 1, c.labels};
        ASSERT_TRUE(filter_.setValues(kCafes, wide,
                                      PoiFilterCategories::kApplyScales | PoiFilterCategories::kApplyLabels));
        ASSERT_EQ(values(kCafes).labelsZoomMax, c.labels);
        PoiFilterState range{c.zoomMin, c.zoomMax, 1, 1, 0};
        ASSERT_TRUE(filter_.setValues(kCafes, range, PoiFilterCategories::kApplyScales));
        const PoiFilterState expected{c.zoomMin, c.zoomMax, 1, 1, c.expected};
        EXPECT_EQ(values(kCafes), expected) << c.labels;
        EXPECT_EQ(stored(kCafes), expected) << c.labels;
    }
}

TEST_F(FilterTest, CombinesTheLeavesOfAGroup) {
    PoiFilterState off;
    ASSERT_TRUE(filter_.setValues(kCafes, off,
                                  PoiFilterCategories::kApplyEnabled | PoiFilterCategories::kApplyLabels));
    EXPECT_EQ(filter_.shown(kFood), PoiFilterCategories::Shown::Some);
    EXPECT_EQ(values(kFood).enabled, 1);
    EXPECT_EQ(values(kFood).showLabels, 1);

    PoiFilterState dining{2, 20, 1, 1, 17};
    ASSERT_TRUE(filter_.setValues(kDining, dining,
                                  PoiFilterCategories::kApplyScales | PoiFilterCategories::kApplyLabels));
    // The widest: smallest start, largest end and label level.
    EXPECT_EQ(values(kFood), (PoiFilterState{0, 20, 1, 1, 17}));

    // The whole group at once, then every leaf of it.
    ASSERT_TRUE(filter_.setValues(kFood, off, PoiFilterCategories::kApplyEnabled));
    EXPECT_EQ(filter_.shown(kFood), PoiFilterCategories::Shown::None);
    EXPECT_EQ(values(kFood).enabled, 0);
    EXPECT_EQ(stored(39).enabled, 0);
    EXPECT_EQ(filter_.shown(0), PoiFilterCategories::Shown::Some);
    PoiFilterState on{0, 0, 1, 0, 0};
    ASSERT_TRUE(filter_.setValues(kFood, on, PoiFilterCategories::kApplyEnabled));
    EXPECT_EQ(filter_.shown(kFood), PoiFilterCategories::Shown::All);
    // What the other fields held stays.
    EXPECT_EQ(values(kDining), dining);

    filter_.resetToDefaults(kFood);
    EXPECT_EQ(values(kDining), (PoiFilterState{0, 5, 1, 1, 3}));
    EXPECT_EQ(stored(kDining), (PoiFilterState{0, 5, 1, 1, 3}));
    EXPECT_EQ(stored(kCafes), (PoiFilterState{0, 5, 1, 1, 3}));
}

TEST_F(FilterTest, AnswersTheTypesDrawnAndLabelledAtALevel) {
    const map::ObjectTypeSet* labelled = nullptr;
    const struct {
        std::int32_t level;
        std::uint16_t code;
        bool shown, named;
    } cases[] = {
        {3, 0x2A00, true, true},  // dining: drawn to 5, named to 3
        {4, 0x2A00, true, false},  {6, 0x2A00, false, false}, {6, 0x2F0E, true, false},  // washes: drawn to 7
        {8, 0x2F0E, false, false}, {26, 0x100, true, true},                              // settlements to 26
        {27, 0x100, false, false}, {27, 0x2800, true, true},  // drawn at every level
        {9, 0x2A00, false, false},
    };
    for (const auto& c : cases) {
        const map::ObjectTypeSet& shown = filter_.visibleTypes(c.level, labelled);
        ASSERT_NE(labelled, nullptr);
        EXPECT_EQ(shown.contains(0, c.code), c.shown) << c.level << " " << std::hex << c.code;
        EXPECT_EQ(labelled->contains(0, c.code), c.named) << c.level << " " << std::hex << c.code;
    }
    // Streets are lines: at 9 they show, at 10 they do not.
    EXPECT_TRUE(filter_.visibleTypes(9, labelled).contains(1, 0x0));
    EXPECT_FALSE(filter_.visibleTypes(10, labelled).contains(1, 0x0));
}

TEST_F(FilterTest, ComputesALevelOnceUntilTheFilterChanges) {
    const map::ObjectTypeSet* labelled = nullptr;
    const map::ObjectTypeSet* first = &filter_.visibleTypes(3, labelled);
    EXPECT_EQ(filter_.computedLevel(), 3);
    EXPECT_EQ(&filter_.visibleTypes(3, labelled), first);
    EXPECT_EQ(filter_.computedLevel(), 3);
    EXPECT_TRUE(first->contains(0, 0x2A0E));

    PoiFilterState off;
    ASSERT_TRUE(filter_.setValues(kCafes, off, PoiFilterCategories::kApplyEnabled));
    EXPECT_EQ(filter_.computedLevel(), 29);
    EXPECT_FALSE(filter_.visibleTypes(3, labelled).contains(0, 0x2A0E));
    EXPECT_EQ(filter_.computedLevel(), 3);

    // The settings change elsewhere: read again, computed again.
    settings_.FilterPOI_Enabled.setAt(static_cast<std::uint32_t>(positionOf(kCafes)), true);
    changedElsewhere();
    EXPECT_EQ(filter_.computedLevel(), 29);
    EXPECT_TRUE(filter_.visibleTypes(3, labelled).contains(0, 0x2A0E));
}

TEST_F(FilterTest, ReadsWhatAnotherRunStored) {
    PoiFilterState custom{4, 12, 0, 1, 9};
    ASSERT_TRUE(filter_.setValues(kCafes, custom,
                                  PoiFilterCategories::kApplyEnabled | PoiFilterCategories::kApplyScales |
                                      PoiFilterCategories::kApplyLabels));
    PoiFilterCategories next(categories_, settings_);
    next.load();
    PoiFilterState out;
    ASSERT_TRUE(next.getValues(kCafes, out));
    EXPECT_EQ(out, custom);
    ASSERT_TRUE(next.getValues(kDining, out));
    EXPECT_EQ(out, (PoiFilterState{0, 5, 1, 1, 3}));

    // A stored end at the last level is a real value, not "never set".
    const auto at = static_cast<std::uint32_t>(positionOf(kDining));
    settings_.FilterPOI_ZoomMax.setAt(at, 28);
    settings_.FilterPOI_Enabled.setAt(at, false);
    next.settingsChanged(os::List<os::Setting*>());
    ASSERT_TRUE(next.getValues(kDining, out));
    EXPECT_EQ(out, (PoiFilterState{0, 28, 0, 0, 0}));
    next.unregister();
}

TEST_F(FilterTest, TellsItsListenersInOrderWhileTheyLive) {
    std::vector<int> heard;
    CountingListener a(filter_, heard, 1);
    {
        CountingListener b(filter_, heard, 2);
        PoiFilterState off;
        filter_.setValues(kCafes, off, PoiFilterCategories::kApplyEnabled);
        EXPECT_EQ(heard, (std::vector<int>{1, 2}));
        filter_.resetToDefaults(kCafes);
        EXPECT_EQ(heard, (std::vector<int>{1, 2, 1, 2}));
    }
    changedElsewhere();
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 1, 2, 1}));
    // A category without positions changes nothing and tells no one.
    PoiFilterState off;
    filter_.setValues(104, off, PoiFilterCategories::kApplyEnabled);
    filter_.resetToDefaults(104);
    EXPECT_EQ(heard.size(), 5u);
}

// A user's copy of the sets: its own types beside the filter's, the drawn
// set kept to settlements and states where it asks so, made again once the
// filter changes.
TEST_F(FilterTest, UsersWidenTheFiltersSetsWithTheirOwnTypes) {
    const map::ObjectTypeSet* labelled = nullptr;
    PoiFilterPointTypes washes(filter_, PoiFilterTypes::Fill::kCopy, 0x2F0E, 0);
    const map::ObjectTypeSet& atEight = washes.types(8, labelled);
    EXPECT_TRUE(atEight.contains(0, 0x2F0E));
    EXPECT_TRUE(labelled->contains(0, 0x2F0E));
    EXPECT_TRUE(atEight.contains(0, 0x2800));
    EXPECT_TRUE(atEight.contains(0, 0x100));
    EXPECT_FALSE(atEight.contains(0, 0x2A00));

    map::ObjectTypeSet roads;
    ASSERT_TRUE(roads.add(1, 0x1, 0));
    PoiFilterSetTypes places(filter_, PoiFilterTypes::Fill::kGroupedPoints, roads);
    const struct {
        std::int32_t kind;
        std::uint16_t code;
        bool shown, named;
    } cases[] = {
        {0, 0x100, true, true},    // a settlement: a grouped code
        {0, 0x1400, true, true},   // a state
        {0, 0x2A00, false, true},  // dining is named but not drawn here
        {1, 0x1, true, true},      // the user's own road
        {1, 0x0, false, true},     // the filter names streets; they are no points
        {0, 0x2800, true, true},
    };
    const map::ObjectTypeSet& atThree = places.types(3, labelled);
    for (const auto& c : cases) {
        EXPECT_EQ(atThree.contains(c.kind, c.code), c.shown) << c.kind << ":" << std::hex << c.code;
        EXPECT_EQ(labelled->contains(c.kind, c.code), c.named) << c.kind << ":" << std::hex << c.code;
    }

    PoiFilterState off;
    ASSERT_TRUE(filter_.setValues(373, off, PoiFilterCategories::kApplyEnabled));
    EXPECT_FALSE(places.types(3, labelled).contains(0, 0x100));
    EXPECT_TRUE(places.types(3, labelled).contains(0, 0x1400));
}

TEST(PoiFilterCategories, DrawsNothingOfItsOwnBeforeItIsLoaded) {
    os::SettingsRegistry registry;
    settings::Settings settings(registry);
    PoiCategories categories;
    PoiFilterCategories filter(categories, settings);
    const map::ObjectTypeSet* labelled = nullptr;
    const map::ObjectTypeSet& shown = filter.visibleTypes(3, labelled);
    EXPECT_FALSE(shown.contains(0, 0x2800));
    EXPECT_FALSE(labelled->contains(0, 0x2800));
    PoiFilterState out;
    EXPECT_FALSE(filter.getValues(kCafes, out));
}

}  // namespace
}  // namespace search
