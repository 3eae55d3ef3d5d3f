/*
 * Checks the levels set from two sides, through its queries and edits and through the bytes of the
 * file it saves. encodeFile and parseFile spell out the file layout a second time, so a slip made
 * alike in the set's reader and writer still shows up here. Edits start as a Change, become a
 * PathRecord and go in through applyRecord. paths() boils the answers down to own index and two
 * values, which lets the expectations pin chain order and the reuse of record indexes.
 */
#include "services/traffic/LevelsDataSet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/TempDeviceRoot.h"

namespace services::traffic {
namespace {

// The file's map body as the test reads and writes it, apart from the code
// under test.
struct FileMap {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes;
    std::uint8_t parameter = 31;
    std::uint32_t shift = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> coarse;
    // Raw bytes, so a test can reach a single field by its offset: 6 and 7 are the present bytes,
    // 16 the from node, 44 the id count and 60 the first link.
    std::vector<std::array<std::uint8_t, 64>> records;
    std::vector<std::uint32_t> ids;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> valueKeys;
    // A word and a value per link. The word packs the direction in bit 0, the presence of the
    // other direction in bit 1, the next link in bits 2 to 25 and the slot in bits 26 to 31.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
};

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// The head takes 9 bytes, four of magic, one of version and four of map count, so the first map's
// present byte lies at offset 9. Nothing is checked, which lets the damage cases write bodies that
// the set must refuse.
std::string encodeFile(const std::vector<std::optional<FileMap>>& maps, std::uint8_t version = 13) {
    std::string out = "SLMS";
    out.push_back(static_cast<char>(version));
    put32(out, static_cast<std::uint32_t>(maps.size()));
    for (const auto& m : maps) {
        out.push_back(m ? 1 : 0);
        if (!m) continue;
        put32(out, static_cast<std::uint32_t>(m->bytes.size()));
        for (const auto& [k, v] : m->bytes) {
            put32(out, k);
            out.push_back(static_cast<char>(v));
        }
        out.push_back(static_cast<char>(m->parameter));
        put32(out, m->shift);
        put32(out, static_cast<std::uint32_t>(m->coarse.size()));
        for (const auto& [k, v] : m->coarse) {
            put32(out, k);
            put32(out, v);
        }
        put32(out, static_cast<std::uint32_t>(m->records.size()));
        for (const auto& r : m->records) out.append(reinterpret_cast<const char*>(r.data()), 64);
        put32(out, static_cast<std::uint32_t>(m->ids.size()));
        for (const std::uint32_t id : m->ids) put32(out, id);
        put32(out, static_cast<std::uint32_t>(m->valueKeys.size()));
        for (const auto& [k, s] : m->valueKeys) {
            put32(out, k);
            put32(out, s);
        }
        put32(out, static_cast<std::uint32_t>(m->links.size()));
        for (const auto& [w, v] : m->links) {
            put32(out, w);
            put32(out, v);
        }
    }
    return out;
}

// Reads a well-formed file; the test fails on anything else.
std::vector<std::optional<FileMap>> parseFile(const std::string& text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::uint8_t* end = p + text.size();
    std::vector<std::optional<FileMap>> maps;
    auto need = [&](std::size_t n) {
        if (static_cast<std::size_t>(end - p) < n) throw std::runtime_error("short file");
    };
    auto u32 = [&] {
        need(4);
        const std::uint32_t v = le32(p);
        p += 4;
        return v;
    };
    auto u8 = [&] {
        need(1);
        return *p++;
    };
    need(5);
    if (std::string(text, 0, 4) != "SLMS" || text[4] != 13) throw std::runtime_error("bad head");
    p += 5;
    for (std::uint32_t n = u32(); n > 0; --n) {
        if (u8() == 0) {
            maps.emplace_back();
            continue;
        }
        FileMap m;
        for (std::uint32_t c = u32(); c > 0; --c) {
            // Read in its own statement because C++ does not fix the order in which function
            // arguments are evaluated; the key must come off the text before the value.
            const std::uint32_t k = u32();
            m.bytes.emplace_back(k, u8());
        }
        m.parameter = u8();
        m.shift = u32();
        for (std::uint32_t c = u32(); c > 0; --c) {
            const std::uint32_t k = u32();
            m.coarse.emplace_back(k, u32());
        }
        for (std::uint32_t c = u32(); c > 0; --c) {
            need(64);
            std::array<std::uint8_t, 64> r;
            std::copy(p, p + 64, r.begin());
            p += 64;
            m.records.push_back(r);
        }
        for (std::uint32_t c = u32(); c > 0; --c) m.ids.push_back(u32());
        for (std::uint32_t c = u32(); c > 0; --c) {
            const std::uint32_t k = u32();
            m.valueKeys.emplace_back(k, u32());
        }
        for (std::uint32_t c = u32(); c > 0; --c) {
            const std::uint32_t w = u32();
            m.links.emplace_back(w, u32());
        }
        maps.push_back(std::move(m));
    }
    if (p != end) throw std::runtime_error("bytes after the last map");
    return maps;
}

// An edit in short form. The tests fill it by position: operation, from, to, kind, group, value
// key, forward, backward, prepend. Trailing members left out keep their defaults, so a value not
// given means an absent direction.
struct Change {
    std::uint8_t operation = 1;
    std::uint32_t from = 0, to = 0;
    std::uint8_t kind = 0;
    std::uint32_t group = 0;
    std::uint32_t valueKey = 0;
    std::optional<std::uint32_t> forward, backward;
    bool prepend = false;

    PathRecord record() const {
        PathRecord r;
        r.operation = operation;
        r.kind = kind;
        r.node[0] = from;
        r.node[1] = to;
        // Bit 0 asks for prepending and the group starts at bit 1: group 3 with prepend gives 7.
        // applyRecord puts the record's own index into the bits from 5 up.
        r.flagsWord = (prepend ? 1u : 0u) | group << 1;
        r.valueKey = valueKey;
        r.present[0] = forward ? 1 : 0;
        r.present[1] = backward ? 1 : 0;
        r.value[0] = forward.value_or(0);
        r.value[1] = backward.value_or(0);
        return r;
    }
};

// {own index, forward value or -1, backward value or -1} of each path found.
std::vector<std::array<std::int64_t, 3>> paths(const LevelsDataSet& set, std::uint32_t map, std::uint32_t key,
                                               std::uint32_t node, std::uint32_t kind) {
    std::vector<PathRecord> found;
    const bool any = set.pathsAt(map, key, node, kind, found);
    EXPECT_EQ(any, !found.empty());
    std::vector<std::array<std::int64_t, 3>> out;
    for (const PathRecord& r : found) {
        // Signed 64 bits hold the whole range of a 32-bit value beside -1, so an absent direction
        // cannot be taken for a stored value.
        out.push_back({r.ownIndex(), r.present[0] ? std::int64_t{r.value[0]} : -1,
                       r.present[1] ? std::int64_t{r.value[1]} : -1});
    }
    return out;
}

std::vector<std::uint32_t> idsOf(const LevelsDataSet& set, std::uint32_t map, std::uint32_t record) {
    std::vector<std::uint32_t> ids;
    EXPECT_TRUE(set.elementIds(map, record, ids)) << "record " << record;
    return ids;
}

using Paths = std::vector<std::array<std::int64_t, 3>>;

class LevelsDataSetTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("jams"); }
    std::string file() const { return root_.readFile("jams/levels.data"); }

    os::testing::TempDeviceRoot root_;
    const os::Path folder_{u"\\jams"};
};

TEST_F(LevelsDataSetTest, AKnownPathTakesNewValuesWithoutASecondRecord) {
    LevelsDataSet set(folder_, true, false);
    // Index 0 is taken by the zero record, so the first path becomes record 1.
    set.applyRecord(2, Change{1, 10, 20, 1, 0, 0x100, 5, 6}.record(), {100, 101});
    // Found from either end: the from node in direction 0, the to node in 1.
    EXPECT_EQ(paths(set, 2, 0x100, 10, 1), (Paths{{1, 5, 6}}));
    EXPECT_EQ(paths(set, 2, 0x100, 20, 1), (Paths{{1, 5, 6}}));
    EXPECT_EQ(paths(set, 2, 0x100, 10, 2), Paths{});

    // Operation 1 on a path that is there adds no record: the same nodes, kind and first id 100
    // lead to record 1, whose forward value goes from 5 to 7 while the backward 6 stays.
    set.applyRecord(2, Change{1, 10, 20, 1, 0, 0x100, 7, std::nullopt}.record(), {100, 101});
    set.applyRecord(2, Change{3, 10, 20, 1, 0, 0x101, std::nullopt, 8}.record(), {100, 101});
    // Another path between the same nodes: its first id differs.
    set.applyRecord(2, Change{1, 10, 20, 1, 0, 0x100, 9, std::nullopt}.record(), {300});
    ASSERT_NE(set.mapState(2), nullptr);
    EXPECT_EQ(set.mapState(2)->recordCount(), 3u);  // the zero record and two paths
    // A new record goes to the front of its chain, hence 2 before 1.
    EXPECT_EQ(paths(set, 2, 0x100, 10, 1), (Paths{{2, 9, -1}, {1, 7, 6}}));
    EXPECT_EQ(paths(set, 2, 0x101, 20, 1), (Paths{{1, -1, 8}}));
    EXPECT_EQ(idsOf(set, 2, 1), (std::vector<std::uint32_t>{100, 101}));

    // Updates and removals of an unknown path, and other operations, change
    // nothing.
    for (const std::uint8_t op : {2, 3, 0, 4, 15}) {
        // Node 11 has no chain of its own, and record 1, reached from node 20, starts at 10. The
        // lookup therefore gives 0 and operations 2 and 3 stop there; 0, 4 and 15 match no case.
        set.applyRecord(2, Change{op, 11, 20, 1, 0, 0x100, 1, 1}.record(), {100});
    }
    EXPECT_EQ(set.mapState(2)->recordCount(), 3u);
    EXPECT_EQ(paths(set, 2, 0x100, 11, 1), Paths{});
}

TEST_F(LevelsDataSetTest, ARecordWithoutValuesIsDeletedAndReusedAfterARebuild) {
    LevelsDataSet set(folder_, true, false);
    set.applyRecord(0, Change{1, 1, 2, 0, 0, 0x100, 10, 11}.record(), {1, 2, 3});
    set.applyRecord(0, Change{1, 3, 4, 0, 0, 0x100, 12, std::nullopt}.record(), {4, 5});
    set.applyRecord(0, Change{2, 1, 2, 0, 0, 0x100, 0, std::nullopt}.record(), {1, 2, 3});
    // One direction left: the record lives on.
    EXPECT_EQ(paths(set, 0, 0x100, 2, 0), (Paths{{1, -1, 11}}));
    set.applyRecord(0, Change{2, 1, 2, 0, 0, 0x100, std::nullopt, 0}.record(), {1, 2, 3});
    EXPECT_EQ(paths(set, 0, 0x100, 2, 0), Paths{});
    std::vector<std::uint32_t> ids;
    EXPECT_FALSE(set.elementIds(0, 1, ids));
    // Deleting sets a flag and moves nothing: the three ids of record 1 and the two of record 2
    // are still in the array.
    EXPECT_EQ(set.mapState(0)->idCount(), 5u);

    // The rebuild puts record 1 on the free list and closes the gap in the ids: record 2's list
    // moves from start 3 to start 0.
    set.rebuildIndexes();
    EXPECT_EQ(set.mapState(0)->idCount(), 2u);
    EXPECT_EQ(idsOf(set, 0, 2), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(paths(set, 0, 0x100, 3, 0), (Paths{{2, 12, -1}}));

    // Takes index 1 from the free list, so the array keeps its three records, and the id 9 goes
    // behind 4 and 5.
    set.applyRecord(0, Change{1, 7, 8, 0, 0, 0x100, 13, std::nullopt}.record(), {9});
    EXPECT_EQ(set.mapState(0)->recordCount(), 3u);
    EXPECT_EQ(paths(set, 0, 0x100, 7, 0), (Paths{{1, 13, -1}}));
    EXPECT_EQ(idsOf(set, 0, 1), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(idsOf(set, 0, 2), (std::vector<std::uint32_t>{4, 5}));
}

TEST_F(LevelsDataSetTest, LinksHoldSlotsGivenInOrderOfFirstUseAndPrependWhenAsked) {
    LevelsDataSet set(folder_, true, false);
    // Slots are handed out as keys first appear: 0x1000 gets 0, 0x0700 gets 1 and 0x0500 gets 2.
    // The third edit uses 0x1000 again and takes no new slot.
    set.applyRecord(0, Change{1, 1, 2, 0, 0, 0x1000, 1, std::nullopt}.record(), {7});
    set.applyRecord(0, Change{3, 1, 2, 0, 0, 0x0700, 2, std::nullopt}.record(), {7});
    set.applyRecord(0, Change{3, 1, 2, 0, 0, 0x1000, std::nullopt, 3}.record(), {7});
    set.applyRecord(0, Change{3, 1, 2, 0, 0, 0x0500, 4, std::nullopt, true}.record(), {7});
    set.save();

    const auto maps = parseFile(file());
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_TRUE(maps[0]);
    const FileMap& m = *maps[0];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys = m.valueKeys;
    std::sort(keys.begin(), keys.end(), [](auto a, auto b) { return a.second < b.second; });
    EXPECT_EQ(keys,
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x1000, 0}, {0x0700, 1}, {0x0500, 2}}));

    // The chain from the record's first link: the prepended value first,
    // then the first one, then the later ones each right after the first.
    ASSERT_EQ(m.records.size(), 2u);
    std::vector<std::array<std::uint32_t, 4>> chain;  // direction, other present, slot, value
    // Starts from byte 60 of the record, its first link, and follows bits 2 to 25 of each word; 0
    // ends the chain. at() throws should an index lie past the links.
    for (std::uint32_t l = le32(&m.records[1][60]); l != 0; l = (m.links.at(l).first >> 2) & 0xFFFFFF) {
        const std::uint32_t w = m.links.at(l).first;
        chain.push_back({w & 1, (w >> 1) & 1, w >> 26, m.links.at(l).second});
    }
    // Values 1, 2 and 3 arrive in that order without prepend: 1, then 1 2, then 1 3 2. The
    // prepended 4 makes it 4 1 3 2.
    EXPECT_EQ(chain, (std::vector<std::array<std::uint32_t, 4>>{
                         {0, 0, 2, 4}, {0, 0, 0, 1}, {1, 0, 0, 3}, {0, 0, 1, 2}}));
    EXPECT_EQ(m.links.front(), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}

TEST_F(LevelsDataSetTest, TheValueKeyPicksTheNodeIndexGroup) {
    struct Case {
        std::uint32_t valueKey;
        std::uint32_t group;
    };
    // Bits 8, 9, 28 and 29 are tried in that order and the first one set decides: bits 9 and 28
    // together give group 1. With none of them set, as in 0 and 0xFF, group 0 is used.
    const Case cases[] = {
        {1u << 8, 0}, {1u << 9, 1}, {1u << 28, 2}, {1u << 29, 3}, {0, 0}, {1u << 9 | 1u << 28, 1}, {0xFFu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueKey);
        LevelsDataSet set(folder_, false, false);
        set.applyRecord(0, Change{1, 5, 6, 3, c.group, c.valueKey, 1, std::nullopt}.record(), {1});
        // The same node, kind and key filed under the next group, with 3 going round to 0; it must
        // stay out of the answer.
        set.applyRecord(0, Change{1, 5, 7, 3, (c.group + 1) % 4, c.valueKey, 2, std::nullopt}.record(), {2});
        EXPECT_EQ(paths(set, 0, c.valueKey, 5, 3), (Paths{{1, 1, -1}}));
    }
}

TEST_F(LevelsDataSetTest, CoarseMapCountsIdsPerSixteenAndLooksUpByTheShift) {
    LevelsDataSet set(folder_, false, false);
    // Keys are id >> 4, so 0x10, 0x1F and 0x11 share key 1 and count 2, 3, 4, while 0x25 has key 2
    // to itself with 2. The start 2 is also stored as the shift.
    set.setCoarseMap(1, {0x10, 0x1F, 0x25, 0x11}, 2);
    std::uint8_t shift = 9;
    ASSERT_TRUE(set.shift(1, shift));
    EXPECT_EQ(shift, 2);
    struct Case {
        std::uint32_t id;
        std::optional<std::uint8_t> value;
    };
    // With shift 2 the key of an id is id >> 8.
    const Case cases[] = {{0x100, 4}, {0x1FF, 4},           {0x200, 2},
                          {0x2AB, 2}, {0x10, std::nullopt}, {0x300, std::nullopt}};
    for (const Case& c : cases) {
        std::uint8_t got = 0;
        EXPECT_EQ(set.coarseValue(1, c.id, got), c.value.has_value()) << c.id;
        if (c.value) {
            EXPECT_EQ(got, *c.value) << c.id;
        }
    }
    // A second call replaces the whole table. The shift is now 0, so ids are looked up unshifted
    // and 0x1 hits the key made from 0x10.
    set.setCoarseMap(1, {0x10}, 0);
    std::uint8_t got = 0;
    EXPECT_FALSE(set.coarseValue(1, 0x100, got));
    EXPECT_TRUE(set.coarseValue(1, 0x1, got));
    EXPECT_EQ(got, 0);
}

TEST_F(LevelsDataSetTest, QueriesOfAMapWithoutStateFindNothingAndEditsMakeIt) {
    LevelsDataSet set(folder_, false, false);
    set.setByteValue(1, 4, 9);
    std::uint8_t byte = 0;
    std::vector<std::uint32_t> ids;
    // Starts with one entry, so the check for an empty list shows that the query clears it even
    // where the map has no state.
    std::vector<PathRecord> found{PathRecord{}};
    for (const std::uint32_t map : {0u, 2u, 1000u}) {
        SCOPED_TRACE(map);
        EXPECT_FALSE(set.byteValue(map, 4, byte));
        EXPECT_FALSE(set.shift(map, byte));
        EXPECT_FALSE(set.coarseValue(map, 4, byte));
        EXPECT_FALSE(set.pathsAt(map, 0, 0, 0, found));
        EXPECT_TRUE(found.empty());
        EXPECT_FALSE(set.elementIds(map, 1, ids));
        EXPECT_FALSE(set.parameter(map, byte));
    }
    ASSERT_TRUE(set.byteValue(1, 4, byte));
    EXPECT_EQ(byte, 9);
    ASSERT_TRUE(set.parameter(1, byte));
    EXPECT_EQ(byte, 31);
    set.removeByteValue(1, 4);
    EXPECT_FALSE(set.byteValue(1, 4, byte));
    EXPECT_TRUE(set.stateClear());
    set.setUpdating(true);
    EXPECT_FALSE(set.stateClear());
}

TEST_F(LevelsDataSetTest, ClearingAMapOrItsRecordsKeepsWhatEachLeavesAlone) {
    LevelsDataSet set(folder_, false, false);
    auto fillMap = [&] {
        set.setByteValue(0, 1, 2);
        set.setCoarseMap(0, {0x10}, 1);
        set.setParameter(0, 40);
        set.applyRecord(0, Change{1, 1, 2, 0, 0, 0x100, 1, std::nullopt}.record(), {5});
    };
    fillMap();
    set.clearRecords(0);
    std::uint8_t byte = 0;
    EXPECT_EQ(paths(set, 0, 0x100, 1, 0), Paths{});
    EXPECT_EQ(set.mapState(0)->idCount(), 0u);
    EXPECT_TRUE(set.byteValue(0, 1, byte));
    EXPECT_TRUE(set.coarseValue(0, 0x10, byte));

    fillMap();
    set.clearMap(0);
    EXPECT_EQ(paths(set, 0, 0x100, 1, 0), Paths{});
    EXPECT_FALSE(set.byteValue(0, 1, byte));
    EXPECT_FALSE(set.coarseValue(0, 0x10, byte));
    // The map keeps its state after clearing, so the query succeeds and gives the reset shift.
    ASSERT_TRUE(set.shift(0, byte));
    EXPECT_EQ(byte, 0);
    ASSERT_TRUE(set.parameter(0, byte));
    EXPECT_EQ(byte, 40);

    fillMap();
    set.clearAll();
    EXPECT_EQ(paths(set, 0, 0x100, 1, 0), Paths{});
    EXPECT_FALSE(set.byteValue(0, 1, byte));
    // A record applied after clearing starts the array again.
    set.applyRecord(0, Change{1, 1, 2, 0, 0, 0x100, 3, std::nullopt}.record(), {6});
    // Index 1 again: applyRecord puts the zero record back first when the array is empty.
    EXPECT_EQ(paths(set, 0, 0x100, 1, 0), (Paths{{1, 3, -1}}));
}

TEST_F(LevelsDataSetTest, ASavedSetLoadsWithWorkingLookupsAndSavesTheSameBytes) {
    {
        LevelsDataSet set(folder_, true, false);
        set.setByteValue(0, 7, 70);
        set.setParameter(0, 12);
        set.setCoarseMap(3, {0x20, 0x21}, 1);
        set.applyRecord(3, Change{1, 1, 2, 5, 1, 0x200, 10, 20}.record(), {11, 12});
        set.applyRecord(3, Change{1, 2, 9, 5, 1, 0x200, 30, std::nullopt}.record(), {13});
        set.applyRecord(3, Change{1, 4, 9, 5, 1, 0x200, 40, std::nullopt}.record(), {14});
        // Record 3 loses its one value here, so the file gets a record that is flagged as deleted.
        set.applyRecord(3, Change{2, 4, 9, 5, 1, 0x200, 0, std::nullopt}.record(), {14});
        set.save();
    }
    const std::string saved = file();
    const auto maps = parseFile(saved);
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_TRUE(maps[0] && !maps[1] && !maps[2] && maps[3]);
    // The zero record, two live ones and the deleted one, which is written like the others.
    EXPECT_EQ(maps[3]->records.size(), 4u);
    EXPECT_EQ(maps[3]->records[0], (std::array<std::uint8_t, 64>{}));
    EXPECT_EQ(maps[0]->parameter, 12);

    LevelsDataSet loaded(folder_, true, false);
    std::uint8_t byte = 0;
    ASSERT_TRUE(loaded.byteValue(0, 7, byte));
    EXPECT_EQ(byte, 70);
    ASSERT_TRUE(loaded.coarseValue(3, 0x25, byte));
    EXPECT_EQ(byte, 2);
    // Node 2 is the from node of record 2 and the to node of record 1; direction 0 is gathered
    // first.
    EXPECT_EQ(paths(loaded, 3, 0x200, 2, 5), (Paths{{2, 30, -1}, {1, 10, 20}}));
    EXPECT_EQ(idsOf(loaded, 3, 2), (std::vector<std::uint32_t>{13}));
    // The deleted record went to the free list and its ids with it.
    EXPECT_EQ(loaded.mapState(3)->idCount(), 3u);
    loaded.applyRecord(3, Change{1, 6, 7, 5, 1, 0x200, 50, std::nullopt}.record(), {15});
    EXPECT_EQ(loaded.mapState(3)->recordCount(), 4u);

    // Saved once after loading, the file is stable from then on.
    LevelsDataSet(folder_, true, false).save();
    const std::string second = file();
    EXPECT_EQ(parseFile(second).size(), 4u);
    LevelsDataSet(folder_, true, false).save();
    EXPECT_EQ(file(), second);
}

TEST_F(LevelsDataSetTest, ADamagedFileIsDeletedAndTheSetStartsEmpty) {
    FileMap good;
    good.records.resize(2);
    good.records[1][6] = 1;   // direction 0 present
    good.records[1][16] = 1;  // from node 1
    good.records[1][44] = 1;  // one id
    good.records[1][60] = 1;  // first link 1
    good.ids = {42};
    good.valueKeys = {{0x100, 0}};
    // Link 1 has a word of 0, which reads as direction 0, slot 0 and no next link, and carries the
    // value 5.
    good.links = {{0, 0}, {0, 5}};
    const std::string goodFile = encodeFile({good});
    {
        // The undamaged file must load; otherwise a case below could fail for a reason other than
        // its own change.
        root_.writeFile("jams/levels.data", goodFile);
        LevelsDataSet set(folder_, true, false);
        // The own index comes out as 0 because the record's flags word was left at 0 and loading
        // does not fill it in.
        EXPECT_EQ(paths(set, 0, 0x100, 1, 0), (Paths{{0, 5, -1}}));
    }

    auto with = [&](auto change) {
        FileMap m = good;
        change(m);
        return encodeFile({m});
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The good file is 195 bytes long and its records start at offset 27, so a cut at 7 ends
    // inside the map count and a cut at 60 inside the first record.
    const Case cases[] = {
        {"version 12", encodeFile({good}, 12)},
        {"magic", "SLMT" + goodFile.substr(4)},
        {"cut in the head", goodFile.substr(0, 7)},
        {"cut in a record", goodFile.substr(0, 60)},
        {"cut at the end", goodFile.substr(0, goodFile.size() - 1)},
        {"present byte 2",
         [&] {
             std::string b = goodFile;
             b[9] = 2;
             return b;
         }()},
        {"map count past the file",
         [&] {
             std::string b = goodFile;
             // The count lies at offsets 5 to 8, so a 1 at offset 6 turns 1 map into 257.
             b[6] = 1;
             return b;
         }()},
        {"ids past their array", with([](FileMap& m) { m.records[1][44] = 2; })},
        {"link past the array", with([](FileMap& m) { m.records[1][60] = 2; })},
        {"link loop", with([](FileMap& m) { m.links[1].first = 1u << 2; })},
        {"links shared", with([](FileMap& m) { m.records.push_back(m.records[1]); })},
        {"record 0 not zero", with([](FileMap& m) { m.records[0][5] = 1; })},
        {"link 0 not zero", with([](FileMap& m) { m.links[0].second = 1; })},
        {"slot twice", with([](FileMap& m) {
             // Two keys allow slots 0 and 1; here 0 comes twice and 1 is missing.
             m.valueKeys = {{1, 0}, {2, 0}};
         })},
        {"slot past the count", with([](FileMap& m) {
             m.valueKeys = {{1, 1}};
         })},
        {"value key twice", with([](FileMap& m) {
             m.valueKeys = {{1, 0}, {1, 1}};
         })},
        {"coarse value above a byte", with([](FileMap& m) {
             m.coarse = {{1, 256}};
         })},
        {"shift above a byte", with([](FileMap& m) { m.shift = 256; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root_.writeFile("jams/levels.data", c.bytes);
        LevelsDataSet set(folder_, true, false);
        EXPECT_FALSE(root_.existsOnHost("jams/levels.data"));
        EXPECT_EQ(set.mapCount(), 0u);
        EXPECT_FALSE(set.load());
        // A refused file must not spoil the set: it takes an edit, and the file it then saves
        // loads again.
        set.applyRecord(0, Change{1, 1, 2, 0, 0, 0x100, 1, std::nullopt}.record(), {1});
        set.save();
        LevelsDataSet reread(folder_, true, false);
        EXPECT_EQ(paths(reread, 0, 0x100, 1, 0), (Paths{{1, 1, -1}}));
    }
}

TEST_F(LevelsDataSetTest, CopiesAreIndependentAndOnlyPersistentSetsUseTheFile) {
    LevelsDataSet set(folder_, true, false);
    set.applyRecord(1, Change{1, 1, 2, 0, 0, 0x100, 1, std::nullopt}.record(), {1});
    set.applyRecord(1, Change{1, 3, 4, 0, 0, 0x100, 2, std::nullopt}.record(), {2});
    // Record 1 is now flagged as deleted but not yet on this set's free list, since no rebuild has
    // run.
    set.applyRecord(1, Change{2, 1, 2, 0, 0, 0x100, 0, std::nullopt}.record(), {1});

    LevelsDataSet copy(set);
    EXPECT_EQ(copy.folder().text(), folder_.text());
    // The copy was indexed afresh: the deleted record is on its free list.
    copy.applyRecord(1, Change{1, 5, 6, 0, 0, 0x100, 3, std::nullopt}.record(), {3});
    EXPECT_EQ(paths(copy, 1, 0x100, 5, 0), (Paths{{1, 3, -1}}));
    EXPECT_EQ(paths(copy, 1, 0x100, 3, 0), (Paths{{2, 2, -1}}));
    EXPECT_EQ(paths(set, 1, 0x100, 5, 0), Paths{});
    EXPECT_EQ(set.mapState(1)->recordCount(), 3u);

    copy.save();
    ASSERT_TRUE(root_.existsOnHost("jams/levels.data"));
    LevelsDataSet transient(folder_, false, false);
    EXPECT_EQ(transient.mapCount(), 0u);
    transient.applyRecord(0, Change{1, 1, 2, 0, 0, 0x100, 1, std::nullopt}.record(), {1});
    transient.save();
    // Two map slots mean the copy's file is still there; the transient set holds one map and would
    // have left one.
    EXPECT_EQ(parseFile(file()).size(), 2u);
    LevelsDataSet fresh(folder_, true, true);
    EXPECT_FALSE(root_.existsOnHost("jams/levels.data"));
    EXPECT_EQ(fresh.mapCount(), 0u);
}

}  // namespace
}  // namespace services::traffic
