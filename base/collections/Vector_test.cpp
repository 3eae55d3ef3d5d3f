#include "base/collections/Vector.h"

#include "base/text/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace os {

namespace {

// Counts live instances so that every construction is matched by exactly one
// destruction, and keeps a pointer to itself so that a raw byte copy (which
// would leave `self` pointing at the old block) is caught.
struct Tracked {
    static int live;
    int value;
    Tracked* self;
    Tracked() : value(0), self(this) { ++live; }
    explicit Tracked(int v) : value(v), self(this) { ++live; }
    Tracked(const Tracked& o) : value(o.value), self(this) { ++live; }
    Tracked(Tracked&& o) noexcept : value(o.value), self(this) { ++live; }
    Tracked& operator=(const Tracked& o) {
        value = o.value;
        return *this;
    }
    ~Tracked() {
        EXPECT_EQ(self, this) << "element was moved as raw bytes";
        --live;
    }
    bool operator==(const Tracked& o) const { return value == o.value; }
};
int Tracked::live = 0;

TEST(Vector, FreshVectorHasNoStorageAndFirstPushTakesSixteen) {
    Vector<std::uint32_t> v;
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.end(), nullptr);
    ASSERT_TRUE(v.pushBack(7u));
    EXPECT_EQ(v.capacity(), 16u);
    EXPECT_EQ(v[0], 7u);
}

TEST(Vector, PushGrowsByHalfOfTheSize) {
    // Capacity seen after each growth step, from the empty vector on.
    const std::uint32_t expected[] = {16, 24, 36, 54, 81, 121, 181, 271};
    Vector<std::uint16_t> v;
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 271; ++i) {
        std::uint32_t before = v.capacity();
        ASSERT_TRUE(v.pushBack());
        if (v.capacity() != before) {
            EXPECT_EQ(v.size() - 1, before) << "grew before the vector was full";
            seen.push_back(v.capacity());
        }
    }
    EXPECT_EQ(seen, std::vector<std::uint32_t>(std::begin(expected), std::end(expected)));
    for (std::uint16_t x : v) EXPECT_EQ(x, 0u) << "pushBack() must zero the new element";
}

TEST(Vector, SmallCapacitiesGrowByAtLeastOne) {
    Vector<std::uint32_t> v;
    ASSERT_TRUE(v.reserve(1));
    EXPECT_EQ(v.capacity(), 1u);
    ASSERT_TRUE(v.pushBack(1u));
    EXPECT_EQ(v.capacity(), 1u);
    ASSERT_TRUE(v.pushBack(2u));
    EXPECT_EQ(v.capacity(), 2u);
    ASSERT_TRUE(v.pushBack(3u));
    EXPECT_EQ(v.capacity(), 3u);
    ASSERT_TRUE(v.expandByOne());
    v.back() = 4u;
    EXPECT_EQ(v.capacity(), 4u);
    EXPECT_EQ((std::vector<std::uint32_t>(v.begin(), v.end())), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(Vector, EmptyVectorWithRoomDoesNotReserveOnPush) {
    Vector<std::uint32_t> v;
    ASSERT_TRUE(v.reserve(5));
    std::uint32_t* block = v.begin();
    ASSERT_TRUE(v.pushBack(1u));
    EXPECT_EQ(v.capacity(), 5u);
    EXPECT_EQ(v.begin(), block);
}

TEST(Vector, ReserveIsExactAndNeverShrinks) {
    Vector<std::uint32_t> v;
    ASSERT_TRUE(v.reserve(0));
    EXPECT_EQ(v.begin(), nullptr);
    ASSERT_TRUE(v.reserve(37));
    EXPECT_EQ(v.capacity(), 37u);
    ASSERT_TRUE(v.resize(20));
    ASSERT_TRUE(v.reserve(30));
    EXPECT_EQ(v.capacity(), 37u);
    ASSERT_TRUE(v.reserve(3));  // below the size, too
    EXPECT_EQ(v.capacity(), 37u);
    EXPECT_EQ(v.size(), 20u);
    ASSERT_TRUE(v.reserve(38));
    EXPECT_EQ(v.capacity(), 38u);
}

TEST(Vector, ReserveMoreGrowsByHalfOrByWhatIsAsked) {
    Vector<std::uint32_t> v;
    ASSERT_TRUE(v.reserveMore(3));
    EXPECT_EQ(v.capacity(), 16u);  // an empty vector takes sixteen
    ASSERT_TRUE(v.resize(16));
    ASSERT_TRUE(v.reserveMore(1));
    EXPECT_EQ(v.capacity(), 24u);  // full: half its length more
    ASSERT_TRUE(v.reserveMore(8));
    EXPECT_EQ(v.capacity(), 24u);  // room enough: unchanged
    ASSERT_TRUE(v.reserveMore(40));
    EXPECT_EQ(v.capacity(), 56u);  // more than half asked: exactly that
    EXPECT_FALSE(v.reserveMore(UINT32_MAX));
    EXPECT_EQ(v.capacity(), 56u);
    EXPECT_EQ(v.size(), 16u);
}

TEST(Vector, AppendReservesTwiceTheSizeOrSizePlusCount) {
    struct Case {
        std::uint32_t size, capacity, count, expectedCapacity;
    };
    const Case cases[] = {
        {10, 10, 3, 20},   // count < size: twice the size
        {10, 10, 30, 40},  // otherwise size + count
        {10, 10, 10, 20},  // count == size: size + count
        {10, 15, 5, 15},   // fits: no reservation
        {0, 0, 4, 4},      // empty: exactly the count
    };
    for (const Case& c : cases) {
        Vector<std::uint32_t> v;
        ASSERT_TRUE(v.reserve(c.capacity));
        for (std::uint32_t i = 0; i < c.size; ++i) ASSERT_TRUE(v.pushBack(i));
        std::vector<std::uint32_t> src(c.count);
        for (std::uint32_t i = 0; i < c.count; ++i) src[i] = 100 + i;
        ASSERT_TRUE(v.append(src.data(), c.count));
        EXPECT_EQ(v.capacity(), c.expectedCapacity) << "size " << c.size << " count " << c.count;
        ASSERT_EQ(v.size(), c.size + c.count);
        for (std::uint32_t i = 0; i < c.size; ++i) EXPECT_EQ(v[i], i);
        for (std::uint32_t i = 0; i < c.count; ++i) EXPECT_EQ(v[c.size + i], 100 + i);
    }
}

TEST(Vector, AppendAndPushFromTheVectorItself) {
    Vector<std::string> v;
    ASSERT_TRUE(v.reserve(2));
    ASSERT_TRUE(v.pushBack(std::string("first, long enough to live on the heap")));
    ASSERT_TRUE(v.pushBack(std::string("b")));
    ASSERT_TRUE(v.pushBack(v[0]));  // full: the argument's storage moves
    ASSERT_TRUE(v.append(v.begin(), v.size()));
    std::vector<std::string> expected{"first, long enough to live on the heap", "b",
                                      "first, long enough to live on the heap"};
    std::vector<std::string> twice = expected;
    expected.insert(expected.end(), twice.begin(), twice.end());
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.end()), expected);
}

TEST(Vector, ShrinkToFit) {
    Vector<std::uint32_t> empty;
    ASSERT_TRUE(empty.shrinkToFit());  // no storage: nothing
    EXPECT_EQ(empty.begin(), nullptr);

    Vector<std::uint32_t> v;
    ASSERT_TRUE(v.reserve(8));
    ASSERT_TRUE(v.shrinkToFit());  // storage but no elements: freed
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.end(), nullptr);
    EXPECT_EQ(v.capacity(), 0u);

    ASSERT_TRUE(v.reserve(3));
    for (std::uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(v.pushBack(i));
    std::uint32_t* block = v.begin();
    ASSERT_TRUE(v.shrinkToFit());  // full: untouched
    EXPECT_EQ(v.begin(), block);

    ASSERT_TRUE(v.reserve(50));
    ASSERT_TRUE(v.shrinkToFit());
    EXPECT_EQ(v.capacity(), 3u);
    EXPECT_EQ((std::vector<std::uint32_t>(v.begin(), v.end())), (std::vector<std::uint32_t>{0, 1, 2}));
}

// A capacity set below the size stops at the size; above it, it is exact.
TEST(Vector, SetCapacityGrowsAndCutsButKeepsTheElements) {
    Vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(v.pushBack(i));
    const struct {
        std::uint32_t asked;
        std::uint32_t capacity;
    } cases[] = {{40, 40}, {12, 12}, {2, 5}, {5, 5}, {0, 5}};
    for (const auto& c : cases) {
        ASSERT_TRUE(v.setCapacity(c.asked));
        EXPECT_EQ(v.capacity(), c.capacity) << c.asked;
        EXPECT_EQ((std::vector<std::uint32_t>(v.begin(), v.end())),
                  (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    }
    Vector<std::uint32_t> empty;
    ASSERT_TRUE(empty.setCapacity(7));
    EXPECT_EQ(empty.capacity(), 7u);
    ASSERT_TRUE(empty.setCapacity(0));
    EXPECT_EQ(empty.begin(), nullptr);
}

TEST(Vector, ShrinkingKeepsStorageAndPopOnEmptyIsHarmless) {
    Vector<std::uint32_t> v;
    ASSERT_TRUE(v.popBack());
    EXPECT_EQ(v.size(), 0u);
    ASSERT_TRUE(v.resize(40));
    for (std::uint32_t x : v) EXPECT_EQ(x, 0u);
    ASSERT_TRUE(v.resize(5));
    EXPECT_EQ(v.capacity(), 40u);
    v.popBack();
    v.eraseAt(0);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.capacity(), 40u);
    ASSERT_TRUE(v.resizeNoInit(40));
    EXPECT_EQ(v.size(), 40u);
    EXPECT_EQ(v.capacity(), 40u);
}

TEST(Vector, RecordsAreConstructedAndDestroyedExactlyOnce) {
    Tracked::live = 0;
    {
        Vector<Tracked> v;
        ASSERT_TRUE(v.resize(3));  // default constructed
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(v.pushBack(Tracked(i)));
        EXPECT_EQ(Tracked::live, 103);
        EXPECT_EQ(v[3].value, 0);
        EXPECT_EQ(v[102].value, 99);
        v.eraseAt(3);
        EXPECT_EQ(v[3].value, 1);
        EXPECT_EQ(Tracked::live, 102);
        ASSERT_TRUE(v.resize(10));
        EXPECT_EQ(Tracked::live, 10);
        ASSERT_TRUE(v.shrinkToFit());
        Vector<Tracked> copy(v);
        EXPECT_EQ(Tracked::live, 20);
        ASSERT_TRUE(copy.assign(copy));  // self-assignment keeps everything
        EXPECT_EQ(copy.size(), 10u);
        ASSERT_TRUE(copy.append(v.begin(), 4));
        EXPECT_EQ(Tracked::live, 24);
        copy.clearAndFree();
        EXPECT_EQ(copy.begin(), nullptr);
        EXPECT_EQ(Tracked::live, 10);
    }
    EXPECT_EQ(Tracked::live, 0);
}

// A copy that fails part way through an append (as a string copy does with
// std::bad_alloc on the thread that throws on exhaustion) must destroy the
// copies already made and leave the vector as it was.
struct Fragile {
    static inline int live = 0;
    int value;
    explicit Fragile(int v) : value(v) { ++live; }
    Fragile(const Fragile& o) : value(o.value) {
        if (value < 0) throw std::bad_alloc();
        ++live;
    }
    ~Fragile() { --live; }
};

TEST(Vector, FailedRecordCopyInAppendLeavesTheVectorAsItWas) {
    {
        Vector<Fragile> v;
        ASSERT_TRUE(v.reserve(8));
        ASSERT_TRUE(v.pushBack(Fragile(1)));
        const Fragile source[] = {Fragile(2), Fragile(3), Fragile(-1), Fragile(4)};
        const int before = Fragile::live;
        EXPECT_THROW(v.append(source, 4), std::bad_alloc);
        EXPECT_EQ(Fragile::live, before) << "copies made before the failure must be destroyed";
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].value, 1);
        ASSERT_TRUE(v.append(source, 2));
        EXPECT_EQ(v.size(), 3u);
        EXPECT_EQ(v[2].value, 3);
    }
    EXPECT_EQ(Fragile::live, 0);
}

// Random operations against std::vector; std::string in libstdc++ points
// into itself for short texts, so relocation by raw copy would show here.
TEST(Vector, RandomOperationsMatchStdVector) {
    std::mt19937 rng(12345);
    Vector<std::string> v;
    std::vector<std::string> model;
    for (int step = 0; step < 20000; ++step) {
        std::string value = std::to_string(rng() % 1000);
        if (rng() % 7 == 0) value += std::string(40, 'x');
        switch (rng() % 9) {
        case 0:
        case 1:
        case 2:
            ASSERT_TRUE(v.pushBack(value));
            model.push_back(value);
            break;
        case 3:
            v.popBack();
            if (!model.empty()) model.pop_back();
            break;
        case 4:
            if (!model.empty()) {
                std::uint32_t i = rng() % model.size();
                v.eraseAt(i);
                model.erase(model.begin() + i);
            }
            break;
        case 5: {
            std::uint32_t n = rng() % (model.size() + 20);
            ASSERT_TRUE(v.resize(n));
            model.resize(n);
            break;
        }
        case 6: {
            std::string src[3] = {value, value + "1", value + "2"};
            std::uint32_t n = rng() % 4;
            ASSERT_TRUE(v.append(src, n));
            model.insert(model.end(), src, src + n);
            break;
        }
        case 7:
            if (rng() % 4 == 0) {
                ASSERT_TRUE(v.shrinkToFit());
                EXPECT_EQ(v.capacity(), v.size());
            } else {
                ASSERT_TRUE(v.reserve(rng() % 300));
            }
            break;
        case 8:
            if (rng() % 10 == 0) {
                v.reverse();
                std::reverse(model.begin(), model.end());
            }
            break;
        }
        ASSERT_EQ(v.size(), model.size());
        ASSERT_LE(v.size(), v.capacity());
    }
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.end()), model);
}

TEST(Vector, SortUniqueReverseAndIndexOf) {
    Vector<std::int32_t> v;
    for (std::int32_t x : {5, -1, 3, 0, 3, 100, -7}) ASSERT_TRUE(v.pushBack(x));
    v.sort();  // unsigned order: negative values come last
    EXPECT_EQ((std::vector<std::int32_t>(v.begin(), v.end())),
              (std::vector<std::int32_t>{0, 3, 3, 5, 100, -7, -1}));
    std::uint32_t index = 99;
    EXPECT_TRUE(v.indexOf(100, index));
    EXPECT_EQ(index, 4u);
    EXPECT_FALSE(v.indexOf(42, index));
    v.reverse();
    EXPECT_EQ((std::vector<std::int32_t>(v.begin(), v.end())),
              (std::vector<std::int32_t>{-1, -7, 100, 5, 3, 3, 0}));

    Vector<std::uint16_t> w;
    for (std::uint16_t x : {1, 1, 1, 2, 4, 4, 9, 9}) ASSERT_TRUE(w.pushBack(x));
    w.unique();
    EXPECT_EQ((std::vector<std::uint16_t>(w.begin(), w.end())), (std::vector<std::uint16_t>{1, 2, 4, 9}));
    EXPECT_EQ(w.capacity(), 16u);

    // A larger random sort against the standard one.
    std::mt19937 rng(7);
    Vector<std::uint32_t> big;
    std::vector<std::uint32_t> model;
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t x = rng() % 300;  // many duplicates
        ASSERT_TRUE(big.pushBack(x));
        model.push_back(x);
    }
    big.sort();
    std::sort(model.begin(), model.end());
    EXPECT_EQ(std::vector<std::uint32_t>(big.begin(), big.end()), model);

    Vector<os::String> texts;  // os::String sorts by its own ordinal compare
    for (const char16_t* s : {u"b", u"", u"ab", u"B", u"a"}) ASSERT_TRUE(texts.pushBack(os::String(s)));
    texts.sort();
    std::vector<std::u16string> sortedTexts;
    for (const os::String& t : texts) sortedTexts.emplace_back(t.c_str(), t.length());
    EXPECT_EQ(sortedTexts, (std::vector<std::u16string>{u"", u"B", u"a", u"ab", u"b"}));

    Vector<std::string> names;
    for (const char* s : {"pear", "apple", "fig", "apple"}) ASSERT_TRUE(names.pushBack(std::string(s)));
    names.sort();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"apple", "apple", "fig", "pear"}));
}

class KeyIs : public os::ElementComparator<std::uint32_t> {
public:
    explicit KeyIs(std::uint32_t key) : key_(key) {}
    int compare(const std::uint32_t& e) const override { return e < key_ ? -1 : e > key_ ? 1 : 0; }

private:
    std::uint32_t key_;
};

TEST(Vector, BinarySearch) {
    struct Case {
        std::vector<std::uint32_t> items;
        std::uint32_t key;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{}, 1, -1},
        {{5}, 5, 0},
        {{5}, 4, -1},
        {{5}, 6, -1},
        {{1, 3}, 2, -1},  // between two neighbours
        {{1, 3, 5, 7, 9, 11, 13}, 1, 0},
        {{1, 3, 5, 7, 9, 11, 13}, 13, 6},
        {{1, 3, 5, 7, 9, 11, 13}, 7, 3},
        {{1, 3, 5, 7, 9, 11, 13}, 11, 5},
        {{1, 3, 5, 7, 9, 11, 13}, 3, 1},
        {{1, 3, 5, 7, 9, 11, 13}, 10, -1},
        {{1, 3, 5, 7, 9, 11, 13}, 0, -1},
        {{1, 3, 5, 7, 9, 11, 13}, 14, -1},
    };
    for (const Case& c : cases) {
        Vector<std::uint32_t> v;
        ASSERT_TRUE(v.append(c.items.data(), static_cast<std::uint32_t>(c.items.size())));
        EXPECT_EQ(v.binarySearch(KeyIs(c.key)), c.expected) << "key " << c.key;
    }
    // In a run of equal elements any one of them may be found.
    Vector<std::uint32_t> run;
    for (std::uint32_t x : {1, 4, 4, 4, 4, 4, 9}) ASSERT_TRUE(run.pushBack(x));
    std::int32_t at = run.binarySearch(KeyIs(4));
    ASSERT_GE(at, 1);
    EXPECT_EQ(run[at], 4u);
}

TEST(Vector, DeleteAllFreesOwnedBlocksAndScopedArrayFreesItsBlock) {
    Vector<char*> blocks;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(blocks.pushBack(static_cast<char*>(os::Memory::allocate(32))));
    blocks.deleteAll();  // leaks would be reported by the sanitizer
    EXPECT_EQ(blocks.begin(), nullptr);

    Tracked::live = 0;
    Vector<Tracked*> objects;
    ASSERT_TRUE(objects.pushBack(new Tracked(1)));
    ASSERT_TRUE(objects.pushBack(new Tracked(2)));
    objects.deleteAll();
    EXPECT_EQ(Tracked::live, 0);

    os::ScopedArray<int> scoped(static_cast<int*>(os::Memory::allocate(64)));
    os::ScopedArray<int> none;
    EXPECT_EQ(none.get(), nullptr);
}

TEST(Vector, MoveTransfersStorage) {
    Vector<std::uint32_t> a;
    ASSERT_TRUE(a.pushBack(3u));
    std::uint32_t* block = a.begin();
    Vector<std::uint32_t> b(std::move(a));
    EXPECT_EQ(b.begin(), block);
    EXPECT_EQ(a.begin(), nullptr);
    a = std::move(b);
    EXPECT_EQ(a.begin(), block);
    EXPECT_EQ(a[0], 3u);
}

}  // namespace

}  // namespace os
