// Handle records of map objects, as the address search keeps them in the
// settings: one record per object (32 bytes, 56 with geometry), a parent's
// record right behind its child, the other chain members after the object,
// and a CRC-32 of everything before it XOR the atlas stamp.  Damaged forms
// make what a reader must refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace map::writer {

struct HandleGeometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

struct HandleObject {
    std::uint16_t mapNumber = 0;
    std::uint32_t objectId = 0;
    // 0xFFFFFFFF is written as 0.
    std::uint32_t dataReference = 0;
    std::uint8_t kind = 0;
    std::optional<HandleGeometry> geometry;
    std::uint16_t nameLanguage = 0xFFFF;
    std::uint32_t typeCode = 0;
    std::uint8_t detail = 0;
    bool subData = false;
    bool ambiguous = false;
};

// One object of the record and, when it has one, its parent's record.
struct HandleEntry {
    HandleObject object;
    std::optional<HandleObject> parent;
};

// The reflected CRC-32 (polynomial 0xEDB88320, all ones in and out).
std::uint32_t handleCrc32(const std::uint8_t* data, std::size_t size);

// One object record; parentLength goes to offset 6.
std::vector<std::uint8_t> handleObjectRecord(const HandleObject& object, std::uint16_t parentLength);
// The records of the entries in the order given, without the check value.
std::vector<std::uint8_t> handleRecordBody(const std::vector<HandleEntry>& entries);
// Appends CRC-32(bytes) ^ stamp.
void sealHandleRecord(std::vector<std::uint8_t>& bytes, std::uint32_t stamp);
// Body and check value.
std::vector<std::uint8_t> writeHandleRecord(const std::vector<HandleEntry>& entries, std::uint32_t stamp);

enum class HandleDamage {
    // The first 20 bytes of the first record only, sealed: a short record
    // whose check value holds.
    ShortRecord,
    WrongMagic,
    OldVersion,
    // A record size that is neither 32 nor 56.
    OddSize,
    // Size 56 with the geometry flag clear.
    SizeWithoutGeometry,
    // Size 32 with the geometry flag set.
    GeometryWithoutSize,
    // The only record, naming a parent of 56 bytes of which 32 follow.
    ParentPastEnd,
    // A parent length of 40.
    OddParentLength,
    // The parent record names a parent of its own.
    ParentWithParent,
    // A check value of another stamp.
    OtherStamp,
};

// The record of writeHandleRecord damaged in its first record (entries[0]
// must have a parent for the parent damages), sealed again unless the
// damage is the check value itself.
std::vector<std::uint8_t> damagedHandleRecord(const std::vector<HandleEntry>& entries, HandleDamage damage,
                                              std::uint32_t stamp);

}  // namespace map::writer
