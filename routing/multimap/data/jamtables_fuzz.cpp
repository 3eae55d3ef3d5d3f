// Jam table files come from the disk, where a crash or a damaged card may
// have left anything: reading an element level pair or a jam store record
// must give a sound table or the program's I/O error, never a crash, an
// endless pass or an unbounded allocation.
//
// Input: a mode byte.  Mode bit 0 clear: a 32-bit little-endian length n,
// then n bytes of index file and the rest as the data file.  Set: the rest
// is a jam store session record of a routing table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "routing/multimap/data/JamTables.h"

namespace {

using routing::multimap::ElementLevelTable;
using routing::multimap::JamLevelFiles;
using routing::multimap::RoutingJamTable;

void fuzzJamPair(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return;
    std::size_t split = std::size_t{data[0]} | std::size_t{data[1]} << 8 | std::size_t{data[2]} << 16 |
                        std::size_t{data[3]} << 24;
    data += 4;
    size -= 4;
    if (split > size) split = size;
    os::CMemoryInputStream index(data, static_cast<std::uint32_t>(split));
    os::CMemoryInputStream levels(data + split, static_cast<std::uint32_t>(size - split));
    try {
        const ElementLevelTable table = JamLevelFiles::read(index, levels);
        if (std::size_t{table.size()} * 4 + JamLevelFiles::kHeaderSize != split) std::abort();
        for (std::size_t i = 0; i < table.entries().size(); ++i) {
            if (table.entries()[i].second == 0) std::abort();
            if (i > 0 && table.entries()[i - 1].first >= table.entries()[i].first) std::abort();
            std::uint8_t level = 0;
            if (!table.find(table.entries()[i].first, level) || level != table.entries()[i].second)
                std::abort();
        }
    } catch (const os::IOException&) {
    }
}

void fuzzJamRecord(const std::uint8_t* data, std::size_t size) {
    os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
    os::DataReader reader(in);
    RoutingJamTable table;
    try {
        table.read(reader);
    } catch (const os::IOException&) {
        return;
    }
    // What was read writes and reads back the same.
    os::CBufferOutputStream out(64);
    os::DataWriter writer(out);
    table.write(writer);
    const auto& bytes = out.bytes();
    const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    os::CMemoryInputStream again(copy.data(), static_cast<std::uint32_t>(copy.size()));
    os::DataReader backReader(again);
    RoutingJamTable back;
    back.read(backReader);
    if (back.levels() != table.levels() || back.mapNumber() != table.mapNumber()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    if ((data[0] & 1) == 0)
        fuzzJamPair(data + 1, size - 1);
    else
        fuzzJamRecord(data + 1, size - 1);
    return 0;
}
