// Object type sets for tests, written as ranges of whole type codes.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "base/collections/Vector.h"
#include "map/formats/indexes/ObjectTypeSet.h"

namespace map::testing {

// The codes [low, high) of one kind; high may be 0x10000 (code 0xFFFF
// names no type and is left out).
struct CodeRange {
    std::int32_t kind = 0;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// The whole codes of the ranges; no ranges give the empty set.
inline ObjectTypeSet typeCodes(const std::vector<CodeRange>& ranges) {
    os::Vector<ObjectKey> keys;
    for (const CodeRange& r : ranges) {
        for (std::uint32_t code = r.low; code < r.high && code < 0xFFFF; ++code) {
            if (!keys.pushBack(ObjectKey{r.kind, static_cast<std::uint16_t>(code), 0}))
                throw std::bad_alloc();
        }
    }
    ObjectTypeSet set;
    if (!set.setTypes(keys, true)) throw std::bad_alloc();
    return set;
}

inline ObjectTypeSet allTypes() {
    ObjectTypeSet set;
    set.setAll();
    return set;
}

}  // namespace map::testing
