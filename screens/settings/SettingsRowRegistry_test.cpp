// The row registry: a place builds the row its page's neighbour registered,
// on the column it is given; an empty place, or another page's place, builds
// nothing, and a later registration replaces an earlier one.
#include "screens/settings/SettingsRowRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ui/testing/TestWidget.h"

namespace screens {
namespace {

TEST(SettingsRowRegistry, EachPlaceBuildsItsOwnRowOnTheColumn) {
    SettingsRowRegistry rows;
    ui::testing::TestWidget column(nullptr, "column");
    std::string built;
    auto factory = [&](const char* name) {
        return [&built, name](ui::Widget& parent) -> ui::Widget* {
            built += name;
            return new ui::testing::TestWidget(&parent, name);
        };
    };
    rows.add(SettingsRowPage::kSystem, 1, factory("gps,"));
    rows.add(SettingsRowPage::kSystem, 4, factory("audio,"));
    rows.add(SettingsRowPage::kOnlineServices, 4, factory("early,"));
    rows.add(SettingsRowPage::kOnlineServices, 4, factory("traffic,"));
    rows.add(SettingsRowPage::kOnlineServices, 7, [](ui::Widget&) -> ui::Widget* { return nullptr; });
    struct Case {
        SettingsRowPage page;
        std::int32_t place;
        bool row;
        const char* built;
    };
    const Case cases[] = {
        {SettingsRowPage::kSystem, 1, true, "gps,"},
        {SettingsRowPage::kSystem, 4, true, "audio,"},
        {SettingsRowPage::kOnlineServices, 4, true, "traffic,"},
        // The factory that could make nothing, an empty place, and the same
        // place on the other page.
        {SettingsRowPage::kOnlineServices, 7, false, ""},
        {SettingsRowPage::kSystem, 2, false, ""},
        {SettingsRowPage::kOnlineServices, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        built.clear();
        const std::uint32_t before = column.childCount();
        ui::Widget* row = rows.make(c.page, c.place, column);
        EXPECT_EQ(row != nullptr, c.row);
        EXPECT_EQ(built, c.built);
        EXPECT_EQ(column.childCount(), before + (c.row ? 1u : 0u));
        if (row != nullptr) {
            EXPECT_EQ(row->parent(), &column);
        }
    }
    rows.add(SettingsRowPage::kSystem, 1, {});
    EXPECT_FALSE(rows.has(SettingsRowPage::kSystem, 1)) << "an empty factory empties the place";
    EXPECT_TRUE(rows.has(SettingsRowPage::kSystem, 4));
    rows.clear();
    EXPECT_FALSE(rows.has(SettingsRowPage::kSystem, 4));
}

}  // namespace
}  // namespace screens
