/*
 * Tests the file form of the jam value store in a temporary device root, comparing the written
 * bytes as well as what lookups return. fill() commits one known store and closes it; most tests
 * then open their own store at the same base, change or damage its files, and read back through
 * valuesOf and recordIds. Expected value files are built by hand from ywc and le32, so a change of
 * the disk form shows up even when reading and writing still agree with each other. The last two
 * tests drive the process-wide memory-pressure registry, one of them from a second thread.
 */
#include "services/traffic/JamValueFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"

namespace services::traffic {
namespace {

// Records whose last byte tells which id they were made for.
class IdRecords : public JamRecordSource {
public:
    // The id goes in little-endian, as JamRecord::id() reads it. Byte 15 keeps the low byte of
    // three times the id, so id 100 gives 300 - 256 = 44; recordIds recomputes it to catch a
    // record put together from two.
    void fillRecord(std::uint32_t id, JamRecord& record) override {
        for (int i = 0; i < 4; ++i) record.bytes[i] = static_cast<std::uint8_t>(id >> (8 * i));
        record.bytes[15] = static_cast<std::uint8_t>(id * 3);
    }
};

// Puts the low byte first whatever the host's byte order, so 11 becomes 0B 00 00 00.
std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// Magic and version make four bytes and the three words twelve, 16 in all. The tag is a full word
// here, not a byte, so that a test can write 256 and see it refused.
std::string ywc(std::uint32_t records, std::uint32_t words, std::uint32_t tag, std::uint8_t version = 2) {
    return std::string("YWC") + static_cast<char>(version) + le32(records) + le32(words) + le32(tag);
}

// An absent key leaves the vector as it was, so starting from a fresh one makes absence read as an
// empty result.
std::vector<std::uint32_t> valuesOf(JamValueStore& store, std::uint32_t key) {
    std::vector<std::uint32_t> out;
    const std::uint32_t count = store.getValues(key, out);
    EXPECT_EQ(count, out.size());
    return out;
}

std::vector<std::uint32_t> recordIds(JamValueStore& store) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < store.recordCount(); ++i) {
        JamRecord r;
        EXPECT_TRUE(store.getRecord(i, r)) << i;
        EXPECT_EQ(r.bytes[15], static_cast<std::uint8_t>(r.id() * 3)) << i;
        ids.push_back(r.id());
    }
    return ids;
}

// The end is exclusive: range(1, 11) gives the ids 1 to 10.
std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = from; i < to; ++i) ids.push_back(i);
    return ids;
}

class JamValueFileTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("wts"); }
    os::Path base(const char16_t* name = u"map_0") const { return os::Path(u"\\wts").join(name); }
    std::string file(const std::string& name = "map_0") const { return root_.readFile("wts/" + name); }
    bool exists(const std::string& name) const { return root_.existsOnHost("wts/" + name); }

    // map_0 afresh, with the groups {5}, {7, 8}, {9} under the keys 100,
    // 200, 300, the tag 9 and the records 1 to 10.
    void fill() {
        JamValueFile store(base());
        IdRecords source;
        // A test may call fill() again over an older map_0. Without emptying it first,
        // updateRecords would add its ten records to those already there.
        store.clearRecords();
        store.clearValues();
        // appendValues returns the index of the group's first word, which is what addKey needs:
        // {5} takes word 0, {7, 8} the words 1 and 2, so {9} starts at 3.
        EXPECT_EQ(store.appendValues({5}), 0u);
        store.addKey(100, 0);
        EXPECT_EQ(store.appendValues({7, 8}), 1u);
        store.addKey(200, 1);
        EXPECT_EQ(store.appendValues({9}), 3u);
        store.addKey(300, 3);
        store.updateRecords(range(1, 11), {}, source);
        store.setTag(9);
        store.commit();
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(JamValueFileTest, CommittedGroupsAreTheYwcWordsAndReadBackByKey) {
    fill();
    // A value is doubled, plus one when it starts a group: 5 gives 11, 7 gives 15, 8 inside its
    // group gives 16, and 9 gives 19.
    EXPECT_EQ(file(), ywc(10, 4, 9) + le32(11) + le32(15) + le32(16) + le32(19));
    EXPECT_TRUE(exists("map_0.scht"));
    EXPECT_TRUE(exists("map_0.schd"));
    // Ten records of 16 bytes. The temporary record file must be gone once the update is through.
    EXPECT_EQ(file("map_0.wit").size(), 160u);
    EXPECT_FALSE(exists("map_0.wtmp"));

    JamValueFile store(base());
    EXPECT_EQ(store.wordCount(), 4u);
    EXPECT_EQ(store.tag(), 9);
    EXPECT_FALSE(store.directRead());
    // Twice each: from the file, then from the cache.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(valuesOf(store, 100), std::vector<std::uint32_t>{5});
        EXPECT_EQ(valuesOf(store, 200), (std::vector<std::uint32_t>{7, 8}));
        EXPECT_EQ(valuesOf(store, 300), std::vector<std::uint32_t>{9});
        EXPECT_EQ(recordIds(store), range(1, 11));
    }
    std::vector<std::uint32_t> untouched{42};
    EXPECT_EQ(store.getValues(400, untouched), 0u);
    EXPECT_EQ(untouched, std::vector<std::uint32_t>{42});
    JamRecord r;
    // Ten records have the indexes 0 to 9, so 10 is the first one past the end.
    EXPECT_FALSE(store.getRecord(10, r));
}

TEST_F(JamValueFileTest, RecordUpdatesCountTheRecordsTheyWrite) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> added, removed, ids;
    };
    const std::vector<std::uint32_t> rest{1, 2, 3, 5, 6, 7, 8, 9, 10};
    auto plus = [](std::vector<std::uint32_t> a, std::vector<std::uint32_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Counting 10 plus added minus removed would be right for the first and last rows but not
    // between them. Removing 99 drops nothing, so adding 20 makes 11 records, and naming 4 twice
    // drops one record, so 9 remain, not 8.
    const Case cases[] = {
        {"10 + 3 - 1", {20, 21, 22}, {4}, plus(rest, {20, 21, 22})},
        {"an id that is not there", {20}, {99}, plus(range(1, 11), {20})},
        {"an id twice", {}, {4, 4}, rest},
        {"nothing", {}, {}, range(1, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, since the case before committed its changes to the same map_0.
        fill();
        {
            JamValueFile store(base());
            IdRecords source;
            store.updateRecords(c.added, c.removed, source);
            // The update must show in its own store before commit, and in a freshly opened one
            // after it.
            EXPECT_EQ(recordIds(store), c.ids);
            store.commit();
        }
        JamValueFile reopened(base());
        EXPECT_EQ(reopened.recordCount(), c.ids.size());
        EXPECT_EQ(recordIds(reopened), c.ids);
        // Only records and header changed: the groups stay.
        EXPECT_EQ(valuesOf(reopened, 200), (std::vector<std::uint32_t>{7, 8}));
        EXPECT_EQ(reopened.tag(), 9);
    }
}

TEST_F(JamValueFileTest, ADamagedFileOpensEmptyAndCanBeFilledAgain) {
    const std::string words = le32(11) + le32(15);
    struct Case {
        const char* name;
        std::string bytes;
        std::string records;
    };
    // The first three rows break version, magic and header length. The others claim just more than
    // there is: three words need 12 bytes where 8 follow the header, and two records need 32 where
    // the file has 31.
    const Case cases[] = {
        {"version 1", ywc(0, 2, 255, 1) + words, ""},
        {"magic", "YWD" + ywc(0, 2, 255).substr(3) + words, ""},
        {"short header", ywc(0, 2, 255).substr(0, 10), ""},
        {"words past the file", ywc(0, 3, 255) + words, ""},
        {"records past their file", ywc(2, 2, 255) + words, std::string(31, '\0')},
        {"records without their file", ywc(1, 2, 255) + words, "-"},
        {"tag above a byte", ywc(0, 2, 256) + words, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root_.writeFile("wts/map_0", c.bytes);
        // A record file left by an earlier row could hide the damage: 31 bytes are enough for a
        // header that claims one record.
        std::filesystem::remove(root_.hostOf("wts/map_0.wit"));
        if (!c.records.empty() && c.records != "-") root_.writeFile("wts/map_0.wit", c.records);
        JamValueFile store(base());
        EXPECT_EQ(store.recordCount(), 0u);
        EXPECT_EQ(store.wordCount(), 0u);
        JamRecord r;
        EXPECT_FALSE(store.getRecord(0, r));
        // Committed as it is, the store writes an empty file in its place.
        JamValueFile(base()).commit();
        // With no records, no words and the default tag 255, the 16-byte header is the whole file.
        EXPECT_EQ(file(), ywc(0, 0, 255));
        store.clearValues();
        // The argument is evaluated before the call, so the group is appended before its key is
        // entered.
        store.addKey(1, store.appendValues({3, 4}));
        store.commit();
        EXPECT_EQ(valuesOf(store, 1), (std::vector<std::uint32_t>{3, 4}));
    }
}

TEST_F(JamValueFileTest, AFileCutAfterOpeningFailsTheReadWithAnIoException) {
    {
        JamValueFile store(base());
        IdRecords source;
        store.clearValues();
        // 1500 words put the group of key 2 at word 1500, which is byte 16 + 4 * 1500 = 6016 of
        // the value file.
        store.addKey(1, store.appendValues(range(0, 1500)));
        store.addKey(2, store.appendValues({77}));
        store.updateRecords(range(1, 11), {}, source);
        store.commit();
    }
    JamValueFile store(base());
    // The cut comes after opening because opening checks the lengths against the header. The 4016
    // bytes left hold the words 0 to 999, so the read at byte 6016 finds nothing.
    std::filesystem::resize_file(root_.hostOf("wts/map_0"), 16 + 4 * 1000);
    // 20 bytes hold record 0 and a quarter of record 1; record 3 would begin at byte 48.
    std::filesystem::resize_file(root_.hostOf("wts/map_0.wit"), 20);
    std::vector<std::uint32_t> out;
    EXPECT_THROW(store.getValues(2, out), os::IOException);
    JamRecord r;
    EXPECT_THROW(store.getRecord(3, r), os::IOException);
}

TEST_F(JamValueFileTest, ClearingValuesForgetsTheKeysUntilTheNewGroupsAreCommitted) {
    fill();
    JamValueFile store(base());
    // Looking the key up first brings it into the store's key map and its group into the cache, so
    // the lookup after clearValues shows that these were emptied too.
    EXPECT_EQ(valuesOf(store, 200), (std::vector<std::uint32_t>{7, 8}));
    store.clearValues();
    EXPECT_EQ(valuesOf(store, 200), std::vector<std::uint32_t>{});
    // The first append starts the words afresh.
    EXPECT_EQ(store.appendValues({1, 2, 3}), 0u);
    EXPECT_TRUE(store.isWriting());
    store.addKey(500, 0);
    store.commit();
    EXPECT_FALSE(store.isWriting());
    EXPECT_EQ(valuesOf(store, 500), (std::vector<std::uint32_t>{1, 2, 3}));
    // Key 200 must stay gone after commit as well, when the store reads from its files again.
    EXPECT_EQ(valuesOf(store, 200), std::vector<std::uint32_t>{});
    // The values 1, 2, 3 become the words 3, 4, 6. The new header carries over the 10 records and
    // the tag 9, which clearing the values leaves alone.
    EXPECT_EQ(file(), ywc(10, 3, 9) + le32(3) + le32(4) + le32(6));
    EXPECT_EQ(recordIds(store), range(1, 11));

    // Emptied without new groups, the store commits an empty value file.
    store.clearValues();
    store.commit();
    EXPECT_EQ(file(), ywc(10, 0, 9));
    EXPECT_EQ(valuesOf(store, 500), std::vector<std::uint32_t>{});
}

TEST_F(JamValueFileTest, ThousandsOfKeysReadBackThroughTheKeyTable) {
    JamValueFile store(base());
    store.clearValues();
    // Two words per key put the group of key * 7 at word 2 * key. The 6000 words take 24000 bytes,
    // more than the 16384 of the value group cache.
    for (std::uint32_t key = 0; key < 3000; ++key) {
        store.addKey(key * 7, store.appendValues({key, key + 1}));
    }
    store.commit();
    JamValueFile reopened(base());
    // The sample includes both ends: key 0 is an ordinary key, and the group of 2999 is closed by
    // the end of the words, not by a next start bit.
    for (const std::uint32_t key : {0u, 1u, 999u, 1000u, 2999u}) {
        EXPECT_EQ(valuesOf(reopened, key * 7), (std::vector<std::uint32_t>{key, key + 1})) << key;
    }
    // 8 is not a multiple of 7, so it was never added.
    EXPECT_EQ(valuesOf(reopened, 8), std::vector<std::uint32_t>{});
}

TEST_F(JamValueFileTest, ClearingRecordsDeletesEveryFileOfTheStore) {
    fill();
    // The leftover temporary file belongs to the store's base and must go, while map_1 differs in
    // its base name and must stay.
    root_.writeFile("wts/map_0.wtmp", "left over");
    root_.writeFile("wts/map_1", "another map");
    JamValueFile store(base());
    store.clearRecords();
    for (const char* name : {"map_0", "map_0.wit", "map_0.wtmp", "map_0.scht", "map_0.schd"}) {
        EXPECT_FALSE(exists(name)) << name;
    }
    EXPECT_TRUE(exists("map_1"));
    EXPECT_EQ(store.recordCount(), 0u);
    EXPECT_EQ(valuesOf(store, 200), std::vector<std::uint32_t>{});
}

TEST_F(JamValueFileTest, ClonesCopyWhatTheStoreHasOnDisk) {
    fill();
    // The target folder has to exist beforehand; the clone into a missing one below gives null.
    root_.makeFolder("next");
    {
        JamValueFile store(base());
        std::unique_ptr<JamValueFile> clone = store.cloneTo(os::Path(u"\\next\\map_0"));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(valuesOf(*clone, 300), std::vector<std::uint32_t>{9});
        EXPECT_EQ(recordIds(*clone), range(1, 11));
        // Into a folder that is not there, nothing can be copied.
        EXPECT_EQ(store.cloneTo(os::Path(u"\\missing\\map_0")), nullptr);
    }
    // A store that never had records has no record file to copy.
    {
        JamValueFile store(base(u"map_4"));
        store.clearValues();
        store.addKey(1, store.appendValues({2}));
        store.commit();
        // Having no record file is a normal state, so cloneTo must not take it for a failed copy.
        EXPECT_FALSE(exists("map_4.wit"));
        std::unique_ptr<JamValueFile> clone = store.cloneTo(os::Path(u"\\next\\map_4"));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(valuesOf(*clone, 1), std::vector<std::uint32_t>{2});
    }
}

TEST_F(JamValueFileTest, MemoryPressureEmptiesTheCachesAndLookupsGoOn) {
    fill();
    JamValueFile store(base());
    // These lookups fill the key map and the caches, so that the release has something to free.
    EXPECT_EQ(valuesOf(store, 200), (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(recordIds(store), range(1, 11));
    // Asking for far more than the store holds takes the release through all its stages, not just
    // the key map.
    EXPECT_GT(store.releaseMemory(0xFFFFFFFFu), 0u);
    // The answers now come from the files again, and reading them refills the caches for the
    // registry's release.
    EXPECT_EQ(valuesOf(store, 200), (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(recordIds(store), range(1, 11));
    // Through the registry, which holds the store's lock meanwhile.
    EXPECT_GT(os::MemoryPressure::instance().release(os::MemoryPressure::Everything), 0u);
    EXPECT_EQ(valuesOf(store, 300), std::vector<std::uint32_t>{9});
    EXPECT_EQ(recordIds(store), range(1, 11));

    // In direct-read mode records come from the file each time.
    store.setDirectRead(true);
    EXPECT_EQ(recordIds(store), range(1, 11));
}

TEST_F(JamValueFileTest, ReleasesFromAnotherThreadNeverEmptyACacheUnderALookup) {
    fill();
    JamValueFile store(base());
    std::atomic<bool> done{false};
    // The releaser empties caches without a pause, so releases fall at arbitrary points between
    // and against the lookups; the registration's lock has to keep the two apart.
    std::thread releaser([&] {
        while (!done.load()) os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    });
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(valuesOf(store, 200), (std::vector<std::uint32_t>{7, 8}));
        JamRecord r;
        ASSERT_TRUE(store.getRecord(static_cast<std::uint32_t>(i % 10), r));
        // fill() wrote the ids 1 to 10 in order, so the record at index i has the id i + 1.
        ASSERT_EQ(r.id(), static_cast<std::uint32_t>(i % 10 + 1));
    }
    // The flag has to be set before join, or the releaser would loop on and join would never
    // return.
    done = true;
    releaser.join();
}

}  // namespace
}  // namespace services::traffic
