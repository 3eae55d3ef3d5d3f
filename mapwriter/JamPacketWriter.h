// Writes the jam data packets ("YJRD") that tell a map's jam store which
// jams to add and remove: the header, then the add and the remove list, each
// delta coded.  Broken packets (another magic or version, counts beyond the
// ids written, widths no reader accepts, a cut end) are written on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/DeltaListWriter.h"

namespace map::writer {

struct JamPacket {
    std::string magic = "YJRD";
    std::uint32_t version = 2;
    std::vector<std::uint32_t> add;
    std::vector<std::uint32_t> remove;
    bool full = false;
    std::uint8_t headerByte = 0;  // written from version 2 on
    DeltaListStyle addStyle;
    DeltaListStyle removeStyle;
    // Added to the stated counts, for packets that promise more ids than
    // they hold.
    std::uint32_t extraAdd = 0;
    std::uint32_t extraRemove = 0;
    // The bytes kept of the packet (all when larger).
    std::size_t cutTo = static_cast<std::size_t>(-1);
};

std::vector<std::uint8_t> writeJamPacket(const JamPacket& p);

}  // namespace map::writer
