// The building or crossing the address search last chose on its street,
// kept in the settings between runs.  The settings file may be edited by
// hand or come from another version, so the reader trusts nothing: a record
// of any other length, magic or version is not one and is ignored.
//
// Layout, bits written low first: magic (32), version (8), map number (32),
// object index (32), kind (32), type code (16), x (32), y (32) = 27 bytes; a
// numbered house without an object of its own (object index and kind 0,
// type code 10240) adds its house number (32) as bytes 27 to 30.  Every
// record whose object index is 0 is 31 bytes long; the last four stay 0
// when no house number is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/collections/ByteBuffer.h"
#include "base/text/String.h"

namespace screens {

struct StreetObjectRecord {
    // The bytes "IOS" and 0.
    static constexpr std::uint32_t kMagic = 0x00534F49;
    static constexpr std::uint8_t kVersion = 2;
    // Records of this version carry no house number.
    static constexpr std::uint8_t kFirstVersion = 1;
    static constexpr std::uint32_t kShortSize = 27;
    static constexpr std::uint32_t kLongSize = 31;
    // The type code of a house that stands only as a number on its street.
    static constexpr std::uint16_t kHouseNumberType = 10240;

    std::uint8_t version = kVersion;
    std::uint32_t mapNumber = 0;
    std::uint32_t objectIndex = 0;
    std::uint32_t kind = 0;
    std::uint16_t typeCode = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Set only for a numbered house read from or written to a long record.
    std::optional<std::uint32_t> houseNumber;

    // Whether the record stands for a numbered house: object index and kind
    // 0, type code 10240.
    bool isNumberedHouse() const { return objectIndex == 0 && kind == 0 && typeCode == kHouseNumberType; }

    // The bytes as the settings keep them (always the current version).
    os::ByteBuffer write() const;
    // The record, or nothing for bytes of another length, magic or version.
    static std::optional<StreetObjectRecord> read(const std::uint8_t* bytes, std::size_t length);
    static std::optional<StreetObjectRecord> read(const os::ByteBuffer& bytes) {
        return read(bytes.data(), bytes.size());
    }

    // A house's name read as an unsigned decimal number: the leading digits
    // (blanks before them skipped); nothing when it starts with no digit or
    // the number does not fit in 32 bits.
    static std::optional<std::uint32_t> houseNumberOf(const os::String& name);
};

}  // namespace screens
