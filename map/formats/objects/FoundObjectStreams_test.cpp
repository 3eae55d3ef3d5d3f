/*
 * Drives the sorted, concatenated and merged streams and their two orders with hand-made objects,
 * and checks what comes out, which duplicate survives and what goes back to the pool. Objects come
 * from the process-wide SharedObjectList, are pushed into a stream and are read back with
 * current() and next(). Two counts carry much of the proof: objects still taken from the pool, and
 * streams destroyed so far. The pool empties itself when its last stream goes, so the tests create
 * a stream before they take objects and keep one alive while they use them.
 */
#include "map/formats/objects/FoundObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/core/Application.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietMapWindow.h"
#include "base/system/Exception.h"
#include "base/threads/Thread.h"
#include "map/formats/Map.h"
#include "map/testing/TestMap.h"

namespace map {
namespace {

// The application object, for the one thing the orders ask of it: the
// centre of the main map view.
using ViewApp = app::testing::QuietApplication;

// Stands in for the main map window, so that a test can decide which of two equal texts lies
// nearer the view's centre by setting `center`.
class CenteredWindow final : public app::testing::QuietMapWindow {
public:
    void viewCenter(std::int32_t& x, std::int32_t& y) override {
        x = center.x;
        y = center.y;
    }
    os::Point center{0, 0};
};

// Hands out the objects it is given, in that order, and counts its end.
class ListStream final : public FoundObjectIterator {
public:
    // The objects stay the pool's and are not released here. `destroyed` may be null; otherwise
    // the counter must outlive the stream, as the destructor writes to it.
    ListStream(std::vector<FoundObject*> objects, int* destroyed)
        : objects_(std::move(objects)), destroyed_(destroyed) {}
    ~ListStream() override {
        if (destroyed_) ++*destroyed_;
    }
    FoundObject* current() override { return index_ < objects_.size() ? objects_[index_] : nullptr; }
    FoundObject* next() override {
        // The index stops at the size, so reading on past the end keeps answering null.
        if (index_ < objects_.size()) ++index_;
        return current();
    }

private:
    std::vector<FoundObject*> objects_;
    std::size_t index_ = 0;
    int* destroyed_;
};

// Starts a test with an empty pool and a map window in place, and takes the window and the current
// map away again afterwards.
class FoundObjectStreamsTest : public ::testing::Test {
protected:
    // Objects taken from the pool and not given back.
    static std::size_t handedOut() {
        // The pool is one instance for the whole process, so this counts the objects of every
        // stream alive, not of one. It drops by one when a stream releases the loser of a
        // duplicate pair.
        const SharedObjectList& pool = SharedObjectList::instance();
        return pool.size() - pool.freeCount();
    }
    FoundObjectStreamsTest() {
        os::Thread::isMainThread();
        SharedObjectList::instance().clear();
        app.setMapWindow(&window);
    }
    ~FoundObjectStreamsTest() override {
        // `window` is declared after `app` and so is destroyed first; the application must let go
        // of the pointer before that.
        app.setMapWindow(nullptr);
        // A test may have made a map on its own stack the current one. That map is gone by now,
        // and the next test must not find a pointer to it.
        Map::setCurrentMap(nullptr);
    }

    // A resolved object standing for one point, placed at that point.
    static FoundObject* found(const char16_t* key, os::Point at, std::uint8_t priority = 0,
                              std::uint32_t group = 0, const char16_t* second = u"") {
        // The object comes from the pool and belongs to whichever stream the caller pushes it
        // into.
        FoundObject* object = FoundObject::acquire();
        ObjectInfo item;
        item.read.keyText = key;
        item.position = at;
        // A corner equal to the centre makes the bounds a single point, so the gap between two
        // such objects is simply the distance between their positions.
        item.read.boundsCorner = at;
        item.read.priority = priority;
        item.read.detail.secondText = second;
        // Setting the record marks the object as resolved, so the orders can read it without a
        // current map.
        FoundObject::setInfo(*object, item);
        // The orders compare this tag as the group, before they look at any text.
        object->tag = group;
        object->position = at;
        return object;
    }

    // Reads the stream to its end and gives "key/priority" for each object, such as "12/7". The
    // priority shows which of two duplicates survived. Keys are narrowed to char, so they must be
    // ASCII.
    static std::vector<std::string> keys(FoundObjectIterator& stream) {
        std::vector<std::string> out;
        for (FoundObject* o = stream.current(); o != nullptr; o = stream.next()) {
            std::string key;
            for (char16_t c : std::u16string(FoundObject::info(*o).read.keyText.c_str()))
                key += static_cast<char>(c);
            out.push_back(key + "/" + std::to_string(FoundObject::info(*o).read.priority));
        }
        return out;
    }

    ViewApp app;
    CenteredWindow window;
};

TEST_F(FoundObjectStreamsTest, ResultsOfOneTextUnder200MetresApartAreOneAndOthersComeNearestTheViewFirst) {
    // Metres per map unit at the equator: 0.0186614; a gap in y only, so no
    // latitude scaling enters.  10690 units are 199.49 m, 10691 are 199.51 m.
    struct Case {
        std::int32_t gap;
        std::int32_t viewY;
        std::vector<std::string> expected;
    };
    // The gap is rounded before it is compared with 200: 199.49 m becomes 199 and merges, 199.51 m
    // becomes 200 and does not. Where two results remain, a view at y = -50000 is nearer the
    // object at y = 0, so "12/3" leads; at y = 50000 the other one leads.
    const Case cases[] = {
        {8040, 0, {"12/7"}},
        {10690, 0, {"12/7"}},
        {10691, -50000, {"12/3", "12/7"}},
        {10691, 50000, {"12/7", "12/3"}},
        {13400, -50000, {"12/3", "12/7"}},
        {13400, 50000, {"12/7", "12/3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        window.center = os::Point{0, c.viewY};
        // Created anew for each case: as the last stream it empties the pool when it goes, so the
        // count of objects handed out starts again from zero.
        SortedFoundObjectStream stream(1, TextOrder::plain());
        FoundObject* lower = found(u"12", {1000, 0}, 3);
        FoundObject* upper = found(u"12", {1000, c.gap}, 7);
        stream.push(upper);
        stream.push(lower);
        EXPECT_EQ(keys(stream), c.expected);
        if (c.expected.size() == 1) {
            // The survivor covers both: centred between them, reaching the
            // lower one; the other is back in the pool.
            const ObjectInfo& kept = FoundObject::info(*upper);
            EXPECT_EQ(upper->position, (os::Point{1000, c.gap / 2}));
            EXPECT_EQ(kept.position, upper->position);
            // Bounds are rebuilt from centre and corner. For a gap of 8040 the centre is y = 4020
            // and the corner y = 0, so they reach from 0 to 8040.
            const os::Rect bounds = foundObjectBounds(kept);
            EXPECT_EQ(bounds, (os::Rect{1000, 0, 1000, 2 * (c.gap / 2)}));
            EXPECT_EQ(handedOut(), 1u);
        }
    }
}

TEST_F(FoundObjectStreamsTest, DistanceOfBoundsIsRoundedToWholeMetres) {
    const struct {
        std::int32_t gap;
        float metres;
    } cases[] = {{0, 0.0f}, {8040, 150.0f}, {10690, 199.0f}, {10691, 200.0f}, {13400, 250.0f}};
    for (const auto& c : cases) {
        // The rectangles are also 2 units apart in x (3 to 5), about 0.04 m, too little to change
        // the rounded result.
        EXPECT_EQ(foundObjectDistance(os::Rect{5, 0, 9, 0}, os::Rect{0, c.gap, 3, c.gap}), c.metres) << c.gap;
    }
    // The corner below and left of the centre spans a rectangle centred on
    // it; a hostile corner far away must not overflow.
    ObjectInfo item;
    item.position = os::Point{100, 200};
    item.read.boundsCorner = os::Point{90, 150};
    EXPECT_EQ(foundObjectBounds(item), (os::Rect{90, 150, 110, 250}));
    // The half width is 1000 while the centre is 5 below the largest value, so the right edge has
    // to stop at INT32_MAX instead of wrapping round. In y the corner equals the centre and the
    // height stays 0.
    item.position = os::Point{INT32_MAX - 5, INT32_MIN + 5};
    item.read.boundsCorner = os::Point{INT32_MAX - 1005, INT32_MIN + 5};
    EXPECT_EQ(foundObjectBounds(item), (os::Rect{INT32_MAX - 1005, INT32_MIN + 5, INT32_MAX, INT32_MIN + 5}));
}

TEST_F(FoundObjectStreamsTest, TextOrderMergesEqualTextsOfOtherPriorityAndOrdersEqualPriorityBySecondText) {
    SortedFoundObjectStream byPriority(0, TextOrder::plain());
    byPriority.push(found(u"Inn", {0, 0}, 1));
    // Some 16.8 km from the first one: for kind 0 the distance does not matter, just the differing
    // priority.
    byPriority.push(found(u"Inn", {900000, 0}, 2));
    EXPECT_EQ(keys(byPriority), (std::vector<std::string>{"Inn/2"}));

    SortedFoundObjectStream bySecond(0, TextOrder::plain());
    FoundObject* b = found(u"Inn", {0, 0}, 4, 0, u"b");
    FoundObject* a = found(u"Inn", {0, 0}, 4, 0, u"a");
    // Pushed in the wrong order, so that the second text has to decide: the priorities are equal
    // and the two must not merge.
    bySecond.push(b);
    bySecond.push(a);
    EXPECT_EQ(bySecond.current(), a);
    EXPECT_EQ(bySecond.next(), b);
    EXPECT_EQ(bySecond.next(), nullptr);
    EXPECT_EQ(bySecond.next(), nullptr);
}

TEST_F(FoundObjectStreamsTest, GroupsComeFirstThenTheTextOrder) {
    SortedFoundObjectStream stream(0, TextOrder::natural());
    stream.push(found(u"A", {0, 0}, 0, 2));
    stream.push(found(u"10", {0, 0}, 0, 1));
    stream.push(found(u"9a", {0, 0}, 0, 1));
    stream.push(found(u"9", {0, 0}, 0, 1));
    // The largest group value must come last; compared as a signed number it would be -1 and come
    // first.
    stream.push(found(u"Z", {0, 0}, 0, 0xFFFFFFFFu));
    // Equal as numbers: one result from two sources, the higher priority kept.
    stream.push(found(u"009", {0, 0}, 1, 1));
    EXPECT_EQ(keys(stream), (std::vector<std::string>{"009/1", "9a/0", "10/0", "A/0", "Z/0"}));

    const struct {
        const char16_t* a;
        const char16_t* b;
        int sign;
    } natural[] = {{u"9", u"10", -1},
                   {u"12b", u"12a", 1},
                   {u"", u"1", -1},
                   {u"x2y", u"x10", -1},
                   {u"07", u"7", 0},
                   {u"a", u"B", 1},
                   {u"99999999999999999999", u"100000000000000000000", -1}};
    // Just the sign of the result is promised, so it is reduced to -1, 0 or 1. The last pair has
    // 20 and 21 digits, more than 64 bits hold, so digit runs cannot be compared by converting
    // them to an integer. A failure prints the index of the pair.
    for (const auto& c : natural) {
        const int r = TextOrder::natural().compare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << &c - natural;
    }
}

TEST_F(FoundObjectStreamsTest, APushAfterReadingSortsTheNewObjectInAndNeverHandsOutAReleasedOne) {
    SortedFoundObjectStream stream(1, TextOrder::plain());
    FoundObject* weak = found(u"5", {0, 0}, 1);
    // 100 units are about 2 m, so the two merge and `weak` goes back to the pool at the first
    // read.
    FoundObject* strong = found(u"5", {0, 100}, 2);
    stream.push(weak);
    stream.push(strong);
    EXPECT_EQ(stream.current(), strong);
    EXPECT_EQ(stream.next(), nullptr);
    FoundObject* early = found(u"3", {0, 0});
    // The list already read to its end must start over from the smallest key. `weak` must have
    // left the list by now: the size at the end is 2, not 3.
    stream.push(early);
    EXPECT_EQ(stream.current(), early);
    EXPECT_EQ(stream.next(), strong);
    EXPECT_EQ(stream.next(), nullptr);
    EXPECT_EQ(stream.size(), 2u);
}

// Makes reading an unresolved object's record fail, which the orders answer with "before"
// whichever way round they are asked.
class ThrowingMap final : public testing::TestMap {
public:
    ThrowingMap() : TestMap(MapFileLocation{}) {}
    bool resolveObjectInfo(FoundObject&) override { throw os::IOException(u"damaged"); }
};

// Such answers contradict each other (p before q and q before p), and near-by merging is not
// transitive either: of three results in a row 150 m apart, the outer two are 300 m apart. Sorting
// must still end, without losing an object or handing one out twice.
TEST_F(FoundObjectStreamsTest, SortingSurvivesComparisonsThatThrowAndOrdersThatAreNotConsistent) {
    ThrowingMap map;
    Map::setCurrentMap(&map);
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 random(45);
    for (std::int32_t kind : {0, 1}) {
        SortedFoundObjectStream stream(kind, TextOrder::natural());
        std::set<FoundObject*> pushed;
        for (int i = 0; i < 200; ++i) {
            FoundObject* object = nullptr;
            if (random() % 5 == 0) {
                // Unresolved: every look at its record throws.
                object = FoundObject::acquire();
                object->tag = random() % 3;
            } else {
                const std::u16string key(1, static_cast<char16_t>(u'0' + random() % 4));
                object = found(key.c_str(), {0, static_cast<std::int32_t>(random() % 40000)},
                               static_cast<std::uint8_t>(random() % 3), random() % 3);
            }
            pushed.insert(object);
            stream.push(object);
        }
        std::set<FoundObject*> delivered;
        for (FoundObject* o = stream.current(); o != nullptr; o = stream.next()) {
            EXPECT_TRUE(pushed.count(o));
            EXPECT_TRUE(delivered.insert(o).second);
        }
        // Whatever was not delivered must have been released as a duplicate; an object dropped
        // without release would make the left side larger.
        EXPECT_EQ(handedOut(), delivered.size());
        SharedObjectList::instance().clear();
    }
}

TEST_F(FoundObjectStreamsTest, MergedStreamDeliversEachResultOnceInOrderKeepingTheHigherPriority) {
    int destroyed = 0;
    MergedFoundObjectStream merged(TextOrder::plain(), 0);
    // The first stream ends with the duplicate that loses, so that it goes
    // while a later stream is being looked at.
    merged.add(new ListStream({found(u"A", {0, 0}, 1)}, &destroyed));
    merged.add(
        new ListStream({found(u"B", {0, 0}), found(u"C", {0, 0}, 3), found(u"E", {0, 0})}, &destroyed));
    merged.add(new ListStream({found(u"A", {0, 0}, 5), found(u"C", {0, 0}, 2), found(u"D", {0, 0}),
                               found(u"F", {0, 0})},
                              &destroyed));
    merged.add(nullptr);
    merged.setTag(1031);
    // A/1 loses to A/5 from a later stream, and C/2 to C/3 from an earlier one, so the priority
    // decides and not the order of the streams.
    EXPECT_EQ(keys(merged), (std::vector<std::string>{"A/5", "B/0", "C/3", "D/0", "E/0", "F/0"}));
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(merged.streamCount(), 0u);
    EXPECT_EQ(merged.next(), nullptr);
    EXPECT_EQ(merged.tag(), 1031);
    // Eight taken, the two losing duplicates given back.
    EXPECT_EQ(handedOut(), 8u - 2u);
}

TEST_F(FoundObjectStreamsTest, MergedStreamOverSortedStreamsAndEmptyOnes) {
    int destroyed = 0;
    auto* first = new SortedFoundObjectStream(0, TextOrder::plain());
    // Equal keys here also have equal priority and an empty second text, so the tie-break finds no
    // difference and A and C, each present in two streams, come out once.
    for (const char16_t* k : {u"E", u"A", u"C"}) first->push(found(k, {0, 0}));
    auto* second = new SortedFoundObjectStream(0, TextOrder::plain());
    for (const char16_t* k : {u"F", u"C", u"B"}) second->push(found(k, {0, 0}));
    auto* third = new SortedFoundObjectStream(0, TextOrder::plain());
    for (const char16_t* k : {u"D", u"A"}) third->push(found(k, {0, 0}));
    MergedFoundObjectStream merged(TextOrder::plain(), 0);
    merged.add(new ListStream({}, &destroyed));
    merged.add(first);
    merged.add(new ListStream({}, &destroyed));
    merged.add(second);
    merged.add(third);
    EXPECT_EQ(keys(merged), (std::vector<std::string>{"A/0", "B/0", "C/0", "D/0", "E/0", "F/0"}));
    EXPECT_EQ(destroyed, 2);
    // Eight taken, the two duplicates given back.
    EXPECT_EQ(handedOut(), 8u - 2u);
}

TEST_F(FoundObjectStreamsTest, ConcatStreamJoinsItsStreamsAndDropsEachOnceExhausted) {
    int destroyed = 0;
    ConcatFoundObjectStream joined;
    // Reading while there is no stream yet must not mark the list as finished: streams added later
    // are still delivered.
    EXPECT_EQ(joined.current(), nullptr);
    FoundObject* one = found(u"1", {0, 0});
    FoundObject* two = found(u"2", {0, 0});
    FoundObject* three = found(u"3", {0, 0});
    joined.add(new ListStream({}, &destroyed));
    joined.add(new ListStream({one, two}, &destroyed));
    joined.add(nullptr);
    joined.add(new ListStream({}, &destroyed));
    joined.add(new ListStream({three}, &destroyed));
    joined.setTag(7);
    EXPECT_EQ(joined.current(), one);
    EXPECT_EQ(joined.current(), one);
    // Looking for the first object has already destroyed the empty stream in front; asking again
    // does not move on.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(joined.next(), two);
    EXPECT_EQ(joined.next(), three);
    // Getting from `two` to `three` ends the stream of two and passes the second empty one, so
    // both are gone. The last stream goes with the next call, which finds it exhausted.
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(joined.next(), nullptr);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(joined.next(), nullptr);
    EXPECT_EQ(joined.tag(), 7);
}

TEST_F(FoundObjectStreamsTest, TheLastStreamToGoEmptiesThePool) {
    auto outer = std::make_unique<SortedFoundObjectStream>(0, TextOrder::plain());
    FoundObject* kept = found(u"kept", {0, 0});
    outer->push(kept);
    {
        // These streams, and those they own, come and go as users of the pool while `outer`
        // remains one, so the pool must not be emptied at the end of the block.
        MergedFoundObjectStream merged(TextOrder::plain(), 1);
        merged.add(new SortedFoundObjectStream(1, TextOrder::plain()));
        ConcatFoundObjectStream joined;
        joined.add(new SortedFoundObjectStream(0, TextOrder::plain()));
    }
    // Still held by the outer stream: its object is alive.
    EXPECT_EQ(FoundObject::info(*outer->current()).read.keyText, os::String(u"kept"));
    // Now the number of users falls to zero, and the pool gives up its objects, `kept` included.
    outer.reset();
    EXPECT_EQ(SharedObjectList::instance().size(), 0u);
    EXPECT_EQ(SharedObjectList::instance().userCount(), 0u);
}

}  // namespace
}  // namespace map
