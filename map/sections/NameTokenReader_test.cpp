#include "map/sections/NameTokenReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/text/SearchPattern.h"
#include "map/formats/indexes/MapContentReader.h"
#include "mapwriter/TrieWriter.h"

namespace map {
namespace {

using writer::TrieWriter;
using Filed = std::vector<std::pair<std::u16string, std::uint32_t>>;

os::String tokenText(const std::u16string& s) { return os::String(s.data(), std::uint32_t(s.size())); }
std::u16string tokenU16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

struct NameTree {
    explicit NameTree(const Filed& names) {
        TrieWriter w;
        for (const auto& [name, object] : names) w.add(name, object);
        data = w.write(TrieWriter::HeaderForm::Fixed);
        stream.emplace(data.data(), std::uint32_t(data.size()));
        content.open(*stream, os::SearchPattern(false), false, MapContentReader::kFixedHeader);
    }
    std::vector<std::uint8_t> data;
    std::optional<os::CMemoryInputStream> stream;
    MapContentReader content;
};

struct Found {
    std::int64_t object;
    int mode;
    std::u16string name;
    std::int32_t position;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.object << "/" << f.mode << "/" << std::string(f.name.begin(), f.name.end()) << "/"
              << f.position;
}

std::vector<Found> drainTokens(NameTokenReader& r) {
    std::vector<Found> out;
    while (r.next()) {
        std::int32_t position = -7;
        const os::String name = r.currentName(position);
        out.push_back({r.current(), r.mode(), tokenU16(name), position});
    }
    return out;
}

// Object 1 "OLD MAIN STREET" with its words filed after a blank and its
// display form under the separator; object 2 "MAIN ROAD" with a blank part
// only; object 3 filed under the separator alone.
const Filed kWords = {
    {u"OLD MAIN STREET", 1}, {u" MAIN STREET", 1}, {u"\x1EOLD\x1EMAIN STREET", 1},
    {u"MAIN ROAD", 2},       {u" ROAD", 2},        {u"\x1EMAINZ", 3},
};

TEST(NameTokenReader, ABlankLedQueryIsSearchedAgainUnderTheSeparator) {
    struct Case {
        Filed names;
        std::u16string query;
        std::vector<Found> want;
    };
    const std::vector<Case> cases = {
        // The first pass finds object 1: its name is its separator part
        // from the second character, the word's hit there plus 1 is 5.  The
        // second pass then finds object 3, whose text leads with the
        // separator.
        {kWords, u" MAIN", {{1, 32, u"OLD\x1EMAIN STREET", 5}, {3, 30, u"MAINZ", 0}}},
        // Object 2 has no separator part: its blank part stands in, and the
        // word is not found there (position 1).
        {kWords, u" ROAD", {{2, 32, u"ROAD", 1}}},
        // Nothing after the blank: only the separator pass finds it.
        {kWords, u" MAINZ", {{3, 30, u"MAINZ", 0}}},
        // A plain query gives the names as filed.
        {kWords, u"MAIN", {{2, 0, u"MAIN ROAD", 0}}},
        // Without separators in the tree a blank-led query is not retried.
        {{{u"MAIN ROAD", 2}, {u"MAINZ", 3}}, u" MAIN", {}},
    };
    for (const Case& c : cases) {
        NameTree tree(c.names);
        NameTokenReader reader(tree.content, tokenText(c.query));
        EXPECT_EQ(reader.current(), -1);
        EXPECT_EQ(drainTokens(reader), c.want) << std::string(c.query.begin(), c.query.end());
        EXPECT_EQ(reader.current(), -1);
        EXPECT_FALSE(reader.next());
    }
}

TEST(NameTokenReader, TheSeparatorTestLooksAtTheTreesCharacters) {
    NameTree with(kWords);
    EXPECT_TRUE(NameTokenReader(with.content, tokenText(u"A")).treeHasSeparator());
    NameTree without({{u"MAIN", 1}, {u"\x1F", 2}, {u"\x1D", 3}});
    EXPECT_FALSE(NameTokenReader(without.content, tokenText(u"A")).treeHasSeparator());
    EXPECT_EQ(tokenU16(NameTokenReader::separatorText()), u"\x1E");
}

}  // namespace
}  // namespace map
