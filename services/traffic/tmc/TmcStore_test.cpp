/*
 * Tests the stores that hold traffic messages by service and update class, from filing through
 * region look-ups and expiry to their files on disk. The fixture puts a fake clock and a fake map
 * in place of the real ones, so a test moves time by changing gNow and opens the map by a flag.
 * The list tests load a TmcStoreList over the folder, send messages through dispatch() and then
 * read the stores, their change counts and the files. Stores made by dispatch() stand in the list
 * in the order of their first messages, which the checks by position rely on.
 */
#include "services/traffic/tmc/TmcStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/testing/TempDeviceRoot.h"
#include "services/traffic/tmc/TmcEventTable.h"
#include "services/traffic/tmc/testing/FakeTmcMap.h"

namespace services::traffic {
namespace {

// Events of the table the tests lean on.
constexpr std::uint16_t kQueuing = 2;       // class 3, update class 1, speed quantifier
constexpr std::uint16_t kAccident = 12;     // class 4, update class 1, small-number quantifier
constexpr std::uint16_t kClosed = 24;       // class 1, update class 1
constexpr std::uint16_t kStationary = 101;  // class 2, update class 2
constexpr std::uint16_t kCancel2 = 128;     // the cancellation of update class 2
constexpr std::uint16_t kSnowfall = 1101;   // both directions, precipitation quantifier (8 bits)
constexpr std::uint16_t kQueuing17 = 1610;  // class 3, update class 17
constexpr std::uint16_t kServiceOnly = 1907;
constexpr std::uint16_t kCancelAll = 2047;

constexpr std::uint32_t kCc = 5;
constexpr std::uint32_t kLtn = 12;
constexpr std::uint32_t kSid = 3;
constexpr std::uint8_t kEcc = 0xE0;

// The time sits in a global because the clock is a function without arguments; a test lets time
// pass by adding to it.
std::uint64_t gNow = 0;
std::uint64_t fakeNow() { return gNow; }

// Builds a message of the common service that runs out in an hour of the fake clock, so gNow must
// be set before the call. A test changes the fields it cares about afterwards.
TmcMessage message(std::uint16_t event, std::uint16_t location, bool direction = false,
                   std::uint32_t extent = 0) {
    TmcMessage m;
    m.expiry = gNow + 3600;
    m.location = location;
    // The extent sits above the event code in one 16-bit word, and the cast cuts off whatever does
    // not fit.
    m.eventWord = static_cast<std::uint16_t>(event | extent << TmcMessage::kExtentShift);
    m.flags = direction ? TmcMessage::kDirection : 0;
    m.service = tmcServiceWord(kCc, kLtn, kSid);
    m.ecc = kEcc;
    return m;
}

class TmcStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1'800'000'000;
        setTmcClock(&fakeNow);
        map_.open = false;
        TmcMapLocations::install(&map_);
    }
    // The installed pointer leads into this fixture, so it must be taken back before map_ is
    // destroyed; the clock goes back with it.
    void TearDown() override {
        TmcMapLocations::install(nullptr);
        setTmcClock(nullptr);
    }

    std::string hostFile(std::uint32_t key) const { return "TMC2/" + std::to_string(key); }
    bool fileExists(std::uint32_t key) const { return root_.existsOnHost(hostFile(key)); }
    std::uint32_t key(std::uint32_t updateClass) const {
        return tmcStoreKey(kCc, kEcc, kLtn, kSid, updateClass);
    }

    os::testing::TempDeviceRoot root_;
    const os::Path folder_{u"\\TMC2"};
    testing::FakeTmcMap map_;
};

TEST_F(TmcStoreTest, KeysPackTheServiceAndUpdateClass) {
    struct Case {
        std::uint32_t cc, ecc, ltn, sid, updateClass, key;
    };
    // Rows two to six set one field to its greatest value and so show its place: 0xF shifted by 2
    // is 0x3C, 0x3F shifted by 6 is 0xFC0, and so on up to the extended country code in the top
    // byte. The two lowest bits stay zero.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {0xF, 0, 0, 0, 0, 0x3C},
        {0, 0, 0x3F, 0, 0, 0xFC0},
        {0, 0, 0, 0x3F, 0, 0x3F000},
        {0, 0, 0, 0, 0x3F, 0xFC0000},
        {0, 0xFF, 0, 0, 0, 0xFF000000},
        {5, 0xE0, 12, 3, 2, 5u << 2 | 12u << 6 | 3u << 12 | 2u << 18 | 0xE0u << 24},
    };
    for (const Case& c : cases) EXPECT_EQ(tmcStoreKey(c.cc, c.ecc, c.ltn, c.sid, c.updateClass), c.key);
    // 26 bits of seconds reach 67108863, a little under 777 days; the round trip test below counts
    // on this limit.
    EXPECT_EQ(kTmcLifetimeBits, 26u);

    // Two stores of one service differ only in the update class bits.
    TmcStoreList list(folder_);
    list.load(false);
    list.dispatch(message(kClosed, 7));
    list.dispatch(message(kStationary, 7));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.at(0).key() ^ list.at(1).key(), (1u ^ 2u) << 18);
    EXPECT_TRUE(fileExists(key(1)));
    EXPECT_TRUE(fileExists(key(2)));
}

TEST(TmcServiceTest, ServicesMatchOnCountryAndTableWithAnUnknownEccMatchingAny) {
    struct Case {
        TmcService a, b;
        bool matches;
    };
    // Zero for the extended country code is the wildcard, on either side; two different non-zero
    // codes do not match, and the country code and table must be equal.
    const Case cases[] = {
        {{5, 0xE0, 12}, {5, 0xE0, 12}, true},  {{5, 0, 12}, {5, 0xE0, 12}, true},
        {{5, 0xE0, 12}, {5, 0, 12}, true},     {{5, 0xE0, 12}, {5, 0xE1, 12}, false},
        {{5, 0xE0, 12}, {6, 0xE0, 12}, false}, {{5, 0xE0, 12}, {5, 0xE0, 13}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(tmcServiceMatches(c.a, c.b), c.matches);
    // Indexed by traffic class: a closure, class 1, gives level 4, and stationary traffic, class
    // 2, gives level 0. Classes 0 and 6 both give 5.
    const std::int32_t levels[] = {5, 4, 0, 1, 2, 3, 5};
    for (std::uint32_t c = 0; c < 7; ++c) EXPECT_EQ(tmcLevelOfClass(c), levels[c]) << c;
}

// A message is keyed by location and direction, so 40 holds two messages in one store. The
// cancellation removes both, whatever its own direction, and counts as one change, from 3 to 4.
TEST_F(TmcStoreTest, BothDirectionsAreKeptAndOneCancellationRemovesThem) {
    TmcStoreList list(folder_);
    list.load(false);
    // The result tells whether strong traffic, a closure or stationary traffic, newly came or
    // went, not whether the message was filed.
    EXPECT_TRUE(list.dispatch(message(kStationary, 40, false)));
    EXPECT_TRUE(list.dispatch(message(kStationary, 40, true)));
    EXPECT_TRUE(list.dispatch(message(kStationary, 41, false)));
    ASSERT_EQ(list.size(), 1u);
    TmcStore& store = list.at(0);
    EXPECT_EQ(store.trafficCount(), 3u);
    EXPECT_EQ(store.changeCount(), 3);

    EXPECT_TRUE(list.dispatch(message(kCancel2, 40)));
    EXPECT_EQ(store.trafficCount(), 1u);
    EXPECT_EQ(store.find(40, false), nullptr);
    EXPECT_EQ(store.find(40, true), nullptr);
    EXPECT_NE(store.find(41, false), nullptr);
    EXPECT_EQ(store.changeCount(), 4);
    // Nothing left at 40: no change, and no strong removal.
    EXPECT_FALSE(list.dispatch(message(kCancel2, 40)));
    EXPECT_EQ(store.changeCount(), 4);
    EXPECT_TRUE(list.dispatch(message(kCancel2, 41)));
    EXPECT_EQ(store.trafficCount(), 0u);
    // An empty store keeps its place in the list but not its file.
    EXPECT_EQ(list.size(), 1u);
    EXPECT_FALSE(fileExists(key(2)));
}

TEST_F(TmcStoreTest, CancellationsReachTheirOwnUpdateClassAndCancelAllReachesEvery) {
    struct Case {
        const char* what;
        std::uint16_t event;
        std::uint16_t location;
        bool result;
        std::uint32_t class1Left, class2Left, class17Left;
    };
    // Location 0xFFFF stands for all locations. A class's own cancellation then empties that
    // class's store, and the general one empties the stores of the whole service.
    const Case cases[] = {
        {"class 2's cancellation", kCancel2, 9, true, 1, 0, 1},
        {"the general cancellation", kCancelAll, 9, true, 0, 0, 0},
        {"the whole store of class 2", kCancel2, 0xFFFF, true, 1, 0, 1},
        {"the whole service", kCancelAll, 0xFFFF, true, 0, 0, 0},
        {"another location", kCancelAll, 10, false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stores with messages left have files, and load() would bring them into the next case's
        // list.
        os::File::remove(folder_, true);
        TmcStoreList list(folder_);
        list.load(false);
        list.dispatch(message(kClosed, 9));
        list.dispatch(message(kStationary, 9));
        list.dispatch(message(kQueuing17, 9));
        ASSERT_EQ(list.size(), 3u);
        EXPECT_EQ(list.dispatch(message(c.event, c.location)), c.result);
        EXPECT_EQ(list.at(0).trafficCount(), c.class1Left);
        EXPECT_EQ(list.at(1).trafficCount(), c.class2Left);
        EXPECT_EQ(list.at(2).trafficCount(), c.class17Left);
        EXPECT_EQ(fileExists(key(1)), c.class1Left != 0);
        EXPECT_EQ(fileExists(key(2)), c.class2Left != 0);
        EXPECT_EQ(fileExists(key(17)), c.class17Left != 0);
        EXPECT_EQ(list.size(), 3u) << "cancellations make no store";
    }
}

TEST_F(TmcStoreTest, FilingFollowsTheServiceAndDropsServiceMessages) {
    TmcStoreList list(folder_);
    list.load(false);
    // Service and special messages are dropped without a trace.
    EXPECT_FALSE(list.dispatch(message(kServiceOnly, 3)));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(list.dispatch(message(kQueuing, 3)));
    ASSERT_EQ(list.size(), 1u);
    // An unknown extended country code matches the store's.
    TmcMessage unknownEcc = message(kAccident, 4);
    // Zero matches the store's 0xE0, so the accident joins the queue in the first store: both
    // events have update class 1.
    unknownEcc.ecc = 0;
    list.dispatch(unknownEcc);
    EXPECT_EQ(list.size(), 1u);
    // Another service id, or another table: stores of their own.
    TmcMessage otherSid = message(kAccident, 4);
    otherSid.service = tmcServiceWord(kCc, kLtn, kSid + 1);
    list.dispatch(otherSid);
    TmcMessage otherTable = message(kAccident, 4);
    otherTable.service = tmcServiceWord(kCc, kLtn + 1, kSid);
    list.dispatch(otherTable);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.at(0).trafficCount(), 2u);
    EXPECT_EQ(list.at(1).serviceId(), kSid + 1);
    EXPECT_EQ(list.at(2).service().ltn, kLtn + 1);
    // A cancellation of one service leaves the other alone.
    TmcMessage cancel = message(kCancelAll, 0xFFFF);
    list.dispatch(cancel);
    EXPECT_EQ(list.at(0).trafficCount(), 0u);
    EXPECT_EQ(list.at(1).trafficCount(), 1u);
    EXPECT_EQ(list.at(2).trafficCount(), 1u);
}

// Follows location 5 through four messages. The same event again updates the stored message in
// place and leaves the count at 1; another event brings it to 2, and the same event with its
// direction changed brings it to 3.
TEST_F(TmcStoreTest, ARepetitionRefreshesQuantityAndExpiryWithoutCountingAChange) {
    TmcStoreList list(folder_);
    list.load(false);
    TmcMessage first = message(kQueuing, 5);
    first.flags |= TmcMessage::kHasQuantity;
    first.quantity = 4;
    EXPECT_FALSE(list.dispatch(first));
    TmcStore& store = list.at(0);
    ASSERT_EQ(store.changeCount(), 1);

    TmcMessage again = first;
    again.quantity = 9;
    again.expiry += 600;
    again.flags |= TmcMessage::kHasLength;
    again.length = 3;
    // An extent alone is not a new event.
    again.eventWord = static_cast<std::uint16_t>(kQueuing | 4u << TmcMessage::kExtentShift);
    EXPECT_FALSE(list.dispatch(again));
    EXPECT_EQ(store.changeCount(), 1);
    const TmcMessage* stored = store.find(5, false);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(+stored->quantity, 9);
    EXPECT_EQ(+stored->expiry, again.expiry);
    EXPECT_TRUE(stored->hasLength());
    EXPECT_EQ(+stored->length, 3);
    // The extent of 4 in the repetition is not taken over; the stored message keeps the reach it
    // was first filed with.
    EXPECT_EQ(stored->extent(), 0u);

    // Another event of the same update class at the key is a change.
    TmcMessage closed = message(kClosed, 5, false, 2);
    EXPECT_FALSE(list.dispatch(closed)) << "a refreshed message is not new";
    EXPECT_EQ(store.changeCount(), 2);
    EXPECT_EQ(store.find(5, false)->eventCode(), kClosed);
    EXPECT_EQ(store.find(5, false)->extent(), 2u);
    // Unlike a refresh, another event replaces the message, so the queue's quantity of 9 does not
    // carry over to the closure.
    EXPECT_FALSE(store.find(5, false)->hasQuantity());
    // So is a changed direction of the same event.
    TmcMessage turned = closed;
    turned.flags |= TmcMessage::kDirectionChanged;
    list.dispatch(turned);
    EXPECT_EQ(store.changeCount(), 3);
    EXPECT_TRUE(store.find(5, false)->directionChanged());
}

TEST_F(TmcStoreTest, FilesRoundTripEveryFieldAndCapTheLifetime) {
    // insert() files straight into this store without the sorting done by dispatch(), so kSnowfall
    // can stand here although dispatch() would keep it apart from the closures.
    TmcStore store(key(1), folder_);
    os::File::createDirectory(folder_, true);
    struct Case {
        std::uint16_t event;
        std::uint16_t location;
        std::uint32_t extent;
        std::uint8_t flags;
        std::uint8_t length;
        std::uint8_t quantity;
        std::uint64_t lifetime;
        std::uint64_t lifetimeRead;
    };
    constexpr std::uint8_t kDir = TmcMessage::kDirection;
    constexpr std::uint8_t kChanged = TmcMessage::kDirectionChanged;
    constexpr std::uint8_t kLen = TmcMessage::kHasLength;
    constexpr std::uint8_t kQty = TmcMessage::kHasQuantity;
    // Lifetimes sit on both sides of the 26-bit limit: 67108862 and 67108863 come back as they
    // were, while 99999999 comes back as 67108863. Location 0xFFFE is the last one before 0xFFFF,
    // the value that addresses a whole store.
    const Case cases[] = {
        {kClosed, 0, 0, 0, 0, 0, 0, 0},
        {kClosed, 0xFFFE, 31, kDir | kChanged, 0, 0, 60, 60},
        {kAccident, 300, 7, kLen | kQty, 31, 31, 86400, 86400},
        {kSnowfall, 301, 1, kDir | kQty, 0, 255, 67108862, 67108862},
        {kQueuing, 302, 2, kLen, 17, 0, 67108863, 67108863},
        {kQueuing, 303, 3, kQty, 0, 21, 99999999, 67108863},
    };
    for (const Case& c : cases) {
        TmcMessage m = message(c.event, c.location, false, c.extent);
        m.flags = c.flags;
        m.length = c.length;
        m.quantity = c.quantity;
        m.expiry = gNow + c.lifetime;
        store.insert(m);
    }
    ASSERT_EQ(store.trafficCount(), std::size(cases));
    store.save();
    ASSERT_TRUE(fileExists(key(1)));

    TmcStore loaded(folder_.join(os::String::fromUInt(key(1))), false);
    EXPECT_EQ(loaded.key(), key(1));
    EXPECT_EQ(loaded.changeCount(), 1);
    EXPECT_EQ(loaded.trafficCount(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const TmcMessage* m = loaded.find(c.location, (c.flags & kDir) != 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->eventCode(), c.event);
        EXPECT_EQ(m->extent(), c.extent);
        EXPECT_EQ(m->flags, c.flags);
        EXPECT_EQ(m->hasLength() ? m->length : 0, c.length);
        EXPECT_EQ(m->hasQuantity() ? m->quantity : 0, c.quantity);
        EXPECT_EQ(+m->expiry, gNow + c.lifetimeRead);
        EXPECT_EQ(+m->service, tmcServiceWord(kCc, kLtn, kSid));
        EXPECT_EQ(+m->ecc, kEcc);
        EXPECT_EQ(os::Point(m->endPoint), os::Point{}) << "positions are not stored";
    }
    // Everything was kept: the file stays as it was written.
    EXPECT_EQ(root_.readFile(hostFile(key(1))).size(), (80 + 6 * 62 + 28 + 7) / 8 + 0u);
}

TEST_F(TmcStoreTest, LoadingDropsExpiredMessagesAndRewritesOrDeletesTheFile) {
    os::File::createDirectory(folder_, true);
    // Writes one store file with a message per lifetime, at locations 1, 2 and so on. Odd
    // locations get a closure and even ones a queue, which matters for the closures-only load at
    // the end.
    const auto write = [&](std::uint32_t updateClass, std::initializer_list<std::int64_t> lifetimes) {
        TmcStore store(key(updateClass), folder_);
        std::uint16_t location = 1;
        for (std::int64_t lifetime : lifetimes) {
            TmcMessage m = message(location % 2 != 0 ? kClosed : kQueuing, location);
            m.expiry = gNow + static_cast<std::uint64_t>(lifetime);
            store.insert(m);
            ++location;
        }
        store.save();
    };
    write(1, {100, 5000});
    write(2, {100, 200});
    write(3, {5000, 5000});
    const std::string before = root_.readFile(hostFile(key(3)));
    // The program was not running for 1000 seconds.
    gNow += 1000;

    TmcStoreList list(folder_);
    list.load(false);
    ASSERT_EQ(list.size(), 3u);
    std::uint32_t counts[4] = {};
    for (std::size_t i = 0; i < list.size(); ++i)
        counts[list.at(i).updateClass()] = list.at(i).trafficCount();
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(counts[2], 0u);
    EXPECT_EQ(counts[3], 2u);
    EXPECT_FALSE(fileExists(key(2))) << "all expired: deleted";
    EXPECT_TRUE(fileExists(key(1)));
    EXPECT_EQ(root_.readFile(hostFile(key(3))), before) << "nothing expired: left alone";
    {
        TmcStore rewritten(folder_.join(os::String::fromUInt(key(1))), false);
        EXPECT_EQ(rewritten.trafficCount(), 1u);
        EXPECT_EQ(+rewritten.find(2, false)->expiry, gNow + 4000);
    }

    // Closures only: the queue goes, and the file is never touched.
    TmcStoreList closures(folder_);
    closures.load(true);
    std::uint32_t kept = 0;
    for (std::size_t i = 0; i < closures.size(); ++i) {
        kept += closures.at(i).trafficCount();
        EXPECT_TRUE(closures.at(i).path().isEmpty());
    }
    // The closure at location 1 of class 3 is the one kept: class 1's closure has expired and
    // class 3's other message is a queue.
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(root_.readFile(hostFile(key(3))), before);
}

TEST_F(TmcStoreTest, DamagedFilesAreDeletedKeepingWhatWasReadBefore) {
    os::File::createDirectory(folder_, true);
    {
        TmcStore store(key(1), folder_);
        for (std::uint16_t location = 1; location <= 3; ++location) store.insert(message(kClosed, location));
        store.save();
    }
    const std::string good = root_.readFile(hostFile(key(1)));
    ASSERT_EQ(good.size(), (80 + 3 * 62 + 7) / 8);

    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t kept;
    };
    std::string moreThanThere = good;
    moreThanThere[8] = 4;  // the count: four messages, three present
    // The header takes 10 bytes, so 9 give nothing. The second cut leaves 19 bytes, 152 bits: the
    // first message ends at bit 142 and is kept, the next has 10 of its 62 bits and is not.
    const Case cases[] = {
        {"empty", "", 0},
        {"header cut", good.substr(0, 9), 0},
        {"second message cut", good.substr(0, 10 + 62 / 8 + 2), 1},
        {"count beyond the messages", moreThanThere, 3},
        {"far too long", std::string(700000, '\0'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root_.writeFile(hostFile(key(1)), c.bytes);
        TmcStore store(folder_.join(os::String::fromUInt(key(1))), false);
        EXPECT_EQ(store.trafficCount(), c.kept);
        // The messages that were kept live on in memory while the file is deleted, and unlike a
        // good load this one counts no change.
        EXPECT_EQ(store.changeCount(), 0);
        EXPECT_FALSE(fileExists(key(1)));
    }
    // A file the store does not own by name is left alone.
    root_.writeFile("TMC2/notes", "x");
    TmcStoreList list(folder_);
    list.load(false);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(root_.existsOnHost("TMC2/notes"));
}

TEST_F(TmcStoreTest, MessagesArePlacedOnTheOpenMapAndFoundByRegion) {
    map_.open = true;
    TmcStoreList list(folder_);
    list.load(false);
    // One direction: the end point at the far end of the extent, against
    // the direction of travel.
    list.dispatch(message(kClosed, 100, false, 2));
    // Both directions: the primary point as well.
    list.dispatch(message(kSnowfall, 200, true, 1));
    // A chain shorter than the extent ends at its last location.
    map_.chainLimit = 1;
    list.dispatch(message(kQueuing, 300, false, 5));
    map_.chainLimit = 99;
    ASSERT_EQ(list.size(), 2u);

    const TmcMessage* closed = list.at(0).find(100, false);
    // Location 100 with extent 2 ends at 102, and the point is looked up for the opposite
    // direction, 1. With its direction set, the snowfall at 200 runs to 199 and its end point uses
    // direction 0.
    EXPECT_EQ(os::Point(closed->endPoint), map_.pointOf(102, 1));
    EXPECT_EQ(os::Point(closed->primaryPoint), os::Point{});
    const TmcMessage* snow = list.at(1).find(200, true);
    EXPECT_EQ(os::Point(snow->endPoint), map_.pointOf(199, 0));
    EXPECT_EQ(os::Point(snow->primaryPoint), map_.pointOf(200, 1));
    EXPECT_EQ(os::Point(list.at(0).find(300, false)->endPoint), map_.pointOf(301, 1));
    // The country code is in the lowest byte, the extended code in the next and the table number
    // above: 5, 0xE0 and 12 give 0xCE005.
    EXPECT_EQ(map_.lastTable, kCc | std::uint32_t{kEcc} << 8 | kLtn << 16);

    const auto found = [&](const os::Rect& region) {
        std::vector<std::uint16_t> locations;
        for (std::size_t i = 0; i < list.size(); ++i)
            list.at(i).enumerate(region, [&](const TmcMessage& m) { locations.push_back(m.location); });
        std::sort(locations.begin(), locations.end());
        return locations;
    };
    const os::Point p102 = map_.pointOf(102, 1);
    // A region of a single point still finds the message, so the edges belong to the region.
    EXPECT_EQ(found({p102.x, p102.y, p102.x, p102.y}), std::vector<std::uint16_t>{100});
    const os::Point p199 = map_.pointOf(199, 0);
    const os::Point p200 = map_.pointOf(200, 1);
    // Between the snowfall's two points.
    EXPECT_EQ(found({p199.x + 1, p199.y, p200.x - 1, p200.y}), std::vector<std::uint16_t>{200});
    EXPECT_EQ(found({-1000000, -1000000, 1000000, 1000000}), (std::vector<std::uint16_t>{100, 200, 300}));

    // Cancelled, a message leaves the index with its tree.
    list.dispatch(message(kCancelAll, 100));
    EXPECT_EQ(found({-1000000, -1000000, 1000000, 1000000}), (std::vector<std::uint16_t>{200, 300}));
}

TEST_F(TmcStoreTest, MessagesFiledWithoutAMapArePlacedAtTheFirstRegionQueryWithOne) {
    TmcStoreList list(folder_);
    list.load(false);
    list.dispatch(message(kClosed, 100));
    list.dispatch(message(kClosed, 101));
    TmcStore& store = list.at(0);
    const os::Rect everywhere{-1000000, -1000000, 1000000, 1000000};
    std::int32_t hits = 0;
    const auto count = [&hits](const TmcMessage&) { ++hits; };
    // Without a map the query finds nothing, and it must not count as placing the messages, or the
    // second query below would not try again.
    store.enumerate(everywhere, count);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(os::Point(store.find(100, false)->endPoint), os::Point{});

    map_.open = true;
    store.enumerate(everywhere, count);
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(os::Point(store.find(100, false)->endPoint), map_.pointOf(100, 1));
    // Filed once the store is placed, a message is placed at once.
    list.dispatch(message(kClosed, 102));
    hits = 0;
    store.enumerate(everywhere, count);
    EXPECT_EQ(hits, 3);
}

TEST_F(TmcStoreTest, ExpiredMessagesLeaveTheTreesTheIndexAndTheFile) {
    map_.open = true;
    TmcStoreList list(folder_);
    list.load(false);
    TmcMessage soon = message(kClosed, 1);
    soon.expiry = gNow + 10;
    list.dispatch(soon);
    TmcMessage later = message(kQueuing, 2);
    later.expiry = gNow + 500;
    list.dispatch(later);
    TmcStore& store = list.at(0);

    std::vector<const TmcMessage*> out;
    // removeExpired() adds the messages still valid to out and returns the earliest expiry among
    // them, here the closure's.
    EXPECT_EQ(store.removeExpired(gNow, out), gNow + 10);
    EXPECT_EQ(out.size(), 2u);
    gNow += 11;
    // Emptied first, as the call appends, and one of the old pointers leads to the message about
    // to be removed.
    out.clear();
    EXPECT_EQ(store.removeExpired(gNow, out), gNow + 489);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(+out[0]->location, 2);
    std::int32_t hits = 0;
    store.enumerate({-1000000, -1000000, 1000000, 1000000}, [&hits](const TmcMessage&) { ++hits; });
    EXPECT_EQ(hits, 1);
    {
        TmcStore reread(store.path(), false);
        EXPECT_EQ(reread.trafficCount(), 1u);
    }
    gNow += 1000;
    out.clear();
    // With nothing left there is no next expiry; the greatest value lets the minimum taken in
    // TmcLocationLevels::rebuild() pass the store over.
    EXPECT_EQ(store.removeExpired(gNow, out), UINT64_MAX);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(fileExists(key(1)));
}

}  // namespace
}  // namespace services::traffic
