// What the map readers need of an object type selection: the searches and
// the object filters that own the selections implement it.
#pragma once

#include <compare>
#include <cstdint>

namespace map {

// An object type: kind (0 to 2 in the maps; 4 stands above every real key),
// type code and subtype.  Ordered by kind (signed), then type code and
// subtype (unsigned).
struct ObjectKey {
    std::int32_t kind = 0;
    std::uint16_t typeCode = 0;
    std::uint16_t subtype = 0;

    friend auto operator<=>(const ObjectKey&, const ObjectKey&) = default;
};

class ObjectSelection {
public:
    virtual ~ObjectSelection() = default;

    // Admits every type: no ranges or ids are listed.
    virtual bool isAll() const = 0;
    // The selected ranges, half-open [low, high), in ascending order; false
    // when there is none (left).
    virtual bool firstRange(ObjectKey& low, ObjectKey& high) = 0;
    virtual bool nextRange(ObjectKey& low, ObjectKey& high) = 0;

protected:
    ObjectSelection() = default;
    ObjectSelection(const ObjectSelection&) = default;
    ObjectSelection& operator=(const ObjectSelection&) = default;
};

}  // namespace map
