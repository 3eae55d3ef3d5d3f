#include "mapwriter/StreetReferenceWriter.h"

#include <stdexcept>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

void putChecked(BitSink& out, std::uint64_t value, int width) {
    if (width < 64 && (value >> width) != 0) throw std::invalid_argument("street references: value too wide");
    out.put(value, width);
}

void putNodeList(BitSink& out, const std::vector<std::uint32_t>& nodes, int idBits) {
    if (nodes.empty()) throw std::invalid_argument("street references: empty node list");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        putChecked(out, nodes[i], idBits);
        out.putBit(i + 1 < nodes.size());
    }
}

}  // namespace

std::vector<std::uint8_t> writeStreetRecordHeader(const StreetRecordHeader& h) {
    BitSink out;
    out.put(0x49415259, 32);  // "YRAI"
    putChecked(out, h.level, 5);
    putChecked(out, h.countWidth, 5);
    if (h.level >= 5) putChecked(out, h.thirdField, 5);
    putChecked(out, h.offsetWidth, 5);
    for (std::uint32_t offset : h.offsets) putChecked(out, offset, h.offsetWidth);
    for (std::uint8_t width : h.widths) putChecked(out, width, 5);
    out.alignToByte();
    return out.bytes();
}

StreetRecordHeader streetRecordHeaderFor(const StreetReferenceData& data, std::uint8_t level) {
    StreetRecordHeader h;
    h.level = level;
    h.countWidth = data.countWidth;
    h.widths[0] = data.nameFieldWidth;
    h.widths[1] = data.nameTextWidth;
    h.widths[2] = data.backWidth;
    return h;
}

WrittenStreetReferences writeStreetReferences(const StreetReferenceData& data) {
    WrittenStreetReferences written;
    BitSink out;
    const int idBits = static_cast<int>(data.nodeIdBits);
    for (const std::vector<std::uint32_t>& list : data.sharedLists) {
        out.alignToByte();
        written.sharedLists.push_back(static_cast<std::uint32_t>(out.bitCount() / 8));
        putNodeList(out, list, idBits);
    }
    for (const StreetReferenceEntry& entry : data.entries) {
        out.alignToByte();
        const auto start = static_cast<std::uint32_t>(out.bitCount() / 8);
        written.entries.push_back(start);
        putChecked(out, entry.nameFields.size(), data.countWidth);
        for (std::uint32_t field : entry.nameFields) putChecked(out, field, data.nameFieldWidth);
        for (const StreetReferenceItem& item : entry.items) {
            out.putBit(true);
            putChecked(out, item.nameText, data.nameTextWidth);
            putChecked(out, item.node, idBits);
            out.putBit(item.list != StreetNodeList::None);
            out.putBit(item.list == StreetNodeList::Inline);
            if (item.list == StreetNodeList::Inline) {
                out.alignToByte();
                putNodeList(out, item.nodes, idBits);
            } else if (item.list == StreetNodeList::Shared) {
                const std::uint32_t back =
                    item.storedBack ? *item.storedBack : start - written.sharedLists.at(item.sharedList);
                putChecked(out, back, data.backWidth);
            }
        }
        out.putBit(false);
    }
    written.bytes = out.bytes();
    return written;
}

}  // namespace map::writer
