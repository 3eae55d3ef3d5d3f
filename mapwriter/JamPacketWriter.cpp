#include "mapwriter/JamPacketWriter.h"

#include "mapwriter/BitSink.h"

namespace map::writer {

std::vector<std::uint8_t> writeJamPacket(const JamPacket& p) {
    BitSink out;
    for (char c : p.magic) out.put(static_cast<std::uint8_t>(c), 8);
    out.put(p.version, 8);
    out.put(p.add.size() + p.extraAdd, 32);
    out.put(p.remove.size() + p.extraRemove, 32);
    out.putBit(p.full);
    if (p.version >= 2) out.put(p.headerByte, 8);
    writeDeltaList(out, p.add, p.addStyle);
    writeDeltaList(out, p.remove, p.removeStyle);
    out.alignToByte();
    std::vector<std::uint8_t> bytes = out.bytes();
    if (bytes.size() > p.cutTo) bytes.resize(p.cutTo);
    return bytes;
}

}  // namespace map::writer
