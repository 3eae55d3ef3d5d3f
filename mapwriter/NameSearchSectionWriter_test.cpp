/*
 * Round-trip tests: each name list is written with writeNameSearchSection and read back by an
 * independent bit reader, SectionWalk, whose constructor does the whole job. It takes the table
 * positions from the header, loads characters, entry records and trigrams, walks the trie from the
 * anchors, and then resolves the postings against the nodes that walk reached. Its sorted entries
 * and posted lists are compared with lists computed straight from the input names. Limits of the
 * format and the two fixed header builders are tested on their own.
 */
#include "mapwriter/NameSearchSectionWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace map::writer {
namespace {

// Reads a written section back table by table, as the layout says, and
// walks its trie from the anchors: the names and entries it holds, and the
// places its trigrams are posted at.
class SectionWalk {
public:
    // Format checks are EXPECTs raised during construction, so building a walk is already a test.
    // The header stores distances back from its own first byte to the tables, hence the
    // subtractions from p below.
    SectionWalk(const NameSearchSection& s, std::uint32_t version) : b_(s.bytes), version_(version) {
        const std::uint32_t p = s.header;
        std::vector<std::uint64_t> back;
        if (version >= 2) {
            EXPECT_EQ(word(p), 0x53495259u);
            EXPECT_EQ(word(p + 4), version);
            // After the two words come 8 flag bits, a 5-bit width w and eight offsets of w bits
            // each, with no padding between. For p = 100 and w = 7 reading starts at bit 800 + 64
            // = 864 and ends at 864 + 8 + 5 + 56 = 933, so the section must reach bit 960, byte
            // 120.
            std::uint64_t at = (p + 8) * 8ull;
            flags_ = take(at, 8);
            const auto w = static_cast<int>(take(at, 5));
            for (int i = 0; i < 8; ++i) back.push_back(take(at, w));
            // The checksum's word after the header is there.
            EXPECT_GE(b_.size() * 8, (at / 32 + 1) * 32);
        } else {
            std::uint32_t at = p;
            if (version == 1) {
                EXPECT_EQ(word(p), 0x53495259u);
                EXPECT_EQ(word(p + 4), 1u);
                at += 8;
            }
            for (int i = 0; i < (version == 1 ? 8 : 7); ++i) back.push_back(word(at + 4 * i));
            // Versions 0 and 1 store no flags, so the positions bit is set by hand. In
            // readTables() bit 1 means positions, 2 boxes and 8 the flag bit.
            flags_ = 1;
        }
        trigramTable_ = p - back[0];
        nodeTable_ = p - back[1];
        directory_ = p - back[2];
        charTable_ = p - back[3];
        entryTable_ = p - back[4];
        anchorTable_ = p - back[5];
        // The run table's slot depends on the version: the eighth offset in version 1, where the
        // seventh is the child-distance table, and the seventh from version 2 on. Version 0 has no
        // runs and leaves runTable_ at 0.
        if (version >= 1) runTable_ = p - back[version == 1 ? 7 : 6];
        EXPECT_EQ(trigramTable_, s.trigramTable);
        EXPECT_EQ(nodeTable_, s.nodeTable);
        EXPECT_EQ(directory_, s.postingDirectory);
        // The section starts with its character table, so that table's back offset must equal the
        // header's position.
        EXPECT_EQ(charTable_, 0u);
        EXPECT_EQ(entryTable_, s.entryTable);
        EXPECT_EQ(anchorTable_, s.anchorTable);
        readTables();
    }

    // (name, object id, x, y, group, code) of every entry reached from the
    // anchors, sorted.
    using Entry =
        std::tuple<std::u16string, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t>;
    std::vector<Entry> entries;
    // The name prefixes the trigrams are posted at (each ends with its
    // trigram), sorted.
    std::vector<std::u16string> posted;
    std::uint32_t longestRun = 0;
    std::uint32_t runNodes = 0;

private:
    // Little-endian. The top byte is widened to unsigned before the shift, as shifting it as an
    // int could reach the sign bit. at() throws on a wrong offset instead of reading outside the
    // section.
    std::uint32_t word(std::uint32_t at) const {
        return b_.at(at) | b_.at(at + 1) << 8 | b_.at(at + 2) << 16 | std::uint32_t(b_.at(at + 3)) << 24;
    }
    // Bits are numbered from the lowest bit of each byte, and the first bit read becomes the
    // lowest of the result. From byte 0xB4 (10110100), at = 2 and n = 3 pick the bits 1, 0, 1 and
    // give 5. A width of 0 gives 0 and reads nothing.
    std::uint64_t bits(std::uint64_t at, int n) const {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i, ++at) v |= std::uint64_t((b_.at(at / 8) >> (at % 8)) & 1) << i;
        return v;
    }
    // Moves the cursor past the field, so the order of the calls is the layout itself: a field
    // that isn't needed must still be taken.
    std::uint64_t take(std::uint64_t& at, int n) const {
        const std::uint64_t v = bits(at, n);
        at += static_cast<std::uint64_t>(n);
        return v;
    }
    // first and count give the range of entry records for all names at or below the node. offset
    // is the distance to the first child, 0 for none, and last marks the end of a group of
    // siblings.
    struct Node {
        char16_t ch;
        std::uint32_t first, count, offset;
        bool last;
        std::u16string run;
    };
    // Node records have one fixed width and follow five width bytes (40 bits), so any node can be
    // reached by its number. With widths 5, 4, 4 and 3 plus the last bit a record takes 17 bits,
    // and node 2 starts at bit 40 + 34 = 74 of the table.
    Node node(std::uint32_t n) const {
        std::uint64_t at = nodeTable_ * 8ull + 40 + std::uint64_t(n) * (a_ + f_ + c_ + h_ + 1);
        Node out{chars_.at(take(at, a_)), 0, 0, 0, false, {}};
        out.first = static_cast<std::uint32_t>(take(at, f_));
        out.count = static_cast<std::uint32_t>(take(at, c_));
        out.offset = static_cast<std::uint32_t>(take(at, h_));
        out.last = take(at, 1) != 0;
        // A stored count of 0 marks a node with a run; its first is then an index into the run
        // table, and the real first and count come from the run record. Callers see the resolved
        // values.
        if (version_ >= 1 && out.count == 0) {
            std::uint64_t r = runTable_ * 8ull;
            const auto count = take(r, 32);
            const auto width = static_cast<int>(take(r, 5));
            EXPECT_LT(out.first, count);
            // The run table holds a 32-bit count, a 5-bit width and an array of byte distances
            // back from the table to the records. With width 10, index 3 is read at bit 37 + 30 =
            // 67.
            std::uint64_t rec = (runTable_ - bits(r + std::uint64_t(out.first) * width, width)) * 8;
            out.first = static_cast<std::uint32_t>(take(rec, f_));
            out.count = static_cast<std::uint32_t>(take(rec, c_));
            // Four bits of length limit a run to 15 characters; longer chains need further nodes.
            const auto length = take(rec, 4);
            for (std::uint64_t i = 0; i < length; ++i) out.run.push_back(chars_.at(take(rec, a_)));
        }
        return out;
    }

    // The order matters: chars_ and the node widths are needed by node(), records_ must be filled
    // before walk() looks entries up, and the anchors must be walked before the postings, which
    // rely on prefixOf_.
    void readTables() {
        std::uint64_t at = charTable_ * 8ull;
        for (auto n = take(at, 16); n > 0; --n) chars_.push_back(static_cast<char16_t>(take(at, 16)));
        EXPECT_TRUE(std::is_sorted(chars_.begin(), chars_.end()));

        at = nodeTable_ * 8ull;
        a_ = static_cast<int>(take(at, 8));
        f_ = static_cast<int>(take(at, 8));
        c_ = static_cast<int>(take(at, 8));
        // Stepped over, so that h_ is read from the fifth byte.
        take(at, 8);
        h_ = static_cast<int>(take(at, 8));

        at = entryTable_ * 8ull;
        const auto count = take(at, 32);
        const auto idW = static_cast<int>(take(at, 5));
        int xW = static_cast<int>(take(at, 5));
        int yW = static_cast<int>(take(at, 5));
        // A 5-bit field ends at 31, so a full 32-bit coordinate is written as width 0.
        xW = xW == 0 ? 32 : xW;
        yW = yW == 0 ? 32 : yW;
        const auto gW = static_cast<int>(take(at, 5));
        const auto eW = static_cast<int>(take(at, 5));
        // The number of (group, code) pairs is itself stored in gW + eW bits. Entry records refer
        // to a pair by its index.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> types(take(at, gW + eW));
        for (auto& t : types) {
            t.first = static_cast<std::uint32_t>(take(at, gW));
            t.second = static_cast<std::uint32_t>(take(at, eW));
        }
        if (version_ >= 3) {
            EXPECT_EQ(take(at, 8), 0u);
        }
        // The index width comes from the number of pairs, not from the highest index: 4 pairs take
        // 3 bits, although 0 to 3 would fit in 2.
        const int typeW = std::bit_width(types.size());
        const int width = idW + typeW + ((flags_ & 1) ? xW + yW : 0) + ((flags_ & 8) ? 1 : 0) +
                          ((flags_ & 2) ? 2 * (xW + yW) : 0);
        // From version 6 on the records end just before the entry table and start on a whole byte:
        // 19 records of 50 bits are 950 bits, so they start 119 bytes before it. Earlier versions
        // put them right behind the type pairs, at whatever bit that is.
        std::uint64_t rec = version_ >= 6 ? (entryTable_ - (count * width + 7) / 8) * 8 : at;
        for (std::uint64_t i = 0; i < count; ++i) {
            Record r;
            r.id = static_cast<std::uint32_t>(take(rec, idW));
            if (flags_ & 1) {
                r.x = static_cast<std::int32_t>(take(rec, xW));
                r.y = static_cast<std::int32_t>(take(rec, yW));
                // The flag bit and the box corners are read only to keep rec in step; their values
                // are not kept.
                if (flags_ & 8) take(rec, 1);
            }
            for (int corner = 0; (flags_ & 2) && corner < 2; ++corner) {
                take(rec, xW);
                take(rec, yW);
            }
            const auto& t = types.at(take(rec, typeW));
            r.group = t.first;
            r.code = t.second;
            records_.push_back(r);
        }

        at = trigramTable_ * 8ull;
        // The trigram count grew from 16 to 32 bits in version 7.
        const auto trigramCount = take(at, version_ >= 7 ? 32 : 16);
        const auto t = static_cast<int>(take(at, 8));
        std::vector<std::u16string> trigrams;
        for (std::uint64_t i = 0; i < trigramCount; ++i) {
            std::u16string key;
            for (int k = 0; k < 3; ++k) key.push_back(chars_.at(take(at, t)));
            trigrams.push_back(key);
        }
        EXPECT_TRUE(std::is_sorted(trigrams.begin(), trigrams.end()));

        at = anchorTable_ * 8ull;
        const auto anchorCount = take(at, 16);
        const auto tW = static_cast<int>(take(at, 5));
        const auto nW = static_cast<int>(take(at, 5));
        std::uint32_t previous = 0;
        for (std::uint64_t i = 0; i < anchorCount; ++i) {
            // An anchor pairs a trigram with the node of its third character, so the walk starts
            // with all three characters as its prefix. That node must be the only one in its
            // sibling group.
            const std::u16string& key = trigrams.at(take(at, tW));
            const auto n = static_cast<std::uint32_t>(take(at, nW));
            if (i > 0) {
                EXPECT_GT(n, previous) << "anchors ascend by node";
            }
            previous = n;
            const Node root = node(n);
            EXPECT_TRUE(root.last);
            EXPECT_EQ(root.ch, key[2]);
            walk(n, key, 0);
        }
        std::sort(entries.begin(), entries.end());

        // Three width bytes, then one byte distance per trigram, in trigram order, back from the
        // directory to that trigram's list. A list is a k-bit count followed by its postings.
        at = directory_ * 8ull;
        const auto n = static_cast<int>(take(at, 8));
        EXPECT_EQ(n, nW);
        const auto k = static_cast<int>(take(at, 8));
        const auto o = static_cast<int>(take(at, 8));
        for (std::uint64_t i = 0; i < trigramCount; ++i) {
            std::uint64_t list = (directory_ - take(at, o)) * 8;
            for (auto c = take(list, k); c > 0; --c) {
                const auto posting = static_cast<std::uint32_t>(take(list, n));
                // From version 1 on a trigram may end inside a run, so a posting also says how
                // many run characters belong to it; 0 means the node's own character. With prefix
                // "am " and run "lindenplatz", a 3 gives "am lin", which ends with the trigram
                // "lin".
                const auto run = version_ >= 1 ? static_cast<std::size_t>(take(list, 4)) : 0;
                const auto found = prefixOf_.find(posting);
                if (found == prefixOf_.end()) {
                    ADD_FAILURE() << "posting at node " << posting << ", which no anchor reaches";
                    continue;
                }
                EXPECT_LE(run, found->second.second.size());
                const std::u16string prefix = found->second.first + found->second.second.substr(0, run);
                EXPECT_EQ(prefix.substr(prefix.size() - 3), trigrams[i]);
                posted.push_back(prefix);
            }
        }
        std::sort(posted.begin(), posted.end());
    }

    // Visits a node and everything below it; prefix already includes the node's own character.
    // Names have at most 1024 characters, so the depth limit is only met when child offsets run in
    // a circle.
    void walk(std::uint32_t n, const std::u16string& prefix, int depth) {
        ASSERT_LT(depth, 2000) << "child offsets loop";
        ASSERT_LT(n, 1u << 24);
        const Node here = node(n);
        // Prefix and run are kept apart so that a posting can cut the run short.
        prefixOf_[n] = {prefix, here.run};
        if (!here.run.empty()) {
            ++runNodes;
            longestRun = std::max(longestRun, static_cast<std::uint32_t>(here.run.size()));
        }
        const std::u16string name = prefix + here.run;
        std::uint32_t below = 0;
        std::uint32_t nextFirst = here.first;
        if (here.offset != 0) {
            // Children lie before their parent from version 5 on and behind it in older versions.
            // Node 40 with offset 6 has its first child at 34 or at 46; the siblings follow one
            // after another up to the one marked last.
            std::uint32_t child = version_ >= 5 ? n - here.offset : n + here.offset;
            for (;; ++child) {
                const Node c = node(child);
                if (below == 0 && version_ >= 1) nextFirst = c.first;
                below += c.count;
                walk(child, name + c.ch, depth + 1);
                if (c.last) break;
            }
        }
        // What the children don't account for are the names ending here. Take "linden" with first
        // 10 and count 4, and children holding 3: one name ends here. It is record 10 with the
        // children at 11 to 13, or in version 0 record 13 behind the children's 10 to 12.
        const std::uint32_t own = here.count - below;
        // Names that end here lie before the children's, or behind them in
        // version 0.
        const std::uint32_t ownFirst = version_ >= 1 ? here.first : here.first + below;
        if (version_ >= 1 && here.offset != 0) {
            EXPECT_EQ(nextFirst, here.first + own);
        }
        for (std::uint32_t e = ownFirst; e < ownFirst + own; ++e) {
            const Record& r = records_.at(e);
            entries.emplace_back(name, r.id, r.x, r.y, r.group, r.code);
        }
    }

    struct Record {
        std::uint32_t id = 0;
        std::int32_t x = 0, y = 0;
        std::uint32_t group = 0, code = 0;
    };

    // Only a reference, and some tests pass a temporary section. After construction only the
    // public results may be used; a method that reads the bytes later would find them gone.
    const std::vector<std::uint8_t>& b_;
    std::uint32_t version_;
    std::uint64_t flags_ = 0;
    std::uint32_t trigramTable_ = 0, nodeTable_ = 0, directory_ = 0, charTable_ = 0, entryTable_ = 0,
                  anchorTable_ = 0, runTable_ = 0;
    // Bit widths of a node's character index, first, count and child offset.
    int a_ = 0, f_ = 0, c_ = 0, h_ = 0;
    std::vector<char16_t> chars_;
    std::vector<Record> records_;
    // For each node reached: the text through its own character, and its run.
    std::map<std::uint32_t, std::pair<std::u16string, std::u16string>> prefixOf_;
};

// The first character begins a word even if it is a separator. In a row of separators none after
// the first position does, only the character behind them.
bool startsWord(const std::u16string& name, std::size_t at) {
    return at == 0 || (isNameSeparator(name[at - 1]) && !isNameSeparator(name[at]));
}

// Repeats the writer's padding after folding: "Au" becomes "au ".
std::u16string padded(const std::u16string& name) {
    std::u16string out = foldName(name);
    if (out.size() < 3) out.resize(3, u' ');
    return out;
}

// Repeated names stay separate entries: the two "Linden Street" in kTricky appear with ids 102 and
// 103.
std::vector<SectionWalk::Entry> expectedEntries(const std::vector<NameSearchName>& names) {
    std::vector<SectionWalk::Entry> out;
    for (const NameSearchName& n : names)
        out.emplace_back(padded(n.name), n.entry.objectId, n.entry.x, n.entry.y, n.entry.typeGroup,
                         n.entry.typeCode);
    std::sort(out.begin(), out.end());
    return out;
}

// Every word start's prefix through its trigram, once.
std::vector<std::u16string> expectedPostings(const std::vector<NameSearchName>& names) {
    // Names with a common beginning share one place in the trie, so "Linden" and "Lindenstraße"
    // together expect a single "lin". The set also leaves the prefixes in the order posted is
    // sorted in.
    std::set<std::u16string> out;
    for (const NameSearchName& n : names) {
        const std::u16string name = padded(n.name);
        // A word start needs two more characters behind it, which may belong to the next word; one
        // too near the end of the name has no trigram and isn't expected.
        for (std::size_t s = 0; s + 3 <= name.size(); ++s)
            if (startsWord(name, s)) out.insert(name.substr(0, s + 3));
    }
    return {out.begin(), out.end()};
}

// Each name gets its own id and position, so a mixed-up record shows. The cycles of 3 and 4 let
// twelve names in a row use all eight pairs of group and code.
std::vector<NameSearchName> namesOf(const std::vector<std::u16string>& texts) {
    std::vector<NameSearchName> out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out.push_back(
            {texts[i], NameSearchEntry{static_cast<std::uint32_t>(100 + i),
                                       static_cast<std::int32_t>(5000 + 7 * i), static_cast<std::int32_t>(i),
                                       0, 0, 0, 0, static_cast<std::uint32_t>(i % 3 == 0 ? 5 : 0),
                                       static_cast<std::uint32_t>(0x2A00 + i % 4), true}});
    return out;
}

// Names that share prefixes, end inside others, repeat, run through long
// single-child chains and carry separators, markers and folded letters.
const std::vector<std::u16string> kTricky = {
    u"Lindenstraße",
    u"Linden",
    u"Linden Street",
    u"Linden Street",
    u"Am Lindenplatz",
    u"Bahnhofstraße",
    u"Bahnhof",
    u"ÄUSSERE Gasse",
    u"Au",
    u"\x1eMain\x1f Street",
    u"St.-Georg-Weg",
    u"(Alte) Mühle",
    u"Oberunterwaldhauserstrassenende",
    u"Obi",
    u"a/b c;d:e\\f",
    u"Μύλος",
    u"Мельница",
    u"xyz",
    u"xyzz",
};

TEST(NameSearchSectionWriterTest, EveryVersionHoldsItsNamesAndPostsEveryWordStart) {
    const std::vector<NameSearchName> names = namesOf(kTricky);
    for (std::uint32_t version = 0; version <= 8; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        const NameSearchSection section =
            writeNameSearchSection(names, NameSearchOptions{version, true, false, false});
        const SectionWalk walk(section, version);
        EXPECT_EQ(walk.entries, expectedEntries(names));
        EXPECT_EQ(walk.posted, expectedPostings(names));
        // Runs exist from version 1 on, at most 15 characters each; the
        // 31-character street runs through more than one.
        if (version == 0) {
            EXPECT_EQ(walk.runNodes, 0u);
        } else {
            EXPECT_EQ(walk.longestRun, 15u);
            // Holds only if the walk meets as many nodes with a run as the writer counted.
            EXPECT_EQ(walk.runNodes, section.runCount);
        }
        ASSERT_EQ(section.entryOrder.size(), names.size());
    }
}

TEST(NameSearchSectionWriterTest, RandomNameSetsReadBack) {
    // The fixed seed makes a failing round repeatable. Plain remainders are used because the
    // standard fixes the output of mt19937 but not that of its distributions.
    std::mt19937 random(20261231);
    // So few characters make shared prefixes, repeated names and rows of separators likely, and
    // lengths from 1 bring in padded names.
    const std::u16string alphabet = u"abcAB -.'é";
    for (int round = 0; round < 40; ++round) {
        std::vector<std::u16string> texts;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            std::u16string t;
            const int length = 1 + static_cast<int>(random() % 24);
            for (int k = 0; k < length; ++k) t.push_back(alphabet[random() % alphabet.size()]);
            texts.push_back(t);
        }
        const std::vector<NameSearchName> names = namesOf(texts);
        // Even rounds test version 8, odd ones a random version from 0 to 7.
        const std::uint32_t version = round % 2 == 0 ? 8 : static_cast<std::uint32_t>(random() % 8);
        SCOPED_TRACE("round " + std::to_string(round) + ", version " + std::to_string(version));
        const SectionWalk walk(writeNameSearchSection(names, NameSearchOptions{version, true, false, false}),
                               version);
        EXPECT_EQ(walk.entries, expectedEntries(names));
        EXPECT_EQ(walk.posted, expectedPostings(names));
    }
}

// Coordinates that need all 32 bits are stored with the width 0, which
// reads as 32.
TEST(NameSearchSectionWriterTest, FullWidthCoordinates) {
    std::vector<NameSearchName> names = namesOf({u"Nordkap", u"Südpol"});
    // As an unsigned field -1 is 0xFFFFFFFF, so x needs all 32 bits, and the lowest y does the
    // same for the other axis. The walk's cast back to a signed value restores both.
    names[0].entry.x = -1;
    names[1].entry.y = static_cast<std::int32_t>(0x80000000u);
    const NameSearchSection section = writeNameSearchSection(names);
    const SectionWalk walk(section, 8);
    EXPECT_EQ(walk.entries, expectedEntries(names));
}

// Boxes and flag bits widen every entry record; the records stay in step.
// No names at all still make a section, with empty tables.
TEST(NameSearchSectionWriterTest, RecordShapes) {
    std::vector<NameSearchName> names = namesOf(kTricky);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Needs 21 bits where the x positions, up to 5126, need 13. Positions and corners are read
        // with the same widths, so this box widens the positions too.
        names[i].entry.x1 = 1 << 20;
        names[i].entry.flag = i % 2 == 0;
    }
    // The versions cover both places of the records: behind the type pairs (2 and 5) and before
    // the table (6 and 8).
    for (const NameSearchOptions& options :
         {NameSearchOptions{8, true, true, true}, NameSearchOptions{6, true, true, false},
          NameSearchOptions{2, true, false, true}, NameSearchOptions{5, true, true, true}}) {
        SCOPED_TRACE("version " + std::to_string(options.version));
        const SectionWalk walk(writeNameSearchSection(names, options), options.version);
        EXPECT_EQ(walk.entries, expectedEntries(names));
    }
    const NameSearchSection empty = writeNameSearchSection({});
    const SectionWalk walk(empty, 8);
    EXPECT_TRUE(walk.entries.empty());
    EXPECT_EQ(empty.anchorCount, 0u);
}

TEST(NameSearchSectionWriterTest, RefusesWhatTheFormatCannotHold) {
    const std::vector<NameSearchName> fine = namesOf({u"Linden"});
    EXPECT_THROW(writeNameSearchSection(fine, NameSearchOptions{9, true, false, false}),
                 std::invalid_argument);
    EXPECT_THROW(writeNameSearchSection(fine, NameSearchOptions{1, true, true, false}),
                 std::invalid_argument);
    EXPECT_THROW(writeNameSearchSection(namesOf({u""})), std::invalid_argument);
    EXPECT_THROW(writeNameSearchSection(namesOf({std::u16string(1025, u'a')})), std::invalid_argument);
    // The longest name allowed; together with the line above it pins the limit to the exact
    // character.
    EXPECT_NO_THROW(writeNameSearchSection(namesOf({std::u16string(1024, u'a')})));
}

TEST(NameSearchSectionWriterTest, FixedHeaders) {
    const std::vector<std::uint8_t> v0 = writeNameSearchHeaderV0({1, 2, 3, 4, 5, 6, 7});
    // Seven offsets take 28 bytes and four more follow them. Offset i starts at byte 4 * i, so the
    // seventh is at 24.
    ASSERT_EQ(v0.size(), 32u);
    EXPECT_EQ(v0[0], 1);
    EXPECT_EQ(v0[24], 7);
    const std::vector<std::uint8_t> v1 = writeNameSearchHeaderV1({1, 2, 3, 4, 5, 6, 7, 0x01020304});
    // Eight bytes of magic and version, 32 of offsets and four more. The run table's offset is the
    // eighth, at 8 + 28 = 36; its four different bytes show that the low byte comes first.
    ASSERT_EQ(v1.size(), 44u);
    EXPECT_EQ(std::vector<std::uint8_t>(v1.begin(), v1.begin() + 8),
              (std::vector<std::uint8_t>{'Y', 'R', 'I', 'S', 1, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(v1.begin() + 36, v1.begin() + 40),
              (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

}  // namespace
}  // namespace map::writer
