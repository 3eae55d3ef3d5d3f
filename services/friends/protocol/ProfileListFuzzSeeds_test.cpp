// The seed corpus of profilelist_fuzz, made by the server-side builders of
// the profile lists and held to what they make now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "services/friends/testing/FriendsPacketBuilder.h"

namespace services {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ProfileListFuzzSeedsTest, Corpus) {
    using testing::plainProfileListBytes;
    using testing::profileChangeListBytes;
    // The value sits in a different member depending on the field: fields 5, 8 and 18 use the
    // numeric members, the others the text. The last text has non-ASCII letters.
    const std::vector<ProfileChange> allKinds = {
        {0, {u"nick", 0, -1}, 1},      {3, {u"http://a.invalid/p.png", 0, -1}, 1},
        {5, {u"", 1, -1}, 1},          {8, {u"", 0, 42}, 1},
        {18, {u"", 0, 1700000000}, 1}, {22, {u"\u00e9t\u00e9", 0, -1}, 1},
    };
    // Mixes set and cleared fields, so entries with and without a value follow each other in one
    // body.
    const std::vector<ProfileChange> changes = {
        {1, {u"one", 0, -1}, 1}, {3, {}, 0}, {5, {u"", 2, -1}, 1}, {18, {}, 0}, {30, {u"far", 0, -1}, 1},
    };
    // The count bytes 40 9c 00 00 are 0x9c40 = 40000, lowest byte first. That many entries need at
    // least 80000 bytes and two follow, so the count itself is refused. The explicit length 4
    // keeps the zero bytes in the string.
    const std::string longCount = std::string("\x40\x9c\x00\x00", 4) + "\x05\x01";
    // Losing its last byte leaves the count and the field number whole, so this body ends inside
    // the text.
    const std::string cutText = plainProfileListBytes({{0, {u"cut", 0, -1}, 1}});
    const map::testing::FuzzSeeds seeds = {
        {"plain_all_kinds", bytes(plainProfileListBytes(allKinds))},
        {"plain_empty", bytes(plainProfileListBytes({}))},
        {"plain_foreign_field", bytes(plainProfileListBytes({{30, {u"x", 0, -1}, 1}, {5, {u"", 2, -1}, 1}}))},
        {"changes_mixed", bytes(profileChangeListBytes(changes))},
        {"changes_all_cleared", bytes(profileChangeListBytes({{0, {}, 0}, {8, {}, 0}, {22, {}, 0}}))},
        {"count_40000_short", bytes(longCount)},
        {"cut_text", bytes(cutText.substr(0, cutText.size() - 1))},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "profilelist_fuzz", seeds);
}

}  // namespace
}  // namespace services
