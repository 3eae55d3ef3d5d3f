// The datawpts_fuzz corpus: a first byte choosing the current (0) or older
// (1) file, then the file.  Files the store itself writes, longer records and
// more texts than it writes, the older form, a file without the CRC frame,
// and the damaged ones the reader refuses part way (type 223, a cut text).
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/SystemName.h"
#include "base/testing/TempFolder.h"
#include "map/testing/FuzzSeeds.h"
#include "tracks/waypoints/WaypointStore.h"

namespace tracks {
namespace {

using SeedBytes = std::vector<std::uint8_t>;

void seedU32(SeedBytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void seedText(SeedBytes& out, const std::u16string& text) {
    seedU32(out, static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

// Flags, doubled position, then filler up to the type bytes at 60 and 61 of
// a current record (or 28 and 29 of an older one), then the rest.
void seedRecord(SeedBytes& out, std::uint32_t size, std::uint32_t typeAt, std::uint8_t type,
                float proximity) {
    const std::size_t start = out.size();
    seedU32(out, 0);
    seedU32(out, 0x23456788u);
    seedU32(out, 0x0BCDEF00u);
    out.resize(start + size, 0);
    std::memcpy(out.data() + start + typeAt - 4, &proximity, 4);
    out[start + typeAt] = type;
    out[start + typeAt + 1] = 1;
}

SeedBytes seedFramed(const SeedBytes& payload) {
    SeedBytes out = {'C', 'R', 'C', '2'};
    out.insert(out.end(), payload.begin(), payload.end());
    seedU32(out, static_cast<std::uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size()))));
    return out;
}

SeedBytes withChoice(std::uint8_t older, const SeedBytes& file) {
    SeedBytes out{older};
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

// What the store writes for two waypoints, one with an alarm.
SeedBytes writtenByTheStore() {
    const os::testing::TempFolder folder("wptsseed");
    WaypointStoreEnvironment environment;
    environment.folder = os::Path(os::fromSystemName(folder.path().c_str()));
    environment.showError = [](const os::String&) {};
    WaypointStore store(environment);
    const os::DateTime time = os::DateTime::fromFields(2024, 5, 7, 10, 20, 30, 0, true);
    const os::String home(u"home"), shop(u"Shop \U0001F697, corner");
    store.create({-(1 << 30), 1 << 28}, time, 10, true, &home, nullptr, true)->proximity = 100;
    Waypoint* w = store.create({123456, -654321}, time, 0, false, &shop, &shop, true);
    w->notes = os::String(u"notes");
    w->flags |= Waypoint::kHasDepth;
    EXPECT_TRUE(store.save());
    std::ifstream in(folder.hostOf("DataWpts.02.bin"), std::ios::binary);
    return SeedBytes(std::istreambuf_iterator<char>(in), {});
}

TEST(WaypointsFuzzSeeds, CorpusMatchesWhatIsCommitted) {
    map::testing::FuzzSeeds seeds;
    const SeedBytes written = writtenByTheStore();
    ASSERT_GT(written.size(), 13u);
    seeds.emplace_back("written", withChoice(0, written));
    seeds.emplace_back("empty", withChoice(0, seedFramed({'W', '1', 2, 71, 4})));

    SeedBytes longer = {'W', '1', 2, 75, 6};
    for (int i = 0; i < 2; ++i) {
        seedRecord(longer, 75, 60, static_cast<std::uint8_t>(18 + i), 50);
        for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e", u"f"}) seedText(longer, t);
    }
    seeds.emplace_back("r75_t6", withChoice(0, seedFramed(longer)));

    SeedBytes damaged = {'W', '1', 2, 71, 4};
    seedRecord(damaged, 71, 60, 221, 0);
    for (int i = 0; i < 4; ++i) seedText(damaged, u"ok");
    SeedBytes untagged = damaged;
    seedRecord(damaged, 71, 60, 223, 0);
    for (int i = 0; i < 4; ++i) seedText(damaged, u"bad");
    seeds.emplace_back("type223", withChoice(0, seedFramed(damaged)));
    seeds.emplace_back("untagged", withChoice(0, untagged));
    SeedBytes cut = untagged;
    seedRecord(cut, 71, 60, 5, 0);
    seedU32(cut, 1000);
    seeds.emplace_back("cut_text", withChoice(0, seedFramed(cut)));

    SeedBytes older = {'W', '1', 2, 39, 4};
    seedRecord(older, 39, 28, 7, 200);
    for (const char16_t* t : {u"old", u"", u"", u"x"}) seedText(older, t);
    seeds.emplace_back("older", withChoice(1, seedFramed(older)));

    map::testing::expectCommittedFuzzSeeds(__FILE__, "datawpts_fuzz", seeds);
}

}  // namespace
}  // namespace tracks
