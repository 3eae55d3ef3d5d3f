#include "render/labels/AreaLabelGeometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/labels/AreaPolygonStore.h"

namespace render {

namespace {

void expectRect(const os::Rect& r, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    EXPECT_EQ(r.x0, x0);
    EXPECT_EQ(r.y0, y0);
    EXPECT_EQ(r.x1, x1);
    EXPECT_EQ(r.y1, y1);
}

TEST(AreaLabelGeometry, ParallelogramCornerCompletesTheThreeGiven) {
    struct Case {
        os::Point p0, p1, p2, expected;
    };
    const Case cases[] = {
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
        {{0, 0}, {10, 2}, {13, 12}, {3, 10}},
        {{-5, 7}, {-5, -3}, {4, -3}, {4, 7}},
        // Hostile corners wrap rather than overflow.
        {{INT32_MAX, 0}, {-1, 0}, {0, 0}, {INT32_MIN, 0}},
    };
    for (const Case& c : cases) {
        const os::Point p = parallelogramCorner(c.p0, c.p1, c.p2);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

TEST(AreaLabelGeometry, TextBoxesAroundTheirPoint) {
    // Area labels: centered both ways, halves toward zero.
    expectRect(areaTextBox({50, 40}, 21, 9), 40, 36, 61, 45);
    expectRect(areaTextBox({-5, -5}, 7, 3), -8, -6, -1, -3);
    expectRect(areaTextBox({3, 3}, 0, 0), 3, 3, 3, 3);
    // Centered labels stand on their point; an odd width loses a pixel.
    expectRect(centeredTileBox({100, 80}, 31, 12), 85, 68, 115, 80);
    expectRect(centeredTileBox({100, 80}, 30, 12), 85, 68, 115, 80);
    // On the screen the baseline sits the descender (negative) above it.
    expectRect(centeredScreenBox({100, 80}, 31, 12, -3), 85, 65, 115, 77);
}

TEST(AreaLabelGeometry, CenteredTextStartsAtTheEdgeOfItsReadingDirection) {
    struct Case {
        std::int32_t width, height, descender, capHeight;
        bool rightToLeft;
        os::Point expected;
    };
    const Case cases[] = {
        {31, 12, -3, 8, false, {85, 75}},  // 80 - 3 + (8 - 12) / 2
        {31, 12, -3, 8, true, {115, 75}},
        {30, 12, -3, 7, false, {85, 75}},  // (7 - 12) / 2 = -2, toward zero
        {30, 12, 0, 16, true, {115, 82}},
    };
    for (const Case& c : cases) {
        const os::Point p =
            centeredTextOrigin({100, 80}, c.width, c.height, c.descender, c.capHeight, c.rightToLeft);
        EXPECT_EQ(p.x, c.expected.x) << c.width << " " << c.rightToLeft;
        EXPECT_EQ(p.y, c.expected.y) << c.width << " " << c.rightToLeft;
    }
}

TEST(AreaLabelGeometry, CenteredLabelsShownLastFrameAreServedFirst) {
    struct Case {
        std::uint32_t count, shown;
        std::vector<std::uint32_t> positions;
    };
    const Case cases[] = {
        {5, 2, {0, 1, 4, 3, 2}},
        {5, 0, {4, 3, 2, 1, 0}},
        {5, 5, {0, 1, 2, 3, 4}},
        {5, 7, {0, 1, 2, 3, 4}},  // more than there are: all of them
        {1, 0, {0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> positions;
        for (std::uint32_t i = 0; i < c.count; ++i)
            positions.push_back(centeredServePosition(i, c.count, c.shown));
        EXPECT_EQ(positions, c.positions) << c.count << " " << c.shown;
    }

    // Two frames: drawn entries go to the front of the next list in the
    // order drawn, the others to its back from the end.  The next frame
    // then serves the drawn ones first and the rest in their old order.
    const std::string labels = "ABCDE";
    std::string served;
    for (std::uint32_t i = 0; i < 5; ++i) served += labels[centeredServePosition(i, 5, 0)];
    EXPECT_EQ(served, "EDCBA");
    std::string next(5, '?');
    std::uint32_t front = 0, back = 5;
    for (char label : served) {
        if (label == 'D' || label == 'B')
            next[front++] = label;
        else
            next[--back] = label;
    }
    std::string again;
    for (std::uint32_t i = 0; i < 5; ++i) again += next[centeredServePosition(i, 5, front)];
    EXPECT_EQ(again, "DBECA");
}

// A tile of half the map's scale that refuses boxes touching busy pixels or
// leaving [0, 200] x [0, 200], and notes every box it is offered.
class FakeTile : public AreaSpotTarget {
public:
    os::Point toTilePixel(const os::Point& mapPoint) override { return {mapPoint.x / 2, mapPoint.y / 2}; }
    bool claim(const os::Rect& box) override {
        offered.push_back(box);
        if (box.x0 < 0 || box.y0 < 0 || box.x1 > 200 || box.y1 > 200) return false;
        for (const os::Rect& b : busy) {
            if (b.overlapsPixels(box)) return false;
        }
        return true;
    }

    std::vector<os::Rect> busy;
    std::vector<os::Rect> offered;
};

TEST(AreaLabelGeometry, AreaSpotIsTheLargestRingWithRoomForTheText) {
    // One area in three rings: 200 x 200 map units around (100, 100), 80 x 80
    // around (300, 40), 40 x 40 around (20, 360); and a sliver without area.
    AreaPolygonStore store;
    ASSERT_TRUE(store.addPiece(std::vector<os::Point>{{0, 0}, {200, 0}, {200, 200}, {0, 200}}.data(), 4, 9,
                               os::String(u"Lake")));
    store.addPiece(std::vector<os::Point>{{260, 0}, {340, 0}, {340, 80}, {260, 80}}.data(), 4, 9,
                   os::String(u"Lake"));
    store.addPiece(std::vector<os::Point>{{0, 340}, {40, 340}, {40, 380}, {0, 380}}.data(), 4, 9,
                   os::String(u"Lake"));
    store.addPiece(std::vector<os::Point>{{0, 300}, {10, 310}, {20, 320}}.data(), 3, 9, os::String(u"Lake"));
    store.mergePieces();
    os::Vector<AreaRing*> rings;
    ASSERT_TRUE(store.ringsOf(9, rings));
    ASSERT_EQ(rings.size(), 4u);

    struct Case {
        const char* what;
        std::vector<os::Rect> busy;
        bool found;
        os::Point spot;
        std::size_t offers;
    };
    const Case cases[] = {
        {"room in the largest", {}, true, {50, 50}, 1},
        {"largest taken: the next smaller", {{45, 45, 55, 55}}, true, {150, 20}, 2},
        {"two taken: the smallest", {{45, 45, 55, 55}, {140, 0, 200, 30}}, true, {10, 180}, 3},
        {"no room anywhere", {{0, 0, 200, 200}}, false, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTile tile;
        tile.busy = c.busy;
        os::Point spot{-1, -1};
        EXPECT_EQ(chooseAreaSpot(rings, 20, 10, tile, spot), c.found);
        if (c.found) {
            EXPECT_EQ(spot.x, c.spot.x);
            EXPECT_EQ(spot.y, c.spot.y);
            expectRect(tile.offered.back(), c.spot.x - 10, c.spot.y - 5, c.spot.x + 10, c.spot.y + 5);
        }
        EXPECT_EQ(tile.offered.size(), c.offers);
    }

    FakeTile tile;
    os::Point spot;
    EXPECT_FALSE(chooseAreaSpot(os::Vector<AreaRing*>(), 20, 10, tile, spot));
    EXPECT_TRUE(tile.offered.empty());
}

}  // namespace

}  // namespace render
