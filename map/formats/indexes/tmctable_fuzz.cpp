// Traffic location tables come from map and atlas files: any bytes must give
// lookups, a refused header or a stream error, never a read outside the
// data or a runaway allocation.
//
// Input: the table section itself.  Every lookup runs for a few keys and
// codes around the table's own first and last codes, with the flag bytes
// 0, 1 and 2, on the table and on a copy of it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/indexes/TmcLocationTable.h"
#include "map/testing/BorrowedSource.h"

namespace {

void lookups(map::TmcLocationTable& table) {
    const std::uint32_t first = table.firstCode();
    const std::uint32_t last = table.lastCode();
    const std::uint32_t numbers[] = {0, 1, 7, first, first + 1, last, last + 1, 0xFFFF, 0xFFFFFFFF};
    std::vector<map::TmcCode> codes;
    std::vector<std::uint32_t> lists;
    for (std::uint32_t number : numbers) {
        table.findLinkedCodes(number, codes);
        for (std::uint32_t flag = 0; flag < 3; ++flag) {
            const std::uint32_t code = (number & 0xFFFF) | flag << 16;
            try {
                table.findDigitLists(code, lists);
                std::int32_t xy[2];
                table.findPoint(code, xy);
            } catch (const os::IOException&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto table = os::RefPtr<map::TmcLocationTable>::adopt(new map::TmcLocationTable());
        table->open(std::make_unique<map::testing::BorrowedSource>(data, size));
        lookups(*table);
        os::RefPtr<map::TmcLocationTable> copy = map::TmcLocationTable::copy(*table);
        table = nullptr;
        lookups(*copy);
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
    return 0;
}
