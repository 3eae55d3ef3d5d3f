/*
 * Tests the in-memory form of the jam value store: how groups are delimited within the shared
 * words, and how record updates change the table's order and count. IdRecords supplies records
 * that idsOf can check while it collects their ids.
 */
#include "services/traffic/JamValueStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace services::traffic {
namespace {

// Records whose bytes after the id say which id they were made for.
class IdRecords : public JamRecordSource {
public:
    void fillRecord(std::uint32_t id, JamRecord& record) override {
        for (int i = 0; i < 4; ++i) record.bytes[i] = static_cast<std::uint8_t>(id >> (8 * i));
        // Wraps at a byte: id 255 gives 0. idsOf applies the same cast before it compares.
        record.bytes[15] = static_cast<std::uint8_t>(id + 1);
    }
};

std::vector<std::uint32_t> idsOf(JamValueStore& store) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < store.recordCount(); ++i) {
        JamRecord r;
        EXPECT_TRUE(store.getRecord(i, r));
        EXPECT_EQ(r.bytes[15], static_cast<std::uint8_t>(r.id() + 1));
        ids.push_back(r.id());
    }
    return ids;
}

TEST(JamValueStoreTest, GroupsStartAtTheirStartBitAndEndBeforeTheNext) {
    JamValueStore store;
    EXPECT_EQ(store.appendValues({5}), 0u);
    EXPECT_EQ(store.appendValues({7, 8}), 1u);
    EXPECT_EQ(store.appendValues({9}), 3u);
    store.addKey(100, 0);
    store.addKey(200, 1);
    store.addKey(300, 3);
    // The words 11, 15, 16, 19: the group at 1 stops before 19.
    EXPECT_EQ(JamValueStore::encode(5, true), 11u);
    EXPECT_EQ(JamValueStore::encode(7, true), 15u);
    EXPECT_EQ(JamValueStore::encode(8, false), 16u);

    struct Case {
        std::uint32_t key;
        std::vector<std::uint32_t> values;
    };
    const Case cases[] = {{100, {5}}, {200, {7, 8}}, {300, {9}}};
    for (const Case& c : cases) {
        // Filled beforehand to show that a found group replaces the old contents and is not added
        // to them.
        std::vector<std::uint32_t> out{1, 2, 3};
        EXPECT_EQ(store.getValues(c.key, out), c.values.size()) << c.key;
        EXPECT_EQ(out, c.values) << c.key;
    }
    std::vector<std::uint32_t> untouched{4};
    EXPECT_EQ(store.getValues(400, untouched), 0u);
    EXPECT_EQ(untouched, std::vector<std::uint32_t>{4});
    // Values keep 31 bits.
    const std::uint32_t start = store.appendValues({0x7FFFFFFF, 0});
    // The largest value becomes the word 0xFFFFFFFF, and shifting right gives 0x7FFFFFFF back. The
    // 0 after it becomes the word 0, which has no start bit and so stays in the group.
    store.addKey(500, start);
    std::vector<std::uint32_t> out;
    EXPECT_EQ(store.getValues(500, out), 2u);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0x7FFFFFFF, 0}));

    store.clearValues();
    EXPECT_EQ(store.getValues(200, out), 0u);
    // Indexes start at 0 again, so start indexes handed out before clearValues no longer apply.
    EXPECT_EQ(store.appendValues({1}), 0u);
}

TEST(JamValueStoreTest, RecordUpdatesDropTheRemovedIdsAndAppendTheNewOnes) {
    JamValueStore store;
    IdRecords source;
    std::vector<std::uint32_t> ten;
    for (std::uint32_t id = 1; id <= 10; ++id) ten.push_back(id * 10);
    store.updateRecords(ten, {}, source);
    EXPECT_EQ(store.recordCount(), 10u);
    store.updateRecords({1, 2, 3}, {40}, source);
    EXPECT_EQ(store.recordCount(), 12u);
    // The survivors keep their order and the new ids follow in the order given: 10 - 1 + 3 = 12
    // records.
    EXPECT_EQ(idsOf(store), (std::vector<std::uint32_t>{10, 20, 30, 50, 60, 70, 80, 90, 100, 1, 2, 3}));
    JamRecord r;
    EXPECT_FALSE(store.getRecord(12, r));
    store.clearRecords();
    EXPECT_EQ(store.recordCount(), 0u);

    // clearRecords is not what resets the tag: none had been set yet.
    EXPECT_EQ(store.tag(), JamValueStore::kNoTag);
    store.setTag(7);
    EXPECT_EQ(store.tag(), 7);
}

}  // namespace
}  // namespace services::traffic
