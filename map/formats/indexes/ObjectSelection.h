// What the map readers need of an object type selection: the searches and
// the object filters that own the selections implement it.
#pragma once

#include <compare>
#include <cstdint>

namespace map {

// An object type: kind (0 to 2 in the maps; 4 stands above every real key),
// type code and subtype.  Ordered by kind (signed), then type code and
// subtype (unsigned).
// Subtype 0 stands for the type code as a whole.
struct ObjectKey {
    std::int32_t kind = 0;
    std::uint16_t typeCode = 0;
    std::uint16_t subtype = 0;

    friend auto operator<=>(const ObjectKey&, const ObjectKey&) = default;

    // The next key: the next subtype, or for a whole code (and after the
    // last subtype) the next code; past code 0xFFFE, which is the last that
    // names a type, code 0 of the next kind; past kind 2 the end key.
    // Subtype 0xFFFF, which closes a run of subtypes, also steps to the next
    // code: adding one would wrap it to the whole code, behind the key.
    void increment();
};

// Stands above every key of kinds 0 to 2.
inline constexpr ObjectKey kEndKey{4, 0, 0};

inline void ObjectKey::increment() {
    if (subtype != 0 && subtype < 0xFFFE) {
        ++subtype;
        return;
    }
    subtype = 0;
    const std::uint32_t code = typeCode + 1u;
    if (code >= 0xFFFF) {
        typeCode = 0;
        ++kind;
    } else {
        typeCode = static_cast<std::uint16_t>(code);
    }
    if (kind > 2) *this = kEndKey;
}

// The type codes of one kind that a key range [low, high) reaches:
// [first, end), end up to 0x10000; false when it reaches none.
inline bool codesOfKind(const ObjectKey& low, const ObjectKey& high, std::int32_t kind, std::uint32_t& first,
                        std::uint32_t& end) {
    if (low.kind > kind || high.kind < kind) return false;
    first = low.kind < kind ? 0 : low.typeCode;
    if (high.kind > kind)
        end = 0x10000;
    else
        end = high.typeCode + (high.subtype != 0 ? 1u : 0u);
    return first < end;
}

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
