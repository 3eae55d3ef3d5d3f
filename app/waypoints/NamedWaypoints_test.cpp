/*
 * Checks findNamedWaypoint against a list held in memory: which waypoint it returns, and what the
 * user is told when it returns none. A table of lists and names covers the matching rules; two
 * further tests cover the wording of the message and when it is left out. Each test passes in a
 * box that records the texts, so the result and its side effect are checked together.
 */
#include "app/waypoints/NamedWaypoints.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/testing/Printers.h"

namespace app {
namespace {

struct FakeWaypoint {
    // Not owned: the tests pass string literals, which outlive the list.
    const char16_t* name;
    bool removed;
    os::Point position;
};

class FakeWaypoints final : public WaypointList {
public:
    explicit FakeWaypoints(std::vector<FakeWaypoint> points) : points_(std::move(points)) {}
    std::int32_t waypointCount() const override { return static_cast<std::int32_t>(points_.size()); }
    // The index is not checked, here or in the two methods below: it must lie in 0 to
    // waypointCount() - 1.
    bool isRemoved(std::int32_t i) const override { return points_[i].removed; }
    os::Point position(std::int32_t i) const override { return points_[i].position; }
    os::String displayName(std::int32_t i) const override { return points_[i].name; }

private:
    std::vector<FakeWaypoint> points_;
};

class RecordingInfoBox final : public InfoBox {
public:
    void showInfoBox(const os::String& text) override { shown.push_back(text); }
    std::vector<os::String> shown;
};

TEST(NamedWaypoints, TheFirstLiveWaypointOfExactlyThatNameIsTheTarget) {
    const struct {
        const char* what;
        std::vector<FakeWaypoint> points;
        const char16_t* name;
        // When false, position is not compared, so those rows leave it empty.
        bool found;
        os::Point position;
    } cases[] = {
        // A stored "Home" and the special home waypoint: the earlier in the list wins.
        {"first in list order",
         {{u"Shop", false, {1, 1}}, {u"Home", false, {10, 20}}, {u"Home", false, {30, 40}}},
         u"Home",
         true,
         {10, 20}},
        {"removed ones are skipped",
         {{u"Work", true, {5, 5}}, {u"Work", false, {-7, 8}}},
         u"Work",
         true,
         {-7, 8}},
        {"letter case counts", {{u"home", false, {1, 2}}, {u"HOME", false, {3, 4}}}, u"Home", false, {}},
        {"no partial names", {{u"Home 2", false, {1, 2}}, {u"Hom", false, {3, 4}}}, u"Home", false, {}},
        {"an empty store", {}, u"Work", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWaypoints waypoints(c.points);
        RecordingInfoBox box;
        const auto target = findNamedWaypoint(&waypoints, c.name, u"Go", box);
        // A mismatch ends the test here, so target is not dereferenced below while it is empty.
        ASSERT_EQ(c.found, target.has_value());
        if (c.found) {
            EXPECT_EQ(c.position, target->position);
            EXPECT_EQ(os::String(c.name), target->name);
            EXPECT_TRUE(box.shown.empty());
        } else {
            ASSERT_EQ(1u, box.shown.size());
        }
    }
}

TEST(NamedWaypoints, AMissingWaypointIsExplainedWithTheFunctionFirstAndTheNameSecond) {
    // The only Work is removed, so it counts as missing.
    FakeWaypoints waypoints({{u"Work", true, {5, 5}}});
    RecordingInfoBox box;
    EXPECT_FALSE(findNamedWaypoint(&waypoints, u"Work", u"Go to work", box));
    ASSERT_EQ(1u, box.shown.size());
    EXPECT_EQ(os::String(u"To use a function 'Go to work', create a waypoint with a name 'Work'."),
              box.shown[0]);
}

TEST(NamedWaypoints, WithoutAFunctionTextNothingIsShown) {
    RecordingInfoBox box;
    FakeWaypoints waypoints({{u"home", false, {1, 2}}});
    EXPECT_FALSE(findNamedWaypoint(&waypoints, u"Home", u"", box));
    EXPECT_FALSE(findNamedWaypoint(nullptr, u"Home", u"", box));
    EXPECT_TRUE(box.shown.empty());
    // No store at all still tells the user.
    EXPECT_FALSE(findNamedWaypoint(nullptr, u"Home", u"Go home", box));
    // The two silent calls used this same box, so a count of 1 comes from the last call alone.
    EXPECT_EQ(1u, box.shown.size());
}

}  // namespace
}  // namespace app
