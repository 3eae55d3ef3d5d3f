/*
 * Checks the relation tests, the sort order and the resolver's outcomes on small hand-made sets of
 * atlases. Helpers build entries and relations, and a test then constructs a resolver, optionally
 * selects entries, resolves and asks about each entry by address. The entries are therefore named
 * locals that outlive the resolver, and two entries with equal contents still count as different
 * candidates.
 */
#include "map/atlas/MapDependencies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "map/MapExceptions.h"

namespace map {
namespace {

AtlasEntry atlas(const char16_t* name, std::uint32_t major, std::uint32_t minor = 0) {
    AtlasEntry e;
    e.name = os::String(name);
    e.version = {major, minor};
    return e;
}

// With kind 0 the version is not looked at, which is why major and minor may be left at 0.
AtlasRelation rel(const char16_t* name, std::uint32_t kind, std::uint32_t major = 0,
                  std::uint32_t minor = 0) {
    return AtlasRelation{os::String(name), kind, {major, minor}};
}

// Returns a marker text when nothing is thrown, so a missing exception fails the comparison with a
// readable value. Exceptions of other types pass through.
std::u16string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CannotResolveException& e) {
        return e.message();
    }
    return u"<nothing thrown>";
}

using Pairs = std::vector<std::pair<const AtlasEntry*, const AtlasEntry*>>;

TEST(AtlasRelation, VersionTests) {
    struct Case {
        std::uint32_t kind;
        AtlasVersion entryVersion;
        bool matches;
    };
    // Against version (3, 5).
    const Case cases[] = {
        {0, {1, 0}, true},  {1, {3, 5}, true},   {1, {4, 0}, true}, {1, {3, 4}, false}, {2, {3, 5}, false},
        {2, {3, 6}, true},  {3, {3, 5}, true},   {3, {2, 9}, true}, {3, {4, 0}, false}, {4, {3, 4}, true},
        {4, {3, 5}, false}, {5, {3, 5}, false},  {5, {9, 5}, true}, {6, {3, 5}, true},  {6, {3, 6}, false},
        {7, {3, 5}, false}, {99, {3, 5}, false},
    };
    for (const Case& c : cases) {
        AtlasEntry e = atlas(u"roads", c.entryVersion.first, c.entryVersion.second);
        EXPECT_EQ(relationMatches(rel(u"roads", c.kind, 3, 5), e), c.matches)
            << "relation " << c.kind << " version " << c.entryVersion.first << "." << c.entryVersion.second;
    }
    // Names compare with case; one record of a list is enough.
    AtlasEntry e = atlas(u"roads", 3);
    EXPECT_FALSE(relationMatches(rel(u"Roads", 0), e));
    EXPECT_TRUE(listMatches({rel(u"other", 0), rel(u"roads", 1, 3, 0)}, e));
    EXPECT_FALSE(listMatches({rel(u"roads", 1, 4, 0)}, e));
    // The larger minor number does not help: 2.9 is still below 3.0.
    AtlasEntry older = atlas(u"roads", 2, 9);
    EXPECT_FALSE(listMatches({rel(u"roads", 1, 3, 0)}, older));
}

// Covers the criteria in their order of weight: overview or not, version, then the number of
// conflicts. The mixed-case overview name shows that case is ignored for these names.
TEST(MapDependencies, EntryOrder) {
    AtlasEntry overview = atlas(u"Orvalis.Earth", 99);
    AtlasEntry europe = atlas(u"orvalis.europe.overview", 1);
    AtlasEntry low = atlas(u"city", 1);
    AtlasEntry high = atlas(u"city", 1, 1);
    AtlasEntry oneConflict = atlas(u"city", 1);
    oneConflict.conflicts = {rel(u"x", 0)};
    AtlasEntry twoConflicts = atlas(u"city", 1);
    twoConflicts.conflicts = {rel(u"x", 0), rel(u"y", 0)};

    EXPECT_TRUE(MapDependencies::isOverviewMap(overview));
    EXPECT_TRUE(MapDependencies::isOverviewMap(europe));
    EXPECT_TRUE(MapDependencies::isOverviewMap(atlas(u"ORVALIS.RUS.OVERVIEW", 1)));
    EXPECT_FALSE(MapDependencies::isOverviewMap(atlas(u"orvalis.earth2", 1)));

    EXPECT_GT(MapDependencies::compareEntries(overview, low), 0);
    EXPECT_LT(MapDependencies::compareEntries(low, overview), 0);
    EXPECT_LT(MapDependencies::compareEntries(overview, europe), 0);  // both last: by version
    EXPECT_LT(MapDependencies::compareEntries(high, low), 0);
    EXPECT_GT(MapDependencies::compareEntries(low, high), 0);
    EXPECT_LT(MapDependencies::compareEntries(oneConflict, low), 0);
    EXPECT_GT(MapDependencies::compareEntries(low, oneConflict), 0);
    EXPECT_LT(MapDependencies::compareEntries(twoConflicts, oneConflict), 0);
    // Different names still compare as equal, since the order looks only at rank and not at
    // identity.
    EXPECT_EQ(MapDependencies::compareEntries(low, atlas(u"other", 1)), 0);
}

// Even before any result exists, an entry unknown to the resolver gets false from each query
// instead of an error.
TEST(MapDependencies, NoCandidates) {
    AtlasEntry stranger = atlas(u"a", 1);
    MapDependencies deps(std::vector<const AtlasEntry*>{});
    EXPECT_FALSE(deps.resolve());
    EXPECT_FALSE(deps.isKept(&stranger));
    EXPECT_FALSE(deps.isToInstall(&stranger));
    EXPECT_FALSE(deps.isConflicted(&stranger));
    EXPECT_FALSE(deps.dependsOnInstalled(&stranger));
    EXPECT_TRUE(deps.conflictPairs().empty());
}

// The sorted order is city 2, city 1, town 1, so city 2 shadows city 1. The older version is a
// loser in a pair but not conflicted, because no conflicts list names it.
TEST(MapDependencies, NewerVersionShadowsOlderAndResolvesOnce) {
    AtlasEntry older = atlas(u"city", 1);
    AtlasEntry newer = atlas(u"city", 2);
    AtlasEntry other = atlas(u"town", 1);
    MapDependencies deps({&older, &newer, &other});
    ASSERT_TRUE(deps.resolve());
    EXPECT_TRUE(deps.isToInstall(&newer));
    EXPECT_TRUE(deps.isToInstall(&other));
    EXPECT_FALSE(deps.isToInstall(&older));
    EXPECT_FALSE(deps.isKept(&older));
    EXPECT_FALSE(deps.isConflicted(&older));
    EXPECT_EQ(deps.conflictPairs(), (Pairs{{&newer, &older}}));
    // The first call emptied the candidates, so this one returns before touching the results.
    EXPECT_FALSE(deps.resolve());
    EXPECT_TRUE(deps.isToInstall(&newer));  // the results stay
}

// Runs the same set with either list filled. Version 5 sorts before version 1 although the loser
// is passed in first. The pair is the same both times, and only the conflicts list sets the
// conflicted mark.
TEST(MapDependencies, ConflictsAndReplacesShadowTheLaterEntry) {
    for (bool conflicts : {true, false}) {
        AtlasEntry winner = atlas(u"big", 5);
        (conflicts ? winner.conflicts : winner.replaces) = {rel(u"small", 0)};
        AtlasEntry loser = atlas(u"small", 1);
        MapDependencies deps({&loser, &winner});
        ASSERT_TRUE(deps.resolve());
        EXPECT_TRUE(deps.isToInstall(&winner)) << conflicts;
        EXPECT_FALSE(deps.isToInstall(&loser)) << conflicts;
        EXPECT_EQ(deps.isConflicted(&loser), conflicts);
        EXPECT_FALSE(deps.isConflicted(&winner));
        EXPECT_EQ(deps.conflictPairs(), (Pairs{{&winner, &loser}}));
    }
}

// The versions tie at 3, so one conflict against none moves the second entry to the front.
// Otherwise the stable sort would leave the quiet entry first, and it would win.
TEST(MapDependencies, EqualVersionsTheConflictingEntryWins) {
    AtlasEntry quiet = atlas(u"north", 3);
    AtlasEntry loud = atlas(u"south", 3);
    loud.conflicts = {rel(u"north", 0)};
    MapDependencies deps({&quiet, &loud});
    ASSERT_TRUE(deps.resolve());
    EXPECT_TRUE(deps.isToInstall(&loud));
    EXPECT_FALSE(deps.isToInstall(&quiet));
    EXPECT_TRUE(deps.isConflicted(&quiet));
}

// Both name each other in their conflicts lists, so the sort order alone decides. Version 50 does
// not count against 1, because the overview rank is compared before the version.
TEST(MapDependencies, OverviewLosesWhateverItsVersion) {
    AtlasEntry overview = atlas(u"orvalis.earth", 50);
    overview.conflicts = {rel(u"city", 0)};
    AtlasEntry city = atlas(u"city", 1);
    city.conflicts = {rel(u"orvalis.earth", 0)};
    MapDependencies deps({&overview, &city});
    ASSERT_TRUE(deps.resolve());
    EXPECT_TRUE(deps.isToInstall(&city));
    EXPECT_FALSE(deps.isToInstall(&overview));
    EXPECT_TRUE(deps.isConflicted(&overview));
}

// Neither entry can be finished before the other, so the recursion deepens until it passes the
// candidate count of 2 and throws.
TEST(MapDependencies, DependencyLoopThrows) {
    AtlasEntry a = atlas(u"a", 1);
    AtlasEntry b = atlas(u"b", 1);
    a.depends = {rel(u"b", 0)};
    b.depends = {rel(u"a", 0)};
    MapDependencies deps({&a, &b});
    EXPECT_EQ(messageOf([&] { deps.resolve(); }), u"The maps dependencies contain a loops.");
}

TEST(MapDependencies, SelectedEntriesThatExcludeEachOtherThrow) {
    // A selected atlas that another selected atlas conflicts with.
    {
        // Only b lists the conflict, but exclusion is mutual, so both selected entries end up
        // excluded and the selection check throws.
        AtlasEntry a = atlas(u"a", 1);
        AtlasEntry b = atlas(u"b", 1);
        b.conflicts = {rel(u"a", 0)};
        MapDependencies deps({&a, &b});
        deps.select({&a, &b});
        EXPECT_EQ(messageOf([&] { deps.resolve(); }), u"Conflict between required maps");
    }
    // Two selected versions of one name, each excluded by a third selected atlas.
    {
        // This one throws earlier, while duplicates are settled: c rules out both a 2 and a 1,
        // which leaves no version to keep.
        AtlasEntry a1 = atlas(u"a", 1);
        AtlasEntry a2 = atlas(u"a", 2);
        AtlasEntry c = atlas(u"c", 1);
        c.conflicts = {rel(u"a", 0)};
        MapDependencies deps({&a1, &a2, &c});
        deps.select({&a1, &a2, &c});
        EXPECT_EQ(messageOf([&] { deps.resolve(); }), u"Conflict between required maps");
    }
}

// With no other name ruling either out, the duplicate step deselects a 1. Were both left selected,
// their mutual exclusion would make the selection check throw.
TEST(MapDependencies, SelectedDuplicatesKeepTheBetterVersion) {
    AtlasEntry a1 = atlas(u"a", 1);
    AtlasEntry a2 = atlas(u"a", 2);
    AtlasEntry outsider = atlas(u"zzz", 1);
    MapDependencies deps({&a1, &a2});
    deps.select({&a1, &a2, &outsider});  // the outsider is ignored
    ASSERT_TRUE(deps.resolve());
    EXPECT_TRUE(deps.isToInstall(&a2));
    EXPECT_FALSE(deps.isToInstall(&a1));
    EXPECT_FALSE(deps.isToInstall(&outsider));
}

// The expansion selects base 2, the last match in sort order. The second duplicate pass then
// excludes it in favour of base 4, which is better and not installed. When app's dependencies are
// collected, it takes base 4 and inherits its exclusion of base 3 and base 2, so app appears as a
// winner too.
TEST(MapDependencies, FullModeExpansionTakesTheLowestVersionThenTheBest) {
    AtlasEntry app = atlas(u"app", 1);
    app.depends = {rel(u"base", 0)};
    AtlasEntry v4 = atlas(u"base", 4);
    AtlasEntry v3 = atlas(u"base", 3);
    AtlasEntry v2 = atlas(u"base", 2);
    MapDependencies deps({&v2, &app, &v3, &v4}, {}, {&app});
    ASSERT_TRUE(deps.resolve());
    EXPECT_TRUE(deps.isToInstall(&app));
    EXPECT_TRUE(deps.isToInstall(&v4));
    EXPECT_FALSE(deps.isToInstall(&v3));
    EXPECT_FALSE(deps.isToInstall(&v2));
    EXPECT_FALSE(deps.isConflicted(&v3));
    EXPECT_FALSE(deps.isConflicted(&v2));
    Pairs pairs = deps.conflictPairs();
    for (const AtlasEntry* loser : {&v3, &v2})
        for (const AtlasEntry* winner : {&app, &v4})
            EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::make_pair(winner, loser)), pairs.end())
                << "winner version " << winner->version.first << ", loser version " << loser->version.first;
    // Two losers with two winners each make 4 pairs, which rules out extra pairs beyond those
    // looked up above.
    EXPECT_EQ(pairs.size(), 4u);
}

// The record asks for roads 1.0 or higher, and the installed 1.0 just meets it. The expansion
// therefore selects roads, which keeps it from being set aside, and city is noted as depending on
// an installed atlas. Nothing leads to the other installed entry.
TEST(MapDependencies, FullModeKeepsInstalledAndNotesWhatDependsOnThem) {
    AtlasEntry roads = atlas(u"roads", 1);
    AtlasEntry unused = atlas(u"old", 1);
    AtlasEntry city = atlas(u"city", 1);
    city.depends = {rel(u"roads", 1, 1, 0)};
    AtlasEntry town = atlas(u"town", 1);
    MapDependencies deps({&city, &town}, {&roads, &unused}, {&city});
    ASSERT_TRUE(deps.resolve());
    EXPECT_TRUE(deps.isToInstall(&city));
    EXPECT_TRUE(deps.dependsOnInstalled(&city));
    EXPECT_TRUE(deps.isKept(&roads));
    EXPECT_FALSE(deps.isToInstall(&roads));
    EXPECT_FALSE(deps.dependsOnInstalled(&town));
    // An installed atlas that nothing selects is set aside.
    EXPECT_FALSE(deps.isKept(&unused));
    EXPECT_FALSE(deps.isToInstall(&unused));
}

}  // namespace
}  // namespace map
