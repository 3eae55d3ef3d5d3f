#include "base/text/LocalizedNames.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace os {
namespace {

using Entries = std::vector<std::pair<std::uint16_t, std::u16string>>;

Entries entriesOf(const LocalizedNames& names) {
    Entries out;
    for (const LocalizedName& e : names)
        out.emplace_back(e.language, std::u16string(e.name.c_str(), e.name.length()));
    return out;
}

// A list of one name keeps it in place and a second moves both into a
// block: every way of getting there must leave the same list behind.
TEST(LocalizedNamesTest, OneNameAndSeveralGiveTheSameList) {
    struct Case {
        const char* what;
        std::uint32_t reserved;  // 0: no reserve
        Entries added;
    } cases[] = {
        {"one name", 0, {{1031, u"Linden"}}},
        {"one name, room for one", 1, {{1031, u"Linden"}}},
        {"one name, room for three", 3, {{1031, u"Linden"}}},
        {"two names", 0, {{1031, u"München"}, {1033, u"Munich"}}},
        {"three names, room for two", 2, {{1031, u"München"}, {1033, u"Munich"}, {1040, u"Monaco"}}},
        {"an empty first name", 0, {{1031, u""}, {1033, u"Munich"}}},
    };
    for (const Case& c : cases) {
        LocalizedNames names;
        if (c.reserved) {
            ASSERT_TRUE(names.reserve(c.reserved)) << c.what;
        }
        for (const auto& [language, text] : c.added) {
            String name(text.c_str(), static_cast<std::uint32_t>(text.size()));
            ASSERT_TRUE(names.add(language, std::move(name))) << c.what;
        }
        EXPECT_EQ(entriesOf(names), c.added) << c.what;
        EXPECT_EQ(names.size(), c.added.size()) << c.what;
        EXPECT_EQ(names.end() - names.begin(), static_cast<std::ptrdiff_t>(c.added.size())) << c.what;
        const std::u16string& last = c.added.back().second;
        EXPECT_EQ(std::u16string(names.find(c.added.back().first).c_str()), last) << c.what;

        const LocalizedNames copy(names);
        EXPECT_EQ(entriesOf(copy), c.added) << c.what;
        LocalizedNames assigned;
        assigned.add(1049, String(u"old"));
        assigned = copy;
        EXPECT_EQ(entriesOf(assigned), c.added) << c.what;

        LocalizedNames moved(std::move(names));
        EXPECT_EQ(entriesOf(moved), c.added) << c.what;
        EXPECT_TRUE(names.isEmpty()) << c.what;
        EXPECT_EQ(names.begin(), names.end()) << c.what;
        LocalizedNames target;
        target.add(1049, String(u"old"));
        target = std::move(moved);
        EXPECT_EQ(entriesOf(target), c.added) << c.what;
        EXPECT_TRUE(moved.isEmpty()) << c.what;

        // Emptied, the list starts over from one name.
        target.clear();
        EXPECT_TRUE(target.isEmpty()) << c.what;
        target.add(1036, String(u"Munich"));
        target.add(1031, String(u"München"));
        EXPECT_EQ(entriesOf(target), (Entries{{1036, u"Munich"}, {1031, u"München"}})) << c.what;
    }
}

TEST(LocalizedNamesTest, ChangesToAListOfOneName) {
    LocalizedNames names;
    names.add(1031, String(u"Wien"));
    // set replaces the one name, or appends a second.
    ASSERT_TRUE(names.set(1031, String(u"Wien Mitte")));
    ASSERT_TRUE(names.set(1033, String(u"Vienna")));
    EXPECT_EQ(entriesOf(names), (Entries{{1031, u"Wien Mitte"}, {1033, u"Vienna"}}));

    // A name of the list itself given to add survives the move into a block.
    LocalizedNames single;
    single.add(1031, String(u"Graz"));
    ASSERT_TRUE(single.add(1033, single[0].name));
    EXPECT_EQ(entriesOf(single), (Entries{{1031, u"Graz"}, {1033, u"Graz"}}));

    // A merge into a list of one name takes the other's further names.
    LocalizedNames one;
    one.add(1031, String(u"Köln"));
    LocalizedNames other;
    other.add(1033, String(u"Cologne"));
    other.add(1031, String(u"köln"));
    other.add(1036, String(u"Cologne"));
    ASSERT_TRUE(one.mergeFrom(other));
    EXPECT_EQ(entriesOf(one), (Entries{{1031, u"Köln"}, {1033, u"Cologne"}, {1036, u"Cologne"}}));

    // An empty name of its own is filled in place.
    LocalizedNames blank;
    blank.add(1031, String(u"Köln"));
    blank.add(1033, String());
    LocalizedNames english;
    english.add(1031, String(u"Köln"));
    english.add(1033, String(u"Cologne"));
    ASSERT_TRUE(blank.mergeFrom(english));
    EXPECT_EQ(entriesOf(blank), (Entries{{1031, u"Köln"}, {1033, u"Cologne"}}));
}

}  // namespace
}  // namespace os
