// Attribute dictionaries come from map files: whatever the area holds,
// opening it, decoding its turn tables (through the cache and again from it)
// and reading codes and slots must end in tables, the map format error or
// the bit readers' IO error, never a crash, an endless pass or an unbounded
// allocation.
//
// Input: a 2-byte prefix, then the map bytes.
//   byte 0   the cache's byte budget in units of 8 (0: the usual 18,432)
//   byte 1   the area's offset in the map bytes (low 2 bits)
#include <cstddef>
#include <cstdint>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/sections/AttributeDictionary.h"
#include "map/testing/BorrowedSource.h"

namespace {

constexpr std::size_t kPrefix = 2;
// A table may hold 65,025 cells: a few dozen keep a run short.
constexpr std::uint32_t kCodes = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefix) return 0;
    const std::uint32_t budget = data[0] == 0 ? map::AttributeDictionary::kCacheBytes : data[0] * 8u;
    const std::uint64_t offset = data[1] & 3;
    map::testing::BorrowedSource source(data + kPrefix, size - kPrefix);
    try {
        map::AttributeDictionary dictionary(source, offset, map::AttributeDictionary::kCacheEntries, budget);
        map::TurnTable table;
        for (int pass = 0; pass < 2; ++pass) {
            for (std::uint32_t code = 0; code < kCodes && code < dictionary.entryCount(); ++code) {
                try {
                    dictionary.turnTable(code, table);
                    for (std::uint32_t r = 0; r < table.rows; ++r)
                        for (std::uint32_t c = 0; c < table.columns; ++c) (void)table.turnCode(r, c);
                } catch (const map::MapFormatException&) {
                } catch (const os::IOException&) {
                }
            }
        }
        // Codes and slots of records: the input itself stands for them.
        os::CMemoryInputStream records(data, static_cast<std::uint32_t>(size));
        os::BitReader bits = os::BitReader::BitReaderAt(records, 0, 0);
        for (int i = 0; i < 64; ++i) {
            (void)dictionary.readCode(bits);
            (void)dictionary.readSlot(bits);
        }
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
    return 0;
}
