// A set of object types as the searches and the view's layers hand it to a
// map: a flag that admits everything, the kinds it names and its type-code
// ranges.  It is also an ObjectSelection, so one set can both steer a
// spatial index's group choice and fill a record filter from a kind index.
#pragma once

#include <cstdint>

#include "map/formats/indexes/ObjectSelection.h"

namespace map {

class ObjectTypeSet : public ObjectSelection {
public:
    // A half-open range [low, high) of 16-bit type codes of one kind; high
    // may be 0x10000.
    struct CodeRange {
        std::int32_t kind = 0;
        std::uint32_t low = 0;
        std::uint32_t high = 0;
    };

    virtual bool hasKind(std::int32_t kind) const = 0;
    // The ranges in ascending (kind, low) order; false when there is none (left).
    virtual bool firstCodeRange(CodeRange& out) = 0;
    virtual bool nextCodeRange(CodeRange& out) = 0;

protected:
    ObjectTypeSet() = default;
};

}  // namespace map
