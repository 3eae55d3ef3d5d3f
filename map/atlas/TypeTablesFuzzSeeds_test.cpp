// The subtypetable_fuzz and objecttypetable_fuzz corpora, made by the map
// file writer: indexes with a subtype section, localized names and an object
// type table; one without subtypes; empty tables; a sub-atlas's kinds 3 and
// 4; and refused forms (counts and lists past the end, ordinals past the
// entries).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/TypeIndexWriter.h"

namespace map {
namespace {

namespace w = writer;

// The valid index from which the seeds are derived; each one takes a fresh copy, so its changes do
// not reach the others.
w::TypeIndexDescription typeIndex() {
    w::TypeIndexDescription d;
    d.mapCount = 3;
    d.fileRecordCount = 3;
    d.tableA = {{1033, 1049}, {{{1033, u"Bank"}, {1049, u"Bank"}}, {{1033, u"Bar"}}, {{1033, u"Cafe"}}}};
    // The lists hold ordinals counted from one: map 0 has Bank and Cafe, map 1 has Bar and Cafe,
    // and map 2 has none.
    d.subtypes =
        w::SubtypeSectionDescription{{u"Bank", u"Bar", u"Cafe"}, {0, 1, 2}, {{1, 3}, {2, 3}, {}}, {}};
    w::ObjectTypeTableDescription t;
    // Two entries share 0x2F06 and differ in their third value and their map, so the number alone
    // does not tell entries apart.
    t.entries = {{0, 0x1100, 0, {0, 1, 2}},
                 {0, 0x2A00, 3, {0, 1}},
                 {0, 0x2F06, 1, {0}},
                 {0, 0x2F06, 2, {1}},
                 {2, 0x0010, 0, {2}}};
    t.subtypeWidth = 2;
    t.mapWidth = 2;
    d.objectTypes = t;
    return d;
}

testing::FuzzSeeds subtypeSeeds() {
    testing::FuzzSeeds seeds;
    seeds.emplace_back("three_entries", w::writeTypeIndex(typeIndex()).bytes);
    w::TypeIndexDescription empty = typeIndex();
    // The section stays present but holds nothing, unlike the reset further down, which removes
    // it.
    empty.subtypes = w::SubtypeSectionDescription{};
    seeds.emplace_back("no_entries", w::writeTypeIndex(empty).bytes);
    w::TypeIndexDescription past = typeIndex();
    // With three entries the highest ordinal is 3, so 9 leads past them.
    past.subtypes->maps[1] = {2, 9};
    seeds.emplace_back("ordinal_past_the_entries", w::writeTypeIndex(past).bytes);
    w::TypeIndexDescription count = typeIndex();
    // Only the stored count changes: it claims 16777215 entries where three are described.
    count.subtypes->storedCount = 0x00FFFFFF;
    seeds.emplace_back("count_past_the_end", w::writeTypeIndex(count).bytes);
    w::TypeIndexDescription maps = typeIndex();
    // The lists still describe three maps.
    maps.mapCount = 0x7FFFFFFF;
    seeds.emplace_back("map_count_past_the_lists", w::writeTypeIndex(maps).bytes);
    return seeds;
}

testing::FuzzSeeds objectTypeSeeds() {
    testing::FuzzSeeds seeds;
    seeds.emplace_back("five_types", w::writeTypeIndex(typeIndex()).bytes);
    w::TypeIndexDescription plain = typeIndex();
    // Section, width and the entries' subtype values go together; otherwise entries would still
    // refer to subtypes that the index no longer has.
    plain.subtypes.reset();
    plain.objectTypes->subtypeWidth.reset();
    for (auto& e : plain.objectTypes->entries) e.subtype = 0;
    seeds.emplace_back("no_subtypes", w::writeTypeIndex(plain).bytes);
    w::TypeIndexDescription empty = typeIndex();
    // The table itself remains, with no entries in it.
    empty.objectTypes->entries.clear();
    seeds.emplace_back("empty_table", w::writeTypeIndex(empty).bytes);
    w::TypeIndexDescription old = typeIndex();
    old.objectTypes->entries.push_back({3, 0x0010, 0, {1}});
    // This entry also has an empty map list.
    old.objectTypes->entries.push_back({4, 0x0000, 0, {}});
    // Kind 0 is given again after kinds 3 and 4, so the described entries are no longer in
    // ascending order of kind.
    old.objectTypes->entries.push_back({0, 0x7777, 0, {0}});
    seeds.emplace_back("kinds_3_and_4", w::writeTypeIndex(old).bytes);
    w::TypeIndexDescription count = typeIndex();
    count.objectTypes->storedCount = 0x7FFFFFFF;
    seeds.emplace_back("count_past_the_end", w::writeTypeIndex(count).bytes);
    w::TypeIndexDescription list = typeIndex();
    // Damages the second entry's list position alone; the count and the other entries stay as they
    // were.
    list.objectTypes->entries[1].listPosition = 0x7FFFFF;
    seeds.emplace_back("list_past_the_end", w::writeTypeIndex(list).bytes);
    return seeds;
}

TEST(TypeTables, FuzzSeedCorporaAreTheWritersTables) {
    // The seeds are built anew on each run, so a change to a description or to the writer's output
    // affects the committed corpora too.
    testing::expectCommittedFuzzSeeds(__FILE__, "subtypetable_fuzz", subtypeSeeds());
    testing::expectCommittedFuzzSeeds(__FILE__, "objecttypetable_fuzz", objectTypeSeeds());
}

}  // namespace
}  // namespace map
