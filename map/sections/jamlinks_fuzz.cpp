// Jam link tables come with map files: any bytes must give records and links
// or the map format error, never a crash, an endless walk or a huge
// allocation.
//
// Input: a 4-byte prefix, then the table bytes.
//   bytes 0-3  a key, edge id and bit position to ask about (little-endian)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/MapExceptions.h"
#include "map/sections/JamLinkTables.h"

namespace {

template <typename F>
void passOverDamage(F&& f) {
    try {
        f();
    } catch (const map::MapFormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t asked = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t{data[3]} << 24;
    os::CMemoryInputStream stream(data + 4, static_cast<std::uint32_t>(size - 4));
    passOverDamage([&] {
        map::JamLinkTableHolder holder(stream);
        for (std::uint32_t key : {0u, 1u, 2u, asked}) {
            passOverDamage([&] {
                std::vector<map::JamRecord> records;
                holder.recordsForKey(0, key, records);
                holder.recordsForKey(asked, key, records);
            });
            passOverDamage([&] {
                std::vector<std::uint32_t> links;
                holder.links(map::JamLinkRequest::forEdge(key), links);
                holder.links(map::JamLinkRequest::forEdge(key ^ 1), links);
            });
            passOverDamage([&] {
                map::JamRecord record;
                holder.record(key, record);
                std::vector<std::uint32_t> links;
                holder.links(map::JamLinkRequest::forRecord(record), links);
            });
        }
    });
    return 0;
}
