// The routestore_fuzz corpus, payloads made by the store's own writer: a
// cleared route, routes of two and three targets with shapes and names, and
// the stores the reader ignores or refuses (an older version, another
// letter, an expired time, counts beyond the payload, a cut record).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "guidance/manager/RouteStore.h"
#include "guidance/route/RoutePoint.h"
#include "map/testing/FuzzSeeds.h"

namespace guidance {
namespace {

using SeedBytes = std::vector<std::uint8_t>;

// The fuzz target reads at this time.
constexpr std::uint64_t kSeedNow = 1798459200;

SeedBytes writtenSeed(std::uint64_t writtenAt, const app::RoutePlanPoint* start,
                      const std::vector<const RoutePoint*>& targets) {
    os::CBufferOutputStream out(64);
    writeRouteStorePayload(out, writtenAt, start, targets);
    return SeedBytes(out.bytes().begin(), out.bytes().end());
}

app::RoutePlanPoint seedPoint(std::int32_t x, std::int32_t y, const char16_t* name) {
    app::RoutePlanPoint point(os::Point{x, y}, os::String(name));
    point.type = 4;
    point.tag = 12;
    return point;
}

SeedBytes changedSeed(SeedBytes bytes, std::size_t offset, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

TEST(RouteStoreFuzzSeeds, CommittedSeedsAreWhatTheWriterMakes) {
    const app::RoutePlanPoint start = seedPoint(1000, -2000, u"Start");
    app::RoutePlanPoint shaped = seedPoint(-400000, 900000, u"Lake");
    shaped.candidates.pushBack(os::Point{-400100, 900100});
    shaped.candidates.pushBack(os::Point{-399900, 899900});
    const PlanRoutePoint a(shaped);
    const PlanRoutePoint b(seedPoint(50000, 60000, u""));
    const PlanRoutePoint c(seedPoint(-1073741824, 1073741823, u"Edge"));
    RoutePoint built;
    built.setFlags(RoutePoint::kBuilt);

    const SeedBytes two = writtenSeed(kSeedNow, &start, {&a, &built, &b});
    const SeedBytes three = writtenSeed(kSeedNow - 3600, &start, {&a, &b, &c});
    // Offsets: 13 the record count, 26 the start's shape count, 30 its
    // name length.
    SeedBytes cut = three;
    cut.resize(cut.size() - 5);
    const map::testing::FuzzSeeds seeds = {
        {"cleared", writtenSeed(kSeedNow, nullptr, {})},
        {"two_targets", two},
        {"three_targets", three},
        {"start_only", writtenSeed(kSeedNow, &start, {&built})},
        {"expired", writtenSeed(kSeedNow - 7 * 3600, &start, {&a, &b})},
        {"version_4", changedSeed(two, 1, '4', 1)},
        {"letter_x", changedSeed(two, 0, 'X', 1)},
        {"longer_header", changedSeed(two, 2, 14, 1)},
        {"extra_and_strings", changedSeed(changedSeed(three, 3, 4, 1), 4, 2, 1)},
        {"record_count_too_big", changedSeed(two, 13, 0x7FFFFFFF, 4)},
        {"shape_count_negative", changedSeed(two, 26, 0xFFFFFFFF, 4)},
        {"name_too_long", changedSeed(two, 30, 0x40000000, 4)},
        {"every_tag_bit", changedSeed(three, 17, 0x7F, 1)},
        {"cut_record", cut},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "routestore_fuzz", seeds);
}

}  // namespace
}  // namespace guidance
