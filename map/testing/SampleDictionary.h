// The attribute dictionary the unit tests and the fuzz seeds are made from:
// four turn tables, 2 x 3 with extras, 0 x 3 (no cells), 1 x 1 with the
// largest turn code, 3 x 2 with repeated codes.  Encodings 0 and 1 hold
// 16-bit values only, so their widest extra is 0xFFFF.
#pragma once

#include <cstdint>

#include "mapwriter/AttributeDictionaryWriter.h"

namespace map::testing {

inline writer::AttributeDictionaryDescription sampleDictionary(std::uint32_t version,
                                                               std::uint32_t encoding) {
    writer::AttributeDictionaryDescription d;
    d.version = version;
    d.tableEncoding = encoding;
    const std::uint32_t wide = encoding == 2 ? 0xABCDEF : 0xFFFF;
    d.tables = {{2, 3, {0, 1, 2, 3, 4, 5}, {1, 2, 3, wide, 0, 7}},
                {0, 3, {}, {}},
                {1, 1, {255}, {9}},
                {3, 2, {5, 5, 1, 1, 0, 2}, {}}};
    d.slotValues = {3, 200, 7, 7};
    return d;
}

}  // namespace map::testing
