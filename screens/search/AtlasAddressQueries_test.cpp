// The address queries over the demo atlas the program installs: the levels
// come from the atlas's address tables (country, town, streets by a typed
// part of their German names, with the letters that can follow, and a
// street's house numbers), a chosen street keeps across runs through its
// handle, and the screen over them takes the town and a street typed in
// part.  Over the town map alone, the levels come from its address
// directory.
#include "screens/search/AtlasAddressQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/Printers.h"
#include "base/testing/TempFolder.h"
#include "base/text/Locale.h"
#include "base/text/SearchPattern.h"
#include "base/threads/Progress.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasMapTable.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "platform/FileSystem.h"
#include "screens/search/AddressSearchDlg.h"
#include "screens/testing/AddressFakes.h"
#include "screens/testing/FakeCardServices.h"
#include "screens/testing/PageFixture.h"
#include "search/history/HistoryItem.h"
#include "search/history/SearchHistory.h"
#include "settings/Settings.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"
#include "ui/lists/CharIndex.h"

namespace screens {
namespace {

std::string townUtf8(const os::String& text) { return os::testing::toUtf8(text); }

// Takes over the cursor and walks it to its end. A null cursor gives an empty list, so a search
// that finds nothing and one that returns no cursor look alike to the callers. The pointers are
// used after the cursor is gone, which rests on the queries keeping the objects valid for as long
// as they live.
std::vector<map::MapObject*> drainNames(std::unique_ptr<NameResultCursor> cursor) {
    std::vector<map::MapObject*> out;
    for (map::MapObject* o = cursor ? cursor->current() : nullptr; o != nullptr;
         cursor->advance(), o = cursor->current())
        out.push_back(o);
    return out;
}

// The model, its folder and the opened atlas are built once for the whole suite and shared, while
// the queries are made anew for each test. A test that switches the current map therefore has to
// put the shared atlas back before it ends, and none may change the model.
class AddressOnTheDemoAtlas : public testing::PageFixture {
protected:
    static void SetUpTestSuite() {
        model_ = new map::demo::Model(map::demo::generateTown(1));
        // The order matters: the folder must exist before the atlas is written into it, and the
        // atlas must be written before it is opened.
        folder_ = new os::testing::TempFolder("address-demo-atlas");
        map::demo::writeDemoAtlas(map::demo::demoAtlasMaps(*model_, 1), folder_->path() + "/atlas");
        atlas_ = new map::demo::OpenedDemoAtlas(folder_->path() + "/atlas");
    }
    static void TearDownTestSuite() {
        // The opened atlas goes first, before the folder it was opened from.
        delete atlas_;
        delete folder_;
        delete model_;
    }
    AddressOnTheDemoAtlas() {
        // The language and the current map are set before the queries are built, since the queries
        // expect their map to be the current one while they are used. The tests compare names with
        // the model's German ones.
        settings::Settings::instance().MapLanguage.set(map::demo::kGerman);
        map::Map::setCurrentMap(&atlas_->atlas());
        // A null view and null map events are allowed: these tests ask for no scale level and
        // never close the map through events.
        queries_ =
            std::make_unique<AtlasAddressQueries>(atlas_->atlas(), nullptr, os::Point{800, 480}, nullptr);
    }
    ~AddressOnTheDemoAtlas() override {
        // Reset by hand, because a member is destroyed only after the destructor's body, and the
        // queries would then outlive their map's time as the current map.
        queries_.reset();
        map::Map::setCurrentMap(nullptr);
    }

    // The town's one country and the town in it.
    void townObjects(map::MapObject*& country, map::MapObject*& town) {
        // An ASSERT leaves only this helper, not the test that called it. Callers therefore start
        // with null pointers and check town themselves before going on. The offered letters are
        // not looked at, so one CharIndex serves both searches.
        ui::CharIndex next;
        const std::vector<map::MapObject*> countries = drainNames(
            queries_->nameSearch(os::SearchPattern(true), next, nullptr, map::MapObject::kCountry));
        ASSERT_EQ(countries.size(), 1u);
        country = countries[0];
        const std::vector<map::MapObject*> towns =
            drainNames(queries_->nameSearch(os::SearchPattern(true), next, country, map::MapObject::kCity));
        ASSERT_FALSE(towns.empty());
        town = towns[0];
    }
    // A street of the town with a German name of five letters or more.
    const map::demo::Street& namedStreet() const {
        // Five letters are needed because the tests type the first four and one of them expects
        // the fifth to be offered. The length counts UTF-16 units. The list must not be empty, as
        // the first street is the fallback.
        for (const map::demo::Street& s : model_->streets)
            if (s.name.de.size() >= 5) return s;
        return model_->streets.front();
    }

    // Static, since the test framework makes a new fixture object for each test while these last
    // for the suite.
    static map::demo::Model* model_;
    static os::testing::TempFolder* folder_;
    static map::demo::OpenedDemoAtlas* atlas_;
    // Held by pointer so that the constructor can build it after setting the current map and the
    // destructor can drop it before clearing that map.
    std::unique_ptr<AtlasAddressQueries> queries_;
    testing::RecordingPresenter presenter_;
};

map::demo::Model* AddressOnTheDemoAtlas::model_ = nullptr;
os::testing::TempFolder* AddressOnTheDemoAtlas::folder_ = nullptr;
map::demo::OpenedDemoAtlas* AddressOnTheDemoAtlas::atlas_ = nullptr;

// Walks one street through its whole life: found below its town by a typed part, written to a
// handle, and read back from it.
TEST_F(AddressOnTheDemoAtlas, LevelsComeFromTheAtlasAddressTables) {
    EXPECT_TRUE(queries_->hasAddressSearch());
    map::MapObject* country = nullptr;
    map::MapObject* town = nullptr;
    townObjects(country, town);
    ASSERT_NE(town, nullptr);
    // Only checked for being there, while the town's name below is compared with the model.
    EXPECT_FALSE(country->getLocalizedName(map::demo::kGerman).isEmpty());
    EXPECT_EQ(townUtf8(town->getLocalizedName(map::demo::kGerman)),
              os::testing::toUtf8(model_->towns[0].name.de));
    EXPECT_TRUE(queries_->hasAddressData(*country, 0));
    EXPECT_EQ(AddressMasks::fromFormat(queries_->addressFormat(*country)).available(3), true);

    // Part of a German street name finds the street within the town; the
    // letter after it is offered next.
    const map::demo::Street& street = namedStreet();
    // For a street named "Hauptweg" this types "Haup", and the letter expected next is "t".
    const std::u16string typed = street.name.de.substr(0, 4);
    ui::CharIndex next;
    const std::vector<map::MapObject*> streets =
        drainNames(queries_->nameSearch(os::SearchPattern(os::String(typed.c_str()), true), next, town,
                                        map::MapObject::kStreet));
    // Several streets may share the typed part, so the wanted one is picked by its full name. The
    // iterator is checked against the end before anything dereferences it.
    const auto named = std::find_if(streets.begin(), streets.end(), [&](map::MapObject* o) {
        return o->nameInLanguage(map::demo::kGerman).equals(os::String(street.name.de.c_str()));
    });
    ASSERT_NE(named, streets.end()) << os::testing::toUtf8(typed);
    // Offered letters are compared in lower case, so a capital in the fifth place must be folded
    // first.
    const char16_t fifth = static_cast<char16_t>(os::Locale::toLower(street.name.de[4]));
    EXPECT_NE(std::find(next.nextLetters.begin(), next.nextLetters.end(), fifth), next.nextLetters.end());
    for (map::MapObject* o : streets) {
        EXPECT_EQ(o->kind, map::MapObject::kStreet);
    }

    // Nothing under a town that is not the street's.
    EXPECT_TRUE(drainNames(queries_->nameSearch(os::SearchPattern(os::String(u"Zzzz"), true), next, town,
                                                map::MapObject::kStreet))
                    .empty());

    // The street kept as its handle names the same street again.
    const std::vector<std::uint8_t> handle = queries_->serialize(**named, 1);
    ASSERT_FALSE(handle.empty());
    // No parent is passed, so the town found on the restored street can only come from the handle
    // itself.
    map::MapObject* restored = queries_->restore(handle.data(), handle.size(), nullptr);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->kind, map::MapObject::kStreet);
    // Sameness is judged by kind, object id and map number together, not by pointer, so restore
    // may hand out another object for the same street.
    EXPECT_EQ(restored->objectId, (*named)->objectId);
    EXPECT_EQ(restored->mapNumber, (*named)->mapNumber);
    ASSERT_NE(restored->parent, nullptr) << "the street's handle holds its town";
    EXPECT_EQ(restored->parent->objectId, town->objectId);
    EXPECT_TRUE(restored->nameInLanguage(map::demo::kGerman).equals(os::String(street.name.de.c_str())));
    // A handle cut by a single byte must be refused as a whole with null, not restored in part.
    EXPECT_EQ(queries_->restore(handle.data(), handle.size() - 1, nullptr), nullptr);
}

// Works on its own copy and folds one UTF-16 unit at a time, so the length stays the same.
std::u16string lowerTown(std::u16string text) {
    for (char16_t& c : text) c = static_cast<char16_t>(os::Locale::toLower(c));
    return text;
}

// The names of the objects, in German, sorted.
std::vector<std::string> germanNames(const std::vector<map::MapObject*>& objects) {
    // Duplicates are kept on purpose: the check that an object is listed once compares this list's
    // size with that of a set made from it.
    std::vector<std::string> out;
    for (map::MapObject* o : objects) out.push_back(townUtf8(o->nameInLanguage(map::demo::kGerman)));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(AddressOnTheDemoAtlas, EachLevelIsFoundBelowItsParentOrAnywhere) {
    const map::demo::Street& street = namedStreet();
    const std::string streetName = os::testing::toUtf8(street.name.de);
    const std::string townName = os::testing::toUtf8(model_->towns[0].name.de);
    map::MapObject* country = nullptr;
    map::MapObject* town = nullptr;
    townObjects(country, town);
    ASSERT_NE(town, nullptr);

    // One search and a name that must be among its results. A null parent searches anywhere, and
    // an empty typed text matches every name. Further results are allowed as long as they are of
    // the level asked for.
    struct Case {
        const char* what;
        std::u16string typed;
        map::MapObject* parent;
        std::int32_t kind;
        std::string expected;
    };
    const Case cases[] = {
        // The country's tables list its regions too: a town search keeps the towns.
        {"towns of the country", u"", country, map::MapObject::kCity, townName},
        {"a town anywhere", model_->towns[0].name.de.substr(0, 3), nullptr, map::MapObject::kCity, townName},
        {"a street of the town", street.name.de.substr(0, 4), town, map::MapObject::kStreet, streetName},
        {"a street anywhere", street.name.de.substr(0, 4), nullptr, map::MapObject::kStreet, streetName},
        {"a street typed in small letters", lowerTown(street.name.de.substr(0, 4)), town,
         map::MapObject::kStreet, streetName},
    };
    for (const Case& c : cases) {
        ui::CharIndex next;
        const std::vector<map::MapObject*> found =
            drainNames(queries_->nameSearch(os::SearchPattern(os::String(c.typed.c_str()), true), next,
                                            c.parent, c.kind));
        const std::vector<std::string> names = germanNames(found);
        EXPECT_NE(std::find(names.begin(), names.end(), c.expected), names.end()) << c.what;
        for (map::MapObject* o : found) {
            // Catches a region slipping into a town search, since both lie below the country in
            // the tables.
            EXPECT_EQ(o->level(), c.kind) << c.what;
        }
        // The set drops repeated names: a list of A, A, B has three entries but a set of two, and
        // the check fails. It goes by name, so two different objects of one name would fail it
        // too.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
            << c.what << ": an object is listed once";
    }
    // A region, when the tables hold one, is its own level; the city level
    // stays required.
    ui::CharIndex next;
    // Taken from the tables rather than fixed, so the check of the format below holds whether or
    // not the atlas has regions.
    const bool regions =
        !drainNames(queries_->nameSearch(os::SearchPattern(true), next, country, map::MapObject::kRegion))
             .empty();
    const AddressMasks masks = AddressMasks::fromFormat(queries_->addressFormat(*country));
    EXPECT_EQ(masks.isPresent(1), regions);
    EXPECT_TRUE(masks.isPresent(3));
    EXPECT_FALSE(masks.isPresent(2));
    EXPECT_EQ(masks.skippable & 0x4, 0);
}

// Collects a street's house numbers from the model first, then expects the queries to list each of
// them.
TEST_F(AddressOnTheDemoAtlas, AStreetListsTheHouseNumbersOfItsBuildings) {
    map::MapObject* country = nullptr;
    map::MapObject* town = nullptr;
    townObjects(country, town);
    ASSERT_NE(town, nullptr);
    // A street with numbered buildings, and their numbers.
    std::set<std::string> numbers;
    const map::demo::Street* street = nullptr;
    for (const map::demo::Building& b : model_->buildings) {
        // The street is optional and is tested before it is dereferenced below. Only buildings of
        // the first town count, as the street is searched for in that town.
        if (!b.street || b.number.empty() || b.town != 0) continue;
        const map::demo::Street& s = model_->streets[*b.street];
        // The first building whose street has a long enough name settles the street; later ones
        // add their number only if they stand on it. No number is missed, because the street's own
        // first building is the one that picks it. Comparing addresses works as the model's list
        // does not change meanwhile.
        if (street == nullptr && s.name.de.size() >= 4) street = &s;
        if (street == &s) numbers.insert(os::testing::toUtf8(b.number));
    }
    ASSERT_NE(street, nullptr) << "the demo town has no numbered building";
    // Needed by the call only; the letters checked later come from the search for house numbers.
    ui::CharIndex none;
    map::MapObject* found = nullptr;
    for (map::MapObject* o :
         drainNames(queries_->nameSearch(os::SearchPattern(os::String(street->name.de.c_str()), true), none,
                                         town, map::MapObject::kStreet)))
        if (o->nameInLanguage(map::demo::kGerman).equals(os::String(street->name.de.c_str()))) found = o;
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(queries_->hasAddressData(*found, 0));

    ui::CharIndex next;
    std::unique_ptr<map::FoundObjectIterator> items =
        queries_->findAddressItems(*found, os::SearchPattern(true), next, 0);
    ASSERT_NE(items, nullptr);
    std::set<std::string> listed;
    // The iterator starts on its first item, and next() both moves on and returns the new one,
    // with null at the end. The texts are copied into the set, so nothing depends on the iterator
    // later.
    for (map::FoundObject* f = items->current(); f != nullptr; f = items->next())
        listed.insert(townUtf8(map::FoundObject::info(*f).read.keyText));
    // Checked in one direction only: the street may list more than the model's house numbers, such
    // as its crossings.
    for (const std::string& n : numbers) {
        EXPECT_EQ(listed.count(n), 1u)
            << "house number " << n << " of " << townUtf8(found->nameInLanguage(map::demo::kGerman));
    }
    // Every listed number's first character may be typed first.
    for (const std::string& n : listed) {
        // The first byte of the UTF-8 text stands for the first character, which holds for plain
        // digits: "12a" gives "1".
        EXPECT_NE(std::find(next.nextLetters.begin(), next.nextLetters.end(), static_cast<char16_t>(n[0])),
                  next.nextLetters.end())
            << n;
    }
}

// Tries the atlas's maps one by one until one can name a country by itself, then asks that map
// directly.
TEST_F(AddressOnTheDemoAtlas, TheTownMapAloneAnswersFromItsDirectory) {
    map::Atlas& atlas = atlas_->atlas();
    map::Map* townMap = nullptr;
    // Declared outside the loop because the number is needed at the end to release the map that
    // was found.
    std::uint32_t n = 0;
    for (; n < atlas.mapCount() && townMap == nullptr; ++n) {
        // May give null for a map; only a map that was really taken is released again.
        map::Map* m = atlas.getMapAll(n, map::AtlasMapTable::kUse);
        if (m != nullptr) {
            // Lives inside this block, so it is gone before the map it reads is released below.
            AtlasAddressQueries probe(*m, nullptr, os::Point{800, 480}, nullptr);
            ui::CharIndex next;
            if (!drainNames(
                     probe.nameSearch(os::SearchPattern(true), next, nullptr, map::MapObject::kCountry))
                     .empty()) {
                townMap = m;
                // Leaves before the loop's increment, so n still numbers the map found. With a hit
                // at 2, running on to the loop condition would make it 3, and the last line would
                // release the wrong map.
                break;
            }
        }
        if (m != nullptr) atlas.releaseMap(n, map::AtlasMapTable::kUse);
    }
    ASSERT_NE(townMap, nullptr) << "no map of the demo atlas has an address directory";
    {
        // The inner block ends the queries before their map is released.
        AtlasAddressQueries direct(*townMap, nullptr, os::Point{800, 480}, nullptr);
        map::Map::setCurrentMap(townMap);
        EXPECT_TRUE(direct.hasAddressSearch());
        ui::CharIndex next;
        const std::vector<map::MapObject*> countries =
            drainNames(direct.nameSearch(os::SearchPattern(true), next, nullptr, map::MapObject::kCountry));
        ASSERT_EQ(countries.size(), 1u);
        const std::vector<std::string> towns = germanNames(drainNames(
            direct.nameSearch(os::SearchPattern(true), next, countries[0], map::MapObject::kCity)));
        EXPECT_NE(std::find(towns.begin(), towns.end(), os::testing::toUtf8(model_->towns[0].name.de)),
                  towns.end());
        // The shared atlas becomes current again before the town map is given back, so the current
        // map is never one already released.
        map::Map::setCurrentMap(&atlas);
    }
    atlas.releaseMap(n, map::AtlasMapTable::kUse);
}

// An atlas of the same maps indexed without the tables, as one of a user's
// own maps would be: the levels come from the maps' directories.  The
// screen lists the streets of the chosen country before any town is chosen:
// every street has its name and the town it lies in, also while the atlas
// is the current map, as it is when the list draws its rows.
TEST_F(AddressOnTheDemoAtlas, WithoutTablesTheMapsDirectoriesNameTheStreetsAndTheirTowns) {
    const std::string plain = folder_->path() + "/plain";
    std::filesystem::create_directories(plain);
    // Copies only files of these three kinds, so the new folder gets the maps without the index
    // that holds the address tables.
    for (const auto& entry : std::filesystem::directory_iterator(folder_->path() + "/atlas")) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".ym2" || extension == ".ytx" || extension == ".y3d")
            std::filesystem::copy_file(entry.path(), plain + "/" + entry.path().filename().string());
    }
    // The atlas location below is given relative to the device root, which therefore points at the
    // test's folder while the index is built. The old root is kept as a string of its own and put
    // back before anything else runs.
    const std::string previousRoot = platform::deviceRoot();
    platform::setDeviceRoot(folder_->path().c_str());
    {
        os::Progress progress(u"", u"", 0, 100);
        ASSERT_GT(map::CreateAtlas(map::AtlasContent(map::AtlasLocation(u"\\plain", true)), progress), 0);
    }
    platform::setDeviceRoot(previousRoot.c_str());
    map::demo::OpenedDemoAtlas opened(plain);
    map::Atlas& atlas = opened.atlas();
    // Without this check the test could pass through the address tables and prove nothing about
    // the directories.
    ASSERT_FALSE(atlas.hasAdditionalIndexData());
    map::Map::setCurrentMap(&atlas);
    {
        // The block makes the dialog and the queries go before the current map changes and the
        // plain atlas is closed.
        AtlasAddressQueries queries(atlas, nullptr, os::Point{800, 480}, nullptr);
        ASSERT_TRUE(queries.hasAddressSearch());
        AddressSearchDlg dialog(queries, presenter_, false);
        // Form rows count from 1 and levels from 0: row 1 is level 0, the country, and row 6 is
        // level 5, the street.
        dialog.openRow(1);
        ASSERT_NE(dialog.levelList(0)->nameModel()->rowObject(0), nullptr);
        dialog.itemChosen(1, 0);
        // Makes sure that no town was filled in along with the country, so the streets listed next
        // are limited by the country alone.
        ASSERT_EQ(dialog.levelObject(3), nullptr);
        dialog.openRow(6);
        NameCursorAdapter* model = dialog.levelList(5)->nameModel();
        std::set<std::string> listed;
        // The model gives null past its last row, which ends the loop without asking for a count.
        for (std::int32_t i = 0; model->rowObject(i) != nullptr; ++i) {
            map::MapObject* street = model->rowObject(i);
            EXPECT_EQ(street->kind, map::MapObject::kStreet);
            listed.insert(townUtf8(street->nameInLanguage(map::demo::kGerman)));
            EXPECT_NE(townUtf8(queries.descriptionText(*street, map::demo::kGerman, 5))
                          .find(os::testing::toUtf8(model_->towns[0].name.de)),
                      std::string::npos)
                << townUtf8(street->nameInLanguage(map::demo::kGerman));
        }
        // A street needs its parent to read its name, so an empty entry here would mean that the
        // places above it were not found.
        EXPECT_EQ(listed.count(""), 0u) << "a street without its name";
        EXPECT_EQ(listed.count(os::testing::toUtf8(namedStreet().name.de)), 1u);
    }
    map::Map::setCurrentMap(&atlas_->atlas());
}

TEST_F(AddressOnTheDemoAtlas, TheScreenTakesAStreetTypedInPart) {
    const map::demo::Street& street = namedStreet();
    // The program's presenter: the card on the map and the history entry.
    testing::FakePointDialogs shownOnMap;
    // Stands beside the recording presenter so that the test sees both what the dialog hands over
    // and what becomes of it: a card on the map and an entry in the history.
    PickingPresenter picks;
    // The dialog takes a single presenter, so this one passes each result on to two. It owns
    // neither, and both pointers must be set before the dialog reports anything.
    struct BothPresenters final : AddressResultPresenter {
        AddressResultPresenter* a;
        AddressResultPresenter* b;
        void showMapObject(map::MapObject& o, const os::String& n, const os::Point& p,
                           std::int32_t l) override {
            a->showMapObject(o, n, p, l);
            b->showMapObject(o, n, p, l);
        }
        void showStreetItem(const map::ObjectInfo& i, std::int32_t l) override {
            a->showStreetItem(i, l);
            b->showStreetItem(i, l);
        }
    } both;
    both.a = &presenter_;
    both.b = &picks;
    AddressSearchDlg dialog(*queries_, both, false);
    // The row of a level list whose German name is the one given (any row
    // for an empty name).
    const auto chooseNamed = [&](std::int32_t row, const std::u16string& name) -> map::MapObject* {
        NameCursorAdapter* model = dialog.levelList(row - 1)->nameModel();
        for (std::int32_t i = 0; model->rowObject(i) != nullptr; ++i) {
            map::MapObject* o = model->rowObject(i);
            if (name.empty() || o->nameInLanguage(map::demo::kGerman).equals(os::String(name.c_str()))) {
                dialog.itemChosen(row, i);
                return o;
            }
        }
        return nullptr;
    };
    dialog.openRow(1);
    ASSERT_NE(chooseNamed(1, u""), nullptr);
    ASSERT_TRUE(dialog.levelAvailable(3));
    dialog.openRow(4);
    map::MapObject* town = chooseNamed(4, model_->towns[0].name.de);
    ASSERT_NE(town, nullptr);
    // Row 4 holds level 3, and the dialog must keep the very object that its list showed.
    EXPECT_EQ(dialog.levelObject(3), town);
    EXPECT_FALSE(dialog.closed) << "the town has streets";

    dialog.openRow(6);
    // Narrows the list by the first four letters; the full name then picks the row, as other
    // streets may begin the same way.
    dialog.levelList(5)->setSearchText(os::String(street.name.de.substr(0, 4).c_str()));
    map::MapObject* chosen = chooseNamed(6, street.name.de);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(dialog.levelObject(5), chosen);
    // Choosing the street may close the dialog at once or leave the form open. Both ways must end
    // closed with exactly one result, which the checks below rely on.
    if (!dialog.closed) {
        // The street has buildings or crossings: the form shows it and
        // "Result" takes it.
        EXPECT_EQ(townUtf8(dialog.formRow(6)->firstLine()), os::testing::toUtf8(street.name.de));
        dialog.takeResult(0);
    }
    ASSERT_TRUE(dialog.closed);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].object, chosen);
    EXPECT_EQ(townUtf8(presenter_.shown[0].name), os::testing::toUtf8(street.name.de));
    // The street's point from the map's name-search section, in the town.
    const os::Point at = presenter_.shown[0].point;
    const map::demo::Town& t = model_->towns[0];
    // (0, 0) is what the queries give when a street has no point, so it is ruled out separately
    // from the town's bounds, which count their edges as inside.
    EXPECT_NE(at, (os::Point{0, 0}));
    EXPECT_GE(at.x, t.min.x);
    EXPECT_LE(at.x, t.max.x);
    EXPECT_GE(at.y, t.min.y);
    EXPECT_LE(at.y, t.max.y);
    // The card and the history entry must each appear once and carry the same point as the result,
    // so all three places agree.
    ASSERT_EQ(shownOnMap.shown.size(), 1u);
    EXPECT_EQ(shownOnMap.shown[0].position, at);
    search::HistoryList history;
    search::SearchHistory::load(&history, nullptr);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(townUtf8(history[0]->name.text()), os::testing::toUtf8(street.name.de));
    EXPECT_EQ((os::Point{history[0]->x, history[0]->y}), at);
}

}  // namespace
}  // namespace screens
