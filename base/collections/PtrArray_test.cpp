/*
 * Checks a pointer array's growth, insertion, removal, search and ownership against capacities and
 * contents worked out beforehand. The item types count or log their own destruction in static
 * members, so a test can tell an element that was deleted from one that was merely dropped. Tests
 * share these statics, so a test that reads one resets it first. Arrays built with true delete
 * what they drop, while those built with false leave it to its owner.
 */
#include "base/collections/PtrArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/collections/Vector.h"
#include "base/memory/Memory.h"

namespace os {

namespace {

// Only the int constructor adds to live, so an implicit copy would later be subtracted without
// having been counted. Tests that read live therefore create their items singly and never copy
// them.
struct Item {
    static int live;
    int id;
    explicit Item(int i) : id(i) { ++live; }
    virtual ~Item() { --live; }
};
int Item::live = 0;

// destroyed rises only when this destructor runs, which a delete through an Item pointer reaches
// by virtual dispatch.
struct Derived : Item {
    static int destroyed;
    explicit Derived(int i) : Item(i) {}
    ~Derived() override { ++destroyed; }
};
int Derived::destroyed = 0;

// Null slots become -1, so one vector comparison checks ids, order and empty slots together.
std::vector<int> ids(const os::PtrArray<Item>& a) {
    std::vector<int> out;
    for (std::uint32_t i = 0; i < a.count(); ++i) out.push_back(a[i] ? a[i]->id : -1);
    return out;
}

TEST(PtrArray, AppendGrowthSequence) {
    os::PtrArray<int> a;
    int x = 0;
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 50; ++i) {
        std::uint32_t before = a.capacity();
        ASSERT_TRUE(a.append(&x));
        // Only changes are recorded: appends 1, 11, 21 and 41 find the block full and give 10, 20,
        // 40 and 80.
        if (a.capacity() != before) seen.push_back(a.capacity());
    }
    // The first block has exactly 10 slots; the 11th append doubles it.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{10, 20, 40, 80}));
    EXPECT_EQ(a.count(), 50u);
}

TEST(PtrArray, ReserveRule) {
    struct Case {
        std::uint32_t capacity, n, expected;
    };
    // A request within the capacity changes nothing, one up to twice the capacity doubles it, and
    // a larger one gives n + 1. From 4, a request for 8 still gives 8, while 9 gives 10.
    const Case cases[] = {
        {0, 1, 2}, {0, 5, 6}, {4, 3, 4}, {4, 4, 4}, {4, 5, 8}, {4, 8, 8}, {4, 9, 10}, {20, 50, 51},
    };
    for (const Case& c : cases) {
        os::PtrArray<void> a;
        if (c.capacity) {
            ASSERT_TRUE(a.reserve(c.capacity - 1));  // capacity - 1 gives exactly capacity from 0
            ASSERT_EQ(a.capacity(), c.capacity);
        }
        ASSERT_TRUE(a.reserve(c.n));
        EXPECT_EQ(a.capacity(), c.expected) << c.capacity << " reserve " << c.n;
    }
}

TEST(PtrArray, ImpossibleSizeFailsAndLeavesArrayUnchanged) {
    os::PtrArray<int> a;
    int x = 5;
    ASSERT_TRUE(a.append(&x));
    // 2^30 - 1 asks for a capacity of 2^30 pointers.
    EXPECT_FALSE(a.reserve((1u << 30) - 1));
    // A refused resize must leave the count alone too, so the checks below still expect one
    // element in a block of 10.
    EXPECT_FALSE(a.resize(0xFFFFFFF0u));
    EXPECT_EQ(a.capacity(), 10u);
    ASSERT_EQ(a.count(), 1u);
    EXPECT_EQ(a[0], &x);
}

TEST(PtrArray, InsertAtClampsToTheEnd) {
    // The store is filled before any address is taken, so the pointers in the array stay valid.
    std::vector<Item> store;
    store.reserve(5);
    for (int i = 0; i < 5; ++i) store.emplace_back(i);
    os::PtrArray<Item> a;
    ASSERT_TRUE(a.insertAt(3, &store[0]));   // empty: goes to 0
    ASSERT_TRUE(a.insertAt(0, &store[1]));   // front
    ASSERT_TRUE(a.insertAt(1, &store[2]));   // middle
    ASSERT_TRUE(a.insertAt(99, &store[3]));  // beyond: appended
    // Index 3 is now the last element, not the end, so 1, 2, 0, 3 becomes 1, 2, 0, 4, 3.
    ASSERT_TRUE(a.insertAt(3, &store[4]));
    EXPECT_EQ(ids(a), (std::vector<int>{1, 2, 0, 4, 3}));
    EXPECT_EQ(a.capacity(), 8u);  // 2, 4, 8: resize reserves count + 1, with no special first size
}

TEST(PtrArray, OwningArrayDeletesWhatItDrops) {
    Item::live = 0;
    Derived::destroyed = 0;
    {
        os::PtrArray<Item> a(true);
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(a.append(new Derived(i)));
        // Drops items 4 and 5, which takes live from 6 to 4.
        ASSERT_TRUE(a.resize(4));
        EXPECT_EQ(Item::live, 4);
        EXPECT_EQ(Derived::destroyed, 2);  // through the virtual destructor
        // Growing again fills the new slots with null, so the clear below also meets null elements
        // in an owning array.
        ASSERT_TRUE(a.resize(6));
        EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2, 3, -1, -1}));
        a.clear();
        EXPECT_EQ(a.count(), 0u);
        EXPECT_EQ(Item::live, 0);
        // Gives the array something to delete when the scope ends; after clear it would otherwise
        // be empty.
        ASSERT_TRUE(a.append(new Item(9)));
    }
    EXPECT_EQ(Item::live, 0);  // destroying the array clears it

    // This item is on the stack, so neither clear nor the destructor of the borrowing array may
    // delete it, and live must stay at 1.
    Item keep(1);
    {
        os::PtrArray<Item> borrowed(false);
        ASSERT_TRUE(borrowed.append(&keep));
        borrowed.clear();
    }
    EXPECT_EQ(Item::live, 1);

    // Plain blocks go back through the general release.
    os::PtrArray<void> blocks(true);
    ASSERT_TRUE(blocks.append(os::Memory::allocate(100)));
    ASSERT_TRUE(blocks.append(os::Memory::allocate(100)));
    // Releases the second block here and leaves the first to the array's destructor, so both paths
    // are used.
    ASSERT_TRUE(blocks.resize(1));
}

// Records the order in which items are destroyed.
struct Logged : Item {
    static std::vector<int> destroyed;
    explicit Logged(int i) : Item(i) {}
    // This body runs before Item's destructor, so id can still be read.
    ~Logged() override { destroyed.push_back(id); }
};
std::vector<int> Logged::destroyed;

TEST(PtrArray, ShrinkingDeletesOnlyWhenOwning) {
    Logged::destroyed.clear();
    os::PtrArray<Item> owning(true);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(owning.append(new Logged(i)));
    // The log also fixes the order: dropped slots are deleted from the new count upwards.
    ASSERT_TRUE(owning.resize(2));
    EXPECT_EQ(Logged::destroyed, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ids(owning), (std::vector<int>{0, 1}));

    Logged::destroyed.clear();
    std::vector<Logged> store;
    // Without the reserve, growth would copy the items and destroy the old ones, and those
    // destructors would fill the log that must stay empty.
    store.reserve(5);
    for (int i = 0; i < 5; ++i) store.emplace_back(i);
    {
        os::PtrArray<Item> borrowing(false);
        for (Logged& item : store) ASSERT_TRUE(borrowing.append(&item));
        ASSERT_TRUE(borrowing.resize(2));
        EXPECT_EQ(ids(borrowing), (std::vector<int>{0, 1}));
        EXPECT_EQ(borrowing.capacity(), 10u);
    }
    // Checked after the borrowing array is gone but while store still lives, so an entry could
    // only come from the array.
    EXPECT_TRUE(Logged::destroyed.empty());
}

TEST(PtrArray, RemoveAtClosesTheGapAndDeletesOnlyWhenOwning) {
    Logged::destroyed.clear();
    os::PtrArray<Item> owning(true);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(owning.append(new Logged(i)));
    owning.removeAt(1);
    EXPECT_EQ(Logged::destroyed, (std::vector<int>{1}));
    EXPECT_EQ(ids(owning), (std::vector<int>{0, 2, 3}));
    // After the first removal the array holds 0, 2, 3, so index 2 is item 3.
    owning.removeAt(2);  // the last one
    EXPECT_EQ(ids(owning), (std::vector<int>{0, 2}));
    owning.removeAt(2);  // at the count: nothing
    owning.removeAt(99);
    EXPECT_EQ(ids(owning), (std::vector<int>{0, 2}));
    EXPECT_EQ(Logged::destroyed, (std::vector<int>{1, 3}));
    ASSERT_TRUE(owning.resize(3));
    // Removing the null slot shortens the array without adding to the log.
    owning.removeAt(2);  // a null slot in an owning array
    EXPECT_EQ(ids(owning), (std::vector<int>{0, 2}));

    Logged kept(7);
    os::PtrArray<Item> borrowing(false);
    ASSERT_TRUE(borrowing.append(&kept));
    borrowing.removeAt(0);
    EXPECT_EQ(borrowing.count(), 0u);
    ASSERT_TRUE(borrowing.append(&kept));
    borrowing.clear();  // deletes nothing, keeps the block
    EXPECT_EQ(borrowing.capacity(), 10u);
    EXPECT_EQ(Logged::destroyed, (std::vector<int>{1, 3}));
}

TEST(PtrArray, IndexOfFindsTheFirstOccurrence) {
    int a = 0, b = 0, c = 0;
    os::PtrArray<int> array;
    EXPECT_EQ(array.indexOf(&a), -1);  // no block yet
    // The cast gives the list a single element type, which its deduction needs. The repeated
    // address must be found at 0, not 2, and null is searched for like any other pointer.
    for (int* p : {&a, &b, &a, static_cast<int*>(nullptr)}) ASSERT_TRUE(array.append(p));
    EXPECT_EQ(array.indexOf(&a), 0);
    EXPECT_EQ(array.indexOf(&b), 1);
    EXPECT_EQ(array.indexOf(nullptr), 3);
    EXPECT_EQ(array.indexOf(&c), -1);
}

// A record with a destructor of its own but no virtual table: owning arrays
// delete it with delete, which runs its destructor and frees its block.
struct Row {
    static int live;
    os::Vector<int> values;
    Row() { ++live; }
    ~Row() { --live; }
};
int Row::live = 0;

TEST(PtrArray, OwnsRecordsAndNestedArrays) {
    Row::live = 0;
    {
        os::PtrArray<Row> rows(true);
        for (int i = 0; i < 3; ++i) {
            auto* row = new Row;
            ASSERT_TRUE(row->values.pushBack(i));
            ASSERT_TRUE(rows.append(row));
        }
        rows.removeAt(0);
        EXPECT_EQ(Row::live, 2);
        ASSERT_TRUE(rows.resize(1));
        EXPECT_EQ(Row::live, 1);
    }
    EXPECT_EQ(Row::live, 0);

    // Rows of owning arrays, as a two-dimensional table keeps them; the
    // sanitizer checks that every level is released with its own allocator.
    Item::live = 0;
    {
        os::PtrArray<os::PtrArray<Item>> table(true);
        for (int r = 0; r < 3; ++r) {
            auto* row = new os::PtrArray<Item>(true);
            // Ids encode row and column: 0, 1, 10, 11, 20, 21. Removing row 1 deletes 10 and 11,
            // and row 2 moves to index 1.
            for (int c = 0; c < 2; ++c) ASSERT_TRUE(row->append(new Item(r * 10 + c)));
            ASSERT_TRUE(table.append(row));
        }
        EXPECT_EQ(Item::live, 6);
        table.removeAt(1);
        EXPECT_EQ(Item::live, 4);
        EXPECT_EQ(ids(*table[1]), (std::vector<int>{20, 21}));
    }
    EXPECT_EQ(Item::live, 0);
}

}  // namespace

}  // namespace os
