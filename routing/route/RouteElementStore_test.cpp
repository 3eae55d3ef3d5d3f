// The element chain of an engine route: pieces cut from the route ends,
// shortcuts unpacked by cursor limits, points visited once across element
// junctions, trimming under memory pressure and the stream form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "mapwriter/RouteStreamWriter.h"
#include "routing/route/RouteElementStore.h"
#include "routing/testing/FakeRouteSection.h"

namespace routing {
namespace {

using testing::FakeRouteSection;
using testing::makeEnds;

// Four roads in a row along x, 1000 map units between points, stored from
// node i to node i + 1: lengths 300, 200, 300, 200 metres.  Element 4 is a
// shortcut of 1 and 2, element 5 a shortcut of 0 and 4.
struct Row {
    FakeRouteSection* fake = new FakeRouteSection;
    os::RefPtr<RouteSection> section = os::RefPtr<RouteSection>::adopt(fake);

    Row() {
        auto points = [](std::int32_t from, std::int32_t to) {
            std::vector<os::Point3> p;
            for (std::int32_t x = from; x <= to; x += 1000) p.push_back({x, 0, 0});
            return p;
        };
        fake->addElement(0, 1, points(0, 3000), 300, 300);
        fake->addElement(1, 2, points(3000, 5000), 200, 200);
        fake->addElement(2, 3, points(5000, 8000), 300, 300);
        fake->addElement(3, 4, points(8000, 10000), 200, 200);
        fake->addShortcut({1, 1}, {1, 2});
        fake->addShortcut({1, 0}, {1, 4});
    }
    // From 150 m into element 0 to 50 m into element 3.
    RouteEnds ends() const { return makeEnds(*fake, 0, 150, 2, 1, 3, 50, 1, 3); }
};

std::vector<RouteElementRef> chainOf(const RouteElementStore& store) {
    std::vector<RouteElementRef> chain;
    for (std::uint32_t i = 0; i + 1 < store.elementCount(); ++i)
        chain.push_back(store.element(i).reference());
    return chain;
}

std::vector<std::int32_t> xsFrom(RouteShapeCursor c) {
    std::vector<std::int32_t> xs;
    for (; c.hasShape(); c.nextPoint()) xs.push_back(c.point().x);
    return xs;
}

const std::vector<std::int32_t> kRowPoints{1500, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 8500};

TEST(RouteElementStore, PiecesCutFromTheEndsWithOrWithoutTheStartElementInThePath) {
    Row row;
    struct Case {
        const char* name;
        std::vector<RouteElementRef> path;
    };
    const Case cases[] = {
        {"path from the start element", {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {"path from the node after it", {{1, 1}, {1, 2}, {1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouteElementStore store(row.section, row.ends(), c.path);
        const std::vector<RouteElementRef> chain{{1, 0}, {1, 1}, {1, 2}, {1, 3}};
        EXPECT_EQ(chainOf(store), chain);
        EXPECT_TRUE(store.element(store.elementCount() - 1).isEmpty());
        EXPECT_EQ(store.element(0).length(), 150u);
        EXPECT_EQ(store.element(3).length(), 50u);
        EXPECT_EQ(xsFrom(store.startCursor()), kRowPoints);
        // The ring closes through the sentinel.
        EXPECT_EQ(store.element(0).previous(), &store.element(store.elementCount() - 1));
        EXPECT_EQ(store.element(store.elementCount() - 1).next(), &store.element(0));
    }
}

TEST(RouteElementStore, StartAndTargetOnOneElement) {
    Row row;
    struct Case {
        std::uint32_t startAlong;
        std::int32_t startSegment;
        std::uint32_t targetAlong;
        std::int32_t targetSegment;
        std::uint8_t forward;
        std::uint32_t length;
        std::vector<std::int32_t> xs;
    };
    const Case cases[] = {
        {250, 3, 50, 1, 0, 200, {2500, 2000, 1000, 500}},
        {50, 1, 250, 3, 1, 200, {500, 1000, 2000, 2500}},
        {150, 2, 150, 2, 0, 1, {1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startAlong);
        const RouteEnds ends =
            makeEnds(*row.fake, 0, c.startAlong, c.startSegment, -1, 0, c.targetAlong, c.targetSegment, -1);
        RouteElementStore store(row.section, ends, {});
        ASSERT_EQ(store.elementCount(), 2u);
        EXPECT_EQ(store.element(0).reference(), (RouteElementRef{c.forward, 0}));
        EXPECT_EQ(store.element(0).length(), c.length);
        EXPECT_EQ(xsFrom(store.startCursor()), c.xs);
    }
}

TEST(RouteElementStore, PiecesKeepOneOfTwoEqualPointsAndTheTargetOnce) {
    Row row;
    // Projected onto point 1 itself: the start piece would begin with it twice.
    RouteEnds ends = row.ends();
    ends.start.projected = {1000, 0, 0};
    ends.start.segment = 1;
    // The target projected onto point 1 of element 3, which the end piece
    // already ends with.
    ends.target.projected = {9000, 0, 0};
    ends.target.segment = 2;
    RouteElementStore store(row.section, ends, {{1, 0}, {1, 1}, {1, 2}, {1, 3}});
    EXPECT_EQ(store.element(0).shape(), (std::vector<os::Point3>{{1000, 0, 0}, {2000, 0, 0}, {3000, 0, 0}}));
    EXPECT_EQ(store.element(3).shape(), (std::vector<os::Point3>{{8000, 0, 0}, {9000, 0, 0}}));
}

TEST(RouteElementStore, CursorsUnpackShortcutsByTheirLimitsAndWalkBothWays) {
    Row row;
    RouteElementStore store(row.section, row.ends(), {{1, 0}, {1, 4}, {1, 3}});
    ASSERT_EQ(store.elementCount(), 4u);
    // Level 0 stays on the shortcut; full detail walks its halves.
    EXPECT_EQ(xsFrom(store.startCursor()), kRowPoints);
    RouteElementCursor c(&store, &store.element(0));
    c.next();
    EXPECT_EQ(c.element()->id(), 4);
    c.setLevelLimit(RouteElementCursor::kFullDetail);
    EXPECT_EQ(c.element()->id(), 1);
    c.next();
    EXPECT_EQ(c.element()->id(), 2);
    c.next();
    EXPECT_EQ(c.element()->id(), 3);
    c.prev();
    EXPECT_EQ(c.element()->id(), 2);
    // A length limit unpacks only what is longer.
    RouteElementCursor byLength(&store, &store.element(0));
    byLength.setLengthLimit(499);
    byLength.next();
    EXPECT_EQ(byLength.element()->id(), 1);
    RouteElementCursor shorter(&store, &store.element(0));
    shorter.setLengthLimit(500);
    shorter.next();
    EXPECT_EQ(shorter.element()->id(), 4);

    RouteShapeCursor full(RouteElementCursor(&store, &store.element(0)), 0);
    full.setLevel(RouteElementCursor::kFullDetail, true);
    EXPECT_EQ(xsFrom(full), kRowPoints);
    // Back from the sentinel: the last point of the last element, then each
    // point once.
    RouteShapeCursor back(store.endCursor(), 0);
    std::vector<std::int32_t> xs;
    while (back.prevPoint()) xs.insert(xs.begin(), back.point().x);
    EXPECT_EQ(xs, kRowPoints);
}

TEST(RouteElementStore, ShortcutsOfShortcutsAndShortcutsThatNameThemselves) {
    Row row;
    // Element 5 holds 0 and 4, 4 holds 1 and 2: two levels down to a plain one.
    const RouteEnds ends = makeEnds(*row.fake, 3, 0, 0, 3, 3, 200, 2, 3);
    RouteElementStore nested(row.section, ends, {{1, 5}, {1, 3}});
    RouteElementCursor c(&nested, &nested.element(0));
    c.setLevelLimit(RouteElementCursor::kFullDetail);
    EXPECT_EQ(c.element()->id(), 0);
    EXPECT_EQ(c.element()->depth(), 1u);
    c.next();
    EXPECT_EQ(c.element()->id(), 1);
    EXPECT_EQ(c.element()->depth(), 2u);

    // A shortcut whose halves are itself, and one whose half is as long as it.
    FakeRouteSection& s = *row.fake;
    const std::int32_t self = s.addShortcut({1, 0}, {1, 1});
    s.at(self).first = {1, self};
    s.at(self).second = {1, self};
    const std::int32_t longHalf = s.addShortcut({1, 0}, {1, 1});
    s.at(longHalf).first = {1, 5};
    RouteElementStore odd(row.section, ends, {{1, self}, {1, longHalf}, {1, 3}});
    RouteElementCursor d(&odd, &odd.element(0));
    d.setLevelLimit(RouteElementCursor::kFullDetail);
    EXPECT_EQ(d.element()->id(), self);
    d.next();
    EXPECT_EQ(d.element()->id(), longHalf);

    // A chain of 60 shortcuts each one metre longer than its first half
    // unpacks 48 levels deep and no further.
    std::int32_t deep = s.addElement(0, 1, {{0, 0, 0}, {10, 0, 0}}, 1, 1);
    const std::int32_t stub = s.addElement(1, 1, {{10, 0, 0}, {10, 0, 0}}, 0, 0);
    for (int i = 0; i < 60; ++i) deep = s.addShortcut({1, deep}, {1, stub});
    for (int i = 0; i < 60; ++i) {
        // The stub adds no metre, so give each level one of its own.
        s.at(deep - i).record.lengthWord = RouteElementRecord::kShortcut | static_cast<std::uint32_t>(62 - i);
    }
    RouteElementStore chain(row.section, ends, {{1, deep}, {1, 3}});
    RouteElementCursor e(&chain, &chain.element(0));
    e.setLevelLimit(RouteElementCursor::kFullDetail);
    EXPECT_EQ(e.element()->depth(), RouteElement::kMaxDepth);
}

TEST(RouteElementStore, ALevelChangeWithoutResetKeepsThePointInsideTheShortcut) {
    Row row;
    RouteElementStore store(row.section, row.ends(), {{1, 0}, {1, 4}, {1, 3}});
    RouteShapeCursor c = store.startCursor();
    // To point 6000 of the shortcut (index 3 of its own shape).
    while (c.point().x != 6000) ASSERT_TRUE(c.nextPoint());
    EXPECT_EQ(c.element()->id(), 4);
    EXPECT_EQ(c.index(), 3);
    c.setLevel(RouteElementCursor::kFullDetail, false);
    // In the second half, at the same point, not at index 3 of a shape of 4.
    EXPECT_EQ(c.element()->id(), 2);
    EXPECT_EQ(c.point().x, 6000);
    EXPECT_EQ(xsFrom(c), (std::vector<std::int32_t>{6000, 7000, 8000, 8500}));

    RouteShapeCursor reset = store.startCursor();
    reset.nextPoint();
    reset.nextPoint();
    reset.setLevel(RouteElementCursor::kFullDetail, true);
    EXPECT_EQ(reset.index(), 0);
}

struct CountedJunction final : RouteJunctionRecord {};

TEST(RouteElementStore, TrimFreesOnlyWhileTheCurrentPositionIsTheOnlyCursor) {
    Row row;
    const RouteEnds ends = makeEnds(*row.fake, 0, 150, 2, 1, 3, 50, 1, 3);
    RouteElementStore store(row.section, ends, {{1, 0}, {1, 4}, {1, 4}, {1, 3}});
    ASSERT_EQ(store.elementCount(), 5u);
    for (std::uint32_t i = 1; i <= 2; ++i) {
        store.element(i).split(0)->setJunction(std::make_unique<CountedJunction>());
        store.element(i).setJunction(std::make_unique<CountedJunction>());
    }
    store.element(3).setJunction(std::make_unique<CountedJunction>());
    {
        RouteShapeCursor other = store.startCursor();
        EXPECT_EQ(store.liveCursors(), 2u);
        EXPECT_EQ(store.trim(os::MemoryPressure::Everything), 0u);
        EXPECT_NE(store.element(1).half(0), nullptr);
    }
    EXPECT_EQ(store.liveCursors(), 1u);
    // A request of 0 frees nothing.
    EXPECT_EQ(store.trim(0), 0u);
    EXPECT_NE(store.element(1).half(0), nullptr);
    // Enough for one element: the first shortcut goes, the second stays.
    EXPECT_EQ(store.trim(100), 120u);
    EXPECT_EQ(store.element(1).half(0), nullptr);
    EXPECT_NE(store.element(2).half(0), nullptr);
    // Everything: the second goes too; the target element keeps its record.
    EXPECT_EQ(store.trim(os::MemoryPressure::Everything), 120u);
    EXPECT_EQ(store.element(2).half(0), nullptr);
    EXPECT_NE(store.element(3).junction(), nullptr);
}

TEST(RouteElementStore, TheStreamGivesBackTheSameChain) {
    Row row;
    RouteElementStore store(row.section, row.ends(), {{1, 0}, {1, 4}, {0, 3}, {1, 3}});
    os::CBufferOutputStream out(64);
    store.write(out);
    const os::Vector<std::uint8_t>& bytes = out.bytes();
    ASSERT_EQ(bytes.size(), RouteEnds::kStreamSize + 4 + 8 * 4);
    EXPECT_EQ(bytes[RouteEnds::kStreamSize], 4);
    // The second reference: forward byte, three zero bytes, id 4.
    const std::uint8_t* second = bytes.data() + RouteEnds::kStreamSize + 4 + 8;
    EXPECT_EQ(std::vector<std::uint8_t>(second, second + 8),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 4, 0, 0, 0}));

    os::CMemoryInputStream in(bytes.data(), bytes.size());
    const RouteStream read = readRouteStream(in, *row.section);
    EXPECT_EQ(read.path, chainOf(store));
    EXPECT_EQ(read.ends.encode(), row.ends().encode());
    RouteElementStore again(row.section, read.ends, read.path);
    EXPECT_EQ(chainOf(again), chainOf(store));
    EXPECT_EQ(xsFrom(again.startCursor()), xsFrom(store.startCursor()));
}

// The map file writer lays the stream out from its own description of the
// form: the store writes the same bytes, and reads the writer's back.
TEST(RouteElementStore, TheStreamIsTheFormTheMapWriterWrites) {
    Row row;
    const RouteEnds ends = row.ends();
    auto end = [](const SeedCandidate& c) {
        map::writer::RouteStreamEnd e;
        e.element = c.element.index;
        e.cost = c.element.cost;
        e.startNode = c.element.startNode;
        e.endNode = c.element.endNode;
        e.lengthFlags = c.element.lengthFlags;
        e.queryX = c.query.x;
        e.queryY = c.query.y;
        e.x = c.projected.x;
        e.y = c.projected.y;
        e.z = c.projected.z;
        e.segment = c.segment;
        e.along = c.along;
        return e;
    };
    map::writer::RouteStreamContent content;
    content.start = end(ends.start);
    content.target = end(ends.target);
    content.startNode.id = ends.startNodeId();
    content.targetNode.id = ends.targetNodeId();
    content.weight = ends.weight;
    content.elements = {{1, 0}, {1, 4}, {1, 3}};
    const std::vector<std::uint8_t> written = map::writer::writeRouteStream(content);

    RouteElementStore store(row.section, ends, {{1, 0}, {1, 4}, {1, 3}});
    os::CBufferOutputStream out(64);
    store.write(out);
    EXPECT_EQ(std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end()), written);
    os::CMemoryInputStream in(written.data(), static_cast<std::uint32_t>(written.size()));
    const RouteStream read = readRouteStream(in, *row.section);
    EXPECT_EQ(read.path, chainOf(store));
    EXPECT_EQ(read.ends.start.projected, ends.start.projected);
    EXPECT_EQ(read.ends.target.along, 50u);
    EXPECT_EQ(read.ends.weight, ends.weight);
}

TEST(RouteElementStore, RejectedStreams) {
    Row row;
    RouteElementStore store(row.section, row.ends(), {{1, 0}, {1, 1}, {1, 2}, {1, 3}});
    os::CBufferOutputStream out(64);
    store.write(out);
    const std::vector<std::uint8_t> good(out.bytes().begin(), out.bytes().end());
    const std::uint32_t count = RouteEnds::kStreamSize;
    const std::uint32_t first = count + 4;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    auto with = [&good](std::uint32_t at, std::uint8_t value) {
        std::vector<std::uint8_t> b = good;
        b[at] = value;
        return b;
    };
    const Case cases[] = {
        {"shorter than the route ends", std::vector<std::uint8_t>(good.begin(), good.begin() + 331)},
        {"no count", std::vector<std::uint8_t>(good.begin(), good.begin() + count + 3)},
        {"count beyond the bytes left", with(count, 5)},
        {"a count of four billion", with(count + 3, 0xFF)},
        {"a reference cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"forward byte 2", with(first + 8, 2)},
        {"element outside the section", with(first + 4, 6 + 1)},
        {"negative element", with(first + 7, 0x80)},
        {"start candidate outside the section", with(0, 99)},
        {"target candidate outside the section", with(RouteEnds::kTargetAt + 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::CMemoryInputStream in(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        EXPECT_THROW(readRouteStream(in, *row.section), RouteStreamException);
    }
    os::CMemoryInputStream in(good.data(), static_cast<std::uint32_t>(good.size()));
    EXPECT_EQ(readRouteStream(in, *row.section).path.size(), 4u);
    try {
        os::CMemoryInputStream shortIn(good.data(), 10);
        readRouteStream(shortIn, *row.section);
        ADD_FAILURE() << "a short stream was read";
    } catch (const RouteStreamException& e) {
        EXPECT_EQ(std::u16string(e.message()), u"Route stream is invalid");
    }
}

}  // namespace
}  // namespace routing
