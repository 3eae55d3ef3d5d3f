#include "mapwriter/HandleRecordWriter.h"

#include <array>

#include "mapwriter/ByteSink.h"

namespace map::writer {

namespace {

constexpr std::uint16_t kMagic = 0xEBA1;
constexpr std::uint16_t kVersion = 10;

std::uint16_t recordSize(const HandleObject& object) { return object.geometry ? 56 : 32; }

}  // namespace

std::uint32_t handleCrc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> handleObjectRecord(const HandleObject& object, std::uint16_t parentLength) {
    ByteSink out;
    const std::uint16_t size = recordSize(object);
    out.u16(kMagic);
    out.u16(kVersion);
    out.u16(size);
    out.u16(parentLength);
    out.u32(object.mapNumber);
    out.u32(object.objectId);
    out.u32(object.dataReference == 0xFFFFFFFFu ? 0 : object.dataReference);
    out.u8(object.kind);
    out.u8(object.geometry ? 1 : 0);
    if (object.geometry) {
        const HandleGeometry& g = *object.geometry;
        for (std::int32_t v : {g.x, g.y, g.x0, g.y0, g.x1, g.y1}) out.i32(v);
    }
    out.u16(object.nameLanguage);
    out.u32(object.typeCode);
    out.u8(object.detail);
    out.u8((object.subData ? 1u : 0u) | (object.ambiguous ? 2u : 0u));
    out.zeros(size - out.size());
    return out.data();
}

std::vector<std::uint8_t> handleRecordBody(const std::vector<HandleEntry>& entries) {
    ByteSink out;
    for (const HandleEntry& entry : entries) {
        out.bytes(handleObjectRecord(entry.object, entry.parent ? recordSize(*entry.parent) : 0));
        if (entry.parent) out.bytes(handleObjectRecord(*entry.parent, 0));
    }
    return out.data();
}

void sealHandleRecord(std::vector<std::uint8_t>& bytes, std::uint32_t stamp) {
    const std::uint32_t check = handleCrc32(bytes.data(), bytes.size()) ^ stamp;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(check >> (8 * i)));
}

std::vector<std::uint8_t> writeHandleRecord(const std::vector<HandleEntry>& entries, std::uint32_t stamp) {
    std::vector<std::uint8_t> bytes = handleRecordBody(entries);
    sealHandleRecord(bytes, stamp);
    return bytes;
}

std::vector<std::uint8_t> damagedHandleRecord(const std::vector<HandleEntry>& entries, HandleDamage damage,
                                              std::uint32_t stamp) {
    ByteSink body;
    body.bytes(handleRecordBody(entries));
    const std::size_t parentAt = recordSize(entries.at(0).object);
    switch (damage) {
    case HandleDamage::ShortRecord:
        body.data().resize(20);
        break;
    case HandleDamage::WrongMagic:
        body.patchU16(0, 0xEBA2);
        break;
    case HandleDamage::OldVersion:
        body.patchU16(2, 9);
        break;
    case HandleDamage::OddSize:
        body.patchU16(4, 40);
        break;
    case HandleDamage::SizeWithoutGeometry:
        body.patchU16(4, 56);
        body.data().at(21) = 0;
        break;
    case HandleDamage::GeometryWithoutSize:
        body.patchU16(4, 32);
        body.data().at(21) = 1;
        break;
    case HandleDamage::ParentPastEnd: {
        HandleObject parent = entries.at(0).parent.value();
        if (!parent.geometry) parent.geometry = HandleGeometry{};
        std::vector<std::uint8_t> cut = handleObjectRecord(entries.at(0).object, 56);
        const std::vector<std::uint8_t> whole = handleObjectRecord(parent, 0);
        cut.insert(cut.end(), whole.begin(), whole.begin() + 32);
        body.data() = cut;
        break;
    }
    case HandleDamage::OddParentLength:
        body.patchU16(6, 40);
        break;
    case HandleDamage::ParentWithParent:
        body.patchU16(parentAt + 6, 32);
        break;
    case HandleDamage::OtherStamp:
        return writeHandleRecord(entries, stamp ^ 0x5A5A5A5Au);
    }
    std::vector<std::uint8_t> bytes = body.data();
    sealHandleRecord(bytes, stamp);
    return bytes;
}

}  // namespace map::writer
