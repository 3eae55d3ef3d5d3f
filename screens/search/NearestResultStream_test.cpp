// The nearest list's result stream over made-up places: repeated map
// objects collapse, online hotels merge in by distance and fold into the
// map's copy of the same hotel, and the list model reads a screen of rows at
// a time and finds a remembered place again.
#include "screens/search/NearestResultStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/collections/StringMap.h"
#include "base/testing/Printers.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "screens/testing/NearestFakes.h"
#include "search/poi/PoiCategories.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using testing::FakeOnlineService;
using testing::FakePlace;
using testing::FakePlaceStream;

// SetUp() stores kGerman as the map language, so a name under kGerman decides which copy of a
// place is kept; kEnglish marks copies that are named, but not in that language.
constexpr std::uint16_t kEnglish = 1033;
constexpr std::uint16_t kGerman = 1031;
constexpr std::uint16_t kHotelType = 0x2B04;
// Map units per metre near the equator, near enough for 30 and 60 m.
constexpr double kUnitsPerMetre = 2147483648.0 / 40075016.0;

// Adding 0.5 before the cast rounds to the nearest unit for distances from zero up: 30 m gives
// 1607.6 units, hence 1608. A negative distance would be rounded the wrong way, since the cast
// cuts towards zero.
std::int32_t metres(double m) { return static_cast<std::int32_t>(m * kUnitsPerMetre + 0.5); }

// Prefers the German name and falls back to the plain one, so a place without language entries
// still gives a readable line. It therefore can't show which copy of a place was kept; tests that
// care look at the names themselves.
std::string nameOf(map::FoundObject& object) {
    const map::ObjectInfo& info = map::FoundObject::info(object);
    const os::String german = info.names.find(kGerman);
    return os::testing::toUtf8(german.isEmpty() ? info.name : german);
}

// Every name the source hands out, with the distance when asked.
std::vector<std::string> drainNames(map::FoundObjectIterator& source, bool withDistance = false) {
    // Starts at current() because the source already stands on its first object; starting with
    // next() would lose it. The source isn't rewound here, so a caller that wants a second pass
    // calls rewind() first.
    std::vector<std::string> out;
    for (map::FoundObject* o = source.current(); o != nullptr; o = source.next()) {
        std::string line = nameOf(*o);
        if (withDistance) line += "@" + std::to_string(static_cast<int>(o->priority() + 0.5f));
        out.push_back(line);
    }
    return out;
}

// The settings are made fresh before the language is set, so that the value survives. It must be
// in place before a test calls MergedNearestSource::create(), which takes the cursor's language
// from it.
class NearestStream : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        settings::Settings::instance().MapLanguage.set(kGerman);
    }
    void TearDown() override { app::testing::dropSettings(); }

    // All places lie on one line (y is 0), so x alone decides how far apart two of them are. The
    // distance is given separately and need not match x; a negative one has it measured from the
    // position instead. With german false the place has its English name and no German one.
    static FakePlace place(const std::u16string& name, float distance, std::int32_t x = 0,
                           bool german = true) {
        FakePlace p;
        p.name = name;
        if (german) p.names.push_back({kGerman, name});
        p.names.push_back({kEnglish, name});
        p.position = {x, 0};
        p.distance = distance;
        return p;
    }
    // Returned by value, and the tests keep it in a local declared before the source: the source
    // holds just a pointer to the set and must not outlive it.
    static map::ObjectTypeSet hotelTypes() {
        map::ObjectTypeSet set;
        search::PoiCategories& categories = search::PoiCategories::instance();
        categories.fillTypeSet(categories.hotelCategory(), set);
        return set;
    }
};

TEST_F(NearestStream, TheDedupCursorListsEachPlaceOnceAndKeepsTheNamedCopy) {
    // The two copies of Krone lie 40 units apart, less than a metre, and differ in whether they
    // carry a German name.
    FakePlace unnamed = place(u"Krone", 10, 0, false);
    FakePlace named = place(u"Krone", 10, 40);
    // As near as the two copies of Krone but 5000 units away, so it can stand between them in the
    // stream. The copies must still fold across it, and the order stays Krone, Adler.
    FakePlace other = place(u"Adler", 10, 5000);
    // The first two lie 50 units apart and fold into one; the third is 200 units from the first
    // and keeps its own row, although its name is the same.
    FakePlace far = place(u"Linde", 90, 9000);
    FakePlace farTwin = place(u"Linde", 95, 9050);
    FakePlace moved = place(u"Linde", 95, 9200);
    // A street of the same name is another place.
    FakePlace street = place(u"Krone", 12, 0);
    street.kind = 1;
    // Two kinds of area of one name are two places.
    FakePlace area = place(u"Au", 10, 0);
    area.kind = 2;
    FakePlace otherArea = area;
    otherArea.kind = 3;
    // One map names the place in English too, the other in German only:
    // the names they share agree.
    FakePlace crown = place(u"Krone", 10, 0);
    crown.names = {{kGerman, u"Krone"}, {kEnglish, u"Crown"}};
    FakePlace germanOnly = place(u"Krone", 11, 20);
    germanOnly.names = {{kGerman, u"Krone"}};
    const struct {
        const char* what;
        std::vector<FakePlace> in;
        std::vector<std::string> out;
        // The German name of the first place handed out is present.
        bool firstNamed;
    } cases[] = {
        {"a doubled object, the named copy second", {unnamed, named, far}, {"Krone", "Linde"}, true},
        {"the named copy first", {named, unnamed, far}, {"Krone", "Linde"}, true},
        {"another place between the copies", {unnamed, other, named, far}, {"Krone", "Adler", "Linde"}, true},
        {"twins 50 units apart, and 250 apart", {far, farTwin, moved}, {"Linde", "Linde"}, true},
        {"a street is not a point", {named, street}, {"Krone", "Krone"}, true},
        {"areas of two kinds", {area, otherArea}, {"Au", "Au"}, true},
        {"names in more languages", {crown, germanOnly}, {"Krone"}, true},
        {"nothing", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NearestDedupCursor cursor(std::make_unique<FakePlaceStream>(c.in), kGerman);
        if (c.firstNamed) {
            // Both copies of Krone read the same through nameOf(), so the language entry is what
            // proves that the named copy was kept. Looking at current() first also checks that a
            // look takes nothing: the drain below must still list this object.
            ASSERT_NE(cursor.current(), nullptr);
            EXPECT_FALSE(map::FoundObject::info(*cursor.current()).names.find(kGerman).isEmpty());
        }
        EXPECT_EQ(drainNames(cursor), c.out);
        // The history holds one entry for each object handed out, so folded copies must not be in
        // it; for the empty stream it stays at 0.
        EXPECT_EQ(cursor.historySize(), c.out.size());
    }
}

TEST_F(NearestStream, ARewoundCursorReadsItsHistoryWithoutTheMap) {
    std::int32_t calls = 0;
    auto stream = std::make_unique<FakePlaceStream>(
        std::vector<FakePlace>{place(u"A", 1), place(u"B", 2, 5000), place(u"C", 3, 9000)});
    // The counter is attached before the stream moves into the cursor, and it is declared first
    // because the stream writes to it as long as the cursor lives.
    stream->nextCalls = &calls;
    NearestDedupCursor cursor(std::move(stream), kGerman);
    EXPECT_EQ(drainNames(cursor), (std::vector<std::string>{"A", "B", "C"}));
    // Taken after a full pass, so it includes the calls that found the end. The second pass must
    // also know the end from the history: one more call to the map there would make the counts
    // differ.
    const std::int32_t asked = calls;
    cursor.rewind();
    EXPECT_EQ(drainNames(cursor), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(calls, asked);
}

TEST_F(NearestStream, OnlineHotelsFoldIntoTheMapsHotelWithin50Metres) {
    // The fake isn't handed to the sources; they reach it through the installed service. It has to
    // exist before an OnlinePoiSource is built, since that one fills itself in its constructor.
    FakeOnlineService online;
    const map::ObjectTypeSet types = hotelTypes();
    // The map's hotel is at 100 m. At 30 m apart the online one is at 130 m, inside the 50 m
    // window, and the single row takes the online distance. At 60 m apart it is at 160 m, outside
    // the window, and both rows stay.
    const struct {
        const char* what;
        double apart;
        std::vector<std::string> out;
    } cases[] = {
        {"30 m apart: one hotel, the online one", 30, {"Hotel Post@130"}},
        {"60 m apart: both", 60, {"Hotel Post@100", "Hotel Post@160"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const os::Point centre{0, 0};
        FakePlace mapHotel = place(u"Hotel Post", 100, metres(100));
        mapHotel.typeCode = kHotelType;
        mapHotel.street = u"Hauptstrasse";
        mapHotel.house = u"7";
        mapHotel.address = u"Mitte";
        mapHotel.attributes = {{u"PHONE_ID", u"0123"}};
        // Set before the source below is built; records changed later would not show until a
        // rewind.
        online.records = {FakeOnlineService::hotel(u"Hotel Post", {metres(100 + c.apart), 0})};
        auto source =
            MergedNearestSource::create(std::make_unique<FakePlaceStream>(std::vector<FakePlace>{mapHotel}),
                                        std::make_unique<OnlinePoiSource>(centre, os::String(), nullptr,
                                                                          &types));
        std::vector<std::string> names;
        std::vector<map::FoundObject*> objects;
        for (map::FoundObject* o = source->current(); o != nullptr; o = source->next()) {
            names.push_back(os::testing::toUtf8(map::FoundObject::info(*o).name) + "@" +
                            std::to_string(static_cast<int>(o->priority() + 0.5f)));
            // The pointers are used after the loop has moved on, so this relies on the source
            // keeping the objects it handed out alive.
            objects.push_back(o);
        }
        EXPECT_EQ(names, c.out);
        if (c.out.size() != 1) continue;
        // The online object with the map's address and both value sets.
        const map::ObjectInfo& info = map::FoundObject::info(*objects[0]);
        EXPECT_EQ(info.typeCode, kHotelType);
        EXPECT_EQ(os::testing::toUtf8(info.address), "Mitte");
        // Street and house number are looked for separately within one text, so the test doesn't
        // fix how the two are joined.
        EXPECT_NE(os::testing::toUtf8(info.street).find("Hauptstrasse"), std::string::npos);
        EXPECT_NE(os::testing::toUtf8(info.street).find("7"), std::string::npos);
        const os::StringMap* values = map::FoundObject::handle(*objects[0]).contacts();
        ASSERT_NE(values, nullptr);
        os::String phone;
        EXPECT_TRUE(values->get(os::String(u"PHONE_ID"), phone));
        EXPECT_EQ(os::testing::toUtf8(phone), "0123");
        // The map's hotel was given a phone number and nothing else, so the object id can only
        // have come from the online side.
        EXPECT_TRUE(values->get(CardAttributeKeys::objectId(), phone));
    }
}

TEST_F(NearestStream, TheMergerSwitchesSourcesOnlyForAStrictlyNearerObject) {
    FakeOnlineService online;
    const map::ObjectTypeSet types = hotelTypes();
    const os::Point centre{0, 0};
    // Names differ: nothing folds, only the order is at stake.
    const struct {
        const char* what;
        std::vector<double> map;
        std::vector<double> online;
        std::vector<std::string> out;
    } cases[] = {
        {"equal at the start: the map first", {200}, {200}, {"m200", "o200"}},
        {"online nearer at the start", {300}, {200}, {"o200", "m300"}},
        {"equal after the map advanced: the map goes on", {100, 400}, {400}, {"m100", "m400", "o400"}},
        {"interleaved", {100, 500, 900}, {300, 700}, {"m100", "o300", "m500", "o700", "m900"}},
        {"no map objects", {}, {250}, {"o250"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FakePlace> mapPlaces;
        for (double d : c.map) {
            // Measured as the online ones are, so that equal is equal.
            FakePlace p = place(u"", -1.0f, metres(d));
            // place() filed its empty name under both languages; those entries are dropped so that
            // nameOf() reads the plain name. The letters m and o keep the two sides from folding
            // even where both stand at 200 m.
            p.name = u"m";
            p.names.clear();
            for (char ch : std::to_string(static_cast<int>(d))) p.name.push_back(static_cast<char16_t>(ch));
            mapPlaces.push_back(p);
        }
        // The service is shared by all cases, so the records of the case before have to go.
        online.records.clear();
        for (double d : c.online) {
            std::u16string n = u"o";
            for (char ch : std::to_string(static_cast<int>(d))) n.push_back(static_cast<char16_t>(ch));
            online.records.push_back(FakeOnlineService::hotel(n, {metres(d), 0}));
        }
        auto source = MergedNearestSource::create(std::make_unique<FakePlaceStream>(mapPlaces),
                                                  std::make_unique<OnlinePoiSource>(centre, os::String(),
                                                                                    nullptr, &types));
        EXPECT_EQ(drainNames(*source), c.out);
        // Rewound, the same order again.
        source->rewind();
        EXPECT_EQ(drainNames(*source), c.out);
    }
}

TEST_F(NearestStream, TheOnlineSourceTakesPartOnlyForHotelTypes) {
    FakeOnlineService online;
    // The typed text matches at the start of a word and in either case: "adl" finds the second
    // word of "Hotel Adler" as well as "Adlerhorst".
    online.records = {FakeOnlineService::hotel(u"Hotel Adler", {metres(30), 0}),
                      FakeOnlineService::hotel(u"Adlerhorst", {metres(60), 0})};
    OnlinePoiRecord partial = FakeOnlineService::hotel(u"Adlerblick", {metres(90), 0});
    // Without the address bit this record doesn't include the whole mask, so it is left out
    // although its name matches. Hence two objects below, not three.
    partial.presence = OnlinePoiRecord::kHasName | OnlinePoiRecord::kHasPosition;
    online.records.push_back(partial);

    map::ObjectTypeSet food;
    search::PoiCategories::instance().fillTypeSet(search::PoiCategories::kFoodGroup, food);
    const map::ObjectTypeSet hotels = hotelTypes();
    map::ObjectTypeSet all;
    all.setAll();
    const struct {
        const char* what;
        const map::ObjectTypeSet* types;
        std::size_t count;
    } cases[] = {{"food", &food, 0}, {"hotels", &hotels, 2}, {"every type", &all, 2}, {"no set", nullptr, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so letters of an earlier case can't be counted, and declared before
        // the source, which keeps a pointer to it.
        std::vector<char16_t> next;
        OnlinePoiSource source({0, 0}, os::String(u"adl"), &next, c.types);
        EXPECT_EQ(source.size(), c.count);
        if (c.count == 0) {
            EXPECT_TRUE(next.empty());
            continue;
        }
        // Name 0x01, address 0x04 and position 0x10 together make 0x15.
        EXPECT_EQ(online.lastMask, 0x15u);
        // The letter after the typed text in each name.
        EXPECT_EQ(std::u16string(next.begin(), next.end()), u"ee");
        ASSERT_NE(source.current(), nullptr);
        // The position was rounded to whole map units, so the measured distance is near 30 m but
        // not exactly 30.
        EXPECT_NEAR(source.current()->priority(), 30.0f, 1.0f);
        EXPECT_EQ(map::FoundObject::info(*source.current()).names.find(kGerman), os::String(u"Hotel Adler"));
    }
    // Without the service nothing is online and nothing waits.
    NearestOnlineService::install(nullptr);
    OnlinePoiSource none({0, 0}, os::String(), nullptr, &hotels);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_FALSE(none.isPending());
}

TEST_F(NearestStream, AnUnansweredOnlineQueryKeepsTheMergerPending) {
    FakeOnlineService online;
    online.answered = false;
    const map::ObjectTypeSet types = hotelTypes();
    // The map side is empty, so the pending state can come from the online side alone.
    auto source = MergedNearestSource::create(std::make_unique<FakePlaceStream>(std::vector<FakePlace>{}),
                                              std::make_unique<OnlinePoiSource>(os::Point{0, 0}, os::String(),
                                                                                nullptr, &types));
    EXPECT_TRUE(source->isPending());
    online.records = {FakeOnlineService::hotel(u"Hotel Post", {metres(30), 0})};
    online.answered = true;
    // The rewind makes the online source ask again; until then it keeps the unanswered state from
    // its construction.
    source->rewind();
    EXPECT_FALSE(source->isPending());
    EXPECT_EQ(drainNames(*source), (std::vector<std::string>{"Hotel Post"}));
}

TEST_F(NearestStream, TheListReadsAScreenAtATimeAndSaysWhenNothingWasFound) {
    std::vector<FakePlace> places;
    // Twelve places 10 m apart in distance, with different names so that none fold. The count has
    // to exceed the first screen, or there would be nothing left to load below.
    for (int i = 0; i < 12; ++i)
        places.push_back(place(u"P" + std::u16string(1, static_cast<char16_t>(u'a' + i)),
                               static_cast<float>(10 * i), 1000 * i));
    std::uint8_t searching = 0, stop = 0;
    NearestResultAdapter adapter(&searching, &stop, 0);
    EXPECT_EQ(os::testing::toUtf8(adapter.emptyText()), "Searching, please wait...");
    EXPECT_FALSE(adapter.canLoadMore());
    adapter.setSource(MergedNearestSource::create(std::make_unique<FakePlaceStream>(places), nullptr));
    // Five rows at least, the first screen.
    EXPECT_EQ(adapter.count(), adapter.loadStep() + 1);
    EXPECT_TRUE(adapter.canLoadMore());
    // Index 9 gives ten rows, provided that the first screen hasn't read more already.
    EXPECT_TRUE(adapter.ensureRows(9));
    EXPECT_EQ(adapter.count(), 10);
    // Row 20 doesn't exist. The load still takes all that is left, twelve rows, and thereby learns
    // that the end is reached.
    EXPECT_FALSE(adapter.ensureRows(20));
    EXPECT_EQ(adapter.count(), 12);
    EXPECT_TRUE(adapter.endReached());
    EXPECT_FALSE(adapter.canLoadMore());
    // The adapter may write to this flag of the dialog, and must leave it clear once its loads are
    // done.
    EXPECT_EQ(searching, 0);
    const std::pair<float, float> d = adapter.distanceOf(3);
    EXPECT_FLOAT_EQ(d.first, 30.0f);
    // -1 stands in the second place because the adapter was built with route mode 0, around a
    // center.
    EXPECT_FLOAT_EQ(d.second, -1.0f);
    // While the dialog searches or stops, more may come.
    stop = 1;
    // The end was reached above, yet a set stop flag outweighs it, and canLoadMore() turns true
    // again. The flag is cleared afterwards so that the next steps don't find the adapter busy.
    EXPECT_TRUE(adapter.isBusy());
    EXPECT_TRUE(adapter.canLoadMore());
    stop = 0;

    // A row the list reached while a search ran is read once it is over.
    adapter.setSource(MergedNearestSource::create(std::make_unique<FakePlaceStream>(places), nullptr));
    const std::int32_t first = adapter.count();
    searching = 1;
    // While the flag is set nothing is read and the answer is 0, but the wanted row is noted: the
    // index just past the last loaded one, which equals the count.
    EXPECT_EQ(adapter.loadMore(), 0);
    EXPECT_EQ(adapter.count(), first);
    EXPECT_EQ(adapter.requestedRow(), first);
    searching = 0;
    // One pass over the list with the flag clear is enough to make up for the postponed load; the
    // noted row then goes back to 0, so it isn't loaded twice.
    adapter.setCurrent(0);
    adapter.endIteration();
    EXPECT_EQ(adapter.requestedRow(), 0);
    EXPECT_GT(adapter.count(), first);
    // Drawing on past the last row reads the next screen.
    const std::int32_t before = adapter.count();
    EXPECT_EQ(adapter.loadMore(), 1);
    // The last load may find less than a full step: nine rows and a step of five would make 14,
    // but there are twelve places.
    EXPECT_EQ(adapter.count(), std::min(12, before + adapter.loadStep()));

    adapter.setSource(
        MergedNearestSource::create(std::make_unique<FakePlaceStream>(std::vector<FakePlace>{}), nullptr));
    EXPECT_EQ(adapter.count(), 0);
    EXPECT_EQ(os::testing::toUtf8(adapter.emptyText()), "No items found");
    map::ObjectInfo item;
    EXPECT_FALSE(adapter.itemOf(0, item));
    adapter.setSource(nullptr);
    EXPECT_FALSE(adapter.itemOf(0, item));
}

TEST_F(NearestStream, AReloadFindsTheRememberedPlaceAgain) {
    std::vector<FakePlace> places;
    for (int i = 0; i < 300; ++i) {
        std::u16string n = u"P";
        for (char ch : std::to_string(i)) n.push_back(static_cast<char16_t>(ch));
        places.push_back(place(n, static_cast<float>(i), 1000 * i));
    }
    std::uint8_t searching = 0;
    // With a step of five, a reload that seeks a row reads up to 5 + 256 = 261 rows, indexes 0 to
    // 260. Row 250 is among them, row 299 isn't. The last case needs a step small enough to leave
    // row 299 outside.
    const struct {
        int row;
        bool found;
    } cases[] = {{40, true}, {250, true}, {299, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        NearestResultAdapter adapter(&searching, nullptr, 0);
        adapter.setSource(MergedNearestSource::create(std::make_unique<FakePlaceStream>(places), nullptr));
        // The row must be loaded before itemOf() can copy it.
        ASSERT_TRUE(adapter.ensureRows(c.row));
        map::ObjectInfo remembered;
        ASSERT_TRUE(adapter.itemOf(c.row, remembered));
        adapter.setRemembered(&remembered);
        adapter.reload();
        // The adapter keeps the pointer it was given, and remembered is destroyed before the
        // adapter, so the pointer is taken back as soon as the reload is over.
        adapter.setRemembered(nullptr);
        // Found within the 256 rows read beyond the first screen: its row is
        // selected and a screen beyond it is loaded; else row 0.
        if (c.found) {
            EXPECT_EQ(adapter.selectedRow(), c.row);
            EXPECT_GE(adapter.count(), c.row + adapter.loadStep());
        } else {
            EXPECT_EQ(adapter.selectedRow(), 0);
            EXPECT_EQ(adapter.count(), adapter.loadStep() + NearestResultAdapter::kSeekRows);
        }
    }
}

TEST_F(NearestStream, AReloadFindsARememberedHotelAgainInItsMergedCopy) {
    FakeOnlineService online;
    // With the query unanswered, the first load shows the map's places alone.
    online.answered = false;
    const map::ObjectTypeSet types = hotelTypes();
    std::vector<FakePlace> places;
    for (int i = 0; i < 40; ++i) {
        std::u16string n = u"H";
        for (char ch : std::to_string(i)) n.push_back(static_cast<char16_t>(ch));
        // H0 is at 1 m, H30 at 301 m and H31 at 311 m. All are hotels, and several lie within 50 m
        // of the online one, so it is the name that decides which of them folds.
        FakePlace p = place(n, -1.0f, metres(10.0 * i + 1));
        p.typeCode = kHotelType;
        places.push_back(p);
    }
    FakePlace post = place(u"Hotel Post", -1.0f, metres(305));
    post.typeCode = kHotelType;
    // The map's stream has to be in order of distance: 305 m belongs after H30 at 301 m, which is
    // index 31.
    places.insert(places.begin() + 31, post);
    online.records = {FakeOnlineService::hotel(u"Hotel Post", {metres(320), 0})};

    std::uint8_t searching = 0;
    NearestResultAdapter adapter(&searching, nullptr, 0);
    adapter.setSource(
        MergedNearestSource::create(std::make_unique<FakePlaceStream>(places),
                                    std::make_unique<OnlinePoiSource>(os::Point{0, 0}, os::String(), nullptr,
                                                                      &types)));
    EXPECT_TRUE(adapter.morePending());
    ASSERT_TRUE(adapter.ensureRows(35));
    map::ObjectInfo remembered;
    ASSERT_TRUE(adapter.itemOf(31, remembered));
    // Guards the set-up: were another place remembered here, the checks after the reload would
    // prove nothing.
    ASSERT_EQ(os::testing::toUtf8(remembered.name), "Hotel Post");

    // The online hotel arrives 15 m from the map's: one row, the online one,
    // at its own distance (320 m, behind H31 at 311 m).
    online.answered = true;
    // The remembered item is the map's copy at 305 m, which has no row of its own after the merge.
    // The merger puts the merged object in its place, so the search ends at row 32 instead of
    // falling back to row 0.
    adapter.setRemembered(&remembered);
    adapter.reload();
    adapter.setRemembered(nullptr);
    EXPECT_FALSE(adapter.morePending());
    EXPECT_EQ(adapter.selectedRow(), 32);
    map::ObjectInfo row;
    ASSERT_TRUE(adapter.itemOf(32, row));
    EXPECT_EQ(os::testing::toUtf8(row.name), "Hotel Post");
    EXPECT_EQ(row.position, (os::Point{metres(320), 0}));
    // The neighbours show that the map's copy left no row behind: H31 at 311 m moved up to row 31,
    // and H32 at 321 m follows the merged hotel at 320 m.
    ASSERT_TRUE(adapter.itemOf(31, row));
    EXPECT_EQ(os::testing::toUtf8(row.name), "H31");
    ASSERT_TRUE(adapter.itemOf(33, row));
    EXPECT_EQ(os::testing::toUtf8(row.name), "H32");
}

}  // namespace
}  // namespace screens
