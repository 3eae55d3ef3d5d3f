/*
 * Checks the two-string record and the list made of it: what appendMask leaves empty, that
 * assignment takes over the pair of name pointers and both strings, and how the list's capacity
 * steps up as records are appended. Each test builds its own records, so no state passes between
 * them.
 */
#include "ui/layouts/RecordWithTwoStrings.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

// A named array has one address, so the tests can check that the name pointer itself was carried
// over, not just equal characters.
constexpr char16_t kGpx[] = u"GPX files";

TEST(RecordWithTwoStrings, AppendedMasksHaveNoNameAndNoExtension) {
    RecordList records;
    ASSERT_TRUE(records.pushBack(RecordWithTwoStrings({kGpx, nullptr}, u"*.gpx", u"gpx")));
    ASSERT_TRUE(appendMask(records, u"*.*"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name.text, kGpx);
    EXPECT_EQ(records[1].name.text, nullptr);
    EXPECT_EQ(records[1].name.context, nullptr);
    EXPECT_EQ(records[1].first, u"*.*");
    EXPECT_TRUE(records[1].second.isEmpty());
    // A new element is empty.
    ASSERT_TRUE(records.pushBack());
    EXPECT_EQ(records[2].name.text, nullptr);
    EXPECT_TRUE(records[2].first.isEmpty());
    EXPECT_TRUE(records[2].second.isEmpty());
}

TEST(RecordWithTwoStrings, AssignmentTakesTheNamePairAndBothStrings) {
    constexpr char16_t kContext[] = u"picker";
    const RecordWithTwoStrings source({kGpx, kContext}, u"*.gpx", u"gpx");
    RecordWithTwoStrings target({u"old", nullptr}, u"*.old", u"old");
    target = source;
    EXPECT_EQ(target.name.text, kGpx);
    EXPECT_EQ(target.name.context, kContext);
    EXPECT_EQ(target.first, u"*.gpx");
    EXPECT_EQ(target.second, u"gpx");
    // The copy owns its strings.
    target.first = u"*.kml";
    EXPECT_EQ(source.first, u"*.gpx");
}

TEST(RecordWithTwoStrings, ListsGrowBySixteenThenByHalf) {
    RecordList records;
    // Checked when the list reaches the matching entry of sizes: the 17th record turns 16 into 16
    // + 8 = 24, the 25th turns 24 into 24 + 12 = 36.
    const std::uint32_t expected[] = {16, 16, 24, 36};
    const std::uint32_t sizes[] = {1, 16, 17, 25};
    std::uint32_t at = 0;
    for (std::uint32_t n = 1; n <= 25; ++n) {
        ASSERT_TRUE(appendMask(records, u"*.x"));
        if (n == sizes[at]) {
            EXPECT_EQ(records.capacity(), expected[at]) << n;
            ++at;
        }
    }
    EXPECT_EQ(at, 4u);
    // Every record survived the moves.
    for (std::uint32_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].first, u"*.x") << i;
}

}  // namespace
}  // namespace ui
