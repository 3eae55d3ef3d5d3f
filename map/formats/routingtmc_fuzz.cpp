// A routing map's traffic location block comes from the map file: any bytes
// must give a block or none, and look-ups that stay inside the data.
//
// Input: the file; its first four bytes (little-endian) stand for header
// word 112, the block's position.  Both look-ups run for elements and
// codes around the table's own, in both directions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/system/Exception.h"
#include "map/formats/RoutingTmcIndex.h"
#include "map/testing/BorrowedSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t position =
        data[0] | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
    try {
        map::testing::BorrowedSource source(data, size);
        std::unique_ptr<map::RoutingTmcIndex> index = map::RoutingTmcIndex::openBlock(source, position);
        if (index == nullptr) return 0;
        const std::uint32_t first = index->table().firstCode();
        const std::uint32_t last = index->table().lastCode();
        std::vector<map::TmcCode> refs;
        std::vector<std::uint32_t> elements;
        for (std::uint32_t element : {0u, 1u, 2u, 7u, 255u, 0xFFFFFFFFu})
            index->locationsOfElement(element, refs);
        for (std::uint32_t code : {0u, first, first + 1, last, last + 1, 0xFFFFu}) {
            for (std::uint32_t direction : {0u, 1u}) {
                index->elementsOfLocation(static_cast<std::uint16_t>(code), direction, elements);
                std::int32_t xy[2];
                index->table().findPoint((code & 0xFFFF) | direction << 16, xy);
            }
        }
    } catch (const os::IOException&) {
    }
    return 0;
}
