// The record an atlas index keeps for each file of its content: where the map
// lies in the file, how large the file was and how to tell whether it has
// changed since (27 bytes, packed, in the index file).
#pragma once

#include <cstdint>

namespace os {
class String;
}

namespace map {

struct AtlasFileRecord {
    // How checkValue was made.
    static constexpr std::uint32_t kIdentityCheck = 1;  // the map header's identity word
    static constexpr std::uint32_t kWordSumCheck = 2;   // fileWordSum of the whole file

    std::uint32_t nameOffset = 0;  // 0: the stored name in the index's name store
    std::uint32_t mapOffset = 0;   // 4
    std::uint32_t fileSize = 0;    // 8: low 32 bits
    std::uint32_t checkValue = 0;  // 12
    std::uint32_t checkKind = 0;   // 16
    std::uint16_t year = 0;        // 20
    std::uint8_t month = 0;        // 22
    std::uint8_t day = 0;          // 23
    std::uint8_t hour = 0;         // 24
    std::uint8_t minute = 0;       // 25
    std::uint8_t second = 0;       // 26

    std::uint32_t packedDate() const {
        return (std::uint32_t{year} << 16) | (std::uint32_t{month} << 8) | day;
    }

    // -1 when the file's size or the map offset differ from the record; else
    // 1 when the file's last-write time lies less than 3 seconds from the
    // record's (a UTC time), 0 when it does not.
    static int compareWithFile(const AtlasFileRecord& record, const os::String& path, std::uint32_t offset);
};

}  // namespace map
