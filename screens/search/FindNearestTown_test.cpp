// The nearest-places list over the demo town's atlas, as the program opens
// it: "Food" near a point lists the town's restaurants and cafes nearest
// first, and typing the start of a name narrows the list to the places
// whose names hold it (find_nearest_town.png and find_nearest_town_typed.png
// in the look folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/system/Geo.h"
#include "base/testing/TempFolder.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/search/FindNearestDlg.h"
#include "screens/search/SearchAreaMenu.h"
#include "screens/testing/PoiFilterFixture.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"
#include "ui/core/UIEvent.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListWidget.h"

namespace screens {
namespace {

constexpr std::int32_t kFood = 19;

class NearestOnTheTown : public testing::PoiFilterFixture {
protected:
    static void SetUpTestSuite() {
        model_ = new map::demo::Model(map::demo::generateTown(1));
        folder_ = new os::testing::TempFolder("nearest-town");
        const std::string atlasFolder = folder_->path() + "/atlas";
        // The places are the classic map's.
        std::vector<map::demo::AtlasFile> maps;
        maps.emplace_back(map::demo::classicMapFileName(0, model_->towns.size()),
                          map::demo::writeClassicMap(*model_, 0));
        map::demo::writeDemoAtlas(maps, atlasFolder);
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete model_;
    }
    void SetUp() override {
        PoiFilterFixture::SetUp();
        // The keyboard takes its height from the screen.
        app_.setScreenMode(kWidth, kHeight, 1);
        // Opened after the fixture chose its device root: the atlas takes
        // the folder's parent as its own while it lives.
        atlas_ = new map::demo::OpenedDemoAtlas(folder_->path() + "/atlas");
        // The town map's own language, which its name index holds.
        settings::Settings::instance().MapLanguage.set(map::demo::kGerman);
        map::Map::setCurrentMap(&atlas_->atlas());
        const map::demo::Node& centre = model_->towns[0].centre;
        SearchArea::center = {centre.x, centre.y};
    }
    void TearDown() override {
        map::Map::setCurrentMap(nullptr);
        delete atlas_;
        atlas_ = nullptr;
        PoiFilterFixture::TearDown();
    }

    // The town's food places, nearest to the search center first.
    static std::vector<std::pair<float, std::u16string>> foodPlaces() {
        map::ObjectTypeSet food;
        search::PoiCategories::instance().fillTypeSet(kFood, food);
        std::vector<std::pair<float, std::u16string>> out;
        for (const map::demo::Poi& poi : model_->pois) {
            if (!food.contains(0,
                               static_cast<std::uint16_t>(map::demo::poiCategoryType(poi.category).typeCode)))
                continue;
            const map::demo::Node& n = model_->nodes[poi.node];
            out.emplace_back(os::geo::distance({n.x, n.y}, SearchArea::center), poi.name.de);
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }
    struct Row {
        std::string name;
        float distance;
    };
    static std::vector<Row> allRows(FindNearestDlg& dialog) {
        dialog.adapter().ensureRows(1000);
        std::vector<Row> out;
        map::ObjectInfo info;
        for (std::int32_t row = 0; dialog.adapter().itemOf(row, info); ++row) {
            const os::String name = info.names.get(map::demo::kGerman);
            out.push_back({text(name.isEmpty() ? info.name : name), dialog.adapter().distanceOf(row).first});
        }
        return out;
    }
    static void typeText(FindNearestDlg& dialog, const std::u16string& typed) {
        for (char16_t c : typed) {
            ui::UIEvent event(ui::UIEvent::kClick);
            dialog.list().onKeyboardKey(ui::kKeyChar, os::String::fromChar(c), &event);
        }
    }

    static map::demo::Model* model_;
    static os::testing::TempFolder* folder_;
    static map::demo::OpenedDemoAtlas* atlas_;
};

map::demo::Model* NearestOnTheTown::model_ = nullptr;
os::testing::TempFolder* NearestOnTheTown::folder_ = nullptr;
map::demo::OpenedDemoAtlas* NearestOnTheTown::atlas_ = nullptr;

TEST_F(NearestOnTheTown, FoodNearThePointListsTheRestaurantsByDistanceAndNarrowsOnTypedText) {
    const std::vector<std::pair<float, std::u16string>> expected = foodPlaces();
    ASSERT_GE(expected.size(), 3u) << "the town has too few food places to tell an order";

    FindNearestDlg dialog(kFood, 0);
    dialog.setScreenSize(kWidth, kHeight);
    timers_.advance(10);
    EXPECT_FALSE(dialog.searching());
    EXPECT_GE(dialog.adapter().count(), 5) << "a first screen of rows";
    draw(dialog, "find_nearest_town");

    const std::vector<Row> rows = allRows(dialog);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_NEAR(rows[i].distance, expected[i].first, 1.0f);
        if (i > 0) {
            EXPECT_GE(rows[i].distance, rows[i - 1].distance);
        }
    }
    std::vector<std::string> expectedNames, rowNames;
    for (const auto& e : expected) expectedNames.push_back(text(os::String(e.second.c_str())));
    for (const Row& r : rows) rowNames.push_back(r.name);
    std::sort(expectedNames.begin(), expectedNames.end());
    std::sort(rowNames.begin(), rowNames.end());
    EXPECT_EQ(rowNames, expectedNames);

    // Part of the nearest place's name: the list keeps only the names that
    // hold it, nearest first.
    const std::u16string typed = expected.front().second.substr(0, 3);
    typeText(dialog, typed);
    EXPECT_TRUE(dialog.searching());
    timers_.advance(10);
    const std::vector<Row> narrowed = allRows(dialog);
    ASSERT_FALSE(narrowed.empty());
    EXPECT_LT(narrowed.size(), rows.size());
    EXPECT_EQ(narrowed.front().name, text(os::String(expected.front().second.c_str())));
    std::string lowered = text(os::String(typed.c_str()));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), ::tolower);
    for (const Row& r : narrowed) {
        std::string name = r.name;
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        EXPECT_NE(name.find(lowered), std::string::npos) << r.name;
    }
    EXPECT_EQ(text(dialog.list().listField()->counter()->text()), std::to_string(narrowed.size()));
    draw(dialog, "find_nearest_town_typed");
}

}  // namespace
}  // namespace screens
