// 3D model map files (".y3d"): the 208-byte map header with the magic "GY3d"
// and a version (1 to 5, 6 to 8 or 0x7FFFFFFF), then TINS drawing data to
// the end of the file.  Positions inside the TINS data count from byte 208.
// The additional sections of such a map lie inside its TINS data: the
// 32-byte record at the data's extra position, then the object ids (one u32
// each), then the object-kind index at the record's word 12.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mapwriter/MapHeaderWriter.h"

namespace map::writer {

// Magic "GY3d", the version, the minimum and maximum y 0.
MapHeader modelMapHeader(std::uint32_t version);

// The header, then the TINS data.  A data size of 0 in the header becomes
// the size of the file.
std::vector<std::uint8_t> writeModelMap(MapHeader header, const std::vector<std::uint8_t>& tins);

// The additional-sections record of a map with count object ids: word 12,
// the offset of the object-kind index, is 32 + 4 * count.
std::array<std::uint8_t, 32> modelSectionsRecord(std::uint32_t count);
// The record's word 12 as given.
std::array<std::uint8_t, 32> modelSectionsRecordWithKindOffset(std::uint32_t kindOffset);
// What follows the record: the ids, then the object-kind index.
std::vector<std::uint8_t> modelSectionsBody(const std::vector<std::uint32_t>& ids,
                                            const std::vector<std::uint8_t>& kindIndex);

// The ways a model map file is damaged for the tests and fuzz seeds.
enum class ModelMapDamage {
    Version0,
    Version9,
    // One byte short of a header.
    Short207,
    // The word at 92 not 0.
    Word92,
    // The data size word above the file's size.
    DataSizePastEnd,
    // The minimum y above the maximum y.
    MinYAboveMaxY,
};

std::vector<std::uint8_t> writeBrokenModelMap(ModelMapDamage damage, const std::vector<std::uint8_t>& tins);

}  // namespace map::writer
