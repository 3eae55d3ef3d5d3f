// The "By Address" screen over a fake atlas: the levels a country's format
// value shows, a city without streets taken at once, a building found by
// its house number and restored by it, the street's handle kept in
// 2,048-byte chunks, stored records that do not read, a stored level that
// no longer restores, the 180th meridian, the pick for a central point,
// the map closing under the screen, and Back.
#include "screens/search/AddressSearchDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/diagnostics/DiagnosticCounters.h"
#include "base/testing/Printers.h"
#include "map/formats/objects/MapObject.h"
#include "screens/testing/AddressFakes.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/lists/ListView.h"
#include "ui/lists/ListWidget.h"

namespace screens {
namespace {

using testing::FakeAddressAtlas;
using testing::kGerman;
using testing::RecordingPresenter;

// Turns the program's strings into UTF-8 so that expectations can be plain literals. Literals with
// letters such as ß or ü match only while this source is compiled as UTF-8.
std::string addressUtf8(const os::String& text) { return os::testing::toUtf8(text); }

// Checks the three masks and the levels they give. The masks alone would not show that level 0 and
// level 5 are there even for a format of 0.
TEST(AddressMasks, FollowTheFormatNibbles) {
    struct Case {
        std::uint32_t format;
        std::int32_t present, visible, skippable;
        std::vector<std::int32_t> levels;  // available among 0 to 6
    };
    // Traced for 0x36D: present is 0xD; the middle nibble 6 leaves 0xD & 6 = 4, so only level 3
    // (bit 2) shows; the top nibble 3 leaves 0xD & ~3 = 0xC to skip. In 0x1A6 the middle nibble
    // 0xA also names level 4, but 6 & 0xA = 2 drops it because that level is not present.
    const Case cases[] = {
        // Zero nibbles 1 and 2: visible and required default to the city.
        {0x00F, 0xF, 0x4, 0xB, {0, 3, 5}},          {0x000, 0x0, 0x0, 0x0, {0, 5}},
        {0x0FF, 0xF, 0xF, 0xB, {0, 1, 2, 3, 4, 5}}, {0x36D, 0xD, 0x4, 0xC, {0, 3, 5}},
        {0xF5F, 0xF, 0x5, 0x0, {0, 1, 3, 5}},       {0x1A6, 0x6, 0x2, 0x6, {0, 2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const AddressMasks m = AddressMasks::fromFormat(c.format);
        EXPECT_EQ(m.present, c.present);
        EXPECT_EQ(m.visible, c.visible);
        EXPECT_EQ(m.skippable, c.skippable);
        std::vector<std::int32_t> levels;
        // Runs one past the street level on purpose, so that a level beyond 5 reported as
        // available would appear in the list and fail the comparison.
        for (std::int32_t level = 0; level <= 6; ++level)
            if (m.available(level)) levels.push_back(level);
        EXPECT_EQ(levels, c.levels);
    }
    // Unknown masks offer the country and the street only.
    std::vector<std::int32_t> levels;
    // The unknown value -1 has every bit set, so a bare bit test would offer levels 1 to 4 as
    // well. This loop holds available() to treating unknown masks as a case of their own.
    for (std::int32_t level = 0; level <= 6; ++level)
        if (AddressMasks{}.available(level)) levels.push_back(level);
    EXPECT_EQ(levels, (std::vector<std::int32_t>{0, 5}));
}

// The small atlas shared by the dialog tests. What it leaves out matters as much as what it holds:
// Kleindorf has no streets, Stiller Weg has neither buildings nor crossings, and three houses on
// Hauptstraße have only a number. Adding such objects here would change what several tests prove.
class AddressSearchTest : public testing::PageFixture {
protected:
    AddressSearchTest() {
        // The expected texts are the German names, such as Deutschland and not Germany, so the map
        // language is set before any dialog is built.
        settings::Settings::instance().MapLanguage.set(kGerman);
        germany_ = &atlas_.add(map::MapObject::kCountry, nullptr, u"Deutschland", u"Germany");
        // 0x00F makes all four middle levels present but shows only the city, so the form offers
        // rows 1, 4 and 6 to 8. A test that needs the region or parish row has to set another
        // format.
        atlas_.setFormat(*germany_, 0x00F);
        munich_ = &atlas_.add(map::MapObject::kCity, germany_, u"München", u"Munich", {1000, 2000},
                              {900, 1900, 1100, 2100});
        // The position 0,0 makes objectPoint fall back on the bounds, whose center is (10 + 30) /
        // 2 = 20 and (20 + 60) / 2 = 40.
        village_ = &atlas_.add(map::MapObject::kCity, germany_, u"Kleindorf", u"", {0, 0}, {10, 20, 30, 60});
        main_ = &atlas_.add(map::MapObject::kStreet, munich_, u"Hauptstraße", u"", {1010, 2010});
        atlas_.addBuilding(*main_, u"Rathaus", {1011, 2011}, u"Hauptstraße 1, München");
        // The houses stand at x = 1020 + n, so number 5 is at 1025, the point its test expects.
        // The number is cast because an unsigned sum would be a narrowing conversion inside the
        // braces.
        for (std::uint32_t n : {3u, 5u, 7u})
            atlas_.addNumberedHouse(*main_, n, {1020 + std::int32_t(n), 2020});
        atlas_.addCrossing(*main_, u"Lindenweg", {1050, 2050});
        quiet_ = &atlas_.add(map::MapObject::kStreet, munich_, u"Stiller Weg", u"", {1060, 2060});
    }

    // Chooses the object in the list of a form row, as a tap on its row does.
    static void choose(AddressSearchDlg& dialog, std::int32_t row, map::MapObject* object) {
        // A form row r opens page r, whose list belongs to level r - 1; hence the row - 1 below.
        dialog.openRow(row);
        // A fatal assertion leaves only this helper and not the calling test, which goes on and
        // may then report further failures that follow from this one.
        ASSERT_EQ(dialog.currentPage(), row);
        NameCursorAdapter* model = dialog.levelList(row - 1)->nameModel();
        // Walks the rows the list really offers until the null after the last one. An object that
        // is not listed under the current parent therefore fails the test and cannot be chosen by
        // accident.
        for (std::int32_t i = 0; model->rowObject(i) != nullptr; ++i) {
            if (model->rowObject(i) == object) {
                dialog.itemChosen(row, i);
                return;
            }
        }
        FAIL() << "not listed: " << addressUtf8(object->details->name);
    }
    // The row of the first item shown under this text, or -1 when the list ends without it. For a
    // house without a name the text is its number, so "5" finds house 5.
    static std::int32_t itemRow(AddressSearchDlg& dialog, const char* name) {
        AddressItemList& items = dialog.streetObjectModel();
        for (std::int32_t i = 0; items.item(i) != nullptr; ++i)
            if (addressUtf8(items.item(i)->displayName) == name) return i;
        return -1;
    }
    // Country, city and street chosen.
    void chooseStreet(AddressSearchDlg& dialog) {
        // The order matters because each list is a query within the object chosen above it: Munich
        // is listed only under Germany, and Hauptstraße only under Munich. Rows 1, 4 and 6 fill
        // levels 0, 3 and 5.
        choose(dialog, 1, germany_);
        choose(dialog, 4, munich_);
        choose(dialog, 6, main_);
    }

    // The dialogs borrow the atlas and the presenter. Both are fixture members and the dialogs are
    // locals of the test bodies, so they outlive every dialog.
    FakeAddressAtlas atlas_;
    RecordingPresenter presenter_;
    // Plain pointers to objects added to the atlas, which must keep their addresses while tests
    // add more.
    map::MapObject* germany_;
    map::MapObject* munich_;
    map::MapObject* village_;
    map::MapObject* main_;
    map::MapObject* quiet_;
};

TEST_F(AddressSearchTest, FormShowsTheLevelsOfTheCountry) {
    AddressSearchDlg dialog(atlas_, presenter_, false);
    EXPECT_EQ(addressUtf8(dialog.caption()), "By Address");
    EXPECT_EQ(dialog.currentPage(), 0);
    EXPECT_TRUE(dialog.rowEnabled(1));
    // Without a country the masks are unknown and there is nothing to search within, so rows 2 to
    // 8 stay disabled.
    for (std::int32_t r = 2; r <= 8; ++r) {
        EXPECT_FALSE(dialog.rowEnabled(r)) << "no country yet: row " << r;
    }
    EXPECT_EQ(addressUtf8(dialog.formRow(1)->firstLine()), "[Select country]");

    choose(dialog, 1, germany_);
    EXPECT_EQ(dialog.currentPage(), 0) << "a country has levels below";
    EXPECT_EQ(dialog.masks(), AddressMasks::fromFormat(0x00F));
    // Index 0 is row 1. Rows 2, 3 and 5 are the region, parish and district that 0x00F hides; rows
    // 6 to 8 do not depend on the masks and stay visible.
    const bool hidden[] = {false, true, true, false, true, false, false, false};
    for (std::int32_t r = 1; r <= 8; ++r) {
        EXPECT_EQ(dialog.formRow(r)->isHidden(), hidden[r - 1]) << "row " << r;
    }
    EXPECT_EQ(addressUtf8(dialog.formRow(1)->firstLine()), "Deutschland");
    EXPECT_EQ(addressUtf8(dialog.formRow(4)->firstLine()), "[Select city / ZIP]");
    EXPECT_TRUE(dialog.rowEnabled(4));
    // The street row opens with only the country chosen, although the city is not among the
    // skippable levels of 0x00F (0xB lacks bit 2).
    EXPECT_TRUE(dialog.rowEnabled(6));
    EXPECT_FALSE(dialog.rowEnabled(7)) << "no street yet";

    dialog.openRow(4);
    // A list page carries the name of the object it searches within, here the country, because the
    // region and parish between them are hidden.
    EXPECT_EQ(addressUtf8(dialog.caption()), "Deutschland");
    // The city list searches within the country.
    EXPECT_EQ(dialog.levelList(3)->parentObject(), germany_);
    // The title's Back: from a list to the form, from the form out.
    ui::Command click(ui::ClickableImage::kClickCommand, dialog.backButton());
    // The same command is sent twice, and the page that is open decides its effect: from page 4 it
    // returns to page 0, and from page 0 it ends the dialog as rejected.
    dialog.onWidgetCommand(dialog.backButton(), click);
    EXPECT_EQ(dialog.currentPage(), 0);
    EXPECT_FALSE(dialog.closed);
    dialog.onWidgetCommand(dialog.backButton(), click);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.answer, ui::StdDlg::kRejected);
}

TEST_F(AddressSearchTest, ACityWithoutStreetsIsTakenAtOnce) {
    AddressSearchDlg dialog(atlas_, presenter_, false);
    choose(dialog, 1, germany_);
    // With no street to go on to, choosing the city is already the result, and no press of the
    // result button follows. Compare Munich, where the dialog stays open.
    choose(dialog, 4, village_);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].object, village_);
    EXPECT_EQ(addressUtf8(presenter_.shown[0].name), "Kleindorf");
    // Its position has a zero coordinate: the center of its bounds.
    EXPECT_EQ(presenter_.shown[0].point, (os::Point{20, 40}));
    EXPECT_TRUE(dialog.closed);
    // The result flag is set here too, although the dialog was not opened for a pick and the
    // object went to the presenter.
    EXPECT_TRUE(dialog.hasResult());
}

TEST_F(AddressSearchTest, ABuildingIsFoundAndRestoredByItsHouseNumber) {
    using Counters = app::DiagnosticCounters;
    // The counters are global, so values left by earlier tests would satisfy the checks below.
    // After the reset an unused counter reads -1.
    Counters::resetAll();
    {
        AddressSearchDlg dialog(atlas_, presenter_, false);
        chooseStreet(dialog);
        // Each search marks the heap in use when its first rows are there.
        EXPECT_GT(Counters::at(Counters::kFc1sh), 0) << "the city search";
        EXPECT_GT(Counters::at(Counters::kFs1sh), 0) << "the street search";
        EXPECT_EQ(Counters::at(Counters::kFb1sh), -1) << "no building search yet";
        EXPECT_EQ(dialog.currentPage(), 0);
        EXPECT_TRUE(dialog.rowEnabled(7));
        EXPECT_TRUE(dialog.rowEnabled(8));
        dialog.openRow(7);
        EXPECT_GT(Counters::at(Counters::kFb1sh), 0);
        // The keyboard offers what the house numbers and names begin with.
        const ui::CharIndex& letters = dialog.streetObjectList()->letters();
        // One entry for each different beginning: 3, 5 and 7 from the house numbers and a
        // lower-case r from Rathaus.
        EXPECT_EQ(letters.nextLetters, (std::vector<char16_t>{u'3', u'5', u'7', u'r'}));
        EXPECT_EQ(dialog.currentPage(), AddressSearchDlg::kStreetObjectPage);
        EXPECT_EQ(addressUtf8(dialog.caption()), "Hauptstraße");
        const std::int32_t five = itemRow(dialog, "5");
        ASSERT_GE(five, 0) << "a house without a name is listed by its number";
        const StreetItem* item = dialog.streetObjectModel().item(five);
        EXPECT_TRUE(item->numberedHouse);
        EXPECT_EQ(item->info.kind, 2);
        EXPECT_EQ(item->info.typeCode, 19);
        // The list's own activation reaches the screen.
        ui::Command activated(ui::ListView::kActivateCommand, static_cast<std::intptr_t>(five));
        // As the dialog's dispatch hands it on: the value stands in the widget's place.
        dialog.onWidgetCommand(reinterpret_cast<ui::Widget*>(activated.value), activated);
        ASSERT_EQ(presenter_.shown.size(), 1u);
        EXPECT_EQ(addressUtf8(presenter_.shown[0].name), "5");
        EXPECT_EQ(presenter_.shown[0].point, (os::Point{1025, 2020}));
        EXPECT_EQ(presenter_.shown[0].scaleLevel, 14) << "the level of the house's scale";
    }
    const os::ByteBuffer stored = settings::Settings::instance().FindStreetObjectInfo.get();
    const std::optional<StreetObjectRecord> record = StreetObjectRecord::read(stored);
    ASSERT_TRUE(record.has_value());
    // A numbered house takes the long form of the record because its number is stored too; the
    // crossing in a later test takes the short form.
    EXPECT_EQ(stored.size(), StreetObjectRecord::kLongSize);
    EXPECT_EQ(record->houseNumber, 5u);

    AddressSearchDlg again(atlas_, presenter_, false);
    // Fatal, because the next lines read through the optional, which must not be done when it is
    // empty.
    ASSERT_TRUE(again.streetObject().has_value());
    EXPECT_EQ(addressUtf8(again.streetObject()->displayName), "5");
    EXPECT_EQ(addressUtf8(again.formRow(7)->firstLine()), "5");
    EXPECT_EQ(again.levelObject(5), main_);
    EXPECT_EQ(again.levelObject(3), munich_);
}

TEST_F(AddressSearchTest, StreetHandleIsKeptInChunksOf2048Bytes) {
    struct Case {
        std::size_t length;
        std::vector<std::uint32_t> chunks;
    };
    // 5000 splits into 2048 + 2048 + 904, and the exact multiples 2048 and 4096 must not leave
    // bytes in a further chunk. The order counts as well: 2048 comes after 5000 and 100 after
    // 2048, so old bytes left from a longer handle would show up in the sizes.
    const Case cases[] = {
        {5000, {2048, 2048, 904}},
        {2048, {2048, 0, 0}},
        {100, {100, 0, 0}},
        {4096, {2048, 2048, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        atlas_.setHandleLength(*main_, c.length);
        {
            AddressSearchDlg dialog(atlas_, presenter_, false);
            // A street that came back from the settings is not chosen again. The storeState call
            // below then makes sure that its handle is written with this round's length.
            if (dialog.levelObject(5) != main_) chooseStreet(dialog);
            dialog.storeState();
        }
        os::BinaryListSetting& street = settings::Settings::instance().FindPAItemStreet;
        std::vector<std::uint32_t> sizes;
        for (std::uint32_t k = 0; k < street.count(); ++k) sizes.push_back(street.getAt(k).size());
        // Pads to three entries, so a chunk that was removed and one that was left empty compare
        // alike. A list longer than three is not cut and would fail.
        sizes.resize(std::max<std::size_t>(sizes.size(), 3), 0);
        EXPECT_EQ(sizes, c.chunks);
        AddressSearchDlg restored(atlas_, presenter_, false);
        EXPECT_EQ(restored.levelObject(5), main_) << "the chunks join to the whole handle";
    }
}

TEST_F(AddressSearchTest, AStoredRecordThatDoesNotReadIsIgnored) {
    {
        AddressSearchDlg dialog(atlas_, presenter_, false);
        chooseStreet(dialog);
        dialog.openRow(8);
        // Page 7 serves both buildings and crossings; opening row 8 first is what makes it list
        // crossings.
        dialog.itemChosen(AddressSearchDlg::kStreetObjectPage, itemRow(dialog, "Lindenweg"));
    }
    const os::ByteBuffer good = settings::Settings::instance().FindStreetObjectInfo.get();
    // Fatal, because the cases below copy up to 27 bytes out of this buffer and must not read past
    // its end.
    ASSERT_EQ(good.size(), StreetObjectRecord::kShortSize);
    EXPECT_EQ(settings::Settings::instance().FindStreetObjectType.get(), 1);
    {
        // Shows that the undamaged record restores, so a missing street object further down can
        // only come from the damage. The crossing fills row 8 alone, and row 7 keeps its prompt.
        AddressSearchDlg dialog(atlas_, presenter_, false);
        ASSERT_TRUE(dialog.streetObject().has_value());
        EXPECT_EQ(addressUtf8(dialog.formRow(8)->firstLine()), "Lindenweg");
        EXPECT_EQ(addressUtf8(dialog.formRow(7)->firstLine()), "[Select building]");
    }
    struct Case {
        const char* what;
        std::uint32_t length;
        std::size_t at;
        std::uint8_t value;
    };
    // Each case spoils one thing: the length by a single byte, byte 0 of the magic, or the version
    // at byte 4. Offset 99 lies outside the buffer, so the short case overwrites nothing.
    const Case cases[] = {
        {"cut short", 26, 99, 0},
        {"another magic", 27, 0, 0x00},
        {"a later version", 27, 4, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::ByteBuffer bad(c.length, good.data());
        if (c.at < bad.size()) bad.data()[c.at] = c.value;
        // Written anew in each round, so that no case depends on what an earlier dialog left in
        // the setting.
        settings::Settings::instance().FindStreetObjectInfo.set(bad);
        AddressSearchDlg dialog(atlas_, presenter_, false);
        EXPECT_FALSE(dialog.streetObject().has_value());
        EXPECT_EQ(dialog.levelObject(5), main_) << "the levels stay";
    }
}

TEST_F(AddressSearchTest, RestoreStartsFromTheFirstLevelThatDoesNotRestore) {
    {
        AddressSearchDlg dialog(atlas_, presenter_, false);
        chooseStreet(dialog);
    }
    // Only the city fails to come back. The street could still be restored by itself, but it lies
    // below the gap, so level 5 must be empty too and the form asks for the city again.
    atlas_.unrestorable = {munich_};
    AddressSearchDlg dialog(atlas_, presenter_, false);
    EXPECT_EQ(dialog.levelObject(0), germany_);
    EXPECT_EQ(dialog.levelObject(3), nullptr);
    EXPECT_EQ(dialog.levelObject(5), nullptr);
    EXPECT_FALSE(dialog.streetObject().has_value());
    EXPECT_EQ(addressUtf8(dialog.formRow(4)->firstLine()), "[Select city / ZIP]");
}

TEST_F(AddressSearchTest, OneMissingLevelIsToleratedButNotTwo) {
    // Every level shown: region and parish are skipped on the way to the city.
    atlas_.setFormat(*germany_, 0x0FF);
    {
        AddressSearchDlg dialog(atlas_, presenter_, false);
        choose(dialog, 1, germany_);
        // 0x0FF shows all four middle levels and lets levels 1, 2 and 4 be skipped (0xB), which is
        // why the city can be chosen next without a region or parish.
        for (std::int32_t level : {1, 2, 3, 4}) {
            EXPECT_TRUE(dialog.levelAvailable(level)) << level;
        }
        choose(dialog, 4, munich_);
        EXPECT_EQ(dialog.levelObject(3), munich_);
    }
    // On restoring, levels 1 and 2 are both empty before the city. That is one gap too many, so
    // the stored city is dropped although choosing it by hand was allowed.
    AddressSearchDlg twoMissing(atlas_, presenter_, false);
    EXPECT_EQ(twoMissing.levelObject(0), germany_);
    EXPECT_EQ(twoMissing.levelObject(3), nullptr) << "region and parish both missing";

    // Only the parish missing: the city comes back.
    map::MapObject& bavaria = atlas_.add(map::MapObject::kRegion, germany_, u"Bayern");
    // The city list now searches within the region, so Munich has to lie under Bayern to be
    // listed.
    munich_->parent = &bavaria;
    {
        AddressSearchDlg dialog(atlas_, presenter_, false);
        // Starts at the region because the country has already come back from the settings. The
        // parish stays empty and is the single gap that is tolerated.
        choose(dialog, 2, &bavaria);
        choose(dialog, 4, munich_);
    }
    AddressSearchDlg oneMissing(atlas_, presenter_, false);
    EXPECT_EQ(oneMissing.levelObject(1), &bavaria);
    EXPECT_EQ(oneMissing.levelObject(3), munich_);
}

TEST_F(AddressSearchTest, PointsOfLevelObjectsAndThe180thMeridian) {
    struct Case {
        const char* what;
        os::Point position;
        os::Rect bounds;
        bool found;
        os::Point point;
        std::int32_t level;
    };
    const std::int32_t max = FakeAddressAtlas::kMaxScaleLevel;
    // For the plain center, (-5 + 2) / 2 is -1.5 and becomes -1, as integer division cuts toward
    // zero. In the meridian case the left edge is greater than the right: the edges add up to
    // 0x20, half is 0x10, and half a turn (0x40000000) further gives -0x3FFFFFF0.
    const Case cases[] = {
        {"its position", {500, 600}, {0, 0, 0, 0}, true, {500, 600}, -1},
        {"a zero coordinate: the bounds' center", {500, 0}, {-5, 10, 2, 20}, true, {-1, 15}, max},
        {"bounds across the meridian",
         {0, 0},
         {0x3FFFFFF0, 100, -0x3FFFFFD0, 300},
         true,
         {-0x3FFFFFF0, 200},
         max - 2},
        {"all-zero bounds", {0, 7}, {0, 0, 0, 0}, false, {0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map::MapObject& object =
            atlas_.add(map::MapObject::kCity, germany_, u"Ort", u"", c.position, c.bounds);
        os::Point point{0, 0};
        // A start value that no case expects, so that the -1 in the first and last case proves
        // that the function wrote it.
        std::int32_t level = -5;
        EXPECT_EQ(AddressSearchDlg::objectPoint(object, atlas_, point, level), c.found);
        // The point is compared only on success, while the level is checked in every case: it must
        // be -1 when no point is found.
        if (c.found) {
            EXPECT_EQ(point, c.point);
        }
        EXPECT_EQ(level, c.level);
    }
}

TEST_F(AddressSearchTest, APickHandsBackThePointAndTheName) {
    AddressSearchDlg dialog(atlas_, presenter_, true);
    EXPECT_EQ(addressUtf8(dialog.caption()), "Central point");
    choose(dialog, 1, germany_);
    choose(dialog, 4, munich_);
    EXPECT_FALSE(dialog.closed) << "München has streets";
    // The button stands for row 0, the deepest row with an object, which is the city here. The
    // temporary command lives until the end of the full expression and so outlasts the call.
    dialog.onWidgetCommand(dialog.resultButton(), *std::make_unique<ui::Command>(1, dialog.resultButton()));
    ASSERT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.result, 0);
    EXPECT_EQ(dialog.answer, ui::StdDlg::kAccepted);
    EXPECT_TRUE(presenter_.shown.empty()) << "a pick shows nothing on the map";
    EXPECT_EQ(addressUtf8(dialog.resultRecord().name), "München");
    EXPECT_EQ(dialog.resultRecord().position, (os::Point{1000, 2000}));
}

TEST_F(AddressSearchTest, TheMapClosingEndsTheScreen) {
    AddressSearchDlg dialog(atlas_, presenter_, false);
    dialog.openRow(1);
    // Typed text gives the closing something to clear; without it the last check would pass on a
    // list that was empty all along.
    dialog.levelList(0)->setSearchText(os::String(u"Deu"));
    atlas_.closeMap();
    EXPECT_TRUE(dialog.closed);
    // An accepted pick ends with 0 as well, so this value does not tell the two endings apart.
    EXPECT_EQ(dialog.result, 0);
    EXPECT_TRUE(dialog.levelList(0)->searchText().isEmpty());
}

TEST_F(AddressSearchTest, RowsOfNamelessObjectsAndTheStoredPage) {
    map::MapObject& blank = atlas_.add(map::MapObject::kCity, germany_, u"   ");
    // The street keeps the city from being taken at once, as Kleindorf is, so the form stays open
    // to be examined.
    atlas_.add(map::MapObject::kStreet, &blank, u"Feldweg");
    {
        AddressSearchDlg dialog(atlas_, presenter_, false);
        choose(dialog, 1, germany_);
        choose(dialog, 4, &blank);
        // A name of spaces only counts as no name. The city remains the chosen object and the
        // street search still runs within it, but its row shows a substitute text and is disabled.
        EXPECT_EQ(addressUtf8(dialog.formRow(4)->firstLine()), "No city");
        EXPECT_FALSE(dialog.rowEnabled(4));
        dialog.openRow(6);
        dialog.levelList(5)->setSearchText(os::String(u"Feld"));
        dialog.storeState();
        EXPECT_EQ(settings::Settings::instance().FindByAddressPage.get(), 6);
        EXPECT_TRUE(settings::Settings::instance().FindByAddressShowKeyboard.get());
    }
    // The typed texts come back with the levels; the screen opens on the form.
    AddressSearchDlg again(atlas_, presenter_, false);
    // The stored page 6 does not decide where the next dialog opens; that is the form, with the
    // typed text waiting in its list.
    EXPECT_EQ(again.currentPage(), 0);
    EXPECT_EQ(addressUtf8(again.levelList(5)->searchText()), "Feld");
    EXPECT_EQ(again.levelObject(3), &blank);
}

TEST_F(AddressSearchTest, BuildingsOfOneNameAreToldApartByTheirAddress) {
    atlas_.addBuilding(*quiet_, u"Schule", {1, 1}, u"Stiller Weg 2, München");
    atlas_.addBuilding(*quiet_, u"Schule", {2, 2}, u"Stiller Weg 9, München");
    atlas_.addBuilding(*quiet_, u"Kirche", {3, 3}, u"Stiller Weg 4, München");
    // The model works without a dialog, provided the street is set before the first fill.
    AddressItemList items(atlas_, AddressItemList::kBuildings);
    items.setStreet(quiet_);
    ui::CharIndex letters;
    items.fillResults(os::SearchPattern(true), letters, os::String());
    // The second text is the address up to the comma, and it appears only where a neighbouring row
    // has the same name. Both Schule rows get it; Kirche stands alone and gets none.
    const char* expected[][2] = {{"Schule", "Stiller Weg 2"}, {"Schule", "Stiller Weg 9"}, {"Kirche", ""}};
    for (std::int32_t row = 0; row < 3; ++row) {
        os::String main, second;
        items.rowTexts(row, main, second);
        EXPECT_EQ(addressUtf8(main), expected[row][0]);
        EXPECT_EQ(addressUtf8(second), expected[row][1]);
    }
}

TEST_F(AddressSearchTest, StreetObjectListSaysWhatIsMissing) {
    AddressItemList items(atlas_, AddressItemList::kBuildings);
    items.setStreet(quiet_);
    ui::CharIndex letters;
    items.fillResults(os::SearchPattern(true), letters, os::String());
    EXPECT_EQ(addressUtf8(items.emptyText()), "Data about buildings on Stiller Weg street is missing");
    items.setType(AddressItemList::kCrossings);
    // Text and street are the same as in the fill before, and only the type differs. The new
    // message shows that a change of type also makes the list be filled again.
    items.fillResults(os::SearchPattern(true), letters, os::String());
    EXPECT_EQ(addressUtf8(items.emptyText()), "Data about crossings with Stiller Weg street is missing");
    items.setStreet(main_);
    items.setType(AddressItemList::kBuildings);
    // Hauptstraße has buildings but none beginning with 9, so the message names the typed text and
    // does not say that data is missing.
    items.fillResults(os::SearchPattern(os::String(u"9"), true), letters, os::String());
    EXPECT_EQ(addressUtf8(items.emptyText()), "No items found: '9'");
    const std::uint32_t asked = atlas_.itemSearches;
    items.fillResults(os::SearchPattern(os::String(u"9"), true), letters, os::String());
    EXPECT_EQ(atlas_.itemSearches, asked) << "the same text and street ask nothing";
    // The empty pattern differs from the last text, so the map is asked again, and the name passed
    // in moves the selection to house 7 instead of the first row.
    items.fillResults(os::SearchPattern(true), letters, os::String(u"7"));
    EXPECT_EQ(addressUtf8(items.item(items.selectedRow())->displayName), "7");
}

// Static storage, because the message hook is a plain function pointer and has no other way to
// hand its texts to the test.
std::vector<std::string>& addressWarnings() {
    static std::vector<std::string> told;
    return told;
}

bool keepAddressWarning(const os::String&, const os::String& text) {
    addressWarnings().push_back(addressUtf8(text));
    return true;
}

TEST_F(AddressSearchTest, AMapWithoutAddressesShowsAWarningAndNoScreen) {
    atlas_.addressSearch = false;
    // The list lives as long as the program, so texts from an earlier run of the test must go
    // first.
    addressWarnings().clear();
    ui::setUnseenMessages(&keepAddressWarning);
    os::Point point{1, 2};
    const bool find = runAddressSearch(AddressSearchPurpose::kFind, atlas_, presenter_);
    const bool pick = runAddressSearch(AddressSearchPurpose::kPickCenter, atlas_, presenter_, &point);
    // The hook is global and is taken out before the checks, so that later tests do not keep
    // sending their messages here.
    ui::setUnseenMessages(nullptr);
    EXPECT_FALSE(find);
    EXPECT_FALSE(pick);
    // A pick that does not take place must leave the caller's point as it was.
    EXPECT_EQ(point, (os::Point{1, 2}));
    const std::string text =
        "Map does not include information about postal addresses, or format of such data is not supported.";
    // One warning for each call: finding and picking both meet the check for address data. The
    // untouched search count below confirms that no list was queried.
    EXPECT_EQ(addressWarnings(), (std::vector<std::string>{text, text}));
    EXPECT_EQ(atlas_.nameSearches, 0u);
}

}  // namespace
}  // namespace screens
