// The "By Address" screen drawn with the default skin at 800 x 480 and saved
// as PNGs to be looked at, in one modal run driven by the on-screen
// keyboard's keys and taps: the form with a country and a city chosen
// (address_search_form.png), the street list after typing part of a German
// street name (address_search_streets.png), the form with the street
// (address_search_street_chosen.png) and its buildings after a typed house
// number (address_search_buildings.png); the house chosen ends the run and
// is shown, and the screen opened again shows every choice
// (address_search_restored.png).  Rows are chosen by taps where they are drawn, names typed on the
// lists' on-screen keyboards.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "base/system/Functor.h"
#include "base/testing/Printers.h"
#include "base/threads/Thread.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/search/AddressSearchDlg.h"
#include "screens/testing/AddressFakes.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"
#include "ui/testing/FakeDialogTimers.h"

namespace screens {
namespace {

constexpr std::int32_t kAddressLookWidth = 800;
constexpr std::int32_t kAddressLookHeight = 480;
constexpr graphics::Color kAddressLookBlank = 0xFF00FF00u;

class AddressLookStep final : public os::Functor {
public:
    void invoke(std::int32_t, std::intptr_t) override { step(); }
    std::function<void()> step;
};

class AddressSearchLook : public skin::testing::DefaultSkinLook {
protected:
    AddressSearchLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kAddressLookWidth, kAddressLookHeight) {
        os::Thread::isMainThread();
        app_.host().start();
    }
    void SetUp() override {
        DefaultSkinLook::SetUp();
        app::testing::freshSettings();
        app::testing::bringUp(nativeWindow_, app_.host().pump(), kAddressLookWidth, kAddressLookHeight);
        settings::Settings::instance().MapLanguage.set(testing::kGerman);
        map::MapObject& germany = atlas_.add(map::MapObject::kCountry, nullptr, u"Deutschland", u"Germany");
        atlas_.setFormat(germany, 0x00F);
        map::MapObject& town = atlas_.add(map::MapObject::kCity, &germany, u"Altenbrück", u"", {5000, 6000});
        for (const char16_t* name : {u"Hauptstraße", u"Hafenweg", u"Am \x1EHag\x1Fweg", u"Lindenallee",
                                     u"Mühlengasse", u"Schillerplatz"}) {
            map::MapObject& street = atlas_.add(map::MapObject::kStreet, &town, name, u"", {5010, 6010});
            if (name[0] == u'H' && name[1] == u'a' && name[2] == u'u') main_ = &street;
        }
        atlas_.addBuilding(*main_, u"Rathaus", {5011, 6011}, u"Hauptstraße 1, Altenbrück");
        for (std::uint32_t n : {3u, 5u, 7u, 15u, 51u}) atlas_.addNumberedHouse(*main_, n, {5020, 6020});
        atlas_.addCrossing(*main_, u"Lindenallee", {5050, 6050});
        // A country and a town chosen before.
        AddressSearchDlg earlier(atlas_, presenter_, false);
        pickIn(earlier, 1, &germany);
        pickIn(earlier, 4, &town);
    }
    void TearDown() override {
        app::testing::dropSettings();
        DefaultSkinLook::TearDown();
    }

    static void pickIn(AddressSearchDlg& dialog, std::int32_t row, map::MapObject* object) {
        dialog.openRow(row);
        NameCursorAdapter* model = dialog.levelList(row - 1)->nameModel();
        for (std::int32_t i = 0; model->rowObject(i) != nullptr; ++i)
            if (model->rowObject(i) == object) return dialog.itemChosen(row, i);
    }
    graphics::Painter drawAddress(ui::BaseDlg& dialog, const std::string& name) {
        graphics::Painter picture(graphics::Argb32, kAddressLookWidth, kAddressLookHeight);
        picture.fillRect(graphics::Rect(0, 0, kAddressLookWidth, kAddressLookHeight), kAddressLookBlank);
        dialog.paint(picture);
        graphics::testing::saveForLooking(picture, name);
        return picture;
    }
    // Draws the dialog unseen, so that its widgets stand where a person sees them.
    static void layOut(AddressSearchDlg& dialog) {
        graphics::Painter picture(graphics::Argb32, kAddressLookWidth, kAddressLookHeight);
        dialog.paint(picture);
    }
    // A finger down and up in the middle of a widget, drawn where it is now.
    void tap(AddressSearchDlg& dialog, ui::Widget* widget) {
        layOut(dialog);
        const graphics::Rect b = widget->bounds();
        const std::int32_t x = (b.x0 + b.x1) / 2;
        const std::int32_t y = (b.y0 + b.y1) / 2;
        dialog.pointerDown(x, y);
        dialog.pointerUp(x, y);
    }
    // Keys of the list's own on-screen keyboard.
    static void typeKeys(ui::ListWidgetBase& list, const std::u16string& keys) {
        for (char16_t c : keys) list.onKeyboardKey(1, os::String(std::u16string(1, c).c_str()), nullptr);
    }
    // A tap on the first row of the list's page of rows.
    void tapFirstRow(AddressSearchDlg& dialog, ui::ListWidgetBase& list) {
        list.showListPage(false);
        layOut(dialog);
        ui::ListView& view = *list.listView();
        ASSERT_GT(view.heightsBelow().size(), 0u);
        const std::int32_t x = view.x() + view.width() / 2;
        const std::int32_t y = view.y() + view.heightsBelow()[0] / 2;
        dialog.pointerDown(x, y);
        dialog.pointerUp(x, y);
    }

    ui::testing::FakeDialogTimers timers_;
    app::testing::FakeNativeWindow nativeWindow_{kAddressLookWidth, kAddressLookHeight};
    app::testing::FakeDisplay display_{nativeWindow_,
                                       {kAddressLookWidth, kAddressLookHeight, 160},
                                       app::Display::kFormat32};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::PageTestApplication app_;
    testing::FakeAddressAtlas atlas_;
    testing::RecordingPresenter presenter_;
    map::MapObject* main_ = nullptr;
};

TEST_F(AddressSearchLook, StreetThenHouseNumberShowsTheHouse) {
    AddressSearchDlg dialog(atlas_, presenter_, false);
    std::string streetRow, firstStreet;
    bool closedByChoice = false;
    std::int32_t streetRows = 0;
    AddressLookStep step;
    step.step = [&] {
        dialog.setScreenSize(kAddressLookWidth, kAddressLookHeight);
        drawAddress(dialog, "address_search_form");
        tap(dialog, dialog.formRow(6));
        SearchResultList& streets = *dialog.levelList(5);
        typeKeys(streets, u"Ha");
        streetRows = streets.nameModel()->count();
        firstStreet = os::testing::toUtf8(streets.nameModel()->rowTexts(*streets.currentObject()).main);
        streets.showListPage(false);
        drawAddress(dialog, "address_search_streets");
        typeKeys(streets, u"u");
        tapFirstRow(dialog, streets);
        streetRow = os::testing::toUtf8(dialog.formRow(6)->firstLine());
        drawAddress(dialog, "address_search_street_chosen");
        tap(dialog, dialog.formRow(7));
        typeKeys(*dialog.streetObjectList(), u"5");
        dialog.streetObjectList()->showListPage(false);
        drawAddress(dialog, "address_search_buildings");
        tapFirstRow(dialog, *dialog.streetObjectList());
        closedByChoice = dialog.closed;
    };
    // Whatever the steps met, the run ends.
    AddressLookStep ending;
    ending.step = [&] { dialog.closed = true; };
    const std::int32_t id = app_.registerMessage(&step);
    const std::int32_t end = app_.registerMessage(&ending);
    app_.postMessage(id, 0);
    app_.postMessage(end, 0);
    app_.runModal(&dialog);
    std::int32_t unbind = id;
    app_.unregisterMessage(unbind);
    unbind = end;
    app_.unregisterMessage(unbind);

    EXPECT_EQ(streetRows, 3) << "Hauptstraße, Hafenweg and Am Hagweg begin a word with Ha";
    EXPECT_FALSE(firstStreet.empty());
    EXPECT_EQ(streetRow, "Hauptstraße");
    EXPECT_TRUE(closedByChoice) << "the house chosen ends the run";
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(os::testing::toUtf8(presenter_.shown[0].name), "5");
    EXPECT_EQ(presenter_.shown[0].point, (os::Point{5020, 6020}));

    // Opened again, the form shows every choice, the house among them.
    AddressSearchDlg again(atlas_, presenter_, false);
    again.setScreenSize(kAddressLookWidth, kAddressLookHeight);
    drawAddress(again, "address_search_restored");
    EXPECT_EQ(os::testing::toUtf8(again.formRow(7)->firstLine()), "5");
    EXPECT_FALSE(again.formRow(7)->iconButton()->isHidden());
}

}  // namespace
}  // namespace screens
