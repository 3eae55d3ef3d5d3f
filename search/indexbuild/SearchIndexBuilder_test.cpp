/*
 * Builds merged name search sections out of small generated maps and checks them against a
 * brute-force search over the names of all maps together. merge() writes one section file per map,
 * feeds them to a measuring and a real builder and leaves the result in index.bin; openMerged()
 * then points merged_ at that file, and the query helpers read from there, so a test has to call
 * them in that order. unionOf() lists the same names for the judge and remembers which map and
 * index each came from, so both sides can be compared as Hits. The child offset limit is static in
 * the builder and therefore shared by all tests; merge() sets it and puts the old value back.
 */
#include "search/indexbuild/SearchIndexBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/files/Path.h"
#include "base/streams/FileStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/nameindex/NodeTypeSummaryReader.h"
#include "search/nameindex/NodeTypeSummaryWriter.h"
#include "search/testing/NameSearchMatcher.h"

namespace search {
namespace {

namespace w = map::writer;

using Names = std::vector<std::u16string>;
// (map number, name index in its map), as the merged entries name them.
using Hit = std::pair<std::uint32_t, std::uint32_t>;

// Where the names of map i lie in the names of all maps.
struct Union {
    Names names;
    // Runs parallel to names: origin[k] is the map and the index in that map of names[k], which
    // turns a result of the judge into a Hit.
    std::vector<Hit> origin;
};

// Map order first, then name order: maps of two names and one name give the origins (0,0), (0,1),
// (1,0). A name that stands in two maps is kept twice, as it has an entry from each.
Union unionOf(const std::vector<Names>& maps) {
    Union u;
    for (std::uint32_t m = 0; m < maps.size(); ++m) {
        for (std::uint32_t i = 0; i < maps[m].size(); ++i) {
            u.names.push_back(maps[m][i]);
            u.origin.emplace_back(m, i);
        }
    }
    return u;
}

// Derives every value from the index, so that a test can work out from an entry's id what the
// entry must hold: id 4 has x 1004, y 2012 and group 1. typesPerMap is a divisor and must not be
// 0.
std::vector<w::NameSearchName> sectionNames(const Names& names, std::uint32_t typesPerMap = 1,
                                            std::uint32_t typeBase = 0) {
    std::vector<w::NameSearchName> out;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        w::NameSearchName n;
        n.name = names[i];
        n.entry.objectId = i;
        n.entry.x = static_cast<std::int32_t>(1000 + i);
        n.entry.y = static_cast<std::int32_t>(2000 + 3 * i);
        n.entry.typeGroup = 1 + (i % 2);
        // The codes cycle through typesPerMap values above typeBase + 0x100. With (5, 0) they are
        // 0x100 to 0x104, with (3, 2) they are 0x102 to 0x104, so two maps made this way share
        // some types and not others.
        n.entry.typeCode = typeBase + 0x100 + (i % typesPerMap);
        out.push_back(std::move(n));
    }
    return out;
}

// The program's exceptions carry their text; a test that meets one says it.
template <typename Body>
void reportingErrors(Body body) {
    // A failing ASSERT_ macro inside the body returns from the lambda only, not from the test. The
    // tests that use this helper therefore keep all their work inside the body.
    try {
        body();
    } catch (const os::Exception& e) {
        const std::u16string text(e.message());
        ADD_FAILURE() << "exception: " << std::string(text.begin(), text.end());
    }
}

// Counts what the build leaves in the atlas folder while it runs, so that
// a test sees the spill file that exists only during the build.
class FolderWatch : public os::ProgressBase {
public:
    explicit FolderWatch(std::string folder)
        : os::ProgressBase(os::String(), 0, 100), folder_(std::move(folder)) {}
    // Looks into the folder at each report, because the reports are the moments at which the test
    // gets control while the build is still running.
    void setValue(std::int32_t value, bool) override {
        values.push_back(value);
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            // rfind with position 0 can match at the start alone, so this asks whether the name
            // begins with the prefix.
            if (name.rfind("mindex", 0) == 0) sawSpillFile = true;
        }
    }
    void setInputRange(std::int32_t minimum, std::int32_t maximum) override {
        ranges.emplace_back(minimum, maximum);
    }

    bool sawSpillFile = false;
    std::vector<std::int32_t> values;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;

private:
    std::string folder_;
};

// Each test gets a fresh fixture, but the tests that loop over cases reuse one. They clear merged_
// and drop indexFile_ at the end of a round, before the next merge() writes index.bin anew.
class SearchIndexBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("atlas"); }

    // The same folder has two names here: this one for std::filesystem, the one from device() for
    // the os streams. An empty name gives the folder itself.
    std::string host(const std::string& name) const { return root_.hostOf("atlas/" + name); }
    static os::String device(const std::string& name) {
        std::u16string text = u"\\atlas\\";
        text.append(name.begin(), name.end());
        return os::String(text.c_str());
    }

    // Each map's section is written behind some other bytes of its file, as
    // a map carries it, and goes through two builders as the atlas creation
    // hands it on: a measuring pass with the widest child offsets, then the
    // real pass, sized by what the first found, behind other bytes of the
    // index.
    std::uint64_t merge(const std::vector<std::vector<w::NameSearchName>>& maps, os::ProgressBase* progress,
                        NodeTypeSummaryWriter* summary, std::uint64_t* summaryAt = nullptr) {
        const auto count = static_cast<std::uint32_t>(maps.size());
        // Both builders take the same sources, but each has its own copy file, which is later
        // handed to its own build().
        SearchIndexBuilder measuring(count), real(count);
        {
            os::FileOutputStream copyA(device("copyA.tmp"), true);
            os::FileOutputStream copyB(device("copyB.tmp"), true);
            for (std::uint32_t m = 0; m < count; ++m) {
                const w::NameSearchSection section = w::writeNameSearchSection(maps[m]);
                const std::string name = "map" + std::to_string(m) + ".bin";
                // Sections start at 20 in map 0, 24 in map 1 and so on. No section starts at 0 and
                // no two at the same place, so a position counted from the wrong start shows up as
                // wrong answers.
                const std::uint32_t offset = 20 + 4 * m;
                {
                    os::FileOutputStream file(device(name), true);
                    const std::vector<std::uint8_t> before(offset, 0x5A);
                    os::OutputStream::writeAll(file, before.data(), offset);
                    os::OutputStream::writeAll(file, section.bytes.data(),
                                               static_cast<std::uint32_t>(section.bytes.size()));
                    file.close();
                }
                os::FileStreamSource source(device(name));
                const auto number = static_cast<std::uint16_t>(m);
                // section.header counts from the start of the section's bytes, while addSource()
                // wants the position in the file, hence the added offset.
                EXPECT_TRUE(measuring.addSource(source, offset + section.header, number, copyA));
                EXPECT_TRUE(real.addSource(source, offset + section.header, number, copyB));
                // The same section of the same map is taken once.
                EXPECT_FALSE(real.addSource(source, offset + section.header, number, copyB));
            }
            // Closed before the builds open the same files for reading, so that they find them
            // complete.
            copyA.close();
            copyB.close();
        }
        // The limit is static, so it outlives both builders. It is saved before the first change.
        const std::int32_t previous = SearchIndexBuilder::childOffsetLimit();
        {
            os::FileStreamSource copies(device("copyA.tmp"));
            // The bytes of the measuring pass are not looked at; the pass is run for
            // largestChildOffset().
            os::FileOutputStream out(device("measure.bin"), true);
            // The largest 32-bit signed value, so that the limit holds back no offset while
            // measuring.
            SearchIndexBuilder::setChildOffsetLimit(2147483647);
            measuring.build(SearchIndexBuilder::kAtlasFlags, out, nullptr, copies, os::Path(u"\\atlas"));
            out.close();
            const auto largest = static_cast<std::int32_t>(measuring.largestChildOffset());
            // The real pass gets exactly the largest offset measured. A measured 0 is not taken as
            // a limit; the earlier one then stays in force.
            SearchIndexBuilder::setChildOffsetLimit(largest != 0 ? largest : previous);
        }
        os::FileStreamSource copies(device("copyB.tmp"));
        os::FileOutputStream out(device("index.bin"), true);
        // The section must not start at position 0 of the index either: build() returns the
        // header's position in the stream, and openMerged() uses it unchanged.
        const std::uint8_t before[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        os::OutputStream::writeAll(out, before, sizeof before);
        // Set before build(), as the summary is gathered while the nodes are built. Null builds
        // without one.
        real.setSummary(summary);
        std::uint64_t header = 0;
        try {
            header = real.build(SearchIndexBuilder::kAtlasFlags, out, progress, copies, os::Path(u"\\atlas"));
        } catch (...) {
            // Without this a failed build would leave its narrow limit to the tests that run after
            // it. The exception goes on to the caller, since one test expects it.
            SearchIndexBuilder::setChildOffsetLimit(previous);
            throw;
        }
        SearchIndexBuilder::setChildOffsetLimit(previous);
        // The summary goes behind the section in the same stream, so it is finished after build()
        // and before close(). Its position is what the summary reader and the filtered search need
        // later.
        if (summary != nullptr && summaryAt != nullptr) *summaryAt = summary->finish(out);
        out.close();
        // The narrower limit must not change the result: if the second pass found another largest
        // offset, the first would have measured the wrong thing.
        EXPECT_EQ(real.largestChildOffset(), measuring.largestChildOffset());
        // Kept in the fixture because the builder ends with this method.
        spilled_ = real.spilled();
        return header;
    }

    // maps is the number of maps merged into the section. The header is the value merge()
    // returned.
    void openMerged(std::uint64_t header, std::uint32_t maps) {
        indexFile_ = std::make_unique<os::FileStreamSource>(device("index.bin"));
        merged_.open(*indexFile_, header, maps);
    }

    // The nodes of the merged trie, walked from its anchors.
    std::set<std::uint32_t> reachableNodes() {
        // Walks depth first with its own stack in place of recursion. The result holds the
        // anchors' nodes and all nodes below them.
        std::vector<NameAnchor> anchors;
        merged_.readAnchors(anchors);
        std::set<std::uint32_t> seen;
        std::vector<std::uint32_t> todo;
        for (const NameAnchor& a : anchors) todo.push_back(a.node);
        while (!todo.empty()) {
            const std::uint32_t n = todo.back();
            todo.pop_back();
            // A node met a second time is not expanded again, so the walk ends even if two parents
            // led to the same node.
            if (!seen.insert(n).second) continue;
            NameNode node;
            merged_.readNode(n, node);
            std::int64_t child = merged_.firstChild(node, n);
            // A negative index means no child. Siblings lie at consecutive indices up to the one
            // marked lastSibling: with children 7, 8 and 9, where 9 is marked, all three are
            // pushed and child then becomes -1.
            while (child >= 0) {
                todo.push_back(static_cast<std::uint32_t>(child));
                NameNode sibling;
                merged_.readNode(static_cast<std::uint32_t>(child), sibling);
                child = sibling.lastSibling ? -1 : child + 1;
            }
        }
        return seen;
    }

    // Returns the matches as sorted pairs of map number (extra) and name index (id), so the order
    // in which find() delivers them does not matter. Duplicates are kept, so an entry reported
    // twice makes the comparison fail.
    std::vector<Hit> hits(const os::SearchPattern& pattern, std::vector<char16_t>* next) {
        std::vector<NameIndexEntry> found;
        merged_.find(pattern, nullptr, found, next, nullptr, 0, 0);
        std::vector<Hit> out;
        for (const NameIndexEntry& e : found) out.emplace_back(e.extra, e.id);
        std::sort(out.begin(), out.end());
        return out;
    }

    // The merged section answers every pattern as the brute-force judge
    // answers it over the names of all maps together.
    void expectUnionAnswers(const Union& all, const std::vector<std::u16string>& patterns) {
        const testing::NameSearchMatcher judge(all.names);
        for (const std::u16string& text : patterns) {
            const os::SearchPattern pattern(os::String(text.c_str()), true);
            std::vector<char16_t> next;
            const std::vector<Hit> got = hits(pattern, &next);
            const testing::NameSearchMatcher::Found want = judge.find(pattern);
            std::vector<Hit> wanted;
            // The judge answers with indices into all.names; origin translates them into the form
            // hits() returns.
            for (std::size_t k : want.names) wanted.push_back(all.origin[k]);
            std::sort(wanted.begin(), wanted.end());
            const std::string shown(text.begin(), text.end());
            EXPECT_EQ(got, wanted) << "pattern \"" << shown << "\"";
            // Next characters are compared from three characters on, the length of a trigram.
            // Shorter patterns such as "cx" or "st" check the hits alone.
            if (text.size() >= 3) {
                EXPECT_EQ(next, want.next) << "next characters of \"" << shown << "\"";
                std::vector<char16_t> only;
                std::vector<std::uint32_t> trigrams;
                // The next characters can also be asked for without collecting entries. That way
                // has its own answer from the judge and is checked separately from the list find()
                // filled above.
                merged_.findNextChars(0, pattern, nullptr, only, nullptr, trigrams);
                EXPECT_EQ(only, judge.findNextChars(pattern)) << "findNextChars of \"" << shown << "\"";
            }
        }
    }

    // Every word-start prefix of one to six characters of the names, and
    // one that no name has.
    static std::vector<std::u16string> wordStartPatterns(const Names& names, std::size_t limit) {
        // The set drops repeated prefixes and puts the rest in a fixed order, which the shuffle
        // below needs to pick the same patterns in every run.
        std::set<std::u16string> out;
        for (const std::u16string& raw : names) {
            // Word starts and lengths are counted in the folded name, not in the raw one.
            const std::u16string name = w::foldName(raw);
            for (std::size_t at = 0; at < name.size(); ++at) {
                if (!testing::NameSearchMatcher::isWordStart(name, at)) continue;
                // Lengths run from three to six and stop at the end of the name, not of the word:
                // "weg am" gives "weg", "weg ", "weg a" and "weg am" from its first word, and
                // nothing from "am", which has two characters left.
                for (std::size_t n = 3; n <= 6 && at + n <= name.size(); ++n) out.insert(name.substr(at, n));
            }
        }
        std::vector<std::u16string> list(out.begin(), out.end());
        if (list.size() > limit) {
            // A fixed seed, so that a failing pattern comes up again in the next run.
            std::mt19937 pick(7);
            std::shuffle(list.begin(), list.end(), pick);
            list.resize(limit);
        }
        // Added after the cut, so it is always tested; a limit of 400 can thus give 401 patterns.
        list.push_back(u"qqzx");
        return list;
    }

    os::testing::TempDeviceRoot root_;
    // Declared before merged_ and so destroyed after it, since merged_ is opened on this source.
    std::unique_ptr<os::FileStreamSource> indexFile_;
    NameSearchIndex merged_;
    bool spilled_ = false;
};

// The same seed gives the same names, so a failure can be repeated. Many of the words begin
// another one ("lind" and "linden", "we" and "weg"), so that some names end in the middle of the
// path of others.
Names randomNames(std::uint32_t seed, std::size_t count) {
    static const std::u16string words[] = {u"main", u"mill",   u"linden", u"lind", u"ring",   u"rin",
                                           u"berg", u"bergen", u"weg",    u"we",   u"street", u"st",
                                           u"road", u"roa",    u"cafe",   u"caf",  u"am",     u"zum"};
    static const char16_t separators[] = {u' ', u'-', u'.', u'/'};
    std::mt19937 rng(seed);
    Names out;
    for (std::size_t i = 0; i < count; ++i) {
        std::u16string name = words[rng() % std::size(words)];
        // Zero to two further words, so a name has one to three.
        const std::size_t more = rng() % 3;
        for (std::size_t k = 0; k < more; ++k) {
            name += separators[rng() % std::size(separators)];
            name += words[rng() % std::size(words)];
        }
        out.push_back(name);
    }
    return out;
}

TEST_F(SearchIndexBuilderTest, TwoMapsMergeIntoOneSectionThatAnswersTheirUnion) {
    reportingErrors([&] {
        // Shared names and shared first trigrams merge into one trie; words
        // that begin inside a chain of single characters ("cdefghij" below a
        // fork) must stay findable.
        const std::vector<Names> maps = {
            Names{u"Hauptstraße", u"Lindenweg", u"Main Street", u"ab cdefghij", u"ab cx", u"Bahnhof"},
            Names{u"Main Street", u"Mainzer Ring", u"Lindenallee", u"Café Linde", u"ab cdefgh", u"Bahn"},
        };
        // The random names go behind the chosen ones, which keep the ids 0 to 5 in their maps.
        std::vector<Names> withRandom = maps;
        Names a = randomNames(1, 120), b = randomNames(2, 90);
        withRandom[0].insert(withRandom[0].end(), a.begin(), a.end());
        withRandom[1].insert(withRandom[1].end(), b.begin(), b.end());

        FolderWatch watch(host(""));
        const std::uint64_t header =
            merge({sectionNames(withRandom[0]), sectionNames(withRandom[1])}, &watch, nullptr);
        openMerged(header, 2);

        const Union all = unionOf(withRandom);
        EXPECT_EQ(merged_.version(), 8u);
        EXPECT_EQ(merged_.flags(), SearchIndexBuilder::kAtlasFlags);
        // One entry for each name of each map, 126 + 96 = 222 here. "Main Street" stands in both
        // maps and counts twice: merging shares nodes, not entries.
        EXPECT_EQ(merged_.entryCount(), all.names.size());
        Names everything = all.names;
        expectUnionAnswers(all, wordStartPatterns(everything, 400));
        // Patterns that begin at the second word or run across a space. "cdefgh" must find name 3
        // of map 0 and name 4 of map 1, "cdefghi" just the first of these.
        expectUnionAnswers(all, {u"cde", u"cdefgh", u"cdefghi", u"cx", u"main s", u"ab c"});

        // Every entry keeps its object: the id and position it had in its map.
        std::vector<NameIndexEntry> entries;
        merged_.readEntries(0, merged_.entryCount(), nullptr, entries);
        std::set<Hit> seen;
        for (const NameIndexEntry& e : entries) {
            // Both bounds are asserted before the numbers are used: a wrong map number would index
            // withRandom out of range in the next line.
            ASSERT_LT(e.extra, 2u);
            ASSERT_LT(e.id, withRandom[e.extra].size());
            EXPECT_EQ(e.x, static_cast<std::int32_t>(1000 + e.id));
            EXPECT_EQ(e.y, static_cast<std::int32_t>(2000 + 3 * e.id));
            EXPECT_EQ(e.group, 1 + e.id % 2);
            seen.emplace(e.extra, e.id);
        }
        // As many different pairs as entries means that no name was lost and none stored twice.
        EXPECT_EQ(seen.size(), all.names.size());

        // The progress goes over the anchors of both maps, group by group.
        ASSERT_EQ(watch.ranges.size(), 1u);
        EXPECT_EQ(watch.ranges[0].first, 0);
        EXPECT_GT(watch.ranges[0].second, 0);
        ASSERT_FALSE(watch.values.empty());
        EXPECT_EQ(watch.values.front(), 0);
        EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end()));
        EXPECT_LT(watch.values.back(), watch.ranges[0].second);
        EXPECT_FALSE(watch.sawSpillFile);
    });
}

// Tests both sides of the threshold, 50,000 and 50,001 entries, with the same names but for one,
// and asks both builds the same patterns.
TEST_F(SearchIndexBuilderTest, OnlyMoreThanFiftyThousandEntriesSpillAndTheSpilledBuildAnswersAlike) {
    reportingErrors([&] {
        struct Case {
            std::size_t entries;
            bool spills;
        };
        for (const Case c : {Case{50000, false}, Case{50001, true}}) {
            SCOPED_TRACE(c.entries);
            // Two maps, so that the spilled postings of one trigram come from
            // both; long lists of shared words pass every spill threshold.
            Names first, second;
            // The number makes each name unique, while about a third of them share each beginning:
            // 0 gives "street 0", 1 gives "ring 1", 2 gives "weg am 2". The first half goes to map
            // 0, the rest to map 1.
            for (std::size_t i = 0; i < c.entries; ++i) {
                std::u16string name = i % 3 == 0 ? u"street " : (i % 3 == 1 ? u"ring " : u"weg am ");
                const std::string digits = std::to_string(i);
                name.append(digits.begin(), digits.end());
                (i < c.entries / 2 ? first : second).push_back(name);
            }
            FolderWatch watch(host(""));
            const std::uint64_t header = merge({sectionNames(first), sectionNames(second)}, &watch, nullptr);
            EXPECT_EQ(watch.sawSpillFile, c.spills);
            EXPECT_EQ(spilled_, c.spills);
            openMerged(header, 2);
            EXPECT_EQ(merged_.entryCount(), c.entries);
            const Union all = unionOf({first, second});
            // "ring 4999" must find 4999, 49990, 49993, 49996 and 49999, the numbers with that
            // beginning that leave 1 when divided by 3. "5000" finds "weg am 5000" and, in the
            // spilling case alone, also the extra name "weg am 50000".
            expectUnionAnswers(all,
                               {u"str", u"street 12", u"ring 4999", u"am 3", u"weg am 4000", u"5000", u"st"});
            merged_.clear();
            indexFile_.reset();

            // Nothing of the build stays in the folder: neither the spill file
            // nor the node buffer.
            for (const auto& entry : std::filesystem::directory_iterator(host(""))) {
                // The names allowed below are the files merge() writes itself; anything else was
                // left behind by a build.
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name == "copyA.tmp" || name == "copyB.tmp" || name == "measure.bin" ||
                            name == "index.bin" || name.rfind("map", 0) == 0)
                    << name;
            }
        }
    });
}

// A name of its own makes a single chain, whose length is the trigram of the anchor, then its run,
// then one character and a run for each further node. 26 letters are 3 + 8 + 1 + 14, hence two
// nodes and runs of 14 and 8.
TEST_F(SearchIndexBuilderTest, ChainsOfSingleCharactersBecomeRunsOfAtMostFourteen) {
    reportingErrors([&] {
        struct Case {
            const char16_t* name;
            std::uint32_t nodes;
            std::vector<std::uint32_t> runs;
        };
        const Case cases[] = {
            // The anchor takes the 14 characters after its trigram as its run.
            {u"abcdefghijklmnopq", 1, {14}},
            // One more: the last 15 characters form a node and its run, the
            // anchor above has none.
            {u"abcdefghijklmnopqr", 2, {14}},
            // Deeper runs are written first.
            {u"abcdefghijklmnopqrstuvwxyz", 2, {14, 8}},
            // A chain shorter than a run folds whole into its anchor.
            {u"abcdefgh", 1, {5}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
            const std::uint64_t header = merge({sectionNames({c.name})}, nullptr, nullptr);
            openMerged(header, 1);
            EXPECT_EQ(reachableNodes().size(), c.nodes);
            // Asserted, not just expected, as the loop below reads a run for each expected length.
            ASSERT_EQ(merged_.runCount(), c.runs.size());
            for (std::uint32_t r = 0; r < c.runs.size(); ++r) {
                NameRun run;
                merged_.readRun(r, run);
                EXPECT_EQ(run.length, c.runs[r]) << "run " << r;
                // With one name in the map, every run stands above the same single entry, entry 0.
                EXPECT_EQ(run.firstEntry, 0u);
                EXPECT_EQ(run.entryCount, 1u);
            }
            // Fifteen characters end inside a run in the three longer names and go past the end of
            // "abcdefgh". The eighteen-character pattern must find nothing in the names of 17 and
            // 8 characters.
            expectUnionAnswers(unionOf({Names{c.name}}), {u"abc", u"abcdefghijklmno", u"abcdefghijklmnopqr"});
            merged_.clear();
            indexFile_.reset();
        }
    });
}

TEST_F(SearchIndexBuilderTest, EntriesOfZeroesKeepTheirPlaceTypeAndObject) {
    reportingErrors([&] {
        // Every position 0 and one type of value 0: widths taken from the
        // values must still hold them (a stored width of 0 means 32 bits
        // for positions) and the type count.
        std::vector<w::NameSearchName> names = sectionNames({u"Nordweg", u"Ostweg", u"Westring"});
        for (w::NameSearchName& n : names) n.entry.x = n.entry.y = 0;
        // The object ids stay 0 to 2, so the entries can still be told apart.
        for (w::NameSearchName& n : names) n.entry.typeGroup = n.entry.typeCode = 0;
        openMerged(merge({names}, nullptr, nullptr), 1);
        // Type 0 is a real value and is listed once, not taken for an empty list.
        EXPECT_EQ(merged_.types(), std::vector<std::uint32_t>{0});
        std::vector<NameIndexEntry> entries;
        merged_.readEntries(0, merged_.entryCount(), nullptr, entries);
        ASSERT_EQ(entries.size(), 3u);
        std::set<std::uint32_t> ids;
        for (const NameIndexEntry& e : entries) {
            EXPECT_EQ(e.x, 0);
            EXPECT_EQ(e.y, 0);
            EXPECT_EQ(e.group, 0u);
            EXPECT_EQ(e.code, 0u);
            EXPECT_EQ(e.extra, 0u);
            ids.insert(e.id);
        }
        EXPECT_EQ(ids, (std::set<std::uint32_t>{0, 1, 2}));
        expectUnionAnswers(unionOf({Names{u"Nordweg", u"Ostweg", u"Westring"}}), {u"nor", u"ost", u"westr"});
    });
}

// Accepts one type value.
class OneType : public NameEntryFilter {
public:
    explicit OneType(std::uint32_t value) : value_(value) {}
    // Puts group and code together in the form in which types() lists them: group 2 with code
    // 0x103 is 0x02000103. The group sits above bit 23, so a code has to stay below 0x1000000.
    int accept(std::uint32_t group, std::uint32_t code, std::uint16_t, std::uint16_t) override {
        return ((group << 24) | code) == value_ ? 1 : 0;
    }

private:
    std::uint32_t value_;
};

TEST_F(SearchIndexBuilderTest, TheSummaryLetsANodePassExactlyWhenItsSubtreeHoldsAWantedType) {
    reportingErrors([&] {
        Names first = randomNames(5, 80), second = randomNames(6, 60);
        NodeTypeSummaryWriter summary{os::Path(u"\\atlas")};
        std::uint64_t summaryAt = 0;
        const std::uint64_t header =
            merge({sectionNames(first, 5, 0), sectionNames(second, 3, 2)}, nullptr, &summary, &summaryAt);
        // merge() writes summaryAt after the real build; 0 would mean that no summary was stored.
        ASSERT_NE(summaryAt, 0u);
        openMerged(header, 2);

        const std::vector<std::uint32_t> types = merged_.types();
        ASSERT_GE(types.size(), 5u);
        // Node indices are dense: the summary has one record for each.
        const std::set<std::uint32_t> nodes = reachableNodes();
        ASSERT_FALSE(nodes.empty());
        // In a set of different indices the largest plus one equals the size just when they run
        // from 0 without gaps: {0, 1, 2} passes, {0, 1, 3} gives 4 against 3.
        EXPECT_EQ(*nodes.rbegin() + 1, nodes.size());
        for (std::uint32_t wanted : types) {
            OneType filter(wanted);
            // A new reader for each type, so that nothing kept for the filter before can answer
            // for this one.
            NodeTypeSummaryReader reader;
            reader.open(*indexFile_, summaryAt);
            for (std::uint32_t n : nodes) {
                NameNode node;
                merged_.readNode(n, node);
                std::vector<NameIndexEntry> below;
                // The truth for the node, found without the summary: the entries of its range that
                // the filter keeps.
                merged_.readEntries(node.firstEntry, node.entryCount, &filter, below);
                // Fails in both directions. A wrong no would hide matches from a filtered search,
                // a wrong yes would merely cost time.
                ASSERT_EQ(reader.nodeHasWanted(n, types, &filter), !below.empty()) << "node " << n;
            }
            // A filtered search over the summary finds what the filter keeps of
            // the unfiltered one.
            for (const char16_t* text : {u"ma", u"lin", u"street", u"ring"}) {
                const os::SearchPattern pattern(os::String(text), true);
                std::vector<NameIndexEntry> plain, skipping;
                // The last argument is the position of the summary; 0 searches without one.
                merged_.find(pattern, &filter, plain, nullptr, nullptr, 0, 0);
                merged_.find(pattern, &filter, skipping, nullptr, nullptr, 0, summaryAt);
                auto key = [](const NameIndexEntry& e) { return std::make_pair(e.extra, e.id); };
                std::vector<std::pair<std::uint16_t, std::uint32_t>> a, b;
                for (const NameIndexEntry& e : plain) a.push_back(key(e));
                for (const NameIndexEntry& e : skipping) b.push_back(key(e));
                // The order of the two results is not part of the promise, so both are sorted
                // before they are compared.
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                EXPECT_EQ(a, b) << "type " << wanted;
            }
        }
    });
}

TEST_F(SearchIndexBuilderTest, MoreAnchorsThanTheTableCountsFailTheAtlas) {
    // 70,000 names with distinct first trigrams over two maps: each map's
    // own table holds its anchors, the merged one could not.
    std::u16string alphabet;
    for (char16_t c = u'a'; c <= u'z'; ++c) alphabet += c;
    for (char16_t c = u'0'; c <= u'9'; ++c) alphabet += c;
    for (char16_t c = 0x3B1; c <= 0x3C9; ++c)
        if (c != 0x3C2) alphabet += c;  // Greek small letters without the final sigma
    // 26 letters, 10 digits and 24 Greek letters make 60.
    const std::size_t n = alphabet.size();
    Names first, second;
    for (std::size_t i = 0; i < 70000; ++i) {
        // Writes i as three digits to the base 60, lowest first: 0 is "aaa", 61 is "bba". 60 * 60
        // * 60 = 216,000 is more than 70,000, so no name comes twice. Even and odd numbers go to
        // different maps, 35,000 names each.
        std::u16string name{alphabet[i % n], alphabet[(i / n) % n], alphabet[(i / n / n) % n]};
        (i % 2 == 0 ? first : second).push_back(name);
    }
    try {
        merge({sectionNames(first), sectionNames(second)}, nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const map::CreateAtlasException& e) {
        // The text must speak of anchors, or an atlas failure for another reason would pass as the
        // expected one.
        EXPECT_NE(std::u16string(e.message()).find(u"anchors"), std::u16string::npos);
    }
}

}  // namespace
}  // namespace search
