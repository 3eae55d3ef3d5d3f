/*
 * Runs a HashTableStore against files in a temporary device root and checks the outcome both
 * through the store's own queries and by decoding the bytes it wrote. Additions and removals wait
 * in memory until flush merges them into a temporary pair or saveTo and writeMerged write them
 * under a given base name. A pair is that base name plus "t" for the bucket table and plus "d" for
 * the entries. Saving does not open the result, so the tests call open before they look entries
 * up. gtest builds a new fixture for each test, so the short file names used in one cannot meet
 * those of another.
 */
#include "services/traffic/HashTableStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"

namespace services::traffic {
namespace {

namespace fs = std::filesystem;
using Entries = HashTableStore::Entries;

// Starts at the highest byte and shifts down to the lowest, so the bytes 05 00 00 00 give 5. The
// cast to an unsigned byte matters: a plain char of 0xFF may be negative and would fill the upper
// bits with ones. The index is not checked, so the caller must have four bytes from that position
// on.
std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

std::string le32s(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// The table file as the format describes it, read apart from the store.
struct TableFile {
    std::uint32_t buckets = 0;
    std::uint32_t total = 0;
    struct Record {
        std::uint32_t offset;
        std::uint32_t count;
        std::uint32_t zero;
    };
    std::vector<Record> records;
};

// The eight-byte header is followed by eight-byte records. The second word of a record holds the
// count in its low 16 bits, so 0x0000FFFF, the mark of an empty bucket, splits into count 0xFFFF
// and zero 0. A tail shorter than a record is left out, and the caller compares the number of
// records with the bucket count itself.
TableFile parseTable(const std::string& bytes) {
    TableFile t;
    t.buckets = le32(bytes, 0);
    t.total = le32(bytes, 4);
    for (std::size_t at = 8; at + 8 <= bytes.size(); at += 8) {
        const std::uint32_t second = le32(bytes, at + 4);
        t.records.push_back({le32(bytes, at), second & 0xFFFF, second >> 16});
    }
    return t;
}

class HashTableStoreTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolders("cache/store_wts_0"); }
    static os::Path folder() { return os::Path(os::String(u"\\cache\\store_wts_0")); }
    static os::Path base(const char16_t* name) { return folder().join(os::String(name)); }
    std::string file(const std::string& name) const { return root_.readFile("cache/store_wts_0/" + name); }
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        const std::string temp = root_.hostOf("cache/store_wts_0/temp");
        // The folder exists only once something has been flushed, and iterating a missing one
        // would throw, so its absence counts as no files.
        if (!fs::exists(temp)) return names;
        for (const auto& e : fs::directory_iterator(temp)) names.push_back(e.path().filename());
        // Directory iteration has no fixed order; sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(HashTableStoreTest, TwentyAdditionsToOneBucketGiveThirtyTwoAndEmptyBucketsAreMarked) {
    HashTableStore store(folder());
    // Keys 5, 37, 69 and so on leave the remainder 5 when divided by 32, so they fall into one
    // bucket, and the other 31 must carry the empty mark.
    for (std::uint32_t k = 0; k < 20; ++k) store.add(k * 32 + 5, 1000 + k);
    EXPECT_EQ(store.saveTo(base(u"map_0.sch")), 20u);

    const TableFile table = parseTable(file("map_0.scht"));
    // An ASSERT, because the loop below indexes 32 records and must not run past a shorter list.
    ASSERT_EQ(table.buckets, 32u);
    EXPECT_EQ(table.total, 20u);
    ASSERT_EQ(table.records.size(), 32u);
    for (std::uint32_t i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        if (i == 5) {
            EXPECT_EQ(table.records[i].offset, 0u);
            EXPECT_EQ(table.records[i].count, 20u);
        } else {
            EXPECT_EQ(table.records[i].offset, 0xFFFFFFFFu);
            EXPECT_EQ(table.records[i].count, 0xFFFFu);
        }
        EXPECT_EQ(table.records[i].zero, 0u);
    }
    const std::string data = file("map_0.schd");
    ASSERT_EQ(data.size(), 20u * 8);
    // In the order they were added.
    for (std::uint32_t k = 0; k < 20; ++k) {
        EXPECT_EQ(le32(data, 8 * k), k * 32 + 5);
        EXPECT_EQ(le32(data, 8 * k + 4), 1000 + k);
    }
}

// The limit is additions * 16 / 15, rounded down. For 15 it is 16, which 16 buckets meet; for 16
// it is 17, so the count doubles on to 32. For 30 it is exactly 32, and for 31 it is 33, which
// takes 64. No additions still give one bucket.
TEST_F(HashTableStoreTest, BucketCountsDoubleWhileBelowSixteenFifteenthsOfTheAdditionsInWholeNumbers) {
    struct Case {
        std::uint32_t additions;
        std::uint32_t buckets;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {15, 16}, {16, 32}, {20, 32}, {30, 32}, {31, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.additions);
        HashTableStore store(folder());
        for (std::uint32_t k = 0; k < c.additions; ++k) store.add(k, k);
        store.saveTo(base(u"b"));
        EXPECT_EQ(parseTable(file("bt")).buckets, c.buckets);
    }
}

// The stored lists cover the edges of each kind: the largest key, a value of zero and the largest
// byte value. A byte value still takes four bytes in the file, which is why its entries are 8
// bytes long, like those of word values.
TEST_F(HashTableStoreTest, EachKindOfEntryIsWrittenAndFoundAgain) {
    struct Case {
        const char* name;
        Entries entries;
        std::uint32_t entrySize;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> stored;
        std::string firstEntry;
    };
    // A point key packs two 32-bit halves into one number. The low half is written first, as the
    // expected first entry of the point case shows.
    const std::uint64_t point = std::uint64_t{0xFFFFFFF0u} << 32 | 0x00012345u;
    const Case cases[] = {
        {"byte values",
         Entries::ByteValues,
         8,
         {{7, 255}, {0xFFFFFFFFu, 0}, {40, 3}},
         le32s(7) + std::string("\xFF\0\0\0", 4)},
        {"word values",
         Entries::WordValues,
         8,
         {{7, 0xDEADBEEFu}, {0xFFFFFFFFu, 0}, {40, 3}},
         le32s(7) + le32s(0xDEADBEEFu)},
        {"point keys",
         Entries::PointKeys,
         12,
         {{point, 0xFFFFFFFEu}, {5, 1}, {std::uint64_t{5} << 32, 2}},
         le32s(0x00012345u) + le32s(0xFFFFFFF0u) + le32s(0xFFFFFFFEu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HashTableStore store(folder(), c.entries);
        EXPECT_EQ(store.entrySize(), c.entrySize);
        for (const auto& [key, value] : c.stored) store.add(key, value);
        store.saveTo(base(u"k"));
        // Saving writes the pair but leaves the store closed, so the lookups below read the file
        // and not something still held in memory.
        EXPECT_FALSE(store.isOpen());
        ASSERT_TRUE(store.open(base(u"k")));
        EXPECT_EQ(store.entryCount(), 3u);
        for (const auto& [key, value] : c.stored) {
            // Starts at a number that none of the cases stores, so a lookup that reports success
            // without setting the value is caught, also where the stored value is 0.
            std::uint32_t found = 12345;
            EXPECT_TRUE(store.lookup(key, found)) << key;
            EXPECT_EQ(found, value) << key;
        }
        std::uint32_t none = 0;
        EXPECT_FALSE(store.lookup(41, none));
        const std::string data = file("kd");
        EXPECT_EQ(data.size(), 3u * c.entrySize);
        EXPECT_NE(data.find(c.firstEntry), std::string::npos);
        // Point keys: (5, 0) and (0, 5) are different keys in one bucket.
        if (c.entries == Entries::PointKeys) {
            // The hash is the exclusive or of the two halves: 5 ^ 0 and 0 ^ 5 are both 5. The
            // lookups above must therefore compare the whole key and not the hash alone.
            EXPECT_EQ(store.hashOf(5), store.hashOf(std::uint64_t{5} << 32));
            EXPECT_EQ(store.hashOf(point), 0x00012345u ^ 0xFFFFFFF0u);
        }
    }
}

TEST_F(HashTableStoreTest, MergingKeepsReplacesAndDropsEntriesWhateverTheBucketCount) {
    // A few additions keep the bucket count and read the buckets as they
    // are; many spread the entries over more buckets.
    for (std::uint32_t extra : {0u, 100u}) {
        SCOPED_TRACE(extra);
        HashTableStore store(folder());
        for (std::uint32_t k = 0; k < 40; ++k) store.add(k, k);
        store.saveTo(base(u"m"));
        ASSERT_TRUE(store.open(base(u"m")));
        const std::uint32_t before = store.bucketCount();

        store.add(3, 300);  // replaces
        store.remove(4);
        store.remove(999);  // no such key: nothing
        store.add(50, 5000);
        for (std::uint32_t k = 0; k < extra; ++k) store.add(1000 + k, k);
        // Written over the pair it reads from.
        EXPECT_EQ(store.saveTo(base(u"m")), 40u + extra);
        ASSERT_TRUE(store.open(base(u"m")));
        EXPECT_EQ(store.bucketCount() == before, extra == 0);

        std::map<std::uint64_t, std::uint32_t> seen;
        EXPECT_TRUE(store.forEachEntry([&](std::uint64_t key, std::uint32_t value) {
            // Checked before the assignment, which would create the key: an entry that turns up
            // twice, such as an old and a new 3, is noticed here.
            EXPECT_EQ(seen.count(key), 0u) << key;
            seen[key] = value;
        }));
        // The size has to be compared before the bracket lookups below, since those insert a
        // missing key and would change it.
        EXPECT_EQ(seen.size(), 40u + extra);
        EXPECT_EQ(seen.count(4), 0u);
        EXPECT_EQ(seen[3], 300u);
        EXPECT_EQ(seen[50], 5000u);
        EXPECT_EQ(seen[39], 39u);
        std::uint32_t value = 0;
        // With 100 extra keys this looks for 1050. With none there is no such key, and the second
        // operand lets the check pass.
        EXPECT_TRUE(store.lookup(1000 + extra / 2, value) || extra == 0);
        EXPECT_FALSE(store.lookup(4, value));
        // Every entry sits in its bucket, the buckets one after another.
        const TableFile table = parseTable(file("mt"));
        std::uint32_t offset = 0;
        for (const auto& r : table.records) {
            // An empty bucket has 0xFFFFFFFF as its offset and takes no room in the data file, so
            // it must not move the running offset.
            if (r.count == 0xFFFF) continue;
            EXPECT_EQ(r.offset, offset);
            offset += 8 * r.count;
        }
        // Ending exactly at the file size shows that no bytes are left between the buckets or
        // after the last one.
        EXPECT_EQ(offset, file("md").size());
    }
}

// Follows one store through flush, flush again, save, and save with changes pending, counting the
// files in the temporary folder at each stage to show that no pair is left behind.
TEST_F(HashTableStoreTest, FlushesGoToTemporaryPairsThatTheSaveMovesIntoPlace) {
    HashTableStore store(folder());
    store.add(1, 10);
    store.flush();
    const os::Path first = store.temporaryBase();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.fileName().startsWith(os::String(u"hts")));
    EXPECT_EQ(store.openBase(), first);
    EXPECT_EQ(temporaryFiles().size(), 3u);  // the base file and its pair
    std::uint32_t value = 0;
    EXPECT_TRUE(store.lookup(1, value));
    EXPECT_EQ(value, 10u);

    store.add(2, 20);
    store.flush();
    // The second flush merges the first pair with the new addition under a new name and deletes
    // the old files, so the count stays at three and both keys are found.
    EXPECT_FALSE(store.temporaryBase() == first);
    EXPECT_EQ(temporaryFiles().size(), 3u);
    EXPECT_TRUE(store.lookup(1, value));
    EXPECT_TRUE(store.lookup(2, value));

    // Nothing pending: the temporary pair becomes the saved one.
    EXPECT_EQ(store.saveTo(base(u"s")), 2u);
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_TRUE(store.temporaryBase().isEmpty());
    ASSERT_TRUE(store.open(base(u"s")));
    EXPECT_TRUE(store.lookup(2, value));
    EXPECT_EQ(value, 20u);

    // Pending changes after a flush: merged into the save, the pair goes.
    store.add(3, 30);
    store.flush();
    store.remove(1);
    // The flush merged the saved keys 1 and 2 with 3; the pending removal of 1 leaves two entries.
    // The save replaces the very pair that the flush started from.
    EXPECT_EQ(store.saveTo(base(u"s")), 2u);
    EXPECT_TRUE(temporaryFiles().empty());
    ASSERT_TRUE(store.open(base(u"s")));
    EXPECT_FALSE(store.lookup(1, value));
    EXPECT_TRUE(store.lookup(3, value));

    // A store that goes takes its temporary pair with it.
    {
        HashTableStore other(folder());
        other.add(9, 9);
        other.flush();
        EXPECT_EQ(temporaryFiles().size(), 3u);
    }
    EXPECT_TRUE(temporaryFiles().empty());
}

// Puts a plain file where the temporary folder belongs, so that flushing fails. The outcome
// depends on what was open: a temporary pair is given up, a saved pair is kept.
TEST_F(HashTableStoreTest, AFailedFlushDeletesBothTemporaryPairs) {
    HashTableStore store(folder());
    store.add(1, 10);
    store.flush();
    ASSERT_EQ(temporaryFiles().size(), 3u);
    // The temporary folder is taken away and a file put in its place.
    fs::remove_all(root_.hostOf("cache/store_wts_0/temp"));
    root_.putFile("cache/store_wts_0/temp", "not a folder");
    store.add(2, 20);
    EXPECT_THROW(store.flush(), os::IOException);
    EXPECT_TRUE(store.temporaryBase().isEmpty());
    EXPECT_FALSE(store.isOpen());

    fs::remove(root_.hostOf("cache/store_wts_0/temp"));
    // The failure does not spoil the store: as soon as the obstacle is gone the next flush
    // succeeds and leaves its three files.
    store.flush();
    EXPECT_EQ(temporaryFiles().size(), 3u);
    store.close(true);
    EXPECT_TRUE(temporaryFiles().empty());
    // A closed store answers as an empty table does, with one bucket and no entries.
    EXPECT_EQ(store.bucketCount(), 1u);
    EXPECT_EQ(store.entryCount(), 0u);

    // A saved pair is no temporary one: it stays, and stays open.
    store.add(5, 50);
    store.saveTo(base(u"kept"));
    ASSERT_TRUE(store.open(base(u"kept")));
    fs::remove_all(root_.hostOf("cache/store_wts_0/temp"));
    root_.putFile("cache/store_wts_0/temp", "not a folder");
    store.add(6, 60);
    EXPECT_THROW(store.flush(), os::IOException);
    std::uint32_t value = 0;
    EXPECT_TRUE(store.lookup(5, value));
    EXPECT_EQ(value, 50u);
    // The addition that could not be flushed is still pending, so a later flush or save can write
    // it.
    EXPECT_EQ(store.pendingAdditions().size(), 1u);
}

TEST_F(HashTableStoreTest, APairThatDisagreesWithItselfIsNoTable) {
    HashTableStore store(folder());
    for (std::uint32_t k = 0; k < 4; ++k) store.add(k, k);
    store.saveTo(base(u"g"));
    const std::string table = file("gt");
    const std::string data = file("gd");
    // Four keys in four buckets give 8 + 4 * 8 = 40 table bytes and 4 * 8 = 32 data bytes. The
    // damaged variants below are cut from these sizes.
    ASSERT_EQ(parseTable(table).buckets, 4u);

    struct Case {
        const char* name;
        std::string table;
        std::string data;
    };
    // These break the sizes that open compares. For instance, 24 data bytes hold three entries
    // where the total says four, and a total of 5 would need 40 bytes where there are 32.
    const Case unopenable[] = {
        {"no buckets", le32s(0) + le32s(0), ""},
        {"fewer bucket records than buckets", table.substr(0, table.size() - 8), data},
        {"a data file shorter than the total", table, data.substr(0, 24)},
        {"a total above the data", le32s(4) + le32s(5) + table.substr(8), data},
        {"a header cut short", table.substr(0, 6), data},
    };
    for (const Case& c : unopenable) {
        SCOPED_TRACE(c.name);
        root_.putFile("cache/store_wts_0/xt", c.table);
        root_.putFile("cache/store_wts_0/xd", c.data);
        EXPECT_FALSE(store.open(base(u"x")));
        EXPECT_FALSE(store.isOpen());
    }
    EXPECT_FALSE(store.open(base(u"nothing")));

    // A bucket record that points past the data: its keys are absent, and
    // merging the table refuses to go on.
    std::string wild = table;
    const std::uint32_t bucket1 = 8 + 8 * 1;
    // The bucket's one entry would run from byte 28 to 36, past the 32 bytes of data. The pair
    // still opens, because its sizes agree; the bad record only shows when that bucket is read,
    // and key 2 in its own bucket is still found.
    wild.replace(bucket1, 4, le32s(28));
    root_.putFile("cache/store_wts_0/yt", wild);
    root_.putFile("cache/store_wts_0/yd", data);
    ASSERT_TRUE(store.open(base(u"y")));
    std::uint32_t value = 0;
    EXPECT_FALSE(store.lookup(1, value));
    EXPECT_TRUE(store.lookup(2, value));
    EXPECT_FALSE(store.forEachEntry([](std::uint64_t, std::uint32_t) {}));
    store.add(9, 9);
    EXPECT_THROW(store.saveTo(base(u"z")), os::IOException);
    // A merge that fails must not leave half a pair under the target name.
    EXPECT_FALSE(fs::exists(root_.hostOf("cache/store_wts_0/zt")));
    EXPECT_FALSE(fs::exists(root_.hostOf("cache/store_wts_0/zd")));

    // Every bucket claims all four entries: together they hold more than the
    // total, which a walk or a merge must not multiply.
    std::string overlapping = le32s(4) + le32s(4);
    for (int i = 0; i < 4; ++i) overlapping += le32s(0) + le32s(4);
    root_.putFile("cache/store_wts_0/ot", overlapping);
    root_.putFile("cache/store_wts_0/od", data);
    ASSERT_TRUE(store.open(base(u"o")));
    std::uint32_t visits = 0;
    EXPECT_FALSE(store.forEachEntry([&](std::uint64_t, std::uint32_t) { ++visits; }));
    // The first bucket yields the four entries that the total allows. A second one would bring the
    // number to eight, so the walk stops and reports failure.
    EXPECT_EQ(visits, 4u);
    EXPECT_TRUE(store.lookup(3, value));
    EXPECT_THROW(store.saveTo(base(u"z")), os::IOException);
}

TEST_F(HashTableStoreTest, TheRewriteDecidesEveryValueWritten) {
    HashTableStore store(folder(), Entries::PointKeys);
    store.add(std::uint64_t{2} << 32 | 1, 0xFFFFFFFFu);  // an in-memory record, -1
    store.add(std::uint64_t{4} << 32 | 3, 0xFFFFFFFEu);  // -2
    std::vector<std::uint32_t> given;
    store.writeMerged(base(u"event1."), [&](std::uint64_t, std::uint32_t value) {
        given.push_back(value);
        // Unsigned subtraction wraps, so 0 - 0xFFFFFFFE is 2 and the value written is 200. What
        // the callback returns goes to the file in place of the value it was given.
        return (0u - value) * 100;
    });
    // Sorted because the entries arrive in bucket order, which need not be the order of addition.
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, (std::vector<std::uint32_t>{0xFFFFFFFEu, 0xFFFFFFFFu}));
    ASSERT_TRUE(store.open(base(u"event1.")));
    std::uint32_t value = 0;
    EXPECT_TRUE(store.lookup(std::uint64_t{4} << 32 | 3, value));
    EXPECT_EQ(value, 200u);
    EXPECT_TRUE(fs::exists(root_.hostOf("cache/store_wts_0/event1.t")));
}

// Three conditions must hold together, so the checks after the first success each take one away:
// memory is ample, the vector has room, or it is too small to matter.
TEST_F(HashTableStoreTest, FlushingIsDueOnlyWhenTheVectorIsFullLargeAndMemoryShort) {
    HashTableStore store(folder());
    auto fill = [&](std::uint32_t n) {
        for (std::uint32_t k = 0; k < n; ++k) store.add(k, k);
    };
    fill(1001);
    while (store.pendingAdditions().size() < store.pendingAdditions().capacity()) store.add(0, 0);
    // The limit is a tenth of the memory figure passed in: ten times the vector's bytes, less 10,
    // calls for a flush, and the same plus 10 does not.
    const std::size_t size = store.pendingAdditions().capacity() * sizeof(HashTableStore::Entry);
    EXPECT_TRUE(store.needsFlush(size * 10 - 10));
    EXPECT_FALSE(store.needsFlush(size * 10 + 10));
    // One more addition gives the vector room again.
    store.add(1, 1);
    EXPECT_FALSE(store.needsFlush(std::size_t{0}));
    // Removals are weighed by their own vector.
    EXPECT_FALSE(store.needsFlush(std::size_t{0}, true));

    HashTableStore small(folder());
    for (std::uint32_t k = 0; k < 512; ++k) small.add(k, k);
    // A vector that doubles its room from one holds exactly 512 here and is full. The ASSERT makes
    // sure of it, so that the refusal below can only come from the small size.
    ASSERT_EQ(small.pendingAdditions().size(), small.pendingAdditions().capacity());
    EXPECT_FALSE(small.needsFlush(std::size_t{0}));
}

}  // namespace
}  // namespace services::traffic
