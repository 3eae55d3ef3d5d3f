/*
 * Packs the fields of a hand-made name index into bytes: header, alphabet, code tables, node
 * records, entry table, then padding. Nodes refer to their children by number, while the written
 * form holds bit offsets, so the records are measured in a first pass and written in a second.
 * Most values go in unchecked, which lets a test describe a damaged trie.
 */
#include "map/testing/HandMadeIndex.h"

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"

namespace map::testing {

std::vector<std::uint8_t> HandMadeIndex::bytes() const {
    using writer::BitSink;
    using writer::PrefixCode;
    const PrefixCode characters = PrefixCode::fromLengths(characterCodes);
    const PrefixCode labelLengths = PrefixCode::fromLengths(labelLengthCodes);
    const PrefixCode childCounts = PrefixCode::fromLengths(childCountCodes);
    BitSink tables;
    characters.writeCanonical(tables);
    labelLengths.writeCanonical(tables);
    childCounts.writeCanonical(tables);

    // The override changes the header and the width of each firstEntry together, but not the entry
    // table: with 300 given for two entries, the header says 300 and two entries are still
    // written.
    const std::uint32_t count = entryCount.value_or(std::uint32_t(entries.size()));
    const int entryIndexWidth = writer::bitWidth(count);
    const int characterIndexWidth = writer::bitWidth(alphabet.size());
    auto record = [&](BitSink& out, const HandMadeNode& node, const std::vector<std::uint32_t>& offsets) {
        labelLengths.encode(out, std::uint32_t(node.label.size()));
        for (std::uint32_t c : node.label) characters.encode(out, c);
        out.put(node.firstEntry, entryIndexWidth);
        childCounts.encode(out, std::uint32_t(node.children.size()));
        for (const HandMadeChild& child : node.children) {
            out.put(child.character, characterIndexWidth);
            // A raw target is written unchanged, while a node number that is not in nodes makes
            // at() throw std::out_of_range.
            out.put(child.raw ? child.target : offsets.at(child.target), childOffsetWidth);
        }
    };
    // A record's length does not depend on the offsets it holds, so a first
    // pass with every offset 0 places the nodes.
    std::vector<std::uint32_t> offsets(nodes.size(), 0);
    {
        const std::vector<std::uint32_t> unplaced = offsets;
        std::uint32_t at = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            offsets[i] = at;
            BitSink scratch;
            record(scratch, nodes[i], unplaced);
            // Offsets count bits from the start of the node area, with no padding between records:
            // records of 13 and 9 bits put the first three nodes at 0, 13 and 22.
            at += std::uint32_t(scratch.bitCount());
        }
    }
    BitSink nodeArea;
    for (const HandMadeNode& node : nodes) record(nodeArea, node, offsets);
    nodeArea.alignToByte();

    BitSink entryTable;
    for (std::uint32_t object : entries) entryTable.put(object, entryWidth);
    entryTable.alignToByte();

    writer::ByteSink out;
    out.u32(std::uint32_t(alphabet.size()));
    out.zeros(16);  // the four words readers skip
    // The byte length from the first alphabet character to the entry table, at two bytes a
    // character: 3 characters, 5 bytes of tables and 10 of nodes give 21.
    out.u32(std::uint32_t(2 * alphabet.size() + tables.bytes().size() + nodeArea.bytes().size()));
    out.u32(count);
    out.u8(entryWidth);
    out.u8(childOffsetWidth);
    for (char16_t c : alphabet) out.u16(c);
    out.bytes(tables.bytes());
    out.bytes(nodeArea.bytes());
    out.bytes(entryTable.bytes());
    out.zeros(paddingAfterEntries);
    return out.data();
}

}  // namespace map::testing
