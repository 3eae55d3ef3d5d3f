/*
 * Checks the numeric style rank against the pairwise comparison compareDrawOrder, and the buffer
 * order built on that rank. Styles are packed by map::PackedStyle16 or by hand, so the bit
 * positions read by the order are tested against the packer as well. One sample list of styles
 * feeds both the rank test and the sorting test.
 */
#include "render/gl/BatchOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "map/formats/PackedStyle16.h"
#include "render/context/PolygonBatches.h"

namespace render {

namespace {

// The layer comes before the flag here, but set takes the flag first.
std::uint16_t orderFullForm(std::uint32_t code, std::uint32_t index, std::uint32_t layer,
                            std::uint32_t flag = 0) {
    map::PackedStyle16 s;
    s.set(code, index, flag, layer);
    return s.value();
}

std::uint16_t orderKind2(std::uint32_t code, std::uint32_t index) {
    map::PackedStyle16 s;
    s.setKind2(code, index);
    return s.value();
}

// The low two bits hold kind 1 and the index sits above them: index 100 packs to 401, and 401 >> 2
// is 100 again.
std::uint16_t orderKind1(std::uint32_t index) { return static_cast<std::uint16_t>(index * 4 + 1); }

// Styles of every kind, around the places where the draw order turns.
std::vector<std::uint16_t> orderSampleStyles() {
    // 0 and 4 are both kind 0 and share rank 0 although their values differ. Kind-1 indices 100
    // and 101 fall on either side of kinds 2 and 3. Code 2 with index 9 and layer 7 must still
    // sort before code 3, since the code outweighs the other fields.
    return {0,
            4,
            orderKind1(0),
            orderKind1(99),
            orderKind1(100),
            orderKind1(101),
            orderKind1(400),
            orderKind2(3, 0),
            orderKind2(3, 5),
            orderKind2(4, 1),
            orderFullForm(3, 0, 0),
            orderFullForm(3, 2, 0),
            orderFullForm(3, 2, 1),
            orderFullForm(3, 2, 1, 1),
            orderFullForm(4, 0, 0),
            orderFullForm(2, 9, 7),
            orderFullForm(3, 7, 2)};
}

TEST(BatchOrder, KindsInTheirDrawingSequence) {
    EXPECT_EQ(std::vector<std::int32_t>(std::begin(kBatchDrawOrder), std::end(kBatchDrawOrder)),
              (std::vector<std::int32_t>{0, 1, 7, 6, 2, 8, 3, 9, 10, 4, 5, 11, 12}));
}

TEST(BatchOrder, StyleRankFollowsTheDrawOrderOfStylesWhereverThatIsAnOrder) {
    const std::vector<std::uint16_t> styles = orderSampleStyles();
    // Every ordered pair is tried, a style with itself included, so both directions of the
    // comparison are covered.
    for (const std::uint16_t a : styles) {
        for (const std::uint16_t b : styles) {
            const std::int32_t order = compareDrawOrder(a, b, false);
            const std::uint64_t ra = styleOrderRank(a);
            const std::uint64_t rb = styleOrderRank(b);
            if (order < 0) {
                EXPECT_LT(ra, rb) << a << " " << b;
            } else if (order > 0) {
                EXPECT_GT(ra, rb) << a << " " << b;
            } else {
                // A tie must stay a tie in the rank; batchOrderLess then separates such styles by
                // value.
                EXPECT_EQ(ra, rb) << a << " " << b;
            }
        }
    }
}

TEST(BatchOrder, EqualStylesOrderedByTransparencyThenTypeThenOriginThenIndex) {
    // The two styles differ only in index, 2 against 7, and 7 makes the second one route-like.
    const std::uint16_t area = orderFullForm(3, 2, 0);
    const std::uint16_t route = orderFullForm(3, 7, 0);
    struct Case {
        BatchOrderKey a, b;
        bool less;
    };
    // The list positions often point the other way, such as 5 against 1 where the first key must
    // win, so a rule that was skipped would show. In the route row the types are ignored and
    // position 1 before 5 decides.
    const Case cases[] = {
        // Opaque before transparent whatever the types.
        {{area, 10, false, {}, 5}, {area, 20, true, {}, 1}, true},
        {{area, 20, true, {}, 1}, {area, 10, false, {}, 5}, false},
        // Larger types first, except for routes.
        {{area, 20, false, {}, 5}, {area, 10, false, {}, 1}, true},
        {{route, 10, false, {}, 1}, {route, 20, false, {}, 5}, true},
        // Origins, smaller first, x before y before z.
        {{area, 10, false, {1, 9, 9}, 5}, {area, 10, false, {2, 0, 0}, 1}, true},
        {{area, 10, false, {1, 1, 9}, 5}, {area, 10, false, {1, 2, 0}, 1}, true},
        {{area, 10, false, {1, 1, 1}, 5}, {area, 10, false, {1, 1, 2}, 1}, true},
        // Then the list position.
        {{area, 10, false, {1, 1, 1}, 1}, {area, 10, false, {1, 1, 1}, 2}, true},
        {{area, 10, false, {1, 1, 1}, 2}, {area, 10, false, {1, 1, 1}, 2}, false},
        // The style comes first of all.
        {{orderFullForm(3, 1, 0), 1, true, {9, 9, 9}, 9}, {area, 99, false, {}, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batchOrderLess(c.a, c.b), c.less)
            << c.a.style << "/" << c.a.type << " vs " << c.b.style << "/" << c.b.type;
    }
}

TEST(BatchOrder, IsAStrictWeakOrderSoSortingGroupsEqualStyles) {
    std::vector<BatchOrderKey> keys;
    std::uint16_t index = 0;
    for (const std::uint16_t style : orderSampleStyles()) {
        for (const bool transparent : {true, false}) {
            // Within a style the transparent key is added first and gets the lower index and the
            // smaller x, so neither of these can put the opaque one in front.
            keys.push_back(
                {style, static_cast<std::uint16_t>(100 + index % 3), transparent, {index % 2, 0, 0}, index});
            ++index;
        }
    }
    // std::sort needs an order that is irreflexive, asymmetric and transitive; without that its
    // behaviour is undefined. Checking transitivity takes all triples of keys.
    for (const BatchOrderKey& a : keys) {
        EXPECT_FALSE(batchOrderLess(a, a));
        for (const BatchOrderKey& b : keys) {
            if (batchOrderLess(a, b)) {
                EXPECT_FALSE(batchOrderLess(b, a));
            }
            for (const BatchOrderKey& c : keys) {
                if (batchOrderLess(a, b) && batchOrderLess(b, c)) {
                    EXPECT_TRUE(batchOrderLess(a, c));
                }
            }
        }
    }
    std::vector<BatchOrderKey> sorted = keys;
    std::reverse(sorted.begin(), sorted.end());
    std::sort(sorted.begin(), sorted.end(), batchOrderLess);
    // Each style is one run, its opaque buffer before its transparent one.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        // Each style occurs twice, once opaque and once transparent, so equal neighbours must be
        // exactly that pair in that order.
        if (sorted[i].style == sorted[i - 1].style) {
            EXPECT_FALSE(sorted[i - 1].transparent);
            EXPECT_TRUE(sorted[i].transparent);
        }
        // If an earlier entry has this style, the entry after it must have it too; applied step by
        // step, this rules out any gap in a run.
        for (std::size_t j = 0; j + 1 < i; ++j) {
            if (sorted[j].style == sorted[i].style) {
                EXPECT_EQ(sorted[j + 1].style, sorted[i].style);
            }
        }
    }
}

TEST(BatchOrder, RouteLikeStylesAndLayers) {
    EXPECT_TRUE(isRouteLikeStyle(orderFullForm(3, 7, 0)));
    EXPECT_TRUE(isRouteLikeStyle(orderFullForm(3, 9, 2)));
    EXPECT_FALSE(isRouteLikeStyle(orderFullForm(3, 8, 0)));
    // Index 7 alone is not enough: kind 2 is never route-like.
    EXPECT_FALSE(isRouteLikeStyle(orderKind2(3, 7)));
    EXPECT_EQ(styleLayer(orderFullForm(3, 2, 5)), 5u);
    // Index 63 fills bits 7 to 12 and so reaches into the layer bits. Read without the kind check
    // they would give 3 instead of 0.
    EXPECT_EQ(styleLayer(orderKind2(3, 63)), 0u);
}

}  // namespace

}  // namespace render
