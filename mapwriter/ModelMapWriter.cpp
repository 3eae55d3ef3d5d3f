/*
 * Builds 3D model map files in memory, either whole or damaged in one chosen way.
 * writeBrokenModelMap changes a version 1 header and then mostly goes through writeModelMap, so
 * the rest of the file matches an undamaged one.
 */
#include "mapwriter/ModelMapWriter.h"

#include "mapwriter/ByteSink.h"

namespace map::writer {

MapHeader modelMapHeader(std::uint32_t version) {
    MapHeader h;
    h.magic = "GY3d";
    h.version = version;
    return h;
}

std::vector<std::uint8_t> writeModelMap(MapHeader header, const std::vector<std::uint8_t>& tins) {
    // A 0 here means "work it out", so this function can't store a real 0. Ten bytes of tins give
    // 208 + 10 = 218.
    if (header.dataSize == 0) header.dataSize = static_cast<std::uint32_t>(kMapHeaderBytes + tins.size());
    ByteSink out;
    out.bytes(writeMapHeader(header));
    out.bytes(tins);
    return out.data();
}

std::array<std::uint8_t, 32> modelSectionsRecordWithKindOffset(std::uint32_t kindOffset) {
    std::array<std::uint8_t, 32> record{};
    // Lowest byte first: 44 is stored as 44, 0, 0, 0 in bytes 12 to 15.
    for (int i = 0; i < 4; ++i) record[12 + i] = static_cast<std::uint8_t>(kindOffset >> (8 * i));
    return record;
}

std::array<std::uint8_t, 32> modelSectionsRecord(std::uint32_t count) {
    return modelSectionsRecordWithKindOffset(32 + 4 * count);
}

std::vector<std::uint8_t> modelSectionsBody(const std::vector<std::uint32_t>& ids,
                                            const std::vector<std::uint8_t>& kindIndex) {
    ByteSink out;
    for (std::uint32_t id : ids) out.u32(id);
    out.bytes(kindIndex);
    return out.data();
}

std::vector<std::uint8_t> writeBrokenModelMap(ModelMapDamage damage, const std::vector<std::uint8_t>& tins) {
    MapHeader h = modelMapHeader(1);
    switch (damage) {
    case ModelMapDamage::Version0:
        h.version = 0;
        break;
    case ModelMapDamage::Version9:
        h.version = 9;
        break;
    // Leaves without adding the tins, which would make the file longer than a header again.
    case ModelMapDamage::Short207: {
        std::vector<std::uint8_t> bytes = writeMapHeader(h);
        bytes.resize(kMapHeaderBytes - 1);
        return bytes;
    }
    case ModelMapDamage::Word92:
        h.dataOffset = 1;
        break;
    case ModelMapDamage::DataSizePastEnd:
        // Not 0, so writeModelMap keeps it: 219 for a file of 218 bytes.
        h.dataSize = static_cast<std::uint32_t>(kMapHeaderBytes + tins.size() + 1);
        break;
    case ModelMapDamage::MinYAboveMaxY:
        h.minY = 1;
        h.maxY = 0;
        break;
    }
    return writeModelMap(h, tins);
}

}  // namespace map::writer
