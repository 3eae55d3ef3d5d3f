// How the two lists change as places are chosen: the newest first in the
// history, the most used first among the favourites, and the bounds of
// both.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/testing/TempDeviceRoot.h"
#include "search/history/SearchHistory.h"

namespace search {
namespace {

std::u16string nameOf(const HistoryItem& item) {
    return std::u16string(item.name.text().c_str(), item.name.text().length());
}

// Name and x are what tell these places apart, since kind, type and y are fixed: two calls with
// the same name and x give equal items. A unixTime of 0 leaves the time cleared.
std::unique_ptr<HistoryItem> place(const std::u16string& name, std::int32_t x, std::uint32_t unixTime = 0,
                                   std::uint32_t useCount = 0) {
    auto item = std::make_unique<HistoryItem>();
    item->name = composedOf(os::String(name.c_str()));
    item->kind = 4;
    item->type = 0x2F00;
    item->x = x;
    item->y = 0;
    item->useCount = useCount;
    if (unixTime != 0) item->time = os::DateTime::fromUnixTime(unixTime);
    return item;
}

std::vector<std::u16string> names(const HistoryList& list) {
    std::vector<std::u16string> out;
    for (const auto& item : list) out.push_back(nameOf(*item));
    return out;
}

std::vector<std::uint32_t> counts(const HistoryList& list) {
    std::vector<std::uint32_t> out;
    for (const auto& item : list) out.push_back(item->useCount);
    return out;
}

// Stands at namespace scope so that the notice lambda can reach it without a capture.
std::vector<std::int32_t> gNotices;

// Each test gets a device root, settings and notice record of its own. The root is a member, so it
// exists before SetUp runs and goes only after TearDown.
class HistoryListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::testing::freshSettings();
        gNotices.clear();
        SearchHistory::setCloudNotice([](std::int32_t what) { gNotices.push_back(what); });
    }
    // The notice is static and would outlive the test, so it is taken out before the settings are
    // dropped.
    void TearDown() override {
        SearchHistory::setCloudNotice(nullptr);
        app::testing::dropSettings();
    }

    // Reads both lists back from the store, so the tests check what was saved and not what was in
    // memory.
    void loadBoth() {
        history_.clear();
        favourites_.clear();
        SearchHistory::load(&history_, &favourites_);
    }

    os::testing::TempDeviceRoot root_;
    HistoryList history_;
    HistoryList favourites_;
};

TEST(HistoryItemEquality, SamePlaceOrNot) {
    struct Case {
        const char* label;
        std::int32_t kindA, kindB;
        const char16_t* nameB;
        std::int32_t typeB;
        std::int32_t xB;
        bool equal;
    };
    const Case cases[] = {
        {"same everything", 4, 4, u"Inn", 0x2F00, 10, true},
        {"other name", 4, 4, u"inn", 0x2F00, 10, false},
        {"other type code", 4, 4, u"Inn", 0x2F01, 10, false},
        {"type codes equal in the low 16 bits", 4, 4, u"Inn", 0x12F00, 10, true},
        {"other position", 4, 4, u"Inn", 0x2F00, 11, false},
        {"other kind", 4, 5, u"Inn", 0x2F00, 10, false},
        {"crossings at one position, other names and types", 8, 8, u"B Road / A Road", 7, 10, true},
        {"crossings at other positions", 8, 8, u"Inn", 0x2F00, 11, false},
        {"a crossing and a point at one position", 8, 4, u"Inn", 0x2F00, 10, false},
    };
    // Item A is always "Inn" at x 10 with type 0x2F00; only its kind varies. Both directions are
    // compared because equality must not depend on which item is asked. In the low 16 bits case
    // 0x12F00 & 0xFFFF gives 0x2F00, so the types match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto a = place(u"Inn", 10);
        a->kind = c.kindA;
        auto b = place(c.nameB, c.xB);
        b->kind = c.kindB;
        b->type = c.typeB;
        EXPECT_EQ(a->equals(*b), c.equal);
        EXPECT_EQ(b->equals(*a), c.equal);
    }
}

// After three adds both lists read C, B, A, as a new place goes ahead of others with the same
// count. The second B is moved to the front of the history and not added again.
TEST_F(HistoryListsTest, ChoosingAPlaceAgainKeepsOneEntryAtTheFrontAndCountsIt) {
    SearchHistory::add(*place(u"A", 1));
    SearchHistory::add(*place(u"B", 2));
    SearchHistory::add(*place(u"C", 3));
    SearchHistory::add(*place(u"B", 2));
    loadBoth();
    EXPECT_EQ(names(history_), (std::vector<std::u16string>{u"B", u"C", u"A"}));
    // B's count rose from 0 to 1 and it moved before every count of 1 or less.
    EXPECT_EQ(names(favourites_), (std::vector<std::u16string>{u"B", u"C", u"A"}));
    EXPECT_EQ(counts(favourites_), (std::vector<std::uint32_t>{1, 0, 0}));
    // A repeated place gives a notice just as a new one does, hence four for four adds.
    EXPECT_EQ(gNotices, (std::vector<std::int32_t>{1, 1, 1, 1}));

    // The first A raises its count from 0 to 1 and puts it ahead of B, which also has 1; the
    // second raises it to 2.
    SearchHistory::add(*place(u"A", 1));
    SearchHistory::add(*place(u"A", 1));
    loadBoth();
    EXPECT_EQ(names(favourites_), (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(counts(favourites_), (std::vector<std::uint32_t>{2, 1, 0}));
}

TEST_F(HistoryListsTest, TwoCrossingsAtOnePositionAreOnePlace) {
    auto first = place(u"A Road / B Road", 50);
    first->kind = kHistoryKindCrossing;
    auto second = place(u"B Road / A Road", 50);
    second->kind = kHistoryKindCrossing;
    SearchHistory::add(*first);
    SearchHistory::add(*second);
    loadBoth();
    // The entry takes the name of the latest choice, while its count goes on from the earlier one:
    // 0 becomes 1.
    EXPECT_EQ(names(history_), std::vector<std::u16string>{u"B Road / A Road"});
    EXPECT_EQ(counts(favourites_), std::vector<std::uint32_t>{1});
}

TEST_F(HistoryListsTest, TheHundredAndFirstPlaceDropsTheOldest) {
    HistoryList full;
    // The names repeat after ten places, so x keeps them distinct. Times rise with the position,
    // which gives the last entry the latest time of the hundred; that it still goes shows that the
    // history drops by position and not by time.
    for (std::int32_t i = 0; i < 100; ++i)
        full.push_back(place(u"P" + std::u16string(1, u'0' + i % 10), i, 1000 + i));
    const std::u16string last = nameOf(*full.back());
    SearchHistory::replaceList(full, false);
    SearchHistory::add(*place(u"New", 500));
    loadBoth();
    ASSERT_EQ(history_.size(), 100u);
    EXPECT_EQ(nameOf(*history_[0]), u"New");
    EXPECT_EQ(history_[99]->x, 98) << "entry 99 (x 99) went, " << std::string(last.begin(), last.end());
}

// replaceList does not cut the list to the limit, and add takes off one entry for the one it puts
// in: 150 + 1 - 1 leaves 150. The last entry, x 149, goes, so x 148 ends the list.
TEST_F(HistoryListsTest, ALongHistoryFromOutsideLosesOneEntryPerNewPlace) {
    HistoryList longList;
    for (std::int32_t i = 0; i < 150; ++i) longList.push_back(place(u"P", i, 1000 + i));
    SearchHistory::replaceList(longList, false);
    SearchHistory::add(*place(u"New", 500));
    loadBoth();
    EXPECT_EQ(history_.size(), 150u);
    EXPECT_EQ(history_.back()->x, 148);
}

TEST_F(HistoryListsTest, AFullFavouritesListDropsTheOldestBelowTheTopHundred) {
    // The oldest of all stands at position 10, where it is safe; the oldest
    // from position 100 on stands at 500.
    HistoryList full;
    // Counts fall from 1000 to 1, so the list is already in favourites order and x equals the
    // position. Positions 500 and 700 share the time 2000, which tests the tie; apart from
    // position 10 the rest are at 100000 or later.
    for (std::int32_t i = 0; i < 1000; ++i) {
        std::uint32_t time = 100000 + static_cast<std::uint32_t>(i);
        if (i == 10) time = 1000;
        if (i == 500) time = 2000;
        if (i == 700) time = 2000;
        full.push_back(place(u"F", i, time, 1000 - static_cast<std::uint32_t>(i)));
    }
    SearchHistory::replaceList(full, true);
    SearchHistory::add(*place(u"New", 5000));
    loadBoth();
    ASSERT_EQ(favourites_.size(), 1000u);
    EXPECT_EQ(favourites_[10]->x, 10);
    EXPECT_EQ(nameOf(*favourites_.back()), u"New") << "a count of 0 goes last";
    bool has500 = false, has700 = false;
    for (const auto& item : favourites_) {
        has500 = has500 || item->x == 500;
        has700 = has700 || item->x == 700;
    }
    EXPECT_FALSE(has500) << "the first of the equally oldest went";
    EXPECT_TRUE(has700);
}

// One more on the largest 32-bit count would wrap to 0 and send the most used place to the end.
// addToFavorites changes the list it is given, so no file is read here.
TEST_F(HistoryListsTest, UseCountStaysAtItsTop) {
    HistoryList favourites;
    favourites.push_back(place(u"Top", 1, 1000, std::numeric_limits<std::uint32_t>::max()));
    SearchHistory::addToFavorites(favourites, *place(u"Top", 1));
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites[0]->useCount, std::numeric_limits<std::uint32_t>::max());
}

TEST_F(HistoryListsTest, EqualCountsPutTheMostRecentFirst) {
    HistoryList favourites;
    favourites.push_back(place(u"A", 1, 1000, 3));
    favourites.push_back(place(u"B", 2, 1000, 2));
    favourites.push_back(place(u"C", 3, 1000, 1));
    // C rises from 1 to 2 and goes ahead of B, which has 2 as well, but stays behind A with 3.
    SearchHistory::addToFavorites(favourites, *place(u"C", 3));
    EXPECT_EQ(names(favourites), (std::vector<std::u16string>{u"A", u"C", u"B"}));
    // D and E both start at 0, so they go behind B, and E as the later one stands before D.
    SearchHistory::addToFavorites(favourites, *place(u"D", 4));
    SearchHistory::addToFavorites(favourites, *place(u"E", 5));
    EXPECT_EQ(names(favourites), (std::vector<std::u16string>{u"A", u"C", u"B", u"E", u"D"}));
}

TEST_F(HistoryListsTest, ListsAreReplacedRemovedFromAndCleared) {
    SearchHistory::add(*place(u"A", 1));
    SearchHistory::add(*place(u"B", 2));
    HistoryList favourites;
    favourites.push_back(place(u"F", 9, 1000, 4));
    // Forgets the notices of the two adds, so that the count at the end covers only the calls
    // below.
    gNotices.clear();
    SearchHistory::replaceList(favourites, true);
    loadBoth();
    EXPECT_EQ(names(history_), (std::vector<std::u16string>{u"B", u"A"}));
    EXPECT_EQ(names(favourites_), std::vector<std::u16string>{u"F"});

    // Index 1 of the history is A, the older place. Index 7 lies past the end of the one
    // favourite: nothing is removed, yet the call still gives a notice.
    SearchHistory::removeAt(1, false);
    SearchHistory::removeAt(7, true);
    loadBoth();
    EXPECT_EQ(names(history_), std::vector<std::u16string>{u"B"});
    EXPECT_EQ(names(favourites_), std::vector<std::u16string>{u"F"});

    SearchHistory::clearAll();
    loadBoth();
    EXPECT_TRUE(history_.empty());
    EXPECT_TRUE(favourites_.empty());
    EXPECT_EQ(gNotices.size(), 5u) << "replace, two removals and the two replacements of clearAll";
}

TEST_F(HistoryListsTest, AddersBuildTheirItems) {
    // The order and commas of the description expected below hold for this address format.
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    SearchHistory::addObject(os::String(u"Fuel"), os::String(u"Oldtown"), os::String(u""),
                             os::String(u"Main St"), os::String(u"12"), os::Point{3, 4}, 7, 0x2F01,
                             os::String(u"brand"), 2);
    SearchHistory::addStreet(os::String(u"High St"), os::String(u"Oldtown"), os::Point{5, 6}, 8, 2, 1);
    SearchHistory::addPlace(os::String(u"Pin"), os::String(u"Here"), os::Point{7, 8}, -1, 1, 0);
    loadBoth();
    // The newest stands first, so the entries come back in the reverse order of the three calls:
    // point, street, object.
    ASSERT_EQ(history_.size(), 3u);
    EXPECT_EQ(history_[0]->kind, kHistoryKindUntypedPoint) << "a point without a type, as read back";
    EXPECT_EQ(history_[0]->itemClass(), HistoryItem::kClassSingle);
    EXPECT_EQ(history_[1]->itemClass(), HistoryItem::kClassStreet);
    EXPECT_EQ(nameOf(*history_[1]), u"High St");
    // The cast proves that the object class survives the file. The pointer is only borrowed, as
    // history_ still owns the item.
    const auto* fuel = dynamic_cast<const HistoryObjectItem*>(history_[2].get());
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->kind, 3) << "map object kind 2 is item kind 3";
    EXPECT_EQ(nameOf(*fuel), u"Fuel");
    EXPECT_EQ(std::u16string(fuel->description.text().c_str()), u"Main St, 12, Oldtown");
    EXPECT_EQ(std::u16string(fuel->subTypeKey().c_str()), u"brand");
    // The call above passed no time, so the item got one on its way into the history.
    EXPECT_TRUE(fuel->time.isValid());
}

// The synchronisation's thread changes the file while the application
// thread does: every read-change-write holds the one lock, so no change is
// lost to another written over it.
TEST_F(HistoryListsTest, ChangesFromTwoThreadsAreAllKept) {
    // Twice 25 stays below the hundred at which the history starts to drop entries, so a size
    // under 50 can only mean a lost change.
    constexpr std::int32_t kEach = 25;
    const auto addMany = [](std::int32_t first) {
        for (std::int32_t i = first; i < first + kEach; ++i) SearchHistory::add(*place(u"T", i));
    };
    // The x ranges 1000 to 1024 and 0 to 24 do not meet. Since all the places are named "T", an
    // overlap would merge two of them into one entry.
    std::thread other(addMany, 1000);
    addMany(0);
    // Both threads must be done before the lists are read, and a std::thread destroyed while still
    // joinable ends the program.
    other.join();
    loadBoth();
    EXPECT_EQ(history_.size(), 2u * kEach);
    EXPECT_EQ(favourites_.size(), 2u * kEach);
}

}  // namespace
}  // namespace search
