// The painter's link to the frame's drawn-object registry: objects drawn
// once per frame, culling off while they draw, and nothing at all without
// a registry.
#include "map/formats/DrawnObjectBinding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "map/formats/DrawnObjectRegistry.h"
#include "map/formats/MapDrawParams.h"
#include "map/testing/PlainRenderContext.h"

namespace map {
namespace {

std::string text(const os::Point3& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// Keeps each key with the exact point given, without snapping, and logs the calls that change a
// registry. isDrawn leaves no trace in the log, so an empty log means that nothing was registered
// or forgotten, not that nothing was asked. forgetCurrent only logs: the entry in drawn stays,
// even on erase.
class RecordingRegistry : public DrawnObjectRegistry {
public:
    bool isDrawn(std::uint32_t key, const os::Point3& at) override {
        return drawn.count({key, at.x, at.y, at.z}) != 0;
    }
    std::int32_t registerObject(std::uint32_t key, const os::Point3& at) override {
        drawn.insert({key, at.x, at.y, at.z});
        log.push_back("register " + std::to_string(key) + " at " + text(at));
        return answer;
    }
    void forgetCurrent(bool erase) override { log.push_back(erase ? "erase" : "forget"); }
    std::uint32_t gridShift() const override { return shift; }

    std::set<std::tuple<std::uint32_t, std::int32_t, std::int32_t, std::int32_t>> drawn;
    std::vector<std::string> log;
    // Not 0, so that keyPoint handing back this answer can be told from the 0 it returns when it
    // registers nothing.
    std::int32_t answer = 3;
    std::uint32_t shift = 4;
};

// Both answers are plain fields, so a test can change them between two calls on the binding.
class RegistryContext : public testing::PlainRenderContext {
public:
    bool labelMode() const override { return labels; }
    DrawnObjectRegistry* drawnObjects() override { return registry; }
    bool labels = false;
    DrawnObjectRegistry* registry = nullptr;
};

// Wires a binding to parameters, context and registry, the full chain that registry() follows. The
// links are addresses of sibling members, so a Fixture is built in place and not copied.
struct Fixture {
    Fixture() {
        ctx.registry = &registry;
        params.ctx = &ctx;
        params.visibilityMode = 4;
        binding.bind(&params);
    }
    RecordingRegistry registry;
    RegistryContext ctx;
    MapDrawParams params;
    DrawnObjectBinding binding;
};

TEST(DrawnObjectBinding, AnObjectIsDrawnOnceAFrameWithoutCulling) {
    Fixture f;
    // The centre is taken per axis and truncated toward zero: 21 / 2 gives 10 and -5 / 2 gives -2,
    // hence the point 5,10,-2 in the log.
    EXPECT_FALSE(f.binding.begin(7, os::Point3{0, 0, 0}, os::Point3{10, 21, -5}));
    EXPECT_EQ(f.registry.log, std::vector<std::string>{"register 7 at 5,10,-2"});
    EXPECT_EQ(f.params.visibilityMode, MapDrawParams::kNoCulling);
    EXPECT_EQ(f.binding.current(), &f.registry);
    f.binding.end();
    EXPECT_EQ(f.params.visibilityMode, 4);
    EXPECT_EQ(f.binding.current(), nullptr);
    EXPECT_EQ(f.registry.log.back(), "forget");

    // The next section holding the object: same key, same box centre.
    f.registry.log.clear();
    // The bounds differ from the first box but the middles agree: (2 + 8) / 2 = 5, (4 + 17) / 2 =
    // 10, (-1 - 3) / 2 = -2. The lookup goes by key and centre, so begin answers true.
    EXPECT_TRUE(f.binding.begin(7, os::Point3{2, 4, -1}, os::Point3{8, 17, -3}));
    EXPECT_TRUE(f.registry.log.empty());
    // begin returned before it touched the mode, so a skipped object needs no end().
    EXPECT_EQ(f.params.visibilityMode, 4);
    EXPECT_TRUE(f.binding.isDrawn(7, os::Point3{5, 10, -2}));
    EXPECT_TRUE(f.binding.lastResult());
    // Another object, or the same key elsewhere, is drawn.
    EXPECT_FALSE(f.binding.isDrawn(8, os::Point3{5, 10, -2}));
    EXPECT_FALSE(f.binding.lastResult());
    // A box of a single point is its own centre; key 7 has no record at 100,100,0, so it is drawn
    // and registered there as well.
    EXPECT_FALSE(f.binding.begin(7, os::Point3{100, 100, 0}, os::Point3{100, 100, 0}));
    f.binding.end();

    // A walk already without culling keeps it after the object.
    f.params.visibilityMode = MapDrawParams::kNoCulling;
    EXPECT_FALSE(f.binding.begin(9, os::Point3{}, os::Point3{}));
    f.binding.end();
    EXPECT_EQ(f.params.visibilityMode, MapDrawParams::kNoCulling);
}

TEST(DrawnObjectBinding, APassiveBindingRegistersNothingAndKeepsTheMode) {
    Fixture f;
    f.binding.setPassive(true);
    // The second round matters: had the first one registered the key, begin would now answer true.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(f.binding.begin(7, os::Point3{0, 0, 0}, os::Point3{10, 10, 0})) << round;
        EXPECT_EQ(f.binding.current(), &f.registry);
        EXPECT_EQ(f.params.visibilityMode, 4);
        f.binding.end();
        EXPECT_EQ(f.binding.current(), nullptr);
    }
    EXPECT_TRUE(f.registry.log.empty());
    EXPECT_TRUE(f.registry.drawn.empty());
}

TEST(DrawnObjectBinding, WithoutARegistryNothingIsRegisteredOrSkipped) {
    // Each row breaks the chain from binding to registry at one place, or sets label mode, and
    // leaves the other links intact.
    const struct {
        const char* what;
        bool bound;
        bool context;
        bool labels;
        bool registry;
    } cases[] = {
        {"no draw parameters", false, true, false, true},
        {"parameters without a context", true, false, false, true},
        {"a frame that only places labels", true, true, true, true},
        {"a context without a draw state", true, true, false, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        // 5,5,0 is the centre of the box given to begin below. With the key already recorded
        // there, isDrawn and begin would answer true if they reached this registry, so the false
        // answers prove that they did not.
        f.registry.drawn.insert({7, 5, 5, 0});
        f.ctx.labels = c.labels;
        if (!c.registry) f.ctx.registry = nullptr;
        if (!c.context) f.params.ctx = nullptr;
        if (!c.bound) f.binding.bind(nullptr);
        EXPECT_EQ(f.binding.registry(), nullptr) << c.what;
        EXPECT_FALSE(f.binding.isDrawn(7, os::Point3{5, 5, 0})) << c.what;
        EXPECT_FALSE(f.binding.begin(7, os::Point3{0, 0, 0}, os::Point3{10, 10, 0})) << c.what;
        EXPECT_EQ(f.binding.current(), nullptr) << c.what;
        // An end without a current registry changes nothing.
        f.params.visibilityMode = 6;
        f.binding.end();
        EXPECT_EQ(f.params.visibilityMode, 6) << c.what;
        EXPECT_TRUE(f.registry.log.empty()) << c.what;
    }
}

TEST(DrawnObjectBinding, AFrameThatPlacesLabelsStillUsesTheRegistryInUse) {
    Fixture f;
    EXPECT_FALSE(f.binding.begin(7, os::Point3{0, 0, 0}, os::Point3{10, 10, 0}));
    // Label mode comes on between begin and end. registry() returns current_ before it looks at
    // the context, so the open object keeps its registry.
    f.ctx.labels = true;
    EXPECT_EQ(f.binding.registry(), &f.registry);
    EXPECT_TRUE(f.binding.isDrawn(7, os::Point3{5, 5, 0}));
    f.binding.end();
    // Once end() has cleared current_, the context is asked again, and its label mode now gives
    // null.
    EXPECT_EQ(f.binding.registry(), nullptr);
}

TEST(DrawnObjectBinding, KeyPointsSnapToTheGridOrRegisterNow) {
    RecordingRegistry registry;
    // At shift 4 half a cell is 8 and is added before the shift down. So 8 becomes 16 / 16 = 1 and
    // snaps to 16, while 7 gives 15 and snaps to 0. Below zero the shift rounds down: -24 + 8 =
    // -16 gives -16, and -25 + 8 = -17 gives -32.
    const struct {
        const char* what;
        bool withRegistry;
        bool registerNow;
        std::uint32_t shift;
        os::Point3 in;
        os::Point3 out;
        std::int32_t result;
    } cases[] = {
        {"halves round up", true, false, 4, {8, 7, -8}, {16, 0, 0}, 0},
        {"negative coordinates", true, false, 4, {-9, -24, -25}, {-16, -16, -32}, 0},
        {"shift 0 keeps the point", true, false, 0, {-3, 5, 7}, {-3, 5, 7}, 0},
        {"shift 31", true, false, 31, {0x40000000, -0x40000000, 5}, {std::int32_t(0x80000000), 0, 0}, 0},
        {"a shift of 32 or more gives the origin", true, false, 32, {1000, -1000, 7}, {0, 0, 0}, 0},
        {"registering now answers the registry's result", true, true, 4, {9, 9, 9}, {9, 9, 9}, 3},
        {"no registry: the fallback point", false, false, 4, {9, 9, 9}, {1, 2, 3}, 0},
        {"no registry, register now: the fallback point", false, true, 4, {9, 9, 9}, {1, 2, 3}, 0},
    };
    for (const auto& c : cases) {
        registry.log.clear();
        registry.shift = c.shift;
        // The fallback 1,2,3 differs from the inputs of the rows without a registry, so an
        // untouched point would show up as a failure.
        const DrawnObjectKey record{c.withRegistry ? &registry : nullptr, c.registerNow, os::Point3{1, 2, 3}};
        // keyPoint writes through its reference, so each row works on a copy and c.in stays
        // available for the expected log text.
        os::Point3 p = c.in;
        EXPECT_EQ(DrawnObjectBinding::keyPoint(record, 11, p), c.result) << c.what;
        EXPECT_EQ(text(p), text(c.out)) << c.what;
        // Only a row with both a registry and registerNow may leave a log entry, and it carries
        // the point as it came in; snapping just reads the grid shift.
        const std::vector<std::string> expected =
            c.withRegistry && c.registerNow ? std::vector<std::string>{"register 11 at " + text(c.in)}
                                            : std::vector<std::string>{};
        EXPECT_EQ(registry.log, expected) << c.what;
    }
}

TEST(DrawnObjectBinding, ForgettingErasesOnlyARealKey) {
    RecordingRegistry registry;
    // Key 0 logs "forget" and key 5 logs "erase"; the third call has no registry and must return
    // without a call, so the log ends with two entries.
    DrawnObjectBinding::forget(DrawnObjectKey{&registry, false, {}}, 0);
    DrawnObjectBinding::forget(DrawnObjectKey{&registry, false, {}}, 5);
    DrawnObjectBinding::forget(DrawnObjectKey{nullptr, false, {}}, 5);
    EXPECT_EQ(registry.log, (std::vector<std::string>{"forget", "erase"}));
}

}  // namespace
}  // namespace map
