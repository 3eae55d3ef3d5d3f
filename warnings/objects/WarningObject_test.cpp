/*
 * Checks the byte layout and order of warning ids, the two list orders, lookup by id and the class
 * check of data views. PlainWarning stands in for real list entries, with its values fixed at
 * construction, so no path or GPS is needed.
 */
#include "warnings/objects/WarningObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace warnings {
namespace {

// A list entry with only what the comparisons read.
class PlainWarning final : public WarningObject {
public:
    // The tag becomes word 0 of the id. Tags below 256 sit in the first byte, so they order as
    // their numbers do; larger ones would not.
    PlainWarning(float ahead, float side, std::int32_t type, std::uint32_t tag)
        : ahead_(ahead), side_(side), type_(type), id_(WarningId::fromWords(tag, 0, 0, 0)) {}

    WarningId id() const override { return id_; }
    std::int32_t category() const override { return 6; }
    std::int32_t sourceKind() const override { return 4; }
    bool isActive() const override { return false; }
    bool isShown() const override { return true; }
    std::int32_t type() const override { return type_; }
    float distanceToAlert() const override { return ahead_; }
    float distanceToEnd() const override { return ahead_; }
    float distanceAhead() const override { return ahead_; }
    float sideDistance() const override { return side_; }
    os::Point position() const override { return os::Point{0, 0}; }
    void setShown(bool) override {}
    // The payload is the object itself, held as a bare pointer, so the view must not outlive it.
    os::RefPtr<WarningDataView> dataView() const override {
        return os::RefPtr<WarningDataView>::adopt(
            new WarningDataView(WarningDataView::routePointClass(), this));
    }

private:
    float ahead_, side_;
    std::int32_t type_;
    WarningId id_;
};

os::RefPtr<WarningObject> plain(float ahead, float side, std::int32_t type, std::uint32_t tag) {
    return os::RefPtr<WarningObject>::adopt(new PlainWarning(ahead, side, type, tag));
}

TEST(WarningIdTest, WordsAreLittleEndianAndOrderIsBytewise) {
    // The words are chosen to show byte order, a high bit inside a byte, a full word and a small
    // value; 0x04030201 is stored as 1, 2, 3, 4.
    const WarningId id = WarningId::fromWords(0x04030201u, 0x80u, 0xFFFFFFFFu, 7u);
    EXPECT_EQ(id.bytes[0], 1);
    EXPECT_EQ(id.bytes[3], 4);
    EXPECT_EQ(id.bytes[4], 0x80);
    const std::uint32_t words[] = {0x04030201u, 0x80u, 0xFFFFFFFFu, 7u};
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(id.word(i), words[i]) << i;
    // Bytes, not words: 0x100 has a lower first byte than 0x01.
    EXPECT_LT(WarningId::fromWords(0x100u, 0, 0, 0), WarningId::fromWords(0x01u, 0, 0, 0));
    // Unsigned bytes: 0x80 is above 0x7F.
    EXPECT_LT(WarningId::fromWords(0x7Fu, 0, 0, 0), WarningId::fromWords(0x80u, 0, 0, 0));
    // Cleared on a copy, as id itself is const.
    WarningId cleared = id;
    cleared.clear();
    EXPECT_EQ(cleared, WarningId());
}

TEST(WarningOrderTest, ByDistanceThenSideThenTypeThenId) {
    struct Case {
        const char* what;
        float aheadA, sideA;
        std::int32_t typeA;
        std::uint32_t tagA;
        float aheadB, sideB;
        std::int32_t typeB;
        std::uint32_t tagB;
        std::int32_t byDistance, byType;
    };
    // The unused keys favour the other side, so a wrong key order shows: in the first row a is
    // nearer, but has the larger side distance, type and id. That row also gives opposite signs,
    // -1 by distance and 1 by type.
    const Case cases[] = {
        {"nearer first", 100, 50, 9, 9, 200, 0, 0, 0, -1, 1},
        {"then nearer to the path", 100, 10, 9, 9, 100, 20, 0, 0, -1, 1},
        {"then the smaller type", 100, 10, 3, 9, 100, 10, 4, 0, -1, -1},
        {"then the smaller id", 100, 10, 3, 1, 100, 10, 3, 2, -1, -1},
        {"by type: distance before id", 200, 0, 3, 1, 100, 0, 3, 2, 1, 1},
        {"equal ids compare equal", 100, 10, 3, 5, 100, 10, 3, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto a = plain(c.aheadA, c.sideA, c.typeA, c.tagA);
        const auto b = plain(c.aheadB, c.sideB, c.typeB, c.tagB);
        EXPECT_EQ(compareWarningsByDistance(*a, *b), c.byDistance);
        // Swapping the arguments must flip the sign, which sorting relies on; for equal ids 0
        // stays 0.
        EXPECT_EQ(compareWarningsByDistance(*b, *a), -c.byDistance);
        EXPECT_EQ(compareWarningsByType(*a, *b), c.byType);
        EXPECT_EQ(compareWarningsByType(*b, *a), -c.byType);
    }
}

TEST(WarningListTest, FindByIdAndTypedViews) {
    // The last two entries share an id on purpose: the lookup has to return the earlier one,
    // list[1].
    const WarningList list = {plain(10, 0, 1, 1), plain(20, 0, 1, 2), plain(30, 0, 1, 2)};
    EXPECT_EQ(findWarningById(list, WarningId::fromWords(2, 0, 0, 0)), list[1]);
    EXPECT_EQ(findWarningById(list, WarningId::fromWords(3, 0, 0, 0)), nullptr);
    EXPECT_EQ(findWarningById({}, WarningId()), nullptr);

    // Every payload kind has its own class number; another kind's record is
    // never handed out.
    const std::vector<std::uint32_t> classes = {WarningDataView::alertRecordClass(),
                                                WarningDataView::routePointClass(),
                                                WarningDataView::foundPlaceClass()};
    // A count of 1 means the first number differs from the other two; the next check covers the
    // remaining pair.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), classes[0]), 1);
    EXPECT_NE(classes[1], classes[2]);
    // The entry does have a view, but of the route point class, so the request for an alert record
    // gives null.
    EXPECT_EQ(list[0]->alertRecord(), nullptr);
    EXPECT_EQ(list[0]->dataView()->as(WarningDataView::routePointClass()), list[0].get());
}

}  // namespace
}  // namespace warnings
