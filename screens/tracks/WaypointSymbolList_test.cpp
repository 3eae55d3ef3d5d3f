// The waypoint symbol list: the fixed groups hold every symbol once, the
// recent symbols read from and go back to their setting, and picking a
// symbol brings the recent group in, first, most recent first.
#include "screens/tracks/WaypointSymbolList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "render/frame/WaypointSymbols.h"
#include "settings/Settings.h"

namespace screens {
namespace {

class WaypointSymbolList : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        RecentWaypointSymbols::resetForTesting();
    }
    void TearDown() override {
        RecentWaypointSymbols::resetForTesting();
        app::testing::dropSettings();
    }
    static std::vector<int> recent() {
        std::vector<int> out;
        const RecentWaypointSymbols& r = RecentWaypointSymbols::instance();
        for (std::size_t i = 0;
             i < RecentWaypointSymbols::kSlots && r.at(i) != RecentWaypointSymbols::kNoSymbol; ++i)
            out.push_back(r.at(i));
        return out;
    }
    // The row of a symbol in a fixed group (the group unfolded first).
    static std::int32_t rowOf(WaypointSymbolListAdapter& list, std::int32_t group, std::int32_t symbol) {
        for (std::int32_t row = 0; row < list.count(); ++row) {
            if (list.rowGroup(row) != group || list.rowSymbol(row) >= 0) continue;
            if (!list.nodeAt(row)->expanded) {
                list.setCurrent(row);
                list.toggleExpanded();
                list.endIteration();
            }
            for (std::int32_t r = row + 1; r < list.count() && list.rowSymbol(r) >= 0; ++r)
                if (list.rowSymbol(r) == symbol) return r;
        }
        return -1;
    }
};

TEST_F(WaypointSymbolList, TheFixedGroupsHoldEverySymbolOnce) {
    const int sizes[] = {22, 18, 23, 16, 25, 8, 19, 20, 30, 12, 30};
    std::vector<int> seen(render::kWaypointSymbolCount, 0);
    for (std::int32_t group = 1; group < WaypointSymbolListAdapter::kGroupCount; ++group) {
        EXPECT_EQ(WaypointSymbolListAdapter::groupSize(group), sizes[group - 1]) << group;
        for (std::int32_t i = 0; i < WaypointSymbolListAdapter::groupSize(group); ++i) {
            const std::uint16_t s = WaypointSymbolListAdapter::groupSymbol(group, i);
            ASSERT_LT(s, render::kWaypointSymbolCount);
            ++seen[s];
        }
    }
    EXPECT_EQ(seen, std::vector<int>(render::kWaypointSymbolCount, 1));
    EXPECT_EQ(os::testing::toUtf8(WaypointSymbolListAdapter::groupName(0)), "Last Selected");
    EXPECT_EQ(os::testing::toUtf8(WaypointSymbolListAdapter::groupName(7)), "Navigation Aid");
    // The business group starts with "Work", the civil one with "Home".
    EXPECT_EQ(WaypointSymbolListAdapter::groupSymbol(2, 0), 222);
    EXPECT_EQ(WaypointSymbolListAdapter::groupSymbol(3, 0), 221);
    EXPECT_EQ(WaypointSymbolListAdapter::groupSymbol(7, 14), 17);
    EXPECT_EQ(WaypointSymbolListAdapter::groupSymbol(9, 29), 18);
}

TEST_F(WaypointSymbolList, TheStoredTextGivesTheRecentSymbols) {
    const struct Case {
        const char16_t* stored;
        std::vector<int> recent;
    } cases[] = {
        {u"5 3 ", {4, 2}},
        {u"", {}},
        // Zero, past the symbols, not a number, and a repeat are skipped.
        {u"0 224 x7 5 223 5 1", {4, 222, 0}},
        {u"  12   13", {11, 12}},
        // Only ten slots.
        {u"1 2 3 4 5 6 7 8 9 10 11 12 ", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(os::testing::toUtf8(os::String(c.stored)));
        RecentWaypointSymbols::resetForTesting();
        RecentWaypointSymbols::instance().load(os::String(c.stored));
        EXPECT_EQ(recent(), c.recent);
    }
}

TEST_F(WaypointSymbolList, PickingASymbolPutsItFirstInTheRecentGroup) {
    {
        WaypointSymbolListAdapter list;
        // Without recent symbols there is no recent group.
        ASSERT_GT(list.count(), 0);
        EXPECT_EQ(list.rowGroup(0), 1);
        EXPECT_EQ(list.count(), WaypointSymbolListAdapter::kGroupCount - 1) << "the groups start folded";

        std::int32_t row = rowOf(list, 5, 7);
        ASSERT_GE(row, 0);
        list.addRecent(row);
        EXPECT_EQ(list.rowGroup(0), 0) << "the recent group comes first";
        EXPECT_EQ(recent(), (std::vector<int>{7}));

        // Ten more: the first drops out, the newest is first.
        for (std::uint16_t s : {188, 189, 190, 191, 192, 193, 194, 195, 196, 197}) {
            row = rowOf(list, 11, s);
            ASSERT_GE(row, 0) << s;
            list.addRecent(row);
        }
        EXPECT_EQ(recent(), (std::vector<int>{197, 196, 195, 194, 193, 192, 191, 190, 189, 188}));
        // One of them again: nothing moves.
        list.addRecent(rowOf(list, 11, 192));
        EXPECT_EQ(recent(), (std::vector<int>{197, 196, 195, 194, 193, 192, 191, 190, 189, 188}));
        // The recent group unfolded lists the slots in order.
        const std::int32_t recentRow = 0;
        list.setCurrent(recentRow);
        list.toggleExpanded();
        list.endIteration();
        std::vector<int> listed;
        for (std::int32_t r = 1; r < list.count() && list.rowGroup(r) == 0; ++r)
            listed.push_back(list.rowSymbol(r));
        EXPECT_EQ(listed, recent());
        // A group row has no symbol: nothing is recorded.
        list.addRecent(recentRow);
        EXPECT_EQ(recent().size(), 10u);
    }
    // Kept in the setting when the list goes, each number one higher.
    EXPECT_EQ(os::testing::toUtf8(settings::Settings::instance().SelectWayPointDialog.get()),
              "198 197 196 195 194 193 192 191 190 189 ");
}

TEST_F(WaypointSymbolList, TheSettingIsReadOnceARun) {
    settings::Settings::instance().SelectWayPointDialog.set(os::String(u"5 3 "));
    {
        WaypointSymbolListAdapter list;
        EXPECT_EQ(recent(), (std::vector<int>{4, 2}));
        EXPECT_EQ(list.rowGroup(0), 0);
    }
    // A later list of the run keeps what this run picked, not the stored text.
    settings::Settings::instance().SelectWayPointDialog.set(os::String(u"9 "));
    WaypointSymbolListAdapter again;
    EXPECT_EQ(recent(), (std::vector<int>{4, 2}));
}

}  // namespace
}  // namespace screens
