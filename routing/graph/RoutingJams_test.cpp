/*
 * Feeds hand-built jam packets to the routing jam reader and checks what arrives in a fake jam
 * store. The fixture's read() serializes a packet and invokes a MapJamsReader over table_; from
 * there the installed jams_ parses it and calls back into store. available_ decides which rebuild
 * runs: above the estimate the lists are built in memory, otherwise through the swap file. The
 * store keeps items, lists and calls from one read to the next within a test, so expectations
 * either build on earlier reads or clear what they count. Decoding of swap chains is tested
 * directly, without the fixture.
 */
#include "routing/graph/RoutingJams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/MapExceptions.h"
#include "map/sections/MapJamsReader.h"
#include "map/testing/TestMap.h"
#include "mapwriter/JamLinkTableWriter.h"
#include "mapwriter/JamPacketWriter.h"
#include "routing/graph/RoutingJamReceiver.h"

namespace routing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;
namespace w = map::writer;

// The unsigned form of -1. It stands both for the first location word of an id the table does not
// know and, in swap records, for "no record before".
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

// Jam ids are the plain table's record numbers; a record's first word is
// the directed edge whose links are the jam's elements.  Jams 0 and 4 lie
// on the same two elements, jam 1 on the same edge the other way, jam 9 is
// not in the table.
Bytes plainLinkTable() {
    // The low bit of a record's first word is the direction and the rest is the index into
    // edgeLinks. Jam 3 has 4, so edge 2 forwards, links 20, 22 and 24; jam 1 has 1, so edge 0
    // backwards.
    w::PlainJamLinkTable t;
    t.records = {{0, 7, 8, 0, 0}, {1, 0, 0, 0, 0}, {2, 5, 0, 0, 0}, {4, 0, 3, 0, 0}, {0, 1, 1, 0, 0}};
    t.keyRecords = {{0}};
    t.edgeLinks = {{10, 12}, {12}, {20, 22, 24}};
    return w::writePlainJamLinkTable(t).bytes;
}

// The jam store of the traffic code as the reader sees it: the items, the
// lists and which element holds which list, and every call.
class FakeJamStore final : public map::RoutingJamsOutput, public RoutingJamReceiver {
public:
    // Returning null is how the store declines jam data; the reader must then leave the packet
    // alone.
    RoutingJamReceiver* routingJamReceiver() override { return offersReceiver ? this : nullptr; }
    void step() override { ++steps; }

    void setHeaderByte(std::uint8_t byte) override {
        calls.push_back("header");
        headerByte = byte;
    }
    void clearElementMap() override {
        calls.push_back("clear elements");
        elements.clear();
    }
    void clearItems() override {
        calls.push_back("clear items");
        items.clear();
    }
    // Removes before it adds, so an id in both lists ends up present. Removal drops every item
    // with the id, while each repeat in add becomes an item of its own.
    void apply(const Ids& add, const Ids& remove, const JamResolver& resolver) override {
        calls.push_back("apply");
        added = add;
        removed = remove;
        std::erase_if(items, [&](const JamItem& item) {
            return std::ranges::find(remove, item.id) != remove.end();
        });
        for (std::uint32_t id : add) items.push_back(resolver(id));
    }
    std::uint32_t itemCount() override { return static_cast<std::uint32_t>(items.size()); }
    JamItem item(std::uint32_t index) override { return items.at(index); }
    // The handle is the list's position in lists. No clearing call empties lists, so handles of
    // earlier rebuilds stay valid and the size counts the lists of all reads. The hook runs before
    // the list is stored, so a throwing hook leaves nothing behind.
    std::uint32_t addList(const Ids& list) override {
        if (onAddList) onAddList();
        lists.push_back(list);
        return static_cast<std::uint32_t>(lists.size() - 1);
    }
    void setElementList(std::uint32_t element, std::uint32_t handle) override { elements[element] = handle; }

    // Each element's jams by id, in list order.
    std::map<std::uint32_t, Ids> jamsByElement() const {
        // Resolves handles and item indices with at(), so a stale handle or an index outside the
        // items throws instead of passing unnoticed.
        std::map<std::uint32_t, Ids> out;
        for (const auto& [element, handle] : elements)
            for (std::uint32_t index : lists.at(handle)) out[element].push_back(items.at(index).id);
        return out;
    }
    Ids itemIds() const {
        Ids ids;
        for (const JamItem& item : items) ids.push_back(item.id);
        return ids;
    }
    // The store as it stood: items, element lists, header.
    std::string state() const {
        // Lists are written out as jam ids, not handles, so two states compare equal when the
        // elements hold the same jams, however the lists are shared.
        std::string s = "header " + std::to_string(headerByte) + "; items";
        for (std::uint32_t id : itemIds()) s += " " + std::to_string(id);
        for (const auto& [element, jams] : jamsByElement()) {
            s += "; " + std::to_string(element) + ":";
            for (std::uint32_t id : jams) s += " " + std::to_string(id);
        }
        return s;
    }

    bool offersReceiver = true;
    int headerByte = -1;
    std::vector<JamItem> items;
    std::vector<Ids> lists;
    std::map<std::uint32_t, std::uint32_t> elements;
    std::vector<std::string> calls;
    Ids added;
    Ids removed;
    int steps = 0;
    std::function<void()> onAddList;
};

class Packet final : public map::JamsPacketSource {
public:
    explicit Packet(Bytes bytes)
        : bytes_(std::move(bytes)), stream_(bytes_.data(), static_cast<std::uint32_t>(bytes_.size())) {}
    os::InputStream* packetData() override { return &stream_; }
    map::OverlayReceiver* overlayReceiver() override { return nullptr; }

private:
    // Must stay declared before stream_: members are built in declaration order, and stream_ is
    // constructed from this vector's data pointer and size.
    Bytes bytes_;
    os::CMemoryInputStream stream_;
};

// The reader installed over a map's link table, with the free memory the
// test sets, and a jam working folder on a device root of its own.
class RoutingJamsTest : public ::testing::Test {
protected:
    // Installs the address of a member, so the destructor has to uninstall it before the members
    // go; its body runs ahead of their destruction.
    RoutingJamsTest() { map::RoutingJams::install(&jams_); }
    ~RoutingJamsTest() override { map::RoutingJams::install(nullptr); }

    void useTable(const Bytes& table) { table_ = table; }

    // A new MapJamsReader is made for each call, so a change of table_ or available_ takes effect
    // on the next read while store carries over. Malformed packets are expected to surface here as
    // RoutingJamsFormatException.
    void read(const w::JamPacket& p) {
        map::testing::MemorySource provider(table_);
        map::MapJamsReader reader(provider, 0, 0, os::String(u"\\jams"));
        Packet packet(w::writeJamPacket(p));
        reader.invoke(packet, store);
    }

    // Names in the swap folder.
    std::set<std::string> swapFolder() const {
        std::set<std::string> names;
        // Iterating a folder that does not exist would throw; no folder counts as no names, which
        // is the normal case after an in-memory rebuild.
        if (!root_.existsOnHost("jams/temp")) return names;
        for (const auto& e : std::filesystem::directory_iterator(root_.hostOf("jams/temp")))
            names.insert(e.path().filename().string());
        return names;
    }

    static w::JamPacket adding(Ids add, bool full = false) {
        w::JamPacket p;
        p.add = std::move(add);
        p.full = full;
        return p;
    }

    os::testing::TempDeviceRoot root_;
    std::uint64_t available_ = std::uint64_t{1} << 40;
    // The callback reads available_ when the reader asks, so a test may change the amount after
    // construction. The initial 2^40 bytes lie far above the estimate for these small packets and
    // select the in-memory rebuild.
    RoutingJams jams_{[this] { return available_; }};
    Bytes table_ = plainLinkTable();
    FakeJamStore store;
};

TEST_F(RoutingJamsTest, AFullRefreshReplacesTheItemsAndRebuildsEveryElementList) {
    // Leftovers that a full refresh has to drop: jam 3, and element 99 pointing at list 0. Neither
    // may show up in the expectations below.
    store.items = {{3, 4, 0, 3}};
    store.lists = {{0}};
    store.elements = {{99, 0}};
    w::JamPacket p = adding({0, 2, 9}, true);
    p.headerByte = 7;
    read(p);

    EXPECT_EQ(store.calls, (std::vector<std::string>{"header", "clear elements", "clear items", "apply"}));
    EXPECT_EQ(store.headerByte, 7);
    // The location words come from the table; an id it does not know keeps
    // (-1, 0, 0) and lies on no element.
    EXPECT_EQ(store.items, (std::vector<JamItem>{{0, 0, 7, 8}, {2, 2, 5, 0}, {9, kUnknown, 0, 0}}));
    EXPECT_EQ(store.jamsByElement(), (std::map<std::uint32_t, Ids>{{10, {0}}, {12, {0, 2}}}));
    // One step per item and one per element.
    EXPECT_EQ(store.steps, 3 + 2);
}

TEST_F(RoutingJamsTest, AddAndRemoveKeepTheOtherItemsAndWalkEdgesBothWays) {
    read(adding({0, 1, 2}, true));
    w::JamPacket p = adding({3});
    p.remove = {2, 8};  // 8 is not in the store
    store.calls.clear();
    read(p);

    // Without the full bit "clear items" is absent, but the element map is still cleared, because
    // removing items shifts the indices that the old lists hold.
    EXPECT_EQ(store.calls, (std::vector<std::string>{"header", "clear elements", "apply"}));
    EXPECT_EQ(store.removed, (Ids{2, 8}));
    EXPECT_EQ(store.itemIds(), (Ids{0, 1, 3}));
    // Jam 1 lies on edge 0 against its direction: the links reversed, each
    // with its direction bit flipped.
    EXPECT_EQ(store.jamsByElement(),
              (std::map<std::uint32_t, Ids>{
                  {10, {0}}, {12, {0}}, {11, {1}}, {13, {1}}, {20, {3}}, {22, {3}}, {24, {3}}}));

    // Nothing to add or remove, with the full bit: an empty store.
    w::JamPacket empty;
    empty.full = true;
    read(empty);
    EXPECT_TRUE(store.items.empty());
    EXPECT_TRUE(store.elements.empty());
}

TEST_F(RoutingJamsTest, TheHeaderByteComesFromVersionTwoOn) {
    for (std::uint32_t version : {0u, 1u, 2u}) {
        w::JamPacket p = adding({2});
        p.version = version;
        p.headerByte = 40;
        read(p);
        // Below version 2 the reader is expected to pass 255. The store starts at -1, so 255 also
        // proves that the setter was called.
        EXPECT_EQ(store.headerByte, version >= 2 ? 40 : 255) << version;
        EXPECT_EQ(store.itemIds().back(), 2u) << version;
    }
}

TEST_F(RoutingJamsTest, DeltaListsDecodeZeroWidthsWrapAroundAndSingleIds) {
    struct Case {
        const char* what;
        Ids ids;
        w::DeltaListStyle style;
    };
    // Deltas are taken modulo 2^32. In the wrapping case the step from 0xFFFFFFF0 to 3 is 19, and
    // the step from 3 to 2 is 0xFFFFFFFF.
    const std::vector<Case> cases{
        {"one id: a table and no delta", {77}, {}},
        {"ascending", {3, 4, 9, 1000, 70000}, {}},
        {"zero-width deltas repeat the id", {5, 5, 5, 5}, {false, 0}},
        {"zero widths beside others", {5, 5, 6, 6, 6, 40}, {}},
        {"deltas wrap around", {0xFFFFFFF0u, 3, 2}, {}},
        {"32-bit deltas", {1, 2, 3}, {true, 32}},
    };
    for (const Case& c : cases) {
        w::JamPacket p;
        // The same ids go into both lists, so the second list is decoded right after the first and
        // a wrong bit position at the end of the first would show in it.
        p.add = c.ids;
        p.addStyle = c.style;
        p.remove = c.ids;
        p.removeStyle = c.style;
        read(p);
        EXPECT_EQ(store.added, c.ids) << c.what;
        EXPECT_EQ(store.removed, c.ids) << c.what;
    }
}

TEST_F(RoutingJamsTest, RejectedPacketsLeaveTheStoreAsItWas) {
    const std::uint32_t cap = RoutingJams::kMostListIds;
    struct Case {
        const char* what;
        std::function<void(w::JamPacket&)> change;
    };
    const std::vector<Case> cases{
        {"version 3", [](w::JamPacket& p) { p.version = 3; }},
        {"another magic", [](w::JamPacket& p) { p.magic = "YOVR"; }},
        {"a header cut short", [](w::JamPacket& p) { p.cutTo = 12; }},
        {"a header byte cut off", [](w::JamPacket& p) { p.cutTo = 14; }},
        {"a first id cut short",
         [](w::JamPacket& p) {
             // A single id has no deltas, and with the remove list emptied it is the last thing in
             // the packet, so dropping the final byte cuts into the id itself.
             p.add = {0x12345678};
             p.remove.clear();
             p.cutTo = w::writeJamPacket(p).size() - 1;
         }},
        {"more ids than bits left", [](w::JamPacket& p) { p.extraAdd = 1000; }},
        {"more removals than bits left", [](w::JamPacket& p) { p.extraRemove = 5000; }},
        {"the remove list cut short", [](w::JamPacket& p) { p.cutTo = w::writeJamPacket(p).size() - 2; }},
        {"a zero-width run past the cap",
         [](w::JamPacket& p) {
             // Zero-width deltas take no bits, so a check against the bits left cannot refuse this
             // run; only the cap can. The count is 2 + (2^20 - 1) = 1048577, one over.
             p.add = {4, 4};
             p.addStyle.oneBitCodes = false;
             p.extraAdd = RoutingJams::kMostListIds - 1;
         }},
        {"a count past the cap without a list",
         [](w::JamPacket& p) { p.extraRemove = RoutingJams::kMostListIds + 1; }},
        {"a delta width over 32", [](w::JamPacket& p) { p.addStyle.forcedWidth = 33; }},
    };
    for (const Case& c : cases) {
        FakeJamStore before;
        store = before;
        read(adding({0, 1, 2}, true));
        const std::string state = store.state();
        store.calls.clear();
        w::JamPacket p = adding({0, 2, 3, 400});
        p.remove = {0, 1};
        p.full = true;
        // Applied last so that it can override the lists set above. Changes that set cutTo from
        // the written size depend on this too, as they measure the packet as it is at that point.
        c.change(p);
        EXPECT_THROW(read(p), RoutingJamsFormatException) << c.what;
        // Not even the header byte may be set, so all checks have to come before the first call on
        // the store.
        EXPECT_TRUE(store.calls.empty()) << c.what;
        EXPECT_EQ(store.state(), state) << c.what;
    }

    // At the cap a run of zero-width deltas is read.
    w::JamPacket p;
    p.remove = {6, 6};
    p.removeStyle.oneBitCodes = false;
    // Two ids written and cap - 2 claimed on top make exactly 2^20, which is still allowed.
    p.extraRemove = cap - 2;
    read(p);
    EXPECT_EQ(store.removed.size(), cap);
    EXPECT_EQ(store.removed.back(), 6u);
}

TEST_F(RoutingJamsTest, RepeatedIdsOnAnEdgeOfManyLinksAreBounded) {
    // Jam 0 lies on 4096 elements; 4097 of it would bring one pair more than
    // a packet may.
    w::PlainJamLinkTable t;
    t.records = {{0, 0, 0, 0, 0}};
    t.keyRecords = {{0}};
    t.edgeLinks.resize(1);
    for (std::uint32_t k = 0; k < 4096; ++k) t.edgeLinks[0].push_back(2 * k);
    useTable(w::writePlainJamLinkTable(t).bytes);
    // 4097 x 4096 is 16781312 pairs against a limit of 2^24 = 16777216. Only the number of pairs
    // can refuse the packet, as 4097 ids are far below the list cap.
    ASSERT_EQ(4097u * 4096u, RoutingJams::kMostElementPairs + 4096u);

    w::JamPacket p;
    p.add = Ids(4097, 0);
    p.addStyle.oneBitCodes = false;
    EXPECT_THROW(read(p), RoutingJamsFormatException);
    EXPECT_TRUE(store.calls.empty());

    // Repeats within the bound are legal: the three copies become items 0, 1 and 2, and each of
    // the 4096 elements lists all three.
    p.add = Ids(3, 0);
    read(p);
    EXPECT_EQ(store.jamsByElement().size(), 4096u);
    EXPECT_EQ(store.jamsByElement().at(2 * 4095), (Ids{0, 0, 0}));
}

TEST_F(RoutingJamsTest, TheReadersOwnErrorNamesTheJamPacketFormat) {
    Bytes table = plainLinkTable();
    w::JamPacket p;
    p.version = 3;
    const Bytes bytes = w::writeJamPacket(p);
    os::CMemoryInputStream packet(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Packet source(bytes);
    map::RoutingJamsInput input(std::make_unique<os::CMemoryInputStream>(table.data(),
                                                                         std::uint32_t(table.size())),
                                source, packet, os::String(u"\\jams"));
    try {
        // Calls the reader directly, without MapJamsReader around it, to see the reader's own
        // exception type and message.
        jams_.readData(input, store);
        ADD_FAILURE() << "no exception";
    } catch (const jams::JamFormatException& e) {
        EXPECT_EQ(os::testing::toUtf8(os::String(e.message())), "Incorrect jam packet format");
    }

    // A store that takes no jam data reads nothing.
    store.offersReceiver = false;
    // This packet still has version 3 and would throw if it were parsed, so returning quietly
    // shows that the packet is not even checked.
    read(p);
    read(adding({1}));
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(RoutingJamsTest, InMemoryEqualListsShareAndTheSwapFileListsRunLatestFirst) {
    // Jams 0 and 4 both lie on elements 10 and 12.
    const w::JamPacket p = adding({0, 4, 3}, true);
    read(p);
    ASSERT_EQ(store.jamsByElement().at(10), (Ids{0, 4}));
    EXPECT_EQ(store.elements.at(10), store.elements.at(12));
    // The items are 0, 1 and 2 for jams 0, 4 and 3. Elements 10 and 12 share the list {0, 1}, and
    // 20, 22 and 24 share {2}.
    EXPECT_EQ(store.lists.size(), 2u);
    EXPECT_TRUE(swapFolder().empty());

    available_ = 0;
    std::vector<std::set<std::string>> seen;
    // Looks into the folder from inside addList, the moment at which the swap file must still
    // exist.
    store.onAddList = [&] { seen.push_back(swapFolder()); };
    read(p);
    // The swap file in the jam folder's "temp" while the lists are made, and
    // gone after.
    ASSERT_FALSE(seen.empty());
    ASSERT_EQ(seen.front().size(), 1u);
    // Temporary names keep three characters of their prefix.
    EXPECT_TRUE(seen.front().begin()->starts_with("swa"));
    EXPECT_TRUE(swapFolder().empty());
    EXPECT_EQ(store.jamsByElement(),
              (std::map<std::uint32_t, Ids>{{10, {4, 0}}, {12, {4, 0}}, {20, {3}}, {22, {3}}, {24, {3}}}));
    // Nothing is shared: one list for each element.
    EXPECT_NE(store.elements.at(10), store.elements.at(12));
    // Two lists remain from the first read and the swap rebuild adds one for each of the five
    // elements.
    EXPECT_EQ(store.lists.size(), 2u + 5u);
    EXPECT_EQ(store.steps, 2 * (3 + 5));
}

TEST_F(RoutingJamsTest, TheSwapFileGoesAlsoWhenTheRebuildFails) {
    available_ = 0;
    // Fails in the middle of making the lists, when the swap file already exists. The exception
    // must come out unchanged and the file must be gone, while the folder itself may stay.
    store.onAddList = [] { throw os::IOException(u"store is full"); };
    EXPECT_THROW(read(adding({0, 3})), os::IOException);
    EXPECT_TRUE(root_.existsOnHost("jams/temp"));
    EXPECT_TRUE(swapFolder().empty());
}

TEST_F(RoutingJamsTest, MemoryAboveTheEstimateBuildsInMemory) {
    // Two items on shared elements show which build ran.
    const w::JamPacket p = adding({0, 4}, true);
    const std::uint64_t estimate = RoutingJams::rebuildEstimate(2);
    EXPECT_EQ(estimate, 461u);  // 2 x 192.30769 x 1.2
    // The comparison is strict: with 460 or 461 bytes the swap file is used, and 462 is the first
    // amount that builds in memory. The estimate itself is 461.5 cut to a whole number.
    for (std::uint64_t available : {estimate - 1, estimate, estimate + 1}) {
        available_ = available;
        read(p);
        const bool shared = store.elements.at(10) == store.elements.at(12);
        EXPECT_EQ(shared, available > estimate) << available;
    }
    // Past 32 bits the estimate keeps its size.
    EXPECT_GT(RoutingJams::rebuildEstimate(20'000'000), std::uint64_t{4'600'000'000});
    EXPECT_LT(RoutingJams::rebuildEstimate(20'000'000), std::uint64_t{4'630'000'000});
}

TEST_F(RoutingJamsTest, PackedTablesLocateJamsByRecordPosition) {
    w::PackedJamLinkTable t;
    t.recordWidth = 9;
    t.linkWidth = 12;
    t.mask1 = 0xFFFFFF00u;
    t.mask2 = 0xFFFFFFF0u;
    t.values = {1000, 2000};
    w::PackedJamRecord forward;
    forward.groups = {{true, 300, 5, 1, false}};
    // Walked backwards, these links come out reversed with the low bit of each flipped: 50, 43, 40
    // become 51, 42, 41.
    forward.links = {40, 43, 50};
    w::PackedJamRecord backward = forward;
    backward.groups[0].flag = true;
    t.records = {forward, backward};
    const w::WrittenPackedJamLinkTable written = w::writePackedJamLinkTable(t);
    useTable(written.bytes);

    // In a packed table a jam's id is the position of its record, which is known only after
    // writing, hence the ids from written.positions.
    read(adding({written.positions[0], written.positions[1]}, true));
    ASSERT_EQ(store.items.size(), 2u);
    EXPECT_EQ(store.items[0], (JamItem{written.positions[0], 300, 5, 2 * written.bitCounts[0]}));
    EXPECT_EQ(store.jamsByElement(), (std::map<std::uint32_t, Ids>{{40, {written.positions[0]}},
                                                                   {43, {written.positions[0]}},
                                                                   {50, {written.positions[0]}},
                                                                   {51, {written.positions[1]}},
                                                                   {42, {written.positions[1]}},
                                                                   {41, {written.positions[1]}}}));

    // An id past the table's records fails on the table, before the store
    // is changed.
    const std::string state = store.state();
    store.calls.clear();
    // Unlike the plain table, where an unknown id becomes an item on no element, this lookup
    // throws the table's own error. It has to happen while ids are resolved ahead of apply.
    EXPECT_THROW(read(adding({0x7FFFFFFFu})), map::MapFormatException);
    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(store.state(), state);
}

TEST(RoutingJamsSwapChain, ChainsMustPointBackAndStayInTheFile) {
    struct Case {
        const char* what;
        Ids words;  // pairs: the record before, the item
        std::uint32_t start;
        Ids expected;  // empty: refused
    };
    // Records are 8 bytes, so record i starts at byte 8 * i. In the first case 24 holds item 3 and
    // links to 8, which holds item 1 and links to 0, which holds item 0 and ends the chain; the
    // record at 16 is not on it. Each link must be lower than its own record's position, which
    // rules out loops.
    const std::vector<Case> cases{
        {"three records", {kUnknown, 0, 0, 1, kUnknown, 2, 8, 3}, 24, {3, 1, 0}},
        {"a single record", {kUnknown, 5}, 0, {5}},
        {"a record pointing at itself", {0, 1}, 0, {}},
        {"a record pointing forward", {kUnknown, 0, 16, 1, 0, 2}, 8, {}},
        {"a loop of two", {8, 0, 0, 1}, 8, {}},
        {"a start out of place", {kUnknown, 0, kUnknown, 1}, 4, {}},
        {"a start past the end", {kUnknown, 0}, 8, {}},
        {"an item past the count", {kUnknown, 6}, 0, {}},
    };
    for (const Case& c : cases) {
        Bytes bytes;
        // Writes each word with its low byte first, the order readSwapChain expects.
        for (std::uint32_t word : c.words)
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
        os::CMemoryInputStream swap(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // The stale 99 must disappear, which shows that the output is emptied before it is filled.
        Ids out{99};
        if (c.expected.empty()) {
            // The item count is 6, so index 5 in the single-record case is the highest accepted
            // and index 6 is refused.
            EXPECT_THROW(RoutingJams::readSwapChain(swap, c.start, 6, out), os::IOException) << c.what;
        } else {
            RoutingJams::readSwapChain(swap, c.start, 6, out);
            EXPECT_EQ(out, c.expected) << c.what;
        }
    }
}

}  // namespace
}  // namespace routing
