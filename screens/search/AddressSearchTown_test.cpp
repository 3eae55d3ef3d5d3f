// The "By Address" screen over the demo town's atlas as the Find menu opens
// it, in one modal run driven by taps and the lists' on-screen keyboards:
// the country and the town are chosen, part of a German street name is
// typed, the street taken and one of its house numbers typed and tapped.
// That building is shown on the map and recorded in the search history.
// The building list is saved for looking (address_search_town_buildings.png),
// and a street the town lacks shows that nothing was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/Functor.h"
#include "base/testing/Printers.h"
#include "base/testing/TempFolder.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/objects/MapObject.h"
#include "screens/search/AddressSearchDlg.h"
#include "screens/testing/FakeCardServices.h"
#include "screens/testing/PageFixture.h"
#include "search/history/HistoryItem.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"
#include "ui/core/Toolkit.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

constexpr std::int32_t kTownLookWidth = 800;
constexpr std::int32_t kTownLookHeight = 480;
constexpr graphics::Color kTownLookBlank = 0xFF00FF00u;

std::string townText(const os::String& text) { return os::testing::toUtf8(text); }
std::string townText(const std::u16string& text) { return os::testing::toUtf8(os::String(text.c_str())); }

class TownAddressStep final : public os::Functor {
public:
    void invoke(std::int32_t, std::intptr_t) override { step(); }
    std::function<void()> step;
};

// A numbered building of the town and its street.
struct TownHouse {
    const map::demo::Street* street = nullptr;
    const map::demo::Building* building = nullptr;
};

class AddressSearchOnTheTown : public skin::testing::DefaultSkinLook {
protected:
    static void SetUpTestSuite() {
        model_ = new map::demo::Model(map::demo::generateTown(1));
        folder_ = new os::testing::TempFolder("address-town");
        map::demo::writeDemoAtlas(map::demo::demoAtlasMaps(*model_, 1), folder_->path() + "/atlas");
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete model_;
    }

    AddressSearchOnTheTown() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kTownLookWidth, kTownLookHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kTownLookWidth, kTownLookHeight);
        app_.setScreenMode(kTownLookWidth, kTownLookHeight, 1);
        settings::Settings::instance().MapLanguage.set(map::demo::kGerman);
        // Opened after the fixture chose its device root: the atlas takes
        // the folder's parent as its own while it lives.
        atlas_ = new map::demo::OpenedDemoAtlas(folder_->path() + "/atlas");
        map::Map::setCurrentMap(&atlas_->atlas());
    }
    void TearDown() override {
        map::Map::setCurrentMap(nullptr);
        delete atlas_;
        atlas_ = nullptr;
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    // A building with a house number on a street whose German name has
    // five letters or more.
    static TownHouse numberedHouse() {
        for (const map::demo::Building& b : model_->buildings) {
            if (!b.street || b.number.empty() || *b.street >= model_->streets.size()) continue;
            const map::demo::Street& s = model_->streets[*b.street];
            if (s.name.de.size() >= 5 && s.town == 0) return {&s, &b};
        }
        return {};
    }
    static bool insideOutline(const map::demo::Building& b, const os::Point& p) {
        std::int64_t x0 = std::numeric_limits<std::int64_t>::max(), y0 = x0;
        std::int64_t x1 = std::numeric_limits<std::int64_t>::min(), y1 = x1;
        for (std::uint32_t n : b.outline) {
            const map::demo::Node& node = model_->nodes[n];
            x0 = std::min<std::int64_t>(x0, node.x);
            y0 = std::min<std::int64_t>(y0, node.y);
            x1 = std::max<std::int64_t>(x1, node.x);
            y1 = std::max<std::int64_t>(y1, node.y);
        }
        // The map stores coordinates a little coarser than the model.
        constexpr std::int64_t kSlack = 4;
        return p.x >= x0 - kSlack && p.x <= x1 + kSlack && p.y >= y0 - kSlack && p.y <= y1 + kSlack;
    }

    static AddressSearchDlg* shownDialog() {
        return dynamic_cast<AddressSearchDlg*>(ui::Toolkit::topWindow());
    }
    // Draws the dialog unseen, so that its widgets stand where a person sees them.
    static void layOutTown(AddressSearchDlg& dialog) {
        graphics::Painter picture(graphics::Argb32, kTownLookWidth, kTownLookHeight);
        dialog.paint(picture);
    }
    static void drawTown(AddressSearchDlg& dialog, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kTownLookWidth, kTownLookHeight);
        picture.fillRect(graphics::Rect(0, 0, kTownLookWidth, kTownLookHeight), kTownLookBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
    }
    static void tapWidget(AddressSearchDlg& dialog, ui::Widget* widget) {
        layOutTown(dialog);
        const graphics::Rect b = widget->bounds();
        dialog.pointerDown((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
        dialog.pointerUp((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    }
    static void typeOn(ui::ListWidgetBase& list, const std::u16string& keys) {
        for (char16_t c : keys) list.onKeyboardKey(1, os::String(std::u16string(1, c).c_str()), nullptr);
    }
    // A tap on row i of the list's page of rows; false when the page shows
    // fewer rows.
    static bool tapRow(AddressSearchDlg& dialog, ui::ListWidgetBase& list, std::size_t i) {
        list.showListPage(false);
        layOutTown(dialog);
        ui::ListView& view = *list.listView();
        const auto& below = view.heightsBelow();
        if (i >= below.size()) return false;
        const std::int32_t top = i == 0 ? 0 : below[i - 1];
        const std::int32_t x = view.x() + view.width() / 2;
        const std::int32_t y = view.y() + (top + below[i]) / 2;
        dialog.pointerDown(x, y);
        dialog.pointerUp(x, y);
        return true;
    }
    // Runs the Find menu's screen; step sees it once it is up, then the run ends.
    bool runScreen(const std::function<void(AddressSearchDlg&)>& steps) {
        TownAddressStep step;
        step.step = [&] {
            if (AddressSearchDlg* dialog = shownDialog()) {
                dialog->setScreenSize(kTownLookWidth, kTownLookHeight);
                steps(*dialog);
            } else {
                ADD_FAILURE() << "the address screen is not on top";
            }
        };
        TownAddressStep ending;
        ending.step = [] {
            if (AddressSearchDlg* dialog = shownDialog()) dialog->closed = true;
        };
        const std::int32_t id = app_.registerMessage(&step);
        const std::int32_t end = app_.registerMessage(&ending);
        app_.postMessage(id, 0);
        app_.postMessage(end, 0);
        const bool result = AddressSearchDlg::run();
        std::int32_t unbind = id;
        app_.unregisterMessage(unbind);
        unbind = end;
        app_.unregisterMessage(unbind);
        return result;
    }
    // Chooses the town's country and the town by tapping their first rows.
    void chooseTown(AddressSearchDlg& dialog) {
        tapWidget(dialog, dialog.formRow(1));
        ASSERT_TRUE(tapRow(dialog, *dialog.levelList(0), 0)) << "no country listed";
        ASSERT_NE(dialog.levelObject(0), nullptr);
        ASSERT_TRUE(dialog.levelAvailable(3));
        tapWidget(dialog, dialog.formRow(4));
        SearchResultList& towns = *dialog.levelList(3);
        typeOn(towns, model_->towns[0].name.de.substr(0, 3));
        ASSERT_TRUE(tapRow(dialog, towns, 0)) << "no town listed";
        ASSERT_NE(dialog.levelObject(3), nullptr);
        EXPECT_EQ(townText(dialog.levelObject(3)->nameInLanguage(map::demo::kGerman)),
                  townText(model_->towns[0].name.de));
    }

    static map::demo::Model* model_;
    static os::testing::TempFolder* folder_;
    map::demo::OpenedDemoAtlas* atlas_ = nullptr;
    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kTownLookWidth, kTownLookHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kTownLookWidth, kTownLookHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
    testing::FakePointDialogs shownOnMap_;
};

map::demo::Model* AddressSearchOnTheTown::model_ = nullptr;
os::testing::TempFolder* AddressSearchOnTheTown::folder_ = nullptr;

TEST_F(AddressSearchOnTheTown, AStreetTypedInPartAndAHouseNumberShowTheBuilding) {
    const TownHouse house = numberedHouse();
    ASSERT_NE(house.building, nullptr) << "the demo town has no numbered building on a named street";
    const std::u16string& streetName = house.street->name.de;
    const std::u16string& number = house.building->number;

    std::string streetRow;
    std::int32_t typedLetters = 0;
    bool houseListed = false;
    bool closedByChoice = false;
    const bool result = runScreen([&](AddressSearchDlg& dialog) {
        chooseTown(dialog);
        if (HasFatalFailure()) return;
        tapWidget(dialog, dialog.formRow(6));
        SearchResultList& streets = *dialog.levelList(5);
        // Letters of the German name, as stored, until the street leads the list.
        for (char16_t c : streetName) {
            typeOn(streets, std::u16string(1, c));
            ++typedLetters;
            map::MapObject* first = streets.nameModel()->rowObject(0);
            if (typedLetters >= 4 && first != nullptr &&
                first->nameInLanguage(map::demo::kGerman).equals(os::String(streetName.c_str())))
                break;
        }
        ASSERT_TRUE(tapRow(dialog, streets, 0));
        streetRow = townText(dialog.formRow(6)->firstLine());

        tapWidget(dialog, dialog.formRow(7));
        ui::FilteredListWidget& buildings = *dialog.streetObjectList();
        typeOn(buildings, number);
        buildings.showListPage(false);
        drawTown(dialog, "address_search_town_buildings");
        AddressItemList& items = dialog.streetObjectModel();
        for (std::int32_t i = 0; i < items.count(); ++i) {
            os::String main, second;
            items.rowTexts(i, main, second);
            if (!main.equals(os::String(number.c_str()))) continue;
            houseListed = tapRow(dialog, buildings, static_cast<std::size_t>(i));
            break;
        }
        closedByChoice = dialog.closed;
    });

    EXPECT_EQ(streetRow, townText(streetName)) << "after " << typedLetters << " letters";
    ASSERT_TRUE(houseListed) << "house number " << townText(number) << " is not listed";
    EXPECT_TRUE(closedByChoice) << "the house chosen ends the run";
    EXPECT_TRUE(result);

    // On the map: the building's own point, in its outline.
    ASSERT_EQ(shownOnMap_.shown.size(), 1u);
    const os::Point at = shownOnMap_.shown[0].position;
    EXPECT_TRUE(insideOutline(*house.building, at)) << at.x << "," << at.y;

    // In the history: the street with the house number, at that point.
    search::HistoryList history;
    search::SearchHistory::load(&history, nullptr);
    ASSERT_EQ(history.size(), 1u);
    // The street as the map reads it, in either of its names.
    const std::string name = townText(history[0]->name.text());
    EXPECT_TRUE(name.find(townText(streetName)) != std::string::npos ||
                name.find(townText(house.street->name.en)) != std::string::npos)
        << name;
    // The house number is a word of its own there ("2, Sun Street").
    const std::string numberText = townText(number);
    bool numberWord = false;
    std::string word;
    for (char c : name + " ") {
        if (c != ' ' && c != ',') {
            word += c;
            continue;
        }
        numberWord = numberWord || word == numberText;
        word.clear();
    }
    EXPECT_TRUE(numberWord) << name << " does not hold house number " << numberText;
    EXPECT_EQ((os::Point{history[0]->x, history[0]->y}), at);
}

TEST_F(AddressSearchOnTheTown, AStreetOrHouseTheTownLacksIsNotFound) {
    const TownHouse house = numberedHouse();
    ASSERT_NE(house.building, nullptr);
    std::string streetsEmpty, housesEmpty;
    std::int32_t streetRows = -1, houseRows = -1;
    runScreen([&](AddressSearchDlg& dialog) {
        chooseTown(dialog);
        if (HasFatalFailure()) return;
        tapWidget(dialog, dialog.formRow(6));
        SearchResultList& streets = *dialog.levelList(5);
        typeOn(streets, u"Qxz");
        streetRows = streets.nameModel()->count();
        streetsEmpty = townText(streets.nameModel()->emptyText());

        // The street exists; a house number it lacks does not.
        streets.setSearchText(os::String(house.street->name.de.c_str()));
        for (std::int32_t i = 0; streets.nameModel()->rowObject(i) != nullptr; ++i) {
            if (!streets.nameModel()
                     ->rowObject(i)
                     ->nameInLanguage(map::demo::kGerman)
                     .equals(os::String(house.street->name.de.c_str())))
                continue;
            dialog.itemChosen(6, i);
            break;
        }
        ASSERT_NE(dialog.levelObject(5), nullptr);
        tapWidget(dialog, dialog.formRow(7));
        typeOn(*dialog.streetObjectList(), u"9999");
        houseRows = dialog.streetObjectModel().count();
        housesEmpty = townText(dialog.streetObjectModel().emptyText());
    });
    EXPECT_EQ(streetRows, 0);
    EXPECT_EQ(streetsEmpty, "No items found: 'Qxz'");
    EXPECT_EQ(houseRows, 0);
    EXPECT_EQ(housesEmpty, "No items found: '9999'");
    EXPECT_TRUE(shownOnMap_.shown.empty());
}

}  // namespace
}  // namespace screens
