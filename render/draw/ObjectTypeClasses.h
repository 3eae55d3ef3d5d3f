// Small questions about object type codes that the road, traffic, label
// and decode code all ask: which types are roads, which road types meet at
// junctions, which disappear in the simplified view, and how labels of
// lines and points rank against each other.
#pragma once

#include <cstdint>

namespace render {

// 272 to 287, and 304.
bool isJunctionRoadType(std::int32_t type);
// 0 to 6, 8 to 12, 66, 67 and 73.
bool isRoadType(std::int32_t type);
// Roads, and 7, 22, 26, 27, 72: what the simplified view leaves out.
bool isSimplifiedType(std::int32_t type);
// 6, 19 and 108 to 111.
bool isSpecialType(std::int32_t type);

// The priority of a road's line label: lower ranks are placed first; types
// that are not roads all rank 19.
std::int32_t roadTypeRank(std::int32_t type);

// The order in which the icons of point types are placed: a fixed list of
// point type codes, the rank of a type being its position in the list.
class TypeRankTable {
public:
    static constexpr std::uint16_t kUnlisted = 0xFFFF;
    static constexpr std::uint32_t kCount = 221;

    static const TypeRankTable& instance();

    // kUnlisted for a type the list does not hold.
    std::uint16_t rankOf(std::uint16_t type) const;

private:
    TypeRankTable();

    struct Entry {
        std::uint16_t type;
        std::uint16_t rank;
    };
    // Sorted by type for the bisection.
    Entry entries_[kCount];
};

}  // namespace render
