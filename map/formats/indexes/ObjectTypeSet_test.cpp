/*
 * Checks the object type set in three ways: a table of small worked cases, single tests of runs,
 * refusals and failed allocations, and thousands of random updates compared with a plain model.
 * The helpers copy entries, keys and runs into standard vectors, so a result can be compared with
 * a braced list and stays unchanged when the set is updated later. A set carries its own iteration
 * position, so the walking helpers take it by non-const reference and start again with first or
 * firstRun. Comparing the entries as well as the answers matters, because two different exception
 * lists could answer many queries alike.
 */
#include "map/formats/indexes/ObjectTypeSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/RefusingHeap.h"

namespace map {
namespace {

using Entry = ObjectTypeSet::Entry;
using Keys = std::vector<ObjectKey>;

// Codes and subtypes print in decimal, so 0xFFFF appears as 65535 in a failure message.
std::string show(const ObjectKey& k) {
    return "{" + std::to_string(k.kind) + ", " + std::to_string(k.typeCode) + ", " +
           std::to_string(k.subtype) + "}";
}

// Keeps the given order and any duplicates, leaving the sorting to setTypes. The check is an
// EXPECT because gtest's ASSERT macros can only be used in functions that return void.
os::Vector<ObjectKey> keyList(const Keys& keys) {
    os::Vector<ObjectKey> list;
    for (const ObjectKey& k : keys) EXPECT_TRUE(list.pushBack(k));
    return list;
}

std::vector<Entry> entriesOf(const ObjectTypeSet& set) {
    return std::vector<Entry>(set.entries().begin(), set.entries().end());
}

// The keys first/next yield within [from, to); walks the whole set.
Keys walk(ObjectTypeSet& set, ObjectKey from = {0, 0, 0}, ObjectKey to = kEndKey) {
    Keys keys;
    ObjectKey k;
    // The bounds only filter what is kept; the walk itself runs to the end of the set, which for
    // an all-types set means close to 200,000 keys.
    for (bool more = set.first(k); more; more = set.next(k)) {
        if (!(k < from) && k < to) keys.push_back(k);
    }
    return keys;
}

// Each pair is half-open: the second key is the first one past the run and not a member by virtue
// of that run.
std::vector<std::pair<ObjectKey, ObjectKey>> runsOf(ObjectTypeSet& set) {
    std::vector<std::pair<ObjectKey, ObjectKey>> runs;
    ObjectKey low, high;
    for (bool more = set.firstRun(low, high); more; more = set.nextRun(low, high))
        runs.push_back({low, high});
    return runs;
}

// Subtype 0 stands for the whole code, so stepping from it skips to the next code instead of to
// subtype 1. Subtype 0xFFFE is the last one reached by stepping, and code 0xFFFE the last code of
// a kind. Past kind 2 everything steps to kEndKey, which steps to itself, so a loop cannot run
// beyond it.
TEST(ObjectKeyTest, SteppingGoesToTheNextSubtypeCodeAndKind) {
    const struct {
        ObjectKey from;
        ObjectKey to;
    } cases[] = {
        {{1, 5, 0}, {1, 6, 0}},      {{1, 5, 3}, {1, 5, 4}},      {{1, 5, 0xFFFE}, {1, 6, 0}},
        {{1, 5, 0xFFFF}, {1, 6, 0}}, {{0, 0xFFFE, 0}, {1, 0, 0}}, {{1, 0xFFFE, 0xFFFE}, {2, 0, 0}},
        {{2, 0xFFFE, 0}, kEndKey},   {{3, 7, 0}, kEndKey},        {kEndKey, kEndKey},
        {{0, 0xFFFF, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        ObjectKey k = c.from;
        k.increment();
        EXPECT_EQ(k, c.to) << show(c.from);
    }
}

// The kind compares signed, the code and the subtype unsigned: the sorted
// lists and their binary searches depend on this order.
TEST(ObjectKeyTest, OrderedByKindThenCodeThenSubtype) {
    // 0x8000 stands after code 1 here; compared as a signed 16-bit number it would be negative and
    // sort before code 0.
    const ObjectKey ascending[] = {{-1, 0xFFFF, 0xFFFF}, {0, 0, 0},      {0, 0, 1}, {0, 0, 0xFFFF}, {0, 1, 0},
                                   {0, 0x8000, 0},       {0, 0xFFFF, 0}, {1, 0, 0}, {2, 0x2A00, 5}, kEndKey};
    // Every ordered pair is tried, the equal ones too, so the order is also shown to be strict: no
    // key is less than itself.
    for (std::size_t i = 0; i < std::size(ascending); ++i) {
        for (std::size_t j = 0; j < std::size(ascending); ++j) {
            EXPECT_EQ(ascending[i] < ascending[j], i < j)
                << show(ascending[i]) << " < " << show(ascending[j]);
            EXPECT_EQ(ascending[i] == ascending[j], i == j)
                << show(ascending[i]) << " == " << show(ascending[j]);
        }
    }
}

TEST(ObjectTypeSetTest, Examples) {
    // A question to contains, which is also true when just a subtype of the code is a member.
    struct Pair {
        std::int32_t kind;
        std::uint16_t code;
        bool in;
    };
    // A question to containsRange, which for subtype 0 looks at the code's own value and ignores
    // its subtypes.
    struct Key {
        ObjectKey key;
        bool in;
    };
    const struct Case {
        const char* name;
        std::function<void(ObjectTypeSet&)> build;
        std::vector<Entry> entries;
        std::vector<Pair> pairs;
        std::vector<Key> keys;
        int countClass[4];  // kinds 0 to 2, then the total
        // The bounds keep the expected list short where the default is all types and a full list
        // would hold nearly every code.
        ObjectKey walkFrom, walkTo;
        Keys walked;  // what first/next yield within [walkFrom, walkTo)
    } cases[] = {
        {"a new set holds nothing",
         [](ObjectTypeSet&) {},
         {},
         {{0, 0, false}, {2, 74, false}},
         {{{1, 5, 0}, false}},
         {0, 0, 0, 0},
         {0, 0, 0},
         kEndKey,
         {}},
        {"all types but codes 74 and 75 of kind 2",
         [](ObjectTypeSet& s) { s.setAll(); },
         {},
         {{2, 74, false}, {3, 75, false}, {2, 73, true}, {1, 74, true}, {2, 76, true}},
         {{{2, 74, 0}, true}, {{0, 0xFFFE, 0xFFFE}, true}},
         {2, 2, 2, 2},
         {1, 0xFFFD, 0},
         {2, 2, 0},
         {{1, 0xFFFD, 0}, {1, 0xFFFE, 0}, {2, 0, 0}, {2, 1, 0}}},
        {"one whole code",
         [](ObjectTypeSet& s) { s.add(1, 5, 0); },
         {{{1, 5, 0}, 1}},
         {{1, 5, true}, {1, 6, false}, {0, 5, false}},
         {{{1, 5, 7}, true}, {{1, 5, 0}, true}, {{1, 4, 0}, false}},
         {0, 1, 0, 1},
         {0, 0, 0},
         kEndKey,
         {{1, 5, 0}}},
        {"a subtype entry becomes its code's entry",
         [](ObjectTypeSet& s) {
             // The whole code replaces the {1, 5, 3} entry, so one entry is left and subtype 9,
             // never named, is now a member as well.
             s.add(1, 5, 3);
             s.add(1, 5, 0);
         },
         {{{1, 5, 0}, 1}},
         {{1, 5, true}},
         {{{1, 5, 3}, true}, {{1, 5, 9}, true}},
         {0, 1, 0, 1},
         {0, 0, 0},
         kEndKey,
         {{1, 5, 0}}},
        {"excluding the code again leaves nothing",
         [](ObjectTypeSet& s) {
             // The last call gives the code the default's value, so its entry goes too. The
             // earlier subtype 3 does not come back, because setting the whole code had already
             // dropped it.
             s.add(1, 5, 3);
             s.add(1, 5, 0);
             s.setType(1, 5, 0, false);
         },
         {},
         {{1, 5, false}},
         {{{1, 5, 3}, false}},
         {0, 0, 0, 0},
         {0, 0, 0},
         kEndKey,
         {}},
        {"an excluded code under all types",
         [](ObjectTypeSet& s) {
             // With an exception present the set is no longer plain all types, so code 74 of kind
             // 2 now counts as contained, unlike in the case without exceptions.
             s.setAll();
             s.setType(0, 10, 0, false);
         },
         {{{0, 10, 0}, 0}},
         {{0, 10, false}, {0, 11, true}, {0, 9, true}, {2, 74, true}},
         {{{0, 10, 0}, false}, {{0, 10, 4}, false}, {{0, 11, 4}, true}},
         {2, 2, 2, 2},
         {0, 8, 0},
         {0, 13, 0},
         {{0, 8, 0}, {0, 9, 0}, {0, 11, 0}, {0, 12, 0}}},
        {"including the excluded code again",
         [](ObjectTypeSet& s) {
             // Once the exception is undone the list is empty again, and with it the special
             // answer for code 74 of kind 2 returns.
             s.setAll();
             s.setType(0, 10, 0, false);
             s.setType(0, 10, 0, true);
         },
         {},
         {{0, 10, true}, {2, 74, false}},
         {},
         {2, 2, 2, 2},
         {0, 9, 0},
         {0, 12, 0},
         {{0, 9, 0}, {0, 10, 0}, {0, 11, 0}}},
        {"an included code with one excluded subtype",
         [](ObjectTypeSet& s) {
             // The first run is {1, 5, 0} up to {1, 5, 3}. Stepping from subtype 0 gives {1, 6,
             // 0}, which is past that run, so the walk goes on at {1, 5, 4}. Subtypes 1 and 2 are
             // members but are not yielded one by one.
             s.add(1, 5, 0);
             s.setType(1, 5, 3, false);
         },
         {{{1, 5, 0}, 1}, {{1, 5, 3}, 0}},
         {{1, 5, true}},
         {{{1, 5, 3}, false}, {{1, 5, 2}, true}, {{1, 5, 4}, true}, {{1, 5, 0}, true}},
         {0, 1, 0, 1},
         {1, 5, 0},
         {1, 5, 6},
         {{1, 5, 0}, {1, 5, 4}, {1, 5, 5}}},
        {"an excluded code with an included subtype, nothing after",
         [](ObjectTypeSet& s) {
             // The subtype entry stays because it differs from its code's value, though it equals
             // the default. So contains(1, 5) is true while containsRange for {1, 5, 0} is false,
             // and the walk yields {1, 5, 3} alone for that code.
             s.setAll();
             s.setType(1, 5, 0, false);
             s.add(1, 5, 3);
         },
         {{{1, 5, 0}, 0}, {{1, 5, 3}, 1}},
         {{1, 5, true}, {1, 4, true}},
         {{{1, 5, 4}, false}, {{1, 5, 3}, true}, {{1, 5, 0}, false}},
         {2, 2, 2, 2},
         {1, 3, 0},
         {1, 8, 0},
         {{1, 3, 0}, {1, 4, 0}, {1, 5, 3}, {1, 6, 0}, {1, 7, 0}}},
        {"an excluded code with an included subtype, more entries after",
         [](ObjectTypeSet& s) {
             // Here the run that resumes at {1, 6, 0} must stop at the later exception {1, 9, 0}
             // and start once more at {1, 10, 0}, rather than reach to the end of the keys.
             s.setAll();
             s.setType(1, 5, 0, false);
             s.add(1, 5, 3);
             s.setType(1, 9, 0, false);
         },
         {{{1, 5, 0}, 0}, {{1, 5, 3}, 1}, {{1, 9, 0}, 0}},
         {{1, 5, true}, {1, 9, false}},
         {{{1, 5, 4}, false}, {{1, 9, 1}, false}},
         {2, 2, 2, 2},
         {1, 3, 0},
         {1, 12, 0},
         {{1, 3, 0}, {1, 4, 0}, {1, 5, 3}, {1, 6, 0}, {1, 7, 0}, {1, 8, 0}, {1, 10, 0}, {1, 11, 0}}},
        {"kind 3 is kind 2",
         [](ObjectTypeSet& s) { s.add(3, 20, 0); },
         {{{2, 20, 0}, 1}},
         {{2, 20, true}, {3, 20, true}, {3, 21, false}},
         {{{3, 20, 4}, true}, {{2, 20, 0}, true}},
         {0, 0, 1, 1},
         {0, 0, 0},
         kEndKey,
         {{2, 20, 0}}},
        {"a key listed twice",
         [](ObjectTypeSet& s) {
             // The repeated key must be counted once: the count class of kind 0 is 1, and would be
             // 2 if the duplicate were tallied.
             os::Vector<ObjectKey> list = keyList({{0, 7, 2}, {1, 1, 0}, {0, 7, 2}});
             EXPECT_TRUE(s.setTypes(list, true));
             EXPECT_TRUE(list.isEmpty());
         },
         {{{0, 7, 2}, 1}, {{1, 1, 0}, 1}},
         {{0, 7, true}, {1, 1, true}},
         {{{0, 7, 2}, true}, {{0, 7, 3}, false}},
         {1, 1, 0, 2},
         {0, 0, 0},
         kEndKey,
         {{0, 7, 2}, {1, 1, 0}}},
        {"a whole code in a list drops its subtypes",
         [](ObjectTypeSet& s) {
             // Subtypes 2 and 9 were stored before the list, and subtype 4 comes with it. All
             // three equal the new value of code 7, so none keeps an entry; the class 2 of kind 0
             // comes from codes 7 and 8.
             s.add(0, 7, 2);
             s.add(0, 7, 9);
             os::Vector<ObjectKey> list = keyList({{0, 7, 4}, {0, 7, 0}, {0, 8, 0}});
             EXPECT_TRUE(s.setTypes(list, true));
         },
         {{{0, 7, 0}, 1}, {{0, 8, 0}, 1}},
         {{0, 7, true}, {0, 8, true}},
         {{{0, 7, 4}, true}, {{0, 7, 5}, true}},
         {2, 0, 0, 2},
         {0, 0, 0},
         kEndKey,
         {{0, 7, 0}, {0, 8, 0}}},
        {"the fixed point types",
         [](ObjectTypeSet& s) { s.initFixedPointTypes(); },
         {{{0, 256, 0xFFFF}, 1},
          {{0, 512, 0xFFFF}, 1},
          {{0, 768, 0xFFFF}, 1},
          {{0, 1024, 0xFFFF}, 1},
          {{0, 1280, 0xFFFF}, 1}},
         {{0, 256, true}, {0, 1280, true}, {0, 257, false}},
         {{{0, 256, 0xFFFF}, true}, {{0, 256, 0}, false}, {{0, 256, 1}, false}},
         {2, 0, 0, 2},
         {0, 0, 0},
         kEndKey,
         {{0, 256, 0xFFFF}, {0, 512, 0xFFFF}, {0, 768, 0xFFFF}, {0, 1024, 0xFFFF}, {0, 1280, 0xFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTypeSet set;
        // Each case builds on a fresh set, so no case depends on the ones before it.
        c.build(set);
        EXPECT_EQ(entriesOf(set), c.entries);
        for (const Pair& p : c.pairs)
            EXPECT_EQ(set.contains(p.kind, p.code), p.in) << p.kind << ", " << p.code;
        for (const Key& k : c.keys) EXPECT_EQ(set.containsRange(k.key), k.in) << show(k.key);
        for (std::int32_t kind = 0; kind < 3; ++kind) {
            EXPECT_EQ(set.kindCountClass(kind), c.countClass[kind]) << kind;
            // Having any member and having a count class other than 0 must agree, under either
            // default.
            EXPECT_EQ(set.hasKind(kind), c.countClass[kind] != 0) << kind;
        }
        EXPECT_EQ(set.totalCountClass(), c.countClass[3]);
        EXPECT_EQ(walk(set, c.walkFrom, c.walkTo), c.walked);
    }
}

TEST(ObjectTypeSetTest, NewSetsAndEmptyingSets) {
    ObjectTypeSet set;
    ObjectKey k, end;
    EXPECT_FALSE(set.first(k));
    EXPECT_FALSE(set.firstRun(k, end));
    EXPECT_FALSE(set.isAll());
    set.setAll();
    EXPECT_TRUE(set.isAll());
    // One exception is enough to end isAll, even though nearly every type is still a member.
    set.setType(0, 1, 0, false);
    EXPECT_FALSE(set.isAll());
    // Clearing has to reset the default as well as the exceptions; dropping the exceptions alone
    // would leave all types.
    set.clear();
    EXPECT_FALSE(set.isAll());
    EXPECT_TRUE(set.entries().isEmpty());
    EXPECT_FALSE(set.contains(0, 1));
    EXPECT_EQ(set.totalCountClass(), 0);
}

TEST(ObjectTypeSetTest, AllTypesWalkEveryCodeOfTheThreeKinds) {
    ObjectTypeSet set;
    set.setAll();
    ObjectKey k, previous;
    std::uint32_t count = 0;
    ASSERT_TRUE(set.first(k));
    EXPECT_EQ(k, (ObjectKey{0, 0, 0}));
    do {
        // The first key has no predecessor, so previous is only read from the second round on.
        if (count > 0) {
            // Adding 1u widens the sum, so it cannot wrap from 0xFFFF to 0 and make a jump back to
            // code 0 look like a step.
            const bool nextCode = k.kind == previous.kind && k.typeCode == previous.typeCode + 1u;
            const bool nextKind =
                k.kind == previous.kind + 1 && k.typeCode == 0 && previous.typeCode == 0xFFFE;
            ASSERT_TRUE(nextCode || nextKind) << show(previous) << " then " << show(k);
        }
        ASSERT_EQ(k.subtype, 0);
        previous = k;
        ++count;
    } while (set.next(k));
    EXPECT_EQ(previous, (ObjectKey{2, 0xFFFE, 0}));
    // Codes 0 to 0xFFFE are 65,535 per kind, 196,605 in all. Codes 74 and 75 of kind 2 are among
    // them: the walk yields them although contains leaves them out.
    EXPECT_EQ(count, 3u * 0xFFFF);
    EXPECT_FALSE(set.next(k));

    // As runs: one run over everything.
    ObjectKey end;
    ASSERT_TRUE(set.firstRun(k, end));
    EXPECT_EQ(k, (ObjectKey{0, 0, 0}));
    // A run may cross from one kind to the next, so the whole key space is a single range ending
    // at kEndKey.
    EXPECT_EQ(end, kEndKey);
    EXPECT_FALSE(set.nextRun(k, end));
}

TEST(ObjectTypeSetTest, RunsGiveTheMembersAsKeyRanges) {
    using Runs = std::vector<std::pair<ObjectKey, ObjectKey>>;
    ObjectTypeSet noTypes;
    noTypes.add(0, 4, 0);
    noTypes.add(0, 5, 0);
    // Excluding subtypes 2 and 3 splits code 5. Whole code 4 ends where code 5 starts, so they
    // share a run up to {0, 5, 2}; the next starts at {0, 5, 4} and joins code 6.
    noTypes.setType(0, 5, 2, false);
    noTypes.setType(0, 5, 3, false);
    noTypes.add(0, 6, 0);
    // Neighbouring subtype entries merge: 7 and 8 give one run ending at {1, 8, 9}.
    noTypes.add(1, 8, 7);
    noTypes.add(1, 8, 8);
    EXPECT_EQ(runsOf(noTypes), (Runs{{{0, 4, 0}, {0, 5, 2}},  // codes 4, 5 up to the excluded subtypes
                                     {{0, 5, 4}, {0, 7, 0}},  // and on through code 6
                                     {{1, 8, 7}, {1, 8, 9}}}));

    ObjectTypeSet allTypes;
    allTypes.setAll();
    allTypes.setType(0, 3, 0, false);
    allTypes.setType(0, 4, 0, false);
    // Between the two excluded codes this leaves a run of one key, {0, 4, 1} to {0, 4, 2}. The run
    // from {0, 5, 0} then covers all of kind 1 and ends inside kind 2, at the excluded {2, 0, 6}.
    allTypes.add(0, 4, 1);
    allTypes.setType(2, 0, 6, false);
    EXPECT_EQ(
        runsOf(allTypes),
        (Runs{{{0, 0, 0}, {0, 3, 0}}, {{0, 4, 1}, {0, 4, 2}}, {{0, 5, 0}, {2, 0, 6}}, {{2, 0, 7}, kEndKey}}));
    // The same walk through the selection interface.
    ObjectSelection& selection = allTypes;
    ObjectKey low, high;
    // firstRange forwards to firstRun, so it starts the walk over, whatever position runsOf left
    // behind.
    ASSERT_TRUE(selection.firstRange(low, high));
    EXPECT_EQ(high, (ObjectKey{0, 3, 0}));
    ASSERT_TRUE(selection.nextRange(low, high));
    EXPECT_EQ(low, (ObjectKey{0, 4, 1}));
    EXPECT_FALSE(selection.isAll());
}

TEST(ObjectTypeSetTest, UpdatesAfterAQueryAreAnsweredFromTheNewEntries) {
    ObjectTypeSet set;
    set.add(0, 1, 0);
    set.add(0, 2, 0);
    EXPECT_TRUE(set.contains(0, 2));  // builds the table
    EXPECT_FALSE(set.contains(0, 3));
    // Both updates must drop the table built by the queries above; a stale one would still report
    // code 2 and miss code 3.
    set.setType(0, 2, 0, false);
    set.add(0, 3, 4);
    EXPECT_FALSE(set.contains(0, 2));
    EXPECT_TRUE(set.contains(0, 3));
    os::Vector<ObjectKey> list = keyList({{0, 5, 0}});
    // The list update has to drop the table too, which the query for code 3 has just made current.
    set.setTypes(list, true);
    EXPECT_TRUE(set.contains(0, 5));

    // A copy answers alike and is independent of its source.
    ObjectTypeSet copy(set);
    EXPECT_TRUE(copy.contains(0, 5));
    // Only the source changes, so the copy must hold its own entries and must not answer from the
    // source's table.
    set.setType(0, 5, 0, false);
    EXPECT_FALSE(set.contains(0, 5));
    EXPECT_TRUE(copy.contains(0, 5));
    copy = set;
    EXPECT_FALSE(copy.contains(0, 5));
    EXPECT_EQ(entriesOf(copy), entriesOf(set));
    // Two entries are left in kind 0, code 1 and subtype 4 of code 3, so the counts have to follow
    // the assignment along with the entries.
    EXPECT_EQ(copy.kindCountClass(0), 2);
}

// Keys that name no type, and kinds the sets do not hold, are refused
// rather than written past the per-kind counts and the code table.
TEST(ObjectTypeSetTest, KeysOutsideTheTypesAreRefused) {
    ObjectTypeSet set;
    EXPECT_FALSE(set.setType(4, 1, 0, true));
    EXPECT_FALSE(set.setType(-1, 1, 0, true));
    EXPECT_FALSE(set.setType(0, 0xFFFF, 0, true));
    // A list does not fold kind 3: such a key is not taken, the others are.
    os::Vector<ObjectKey> list = keyList({{3, 1, 0}, {1, 2, 0}, {5, 0, 0}});
    // False means that at least one key was refused, not that nothing changed: {1, 2, 0} from the
    // middle of the list is in the set afterwards.
    EXPECT_FALSE(set.setTypes(list, true));
    EXPECT_EQ(entriesOf(set), (std::vector<Entry>{{{1, 2, 0}, 1}}));
    EXPECT_FALSE(set.hasKind(7));
    EXPECT_FALSE(set.contains(7, 2));
    std::int32_t folded = 0;
    EXPECT_FALSE(set.hasKind(3, &folded));
    // The folded kind is written even though the answer is false, so a caller may use it for an
    // empty kind.
    EXPECT_EQ(folded, 2);
    set.setAll();
    // The exception takes the set out of the plain all-types state, so the next query is one that
    // has to look beyond isAll.
    set.setType(0, 1, 0, false);
    EXPECT_TRUE(set.contains(5, 1));  // the default answers
}

TEST(ObjectTypeSetTest, AnUpdateThatFindsNoMemoryLeavesTheSetAsItWas) {
    ObjectTypeSet set;
    for (std::uint16_t code = 0; code < 16; ++code) ASSERT_TRUE(set.add(0, code, 0));
    // With no spare capacity the next new entry has to allocate. If there were room left, the
    // refused heap would not be met and the test would prove nothing.
    ASSERT_EQ(set.entries().capacity(), set.entries().size());
    const std::vector<Entry> before = entriesOf(set);
    {
        os::testing::RefusingHeap heap;
        heap.refuseAll(true);
        EXPECT_FALSE(set.add(0, 100, 0));
        os::Vector<ObjectKey> list;
        // The list is filled while memory is granted, so the failure that follows belongs to
        // setTypes and not to the list.
        heap.refuseAll(false);
        ASSERT_TRUE(list.pushBack(ObjectKey{1, 1, 0}));
        heap.refuseAll(true);
        EXPECT_FALSE(set.setTypes(list, true));
        EXPECT_EQ(entriesOf(set), before);
        // The counts must not move ahead of the entries: a tally added before the failed
        // allocation would show up here as 1.
        EXPECT_EQ(set.kindCountClass(1), 0);
        // Dropping an entry needs no memory.
        EXPECT_TRUE(set.setType(0, 3, 0, false));
    }
    EXPECT_FALSE(set.contains(0, 3));
    EXPECT_FALSE(set.contains(0, 100));
    // The same key that was refused is taken once memory is available, so the failure left the set
    // usable.
    EXPECT_TRUE(set.add(0, 100, 0));
    EXPECT_TRUE(set.contains(0, 100));
}

// The set against a plain model: a default, whole-code values and subtype
// values, with setting a whole code forgetting its subtypes.
class TypeModel {
public:
    void clear(bool all) {
        all_ = all;
        codes_.clear();
        subtypes_.clear();
    }
    void set(ObjectKey k, bool in) {
        if (k.subtype == 0) {
            // The value is stored even when it equals the default; reducing to normal form is left
            // to exceptions().
            codes_[{k.kind, k.typeCode}] = in;
            // The subtypes are forgotten whatever their value. Erasing invalidates the iterator,
            // so the loop goes on from the one erase returns and advances only when nothing was
            // erased.
            for (auto it = subtypes_.begin(); it != subtypes_.end();) {
                if (it->first.kind == k.kind && it->first.typeCode == k.typeCode)
                    it = subtypes_.erase(it);
                else
                    ++it;
            }
        } else {
            subtypes_[k] = in;
        }
    }
    bool codeValue(std::int32_t kind, std::uint16_t code) const {
        auto it = codes_.find({kind, code});
        return it != codes_.end() ? it->second : all_;
    }
    // A subtype's own value comes first, then its code's, then the default. With only {1, 5, 3}
    // included, subtype 3 is a member while {1, 5, 0} and {1, 5, 4} are not.
    bool containsKey(ObjectKey k) const {
        if (k.kind == 3) k.kind = 2;
        if (k.subtype == 0) return codeValue(k.kind, k.typeCode);
        auto it = subtypes_.find(k);
        return it != subtypes_.end() ? it->second : codeValue(k.kind, k.typeCode);
    }
    // The exceptions in normal form, ascending.
    std::vector<Entry> exceptions() const {
        // The ordered set merges codes and subtypes into one ascending sequence, with each code's
        // subtype 0 ahead of its other subtypes, as the real entries are expected to be.
        std::set<ObjectKey> keys;
        std::vector<Entry> out;
        for (const auto& [pair, in] : codes_)
            if (in != all_) keys.insert(ObjectKey{pair.first, pair.second, 0});
        // A subtype is measured against its code, not against the default. Under all types with
        // code 5 excluded, an included subtype 3 is listed and an excluded one is not.
        for (const auto& [k, in] : subtypes_)
            if (in != codeValue(k.kind, k.typeCode)) keys.insert(k);
        for (const ObjectKey& k : keys) out.push_back(Entry{k, static_cast<std::uint8_t>(containsKey(k))});
        return out;
    }
    // plainAll: all types without exceptions.
    bool containsPair(std::int32_t kind, std::uint16_t code, bool plainAll) const {
        if (kind == 3) kind = 2;
        if (plainAll) return !(kind == 2 && (code == 74 || code == 75));
        if (codeValue(kind, code)) return true;
        // One included subtype makes the pair a member even when the code itself is excluded.
        for (const auto& [k, in] : subtypes_)
            if (in && k.kind == kind && k.typeCode == code) return true;
        return false;
    }
    bool all() const { return all_; }

private:
    bool all_ = false;
    std::map<std::pair<std::int32_t, std::uint16_t>, bool> codes_;
    // Keys with subtype 0 never get in here; set() sends them to codes_.
    std::map<ObjectKey, bool> subtypes_;
};

TEST(ObjectTypeSetTest, AgreesWithAPlainModelUnderRandomUpdates) {
    // The few values make updates hit the same codes again and again, so entries get replaced and
    // removed, not just added. 74 and 75 reach the special answer of plain all types, and the last
    // two codes reach the step into the next kind.
    const std::uint16_t codes[] = {0, 1, 2, 3, 4, 74, 75, 0xFFFD, 0xFFFE};
    const std::uint16_t subtypes[] = {0, 1, 2, 3, 4, 0xFFFD, 0xFFFE};
    // The fixed seed gives the same sequence on every run, since the standard defines this
    // generator's output; a failing step number can be replayed.
    std::mt19937 random(52);
    auto pick = [&](auto& values) { return values[random() % std::size(values)]; };
    auto randomKey = [&](std::int32_t kinds) {
        // Subtype 0 is drawn directly two times in five and otherwise one time in seven, so about
        // half of the keys are whole codes.
        const std::uint16_t subtype = random() % 5 < 2 ? 0 : pick(subtypes);
        return ObjectKey{static_cast<std::int32_t>(random() % kinds), pick(codes), subtype};
    };

    ObjectTypeSet set;
    TypeModel model;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const unsigned what = random() % 100;
        // Of 100 draws, 2 set all types, 2 clear, 3 copy, 20 apply a list and 73 set one key, so
        // exceptions can pile up between resets.
        if (what < 2) {
            set.setAll();
            model.clear(true);
        } else if (what < 4) {
            set.clear();
            model.clear(false);
        } else if (what < 7) {
            ObjectTypeSet copy;
            // The target already holds an entry, so the assignment must replace and not merge. The
            // model is left alone because a round trip through copies must not change the set.
            copy.add(0, 9, 9);
            copy = set;
            set = ObjectTypeSet(copy);
        } else if (what < 27) {
            Keys keys;
            // Lists use kinds 0 to 2, because setTypes refuses kind 3; single updates below draw
            // from 0 to 3.
            for (unsigned n = 1 + random() % 6; n > 0; --n) keys.push_back(randomKey(3));
            const bool in = random() % 2 != 0;
            os::Vector<ObjectKey> list = keyList(keys);
            ASSERT_TRUE(set.setTypes(list, in));
            // One pass: a whole code settles its code, whatever else lists it.
            std::sort(keys.begin(), keys.end());
            // Sorted order sets a whole code before its subtypes. The subtypes then carry the same
            // value as their code, so exceptions() leaves them out.
            for (const ObjectKey& k : keys) model.set(k, in);
        } else {
            const ObjectKey k = randomKey(4);
            const bool in = random() % 2 != 0;
            ASSERT_TRUE(set.setType(k.kind, k.typeCode, k.subtype, in));
            // The model's set() does not fold kinds, so kind 3 is turned into 2 before it is
            // stored.
            model.set(ObjectKey{k.kind == 3 ? 2 : k.kind, k.typeCode, k.subtype}, in);
        }

        // Normal form: exactly the model's exceptions, and counts of
        // included entries under the no-types default.
        const std::vector<Entry> expected = model.exceptions();
        // A mismatch ends the test here, since every later step builds on this state.
        ASSERT_EQ(entriesOf(set), expected);
        const bool plainAll = model.all() && expected.empty();
        EXPECT_EQ(set.isAll(), plainAll);
        if (!model.all()) {
            int included[3] = {0, 0, 0};
            // Excluded subtypes of an included code are exceptions too, but their value 0 adds
            // nothing to the count.
            for (const Entry& e : expected) included[e.key.kind] += e.value;
            for (std::int32_t kind = 0; kind < 3; ++kind)
                EXPECT_EQ(set.kindCountClass(kind), included[kind] > 1 ? 2 : included[kind]) << kind;
        }

        const auto runs = runsOf(set);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            ASSERT_LT(runs[i].first, runs[i].second) << show(runs[i].first);
            if (i > 0) {
                // Equality is allowed, so a run may begin right where the one before it ends; an
                // overlap is not.
                ASSERT_LE(runs[i - 1].second, runs[i].first) << show(runs[i].first);
            }
        }
        // Plain comparisons: gtest's macros cost more than the set here.
        // The keys come in ascending order, so the run that may hold one
        // only moves forward.
        std::size_t run = 0;
        for (std::int32_t kind = 0; kind < 4; ++kind) {
            for (std::uint16_t code : codes) {
                if (set.contains(kind, code) != model.containsPair(kind, code, plainAll))
                    FAIL() << "pair " << kind << ", " << code;
                // 5 and 0xFFFC are never used by the updates, so their answer has to come from the
                // code or the default.
                for (std::uint16_t subtype : {0, 1, 2, 3, 4, 5, 0xFFFC, 0xFFFD, 0xFFFE}) {
                    const ObjectKey key{kind, code, subtype};
                    const bool in = model.containsKey(key);
                    if (set.containsRange(key) != in) FAIL() << "key " << show(key);
                    // Runs only hold folded kinds, so kind 3 is checked through the queries alone.
                    if (kind == 3) continue;
                    while (run < runs.size() && !(key < runs[run].second)) ++run;
                    // The current run is the first that ends after the key, so the key is a member
                    // just when that run has begun. With runs up to {0, 5, 2} and from {0, 5, 4},
                    // key {0, 5, 3} moves on to the second run and lies before it.
                    const bool inRuns = run < runs.size() && !(key < runs[run].first);
                    if (inRuns != in) FAIL() << "key " << show(key) << " in the runs";
                }
            }
        }

        // The key walk starts and goes on as the runs do.
        ObjectKey k, end;
        ASSERT_EQ(set.first(k), !runs.empty());
        if (runs.empty()) continue;
        EXPECT_EQ(k, runs[0].first);
        ObjectKey after = k;
        after.increment();
        // The following key is the stepped one if it is still inside the run, otherwise the start
        // of the next run. For a run from {1, 5, 0} to {1, 5, 3} the step gives {1, 6, 0}, which
        // is outside.
        if (after < runs[0].second) {
            ASSERT_TRUE(set.next(k));
            EXPECT_EQ(k, after);
        } else if (runs.size() > 1) {
            ASSERT_TRUE(set.next(k));
            EXPECT_EQ(k, runs[1].first);
        } else {
            EXPECT_FALSE(set.next(k));
        }
        // Asking for runs after a partly done key walk must begin at the first run again.
        ASSERT_TRUE(set.firstRun(k, end));
        EXPECT_EQ(k, runs[0].first);
        EXPECT_EQ(end, runs[0].second);
    }
}

}  // namespace
}  // namespace map
