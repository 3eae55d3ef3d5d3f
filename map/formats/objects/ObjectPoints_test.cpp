/*
 * Pins down the answers of the ObjectPoints interface, of its ObjectPointList implementation and
 * of the PoiContactKeys table. The list tests build points by a fixed rule, move them into a list
 * and read them back by index or by copy, with counts and indexes at and past the limits. Outputs
 * are filled with other values first, so a test can tell an output that was reset from one left
 * untouched. The last test calls the key table from several threads at once.
 */
#include "map/formats/objects/ObjectPoints.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "base/testing/Printers.h"
#include "map/formats/objects/PoiContactKeys.h"

namespace map {
namespace {

using Sizes = std::vector<std::uint16_t>;

std::vector<os::Point> firstPoints(std::uint32_t n) {
    std::vector<os::Point> points;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Point i is (10i + 1, -(10i + 2)), so point 3 is (31, -32). No two coordinates are equal,
        // which makes a swapped x and y or a wrong index show up.
        points.push_back(
            os::Point{static_cast<std::int32_t>(i * 10 + 1), -static_cast<std::int32_t>(i * 10 + 2)});
    }
    return points;
}

// A list kind that overrides nothing: every answer is the interface's own.
class NoPoints : public ObjectPoints {};

TEST(ObjectPoints, InterfaceAnswersNothingAndClearsTheOutputs) {
    const NoPoints none;
    const ObjectPoints& points = none;
    EXPECT_EQ(points.pointCount(), 0u);

    os::Point destination[2] = {{7, 7}, {7, 7}};
    Sizes sizes{9, 9};
    EXPECT_EQ(points.copyPoints(destination, 2, &sizes), 0u);
    // Copying nothing leaves both the destination and the part sizes as they were, while pointAt
    // and textAt below do overwrite their output.
    EXPECT_EQ(destination[0], (os::Point{7, 7}));
    EXPECT_EQ(sizes, (Sizes{9, 9}));

    os::Point out{3, 4};
    EXPECT_EQ(&points.pointAt(out, 0), &out);
    EXPECT_EQ(out, (os::Point{0, 0}));
    os::String text(u"left over");
    EXPECT_EQ(&points.textAt(text, 0), &text);
    EXPECT_TRUE(text.isEmpty());
}

TEST(ObjectPointList, PointDataTakesOverItsVectorsAndKeepsThePartSizes) {
    std::vector<os::Point> points = firstPoints(5);
    Sizes sizes{2, 3};
    const ObjectPointList list(std::move(points), std::move(sizes));
    // The constructor swaps the contents out of the caller's vectors, so reading them after the
    // move is meaningful here: they are promised to be empty.
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(sizes.empty());

    EXPECT_EQ(list.pointCount(), 5u);
    EXPECT_EQ(list.partSizes(), (Sizes{2, 3}));
    os::Point out;
    EXPECT_EQ(list.pointAt(out, 3), (os::Point{31, -32}));
    // Point data carries no texts.
    os::String text(u"x");
    EXPECT_TRUE(list.textAt(text, 0).isEmpty());
}

TEST(ObjectPointList, NamedPointsAreOnePartWithOneTextPerPoint) {
    std::vector<os::Point> points = firstPoints(7);
    std::vector<os::String> texts{u"a", u"", u"c", u"d", u"e", u"f", u"g"};
    const ObjectPointList list(std::move(points), std::move(texts));
    EXPECT_TRUE(points.empty());
    EXPECT_TRUE(texts.empty());

    EXPECT_EQ(list.pointCount(), 7u);
    EXPECT_EQ(list.partSizes(), (Sizes{7}));
    os::String text(u"x");
    EXPECT_EQ(list.textAt(text, 0), u"a");
    // An empty text keeps its place in the list. Were it dropped, index 6 would no longer give the
    // text of the seventh point.
    EXPECT_TRUE(list.textAt(text, 1).isEmpty());
    EXPECT_EQ(list.textAt(text, 6), u"g");
}

TEST(ObjectPointList, NamedPointPartSizesAlwaysAddUpToThePoints) {
    struct Case {
        std::uint32_t points;
        Sizes sizes;
    };
    // The sizes are cut off in full parts of 65535: 140000 - 2 * 65535 leaves 8930. No points
    // still give one part of size 0, because the constructor's loop runs once before it tests what
    // is left.
    const Case cases[] = {
        {0, {0}},
        {65535, {65535}},
        // One more than a 16-bit size holds must not wrap to a part of 0.
        {65536, {65535, 1}},
        {140000, {65535, 65535, 8930}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const ObjectPointList list(firstPoints(c.points), std::vector<os::String>(c.points));
        EXPECT_EQ(list.partSizes(), c.sizes);
        EXPECT_EQ(list.pointCount(), c.points);
    }
}

TEST(ObjectPointList, CopyPointsCopiesTheSmallerCountAndAlwaysHandsOutTheParts) {
    struct Case {
        std::uint32_t maximum;
        std::uint32_t copied;
    };
    // The list holds 5 points, so a maximum of 9 copies 5. A maximum of 0 copies none but still
    // hands out the part sizes.
    const Case cases[] = {{0, 0}, {3, 3}, {5, 5}, {9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        const ObjectPointList list(firstPoints(5), Sizes{1, 4});
        const os::Point unused{-99, -99};
        std::vector<os::Point> destination(10, unused);
        Sizes sizes{42};
        EXPECT_EQ(list.copyPoints(destination.data(), c.maximum, &sizes), c.copied);
        EXPECT_EQ(sizes, (Sizes{1, 4}));
        const std::vector<os::Point> expected = firstPoints(5);
        for (std::uint32_t i = 0; i < destination.size(); ++i) {
            // Slots from the returned count onward must keep their old value; with a maximum of 3,
            // slots 3 to 9 stay (-99, -99).
            EXPECT_EQ(destination[i], i < c.copied ? expected[i] : unused) << "at " << i;
        }
        // Without a part size vector only the points are copied.
        EXPECT_EQ(list.copyPoints(destination.data(), c.maximum, nullptr), c.copied);
    }
}

TEST(ObjectPointList, CopyPointsWithoutADestinationCopiesNothing) {
    const ObjectPointList list(firstPoints(3), Sizes{3});
    Sizes sizes;
    // A null destination brings the count down to 0 whatever the maximum, yet the part sizes are
    // still filled in.
    EXPECT_EQ(list.copyPoints(nullptr, 3, &sizes), 0u);
    EXPECT_EQ(sizes, (Sizes{3}));
}

TEST(ObjectPointList, IndexesAtOrPastTheEndGiveAnEmptyAnswer) {
    const std::unique_ptr<ObjectPoints> list =
        std::make_unique<ObjectPointList>(firstPoints(2), std::vector<os::String>{u"p", u"q"});
    // With two points, index 2 is the first one past the end. The largest 32-bit value is what an
    // index of -1 turns into when it is made unsigned.
    for (const std::uint32_t index : {2u, 3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(index);
        os::Point out{5, 6};
        EXPECT_EQ(list->pointAt(out, index), (os::Point{0, 0}));
        os::String text(u"stale");
        EXPECT_TRUE(list->textAt(text, index).isEmpty());
    }
    os::Point out;
    EXPECT_EQ(list->pointAt(out, 1), (os::Point{11, -12}));
}

TEST(PoiContactKeys, KeysByIndexAndNothingOutsideThem) {
    struct Case {
        int index;
        const char16_t* key;
    };
    const Case cases[] = {
        {0, u"PHONE_ID"},   {1, u"DESCRIPTION_ID"}, {2, u"FAX_ID"},
        {3, u"WEBPAGE_ID"}, {4, u"EMAIL_ID"},       {-1, u""},
        {5, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(PoiContactKeys::get(c.index), c.key);
    }
    // The same texts for every caller, not copies made per call.
    EXPECT_EQ(&PoiContactKeys::get(2), &PoiContactKeys::get(2));
}

TEST(PoiContactKeys, FirstCallsFromManyThreadsShareOneTable) {
    // ctest runs each test in a process of its own, so there these are the
    // first calls; run with the others in one process, the table is shared
    // all the same.
    constexpr int kThreads = 10;
    // Each thread writes its own slot, so the array needs no lock; it is read after all threads
    // have been joined.
    std::array<const os::String*, kThreads> seen{};
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A start gate: each thread counts itself in and yields until the count reaches 0, so
            // that the calls to get() fall as close together as possible.
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            seen[static_cast<std::size_t>(t)] = &PoiContactKeys::get(t % PoiContactKeys::kCount);
        });
    }
    // The threads hold references to the locals above and must end before these are read or go out
    // of scope.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(seen[static_cast<std::size_t>(t)], &PoiContactKeys::get(t % PoiContactKeys::kCount));
    }
    EXPECT_EQ(*seen[3], u"WEBPAGE_ID");
}

}  // namespace
}  // namespace map
