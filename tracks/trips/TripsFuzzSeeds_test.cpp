// The trips_fuzz corpus, written by the store's own writers: trips lists of
// none, one and several trips (long and non-ASCII names, a trip in
// progress with its start only), the trip in progress alone, and the broken
// files the readers refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/testing/FuzzSeeds.h"
#include "tracks/trips/TripManager.h"

namespace tracks {
namespace {

// Builds trips from constants, turns them into file images with TripManager's writers and compares
// the named images with the committed corpus. seedTrip makes the records, listBytes and
// activeBytes serialise them, and tripsFuzzSeeds names the results, damaging some copies byte by
// byte after writing. The inputs use neither the clock nor a random source, so a difference points
// to a changed seed or a changed written form.
TripRecord seedTrip(std::int32_t start, std::uint32_t points, const char16_t* name) {
    TripRecord r;
    for (std::uint32_t i = 0; i < points; ++i) {
        TripPoint p;
        p.time = start + static_cast<std::int32_t>(i) * 600;
        p.x = 0x0D8A1234 + static_cast<std::int32_t>(i) * 5000;
        p.y = 0x21C40000 - static_cast<std::int32_t>(i) * 3000;
        p.name = i == 0 ? name : u"";
        r.points.push_back(p);
    }
    // The name derives from the first point, and front() needs one, so a trip of no points keeps
    // its default name.
    if (!r.points.empty()) r.streamFileName = TripRecord::streamNameFor(r.points.front());
    r.distance = points * 1000;
    r.averageSpeed = 37;
    r.bounds = os::Rect(0x0D8A1234, 0x21C40000 - 3000, 0x0D8A1234 + 5000, 0x21C40000);
    // The single-point seed, used as a trip in progress, stays hidden.
    r.visible = points > 1;
    return r;
}

std::vector<std::uint8_t> listBytes(const std::vector<TripRecord>& trips) {
    os::CBufferOutputStream out(256);
    TripManager::writeTrips(out, trips);
    return std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end());
}

std::vector<std::uint8_t> activeBytes(const TripRecord& trip) {
    os::CBufferOutputStream out(256);
    TripManager::writeActiveTrip(out, trip);
    return std::vector<std::uint8_t>(out.bytes().begin(), out.bytes().end());
}

map::testing::FuzzSeeds tripsFuzzSeeds() {
    map::testing::FuzzSeeds seeds;
    const std::u16string longName(300, u'\u0436');
    const std::vector<TripRecord> three = {seedTrip(1780003000, 2, u"Budapest, Andr\u00e1ssy \u00fat"),
                                           seedTrip(1780002000, 3, longName.c_str()),
                                           seedTrip(1780001000, 2, u"")};
    seeds.emplace_back("list_empty", listBytes({}));
    seeds.emplace_back("list_one", listBytes({three[0]}));
    seeds.emplace_back("list_three", listBytes(three));
    seeds.emplace_back("active_started", activeBytes(seedTrip(1780004000, 1, u"Start")));
    seeds.emplace_back("active_no_points", activeBytes(seedTrip(1780004000, 0, u"")));
    std::vector<std::uint8_t> version2 = listBytes({three[0]});
    version2[0] = 2;
    seeds.emplace_back("list_version_2", version2);
    std::vector<std::uint8_t> cut = listBytes(three);
    // The count in front still says three, but the bytes run out before the last trip ends.
    cut.resize(cut.size() - 5);
    seeds.emplace_back("list_cut", cut);
    std::vector<std::uint8_t> overcount = listBytes({three[0]});
    // The count of one is stored low byte first from offset 4: 01 00 00 00 becomes FF 00 00 7F, or
    // 2130706687, still positive as a signed number.
    overcount[4] = 0xFF;
    overcount[7] = 0x7F;
    seeds.emplace_back("list_count_huge", overcount);
    return seeds;
}

TEST(TripsFuzzSeeds, CorpusIsTheStoresFiles) {
    map::testing::expectCommittedFuzzSeeds(__FILE__, "trips_fuzz", tripsFuzzSeeds());
}

}  // namespace
}  // namespace tracks
