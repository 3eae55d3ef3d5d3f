#include "map/formats/indexes/ObjectKindIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/testing/TestMap.h"
#include "mapwriter/KindIndexWriter.h"

namespace map {

namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::MemorySource;

// A source whose streams cannot be opened.
class NoStreamSource : public MemorySource {
public:
    NoStreamSource() : MemorySource(Bytes(64, 0)) {}
    os::InputStream* openStream(std::uint64_t, std::uint32_t) override { return nullptr; }
};

struct Rec {
    std::uint8_t kind;
    std::uint16_t type;
    std::int32_t first;
    std::int32_t count;
};

Bytes indexBytes(bool typed, const std::vector<Rec>& records) {
    writer::KindIndexWriter w(typed);
    for (const Rec& r : records) w.add(r.kind, r.type, r.first, r.count);
    return w.bytes();
}

// The index after a few bytes of other data, as in a map file.
Bytes inFile(const Bytes& index) {
    Bytes file{0xAA, 0xBB, 0xCC};
    file.insert(file.end(), index.begin(), index.end());
    file.insert(file.end(), {0xDD, 0xEE});
    return file;
}

constexpr std::uint64_t kAt = 3;

ObjectKey key(std::int32_t kind, std::uint16_t type) { return ObjectKey{kind, type, 0xFFFF}; }

// Every key and run of a pass, in order.
struct Visit {
    ObjectKey key;
    std::uint32_t first;
    std::uint32_t count;
    bool operator==(const Visit&) const = default;
};

std::vector<Visit> pass(ObjectKindIndex& index) {
    std::vector<Visit> out;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    while (index.nextRun(first, count)) {
        ObjectKey k;
        EXPECT_TRUE(index.currentKey(k));
        out.push_back(Visit{k, first, count});
    }
    EXPECT_TRUE(index.atEnd());
    return out;
}

class RangeSelection : public ObjectSelection {
public:
    RangeSelection(std::vector<std::pair<ObjectKey, ObjectKey>> ranges, bool all = false)
        : ranges_(std::move(ranges)), all_(all) {}
    bool isAll() const override { return all_; }
    bool firstRange(ObjectKey& low, ObjectKey& high) override {
        at_ = 0;
        return give(low, high);
    }
    bool nextRange(ObjectKey& low, ObjectKey& high) override {
        ++at_;
        return give(low, high);
    }
    int asked = 0;

private:
    bool give(ObjectKey& low, ObjectKey& high) {
        ++asked;
        if (at_ >= ranges_.size()) return false;
        low = ranges_[at_].first;
        high = ranges_[at_].second;
        return true;
    }
    std::vector<std::pair<ObjectKey, ObjectKey>> ranges_;
    bool all_;
    std::size_t at_ = 0;
};

const std::vector<Rec> kTyped = {{0, 5, 0, 3}, {0, 7, 3, 2}, {0, 0x8001, 5, 1}, {2, 1, 6, 4}};

TEST(ObjectKeyOrder, KindSignedThenCodesUnsigned) {
    EXPECT_LT((ObjectKey{-1, 0xFFFF, 0xFFFF}), (ObjectKey{0, 0, 0}));
    EXPECT_LT((ObjectKey{0, 0x7FFF, 0xFFFF}), (ObjectKey{0, 0x8000, 0}));
    EXPECT_LT((ObjectKey{1, 3, 0x7FFF}), (ObjectKey{1, 3, 0x8000}));
    EXPECT_LT((ObjectKey{2, 0xFFFF, 0xFFFF}), ObjectKindIndex::kNoRange);
    EXPECT_NE((ObjectKey{1, 3, 4}), (ObjectKey{1, 3, 5}));
    EXPECT_EQ((ObjectKey{1, 3, 4}), (ObjectKey{1, 3, 4}));
}

TEST(ObjectKindIndex, WalksATypedIndex) {
    MemorySource source(inFile(indexBytes(true, kTyped)));
    ObjectKindIndex index;
    index.open(&source, kAt, true);
    EXPECT_TRUE(index.typed());
    EXPECT_EQ(index.recordAreaLength(), 44u);

    ObjectKey k;
    EXPECT_FALSE(index.currentKey(k));
    EXPECT_EQ(pass(index),
              (std::vector<Visit>{
                  {key(0, 5), 0, 3}, {key(0, 7), 3, 2}, {key(0, 0x8001), 5, 1}, {key(2, 1), 6, 4}}));
    EXPECT_FALSE(index.next());
    EXPECT_EQ(index.objectCount(), 10u);

    // A new pass starts over; nextRun hands each run out once.
    index.reset(nullptr);
    ASSERT_TRUE(index.next());
    EXPECT_FALSE(index.atEnd());
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    ASSERT_TRUE(index.nextRun(first, count));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 3u);
    ASSERT_TRUE(index.nextRun(first, count));
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(count, 2u);
}

TEST(ObjectKindIndex, UntypedRecordsTakeTheDefaultKind) {
    const Bytes file = inFile(indexBytes(false, {{0, 5, 0, 3}, {0, 9, 10, 2}, {0, 9, 20, 1}}));
    struct Case {
        std::int32_t defaultKind;
        std::vector<Visit> visits;
        std::uint32_t objectCount;
    };
    const Case cases[] = {
        {0, {{key(0, 5), 0, 3}, {key(0, 9), 10, 2}, {key(0, 9), 20, 1}}, 21},
        // Kind 1 counts the objects run by run.
        {1, {{key(1, 5), 0, 3}, {key(1, 9), 10, 2}, {key(1, 9), 20, 1}}, 6},
        {2, {{key(2, 5), 0, 3}, {key(2, 9), 10, 2}, {key(2, 9), 20, 1}}, 21},
        // Only the low byte stands for the kind while reading: 3 ends it.
        {3, {}, 21},
        {0x102, {{key(0x102, 5), 0, 3}, {key(0x102, 9), 10, 2}, {key(0x102, 9), 20, 1}}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultKind);
        MemorySource source(file);
        ObjectKindIndex index;
        index.setDefaultKind(c.defaultKind);
        index.open(&source, kAt, false);
        EXPECT_EQ(index.recordAreaLength(), 30u);
        EXPECT_EQ(pass(index), c.visits);
        EXPECT_EQ(index.objectCount(), c.objectCount);
    }

    // Counting run by run needs an untyped index.
    MemorySource typedSource(inFile(indexBytes(true, kTyped)));
    ObjectKindIndex typed;
    typed.setDefaultKind(1);
    typed.open(&typedSource, kAt, true);
    EXPECT_EQ(typed.objectCount(), 0u);
}

TEST(ObjectKindIndex, WhereTheIndexEnds) {
    // Kind 3 ends a typed index even with records after it.
    Bytes stopped = indexBytes(true, {{0, 5, 0, 3}, {3, 1, 3, 1}, {2, 1, 4, 1}});
    // Bytes too few for a whole record end it too.
    Bytes ragged = indexBytes(false, {{0, 5, 0, 3}, {0, 6, 3, 2}});
    ragged[0] += 7;
    ragged.insert(ragged.end(), {6, 0, 5, 0, 0, 0, 9});
    struct Case {
        const char* what;
        Bytes index;
        bool typed;
        std::vector<Visit> visits;
        std::uint32_t objectCount;
    };
    const Case cases[] = {
        {"empty", indexBytes(true, {}), true, {}, 0},
        {"empty untyped", indexBytes(false, {}), false, {}, 0},
        {"kind 3", stopped, true, {{key(0, 5), 0, 3}}, 5},
        {"ragged end", ragged, false, {{key(0, 5), 0, 3}, {key(0, 6), 3, 2}}, 0x05000600u + 0x09000000u},
        {"shorter than 8", Bytes{7, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource source(inFile(c.index));
        ObjectKindIndex index;
        index.open(&source, kAt, c.typed);
        EXPECT_EQ(index.atEnd(), c.visits.empty());
        EXPECT_EQ(pass(index), c.visits);
        EXPECT_FALSE(index.next());
        EXPECT_EQ(index.objectCount(), c.objectCount);
    }
}

TEST(ObjectKindIndex, Selections) {
    const Bytes file =
        inFile(indexBytes(true, {{0, 5, 0, 3}, {0, 7, 3, 2}, {0, 7, 9, 1}, {1, 2, 5, 1}, {2, 1, 6, 4}}));
    using Ranges = std::vector<std::pair<ObjectKey, ObjectKey>>;
    struct Case {
        const char* what;
        Ranges ranges;
        bool all;
        std::vector<Visit> visits;
    };
    const std::vector<Visit> everything = {
        {key(0, 5), 0, 3}, {key(0, 7), 3, 2}, {key(0, 7), 9, 1}, {key(1, 2), 5, 1}, {key(2, 1), 6, 4}};
    const Case cases[] = {
        {"all", {}, true, everything},
        {"all, ranges ignored", {{key(2, 0), key(3, 0)}}, true, everything},
        {"no ranges", {}, false, {}},
        // Both records of a key, in file order.
        {"one type",
         {{ObjectKey{0, 7, 0}, ObjectKey{0, 8, 0}}},
         false,
         {{key(0, 7), 3, 2}, {key(0, 7), 9, 1}}},
        {"high end is open", {{ObjectKey{0, 0, 0}, ObjectKey{0, 7, 0xFFFF}}}, false, {{key(0, 5), 0, 3}}},
        {"two ranges, skipping one between",
         {{ObjectKey{0, 6, 0}, ObjectKey{0, 0xFFFF, 0}}, {ObjectKey{2, 0, 0}, ObjectKey{4, 0, 0}}},
         false,
         {{key(0, 7), 3, 2}, {key(0, 7), 9, 1}, {key(2, 1), 6, 4}}},
        {"ranges between the records",
         {{ObjectKey{0, 8, 0}, ObjectKey{1, 0, 0}}, {ObjectKey{1, 3, 0}, ObjectKey{2, 0, 0}}},
         false,
         {}},
        {"whole kinds", {{ObjectKey{1, 0, 0}, ObjectKey{2, 0, 0}}}, false, {{key(1, 2), 5, 1}}},
        // An empty range is passed over; only running out of ranges ends the scan.
        {"empty range between two",
         {{ObjectKey{0, 5, 0}, ObjectKey{0, 6, 0}},
          {ObjectKey{0, 8, 0}, ObjectKey{0, 8, 0}},
          {ObjectKey{2, 0, 0}, ObjectKey{3, 0, 0}}},
         false,
         {{key(0, 5), 0, 3}, {key(2, 1), 6, 4}}},
        {"empty first range",
         {{ObjectKey{0, 0, 0}, ObjectKey{0, 0, 0}}, {ObjectKey{1, 0, 0}, ObjectKey{2, 0, 0}}},
         false,
         {{key(1, 2), 5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource source(file);
        RangeSelection selection(c.ranges, c.all);
        ObjectKindIndex index;
        index.open(&source, kAt, true);
        index.reset(&selection);
        EXPECT_EQ(pass(index), c.visits);
    }

    // The selection's ranges are asked for once each, in one forward pass.
    MemorySource source(file);
    RangeSelection two(
        {{ObjectKey{0, 6, 0}, ObjectKey{0, 0xFFFF, 0}}, {ObjectKey{2, 0, 0}, ObjectKey{4, 0, 0}}});
    ObjectKindIndex index;
    index.open(&source, kAt, true);
    index.reset(&two);
    pass(index);
    EXPECT_EQ(two.asked, 2);
}

TEST(ObjectKindIndex, MarksRunsIntoABitSet) {
    MemorySource source(inFile(indexBytes(true, {{0, 1, 10, 5}, {0, 2, 40, 0}, {1, 1, 60, 8}})));
    ObjectKindIndex index;
    index.open(&source, kAt, true);
    os::BitSet bits = os::BitSet::create(64);

    RangeSelection kindZero({{ObjectKey{0, 0, 0}, ObjectKey{1, 0, 0}}});
    index.reset(&kindZero);
    EXPECT_TRUE(index.markAll(bits));
    EXPECT_EQ(bits.count(), 5u);
    for (std::uint32_t i = 10; i < 15; ++i) EXPECT_TRUE(bits.test(i)) << i;
    EXPECT_FALSE(index.markAll(bits));
    EXPECT_FALSE(index.markRun(bits));

    // A run past the end of the bit set (a damaged index) is clipped to it.
    index.reset(nullptr);
    bits.clear();
    EXPECT_TRUE(index.markRun(bits));
    EXPECT_EQ(bits.count(), 5u);
    EXPECT_TRUE(index.markAll(bits));
    EXPECT_EQ(bits.count(), 9u);
    EXPECT_TRUE(bits.test(63));

    // Negative fields are huge object numbers: nothing within the map.
    MemorySource damaged(inFile(indexBytes(true, {{0, 1, -5, 8}, {0, 2, 3, -1}})));
    ObjectKindIndex bad;
    bad.open(&damaged, kAt, true);
    bits.clear();
    EXPECT_TRUE(bad.markAll(bits));
    EXPECT_EQ(bits.count(), 61u);
    EXPECT_FALSE(bits.test(2));
}

TEST(ObjectKindIndex, CursorGivesEachTypeThenNull) {
    MemorySource source(inFile(indexBytes(true, {{0, 5, 0, 1}, {0, 7, 1, 1}, {2, 1, 2, 1}})));
    ObjectKindIndex index;
    EXPECT_EQ(index.createCursor(), nullptr);
    index.open(&source, kAt, true);

    RangeSelection none({});
    index.reset(&none);
    std::unique_ptr<ObjectKindCursor> cursor(index.createCursor());
    ASSERT_NE(cursor, nullptr);
    const ObjectKey* k = cursor->current();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(*k, key(0, 5));
    EXPECT_EQ(cursor->current(), k);
    k = cursor->next();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(*k, key(0, 7));
    k = cursor->next();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(*k, key(2, 1));
    EXPECT_EQ(cursor->next(), nullptr);
    EXPECT_EQ(cursor->next(), nullptr);

    // Closing the index under a cursor ends it.
    std::unique_ptr<ObjectKindCursor> late(index.createCursor());
    index.close();
    EXPECT_EQ(late->current(), nullptr);
}

TEST(ObjectKindIndex, OpenCloseAndAttach) {
    const Bytes file = inFile(indexBytes(false, {{0, 5, 0, 3}, {0, 6, 3, 4}}));
    MemorySource source(file);
    ObjectKindIndex index;
    EXPECT_FALSE(index.isKnown());
    EXPECT_FALSE(index.next());
    EXPECT_EQ(index.objectCount(), 0u);
    EXPECT_TRUE(index.atEnd());

    index.open(&source, kAt, false);
    EXPECT_TRUE(index.isKnown());
    // Straight after open the pass begins at the first record.
    ASSERT_TRUE(index.next());
    ObjectKey k;
    ASSERT_TRUE(index.currentKey(k));
    EXPECT_EQ(k, key(0, 5));

    index.close();
    EXPECT_TRUE(index.isKnown());
    EXPECT_FALSE(index.next());
    EXPECT_EQ(index.objectCount(), 0u);
    EXPECT_EQ(index.createCursor(), nullptr);

    // Attached again (here through another source of the same file) it
    // knows its geometry without reading the length again.
    std::unique_ptr<os::StreamSource> copy(source.clone());
    index.attach(copy.get(), kAt);
    EXPECT_EQ(pass(index), (std::vector<Visit>{{key(0, 5), 0, 3}, {key(0, 6), 3, 4}}));
    EXPECT_EQ(index.objectCount(), 7u);

    // Opening another index replaces the geometry.
    MemorySource other(indexBytes(true, {{1, 1, 0, 2}}));
    index.open(&other, 0, true);
    EXPECT_EQ(pass(index), (std::vector<Visit>{{key(1, 1), 0, 2}}));
}

TEST(ObjectKindIndex, DamagedLengthsAreFormatErrors) {
    Bytes longer = indexBytes(true, kTyped);
    longer[0] += 1;
    Bytes huge = indexBytes(false, {{0, 5, 0, 3}});
    huge[3] = 0xFF;
    struct Case {
        const char* what;
        Bytes file;
        std::uint64_t at;
    };
    const Case cases[] = {
        {"one byte past the end", longer, 0},
        {"far past the end", huge, 0},
        {"no length word", Bytes{1, 0, 0}, 0},
        {"no room for the length word after the offset", Bytes{0, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySource source(c.file);
        ObjectKindIndex index;
        EXPECT_THROW(index.open(&source, c.at, true), map::MapFormatException);
        // Nothing of the damaged index is used.
        EXPECT_FALSE(index.isKnown());
        EXPECT_EQ(index.createCursor(), nullptr);
        EXPECT_FALSE(index.next());
        EXPECT_EQ(index.objectCount(), 0u);
        EXPECT_EQ(index.recordAreaLength(), 0u);
    }

    // Where the file has no stream to give, the index stays closed and unknown
    // as well: an offset past the data is the source's own error.
    {
        MemorySource past(Bytes{0, 0, 0, 0});
        ObjectKindIndex index;
        EXPECT_THROW(index.open(&past, 9, true), os::IOException);
        EXPECT_FALSE(index.isKnown());
        EXPECT_FALSE(index.next());
        NoStreamSource none;
        EXPECT_THROW(index.open(&none, 0, true), map::MapFormatException);
        EXPECT_FALSE(index.isKnown());
        EXPECT_EQ(index.createCursor(), nullptr);
    }

    // A stream too short for the geometry learnt at open.
    const Bytes good = indexBytes(true, kTyped);
    MemorySource full(good);
    MemorySource cut(Bytes(good.begin(), good.end() - 1));
    ObjectKindIndex index;
    index.open(&full, 0, true);
    // A run taken and not yet handed out must not outlive the refusal.
    ASSERT_TRUE(index.next());
    EXPECT_THROW(index.attach(&cut, 0), map::MapFormatException);
    // The geometry stays known; the short stream is not kept.
    EXPECT_TRUE(index.isKnown());
    EXPECT_EQ(index.createCursor(), nullptr);
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    EXPECT_FALSE(index.nextRun(first, count));
    os::BitSet bits = os::BitSet::create(16);
    EXPECT_FALSE(index.markRun(bits));
    EXPECT_EQ(bits.count(), 0u);
    ObjectKey k;
    EXPECT_FALSE(index.currentKey(k));
    EXPECT_FALSE(index.next());
    EXPECT_EQ(index.objectCount(), 0u);
    // A source with no stream is refused the same way.
    index.attach(&full, 0);
    ASSERT_TRUE(index.next());
    NoStreamSource noStream;
    EXPECT_THROW(index.attach(&noStream, 0), map::MapFormatException);
    EXPECT_TRUE(index.isKnown());
    EXPECT_FALSE(index.nextRun(first, count));
    index.attach(&full, 0);
    EXPECT_EQ(pass(index).size(), 4u);

    // An empty record area still has a start, which a shorter stream may
    // not reach.
    const Bytes empty = inFile(indexBytes(true, {}));
    MemorySource whole(empty);
    MemorySource tooShort(Bytes(empty.begin(), empty.begin() + kAt + 3));
    ObjectKindIndex none;
    none.open(&whole, kAt, true);
    EXPECT_THROW(none.attach(&tooShort, kAt), map::MapFormatException);
    EXPECT_FALSE(none.next());
    none.attach(&whole, kAt);
    EXPECT_TRUE(pass(none).empty());

    // A rejected open after a good one leaves neither index known.
    MemorySource damaged(longer);
    EXPECT_THROW(index.open(&damaged, 0, true), map::MapFormatException);
    EXPECT_FALSE(index.isKnown());
    EXPECT_FALSE(index.next());
}

}  // namespace

}  // namespace map
