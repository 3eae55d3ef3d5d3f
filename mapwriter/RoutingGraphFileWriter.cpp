/*
 * Builds the image front to back in a single sink. The header goes out with zeros where the
 * section offsets belong, the sections follow, and the offsets are patched in last, when every
 * position is known; node index entries are patched the same way as their records are written. A
 * replaced count or offset changes only the stored number: the data behind it is still written in
 * full, and the result reports the real positions. Input that does not fit a fixed field size,
 * such as a group count byte, throws, while the packed head word and element ids mask their
 * values.
 */
#include "mapwriter/RoutingGraphFileWriter.h"

#include <stdexcept>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"

namespace map::writer {

namespace {

constexpr std::size_t kHeaderBytes = 4168;

// Overwrites eight bytes that must already be in the sink, low word first: 0x123456789 becomes
// 0x23456789 at the position and 1 four bytes on.
void offset64(ByteSink& out, std::size_t at, std::uint64_t value) {
    out.patchU32(at, static_cast<std::uint32_t>(value));
    out.patchU32(at + 4, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace

// Slot 1 with local id 5 gives 0x04000005, slot 32 with local id 7 gives 0x80000007. Local ids are
// cut to the width of their field, not rejected, so the caller keeps them in range.
std::uint32_t routingGraphElementId(std::uint32_t slot, std::uint32_t localId) {
    if (slot < 32) return slot << 26 | (localId & 0x3FFFFFF);
    return 0x80000000u | ((slot - 32) & 0x7F) << 24 | (localId & 0xFFFFFF);
}

WrittenRoutingGraphFile writeRoutingGraphFile(const RoutingGraphFileDescription& d) {
    // The text is free but its length is not: every later header field counts on standing at a
    // fixed position.
    if (d.magic.size() != 4) throw std::invalid_argument("a magic has four bytes");
    if (d.slots.size() > 256) throw std::invalid_argument("at most 256 graph slots");
    WrittenRoutingGraphFile written;
    ByteSink out;

    out.ascii(d.magic);
    out.u32(d.version);
    out.u32(d.headerSize);
    out.u32(0);  // reserved: left open, written 0
    // Room for the seven section offsets, bytes 16 to 71, filled by the last loop.
    out.zeros(7 * 8);
    // Counts the nodes of the slots passed so far. Slots of 2 and 1 nodes start at 0 and 2, and
    // each slot after them gets 3, the total. The computed start is reported even where a replaced
    // one is stored.
    std::uint32_t entry = 0;
    for (std::size_t s = 0; s < 256; ++s) {
        written.nodeIndexStarts[s] = entry;
        out.u32(d.nodeIndexStarts[s] ? *d.nodeIndexStarts[s] : entry);
        if (s < d.slots.size()) entry += static_cast<std::uint32_t>(d.slots[s].size());
    }
    for (std::uint32_t count : d.sharedElementCounts) out.u32(count);
    for (const RoutingGraphMapIdentity& id : d.identities) {
        out.u16(id.number);
        out.u8(id.firstPart);
        out.u8(id.secondPart);
        out.i32(id.stamp);
    }
    // 16 bytes of fields, 56 of offsets, two tables of 1024 and identities of 2048 make 4168; a
    // changed field breaks this sum.
    if (out.size() != kHeaderBytes) throw std::logic_error("header layout");

    out.u32(d.equivalenceCount ? *d.equivalenceCount : static_cast<std::uint32_t>(d.equivalences.size()));
    for (const auto& [element, group] : d.equivalences) {
        out.u32(element);
        out.u32(group);
    }

    // Sections are numbered in header order, not in writing order: the node index and node data
    // are written last but fill entries 0 and 1.
    auto mark = [&](RoutingGraphSection s) { written.sections[static_cast<std::size_t>(s)] = out.size(); };

    mark(RoutingGraphSection::TurnTables);
    out.bytes(writeAttributeDictionary(d.turnTables).bytes);

    mark(RoutingGraphSection::Conditions);
    std::uint32_t items = 0;
    for (const auto& group : d.conditionGroups) items += static_cast<std::uint32_t>(group.size());
    out.u32(d.conditionGroupCount ? *d.conditionGroupCount
                                  : static_cast<std::uint32_t>(d.conditionGroups.size()));
    out.u32(d.conditionItemCount ? *d.conditionItemCount : items);
    for (const auto& group : d.conditionGroups) {
        // The size is stored in one byte. Nothing is padded after it, so the items may start at
        // odd positions.
        if (group.size() > 255) throw std::invalid_argument("a condition group holds at most 255 items");
        out.u8(static_cast<std::uint32_t>(group.size()));
        for (const RoutingGraphConditionItem& item : group) {
            out.u32(item.type);
            out.u32(item.word4);
            out.u32(item.value);
            out.u32(item.word12);
            out.u8(item.flags);
            // Fills up behind the flags byte so that the rule list stands at +20 and the item
            // takes 24 bytes.
            out.zeros(3);
            out.u32(item.ruleList);
        }
    }

    mark(RoutingGraphSection::Rules);
    std::uint32_t rules = 0;
    for (const auto& list : d.ruleLists) rules += static_cast<std::uint32_t>(list.size());
    out.u32(d.ruleListCount ? *d.ruleListCount : static_cast<std::uint32_t>(d.ruleLists.size()));
    out.u32(d.ruleCount ? *d.ruleCount : rules);
    for (const auto& list : d.ruleLists) {
        if (list.size() > 255) throw std::invalid_argument("a rule list holds at most 255 rules");
        out.u8(static_cast<std::uint32_t>(list.size()));
        for (const RoutingGraphDateRule& rule : list) out.bytes({rule.begin(), rule.end()});
    }

    mark(RoutingGraphSection::CostClasses);
    std::uint32_t columns = 0;
    for (const auto& c : d.costClasses) columns += static_cast<std::uint32_t>(c.size());
    // The key count is also the stride of the applicability bits, and it has no replacement.
    const std::uint32_t keys = static_cast<std::uint32_t>(d.profileKeys.size());
    out.u32(d.costClassCount ? *d.costClassCount : static_cast<std::uint32_t>(d.costClasses.size()));
    out.u32(keys);
    out.u32(d.columnTotal ? *d.columnTotal : columns);
    for (std::uint32_t key : d.profileKeys) out.u32(key);
    for (const auto& c : d.costClasses) {
        if (c.size() > 255) throw std::invalid_argument("a cost class has at most 255 columns");
        out.u8(static_cast<std::uint32_t>(c.size()));
    }
    {
        // Class by class, column by column, key by key: bit (first + k) x K + p.
        BitSink bits;
        // With 3 keys, the masks 101, 010 and 111 fill nine bits: the first byte becomes
        // 0b11010101 and the ninth bit opens a second byte. A mask too short for a key counts as
        // not applying.
        for (const auto& c : d.costClasses)
            for (const RoutingGraphFileDescription::KeyMask& mask : c)
                for (std::uint32_t p = 0; p < keys; ++p)
                    bits.putBit(p / 32 < mask.size() && ((mask[p / 32] >> (p % 32)) & 1) != 0);
        out.bytes(bits.bytes());
    }

    mark(RoutingGraphSection::Profiles);
    {
        // The first profile, the tag and the list share one bit sink, so no padding is added here
        // between them. An empty profile list makes at(0) throw.
        BitSink bits;
        writeRoutingProfile(bits, d.profiles.at(0));
        if (d.profileList) {
            bits.put(0x43524754u, 32);  // "TGRC"
            bits.put(d.profileListCount ? *d.profileListCount : d.profiles.size(), 32);
            for (const RoutingProfileRecord& p : d.profiles) writeRoutingProfile(bits, p);
        }
        out.bytes(bits.bytes());
    }

    // The index first, its entries patched once the records stand.
    mark(RoutingGraphSection::NodeIndex);
    const std::size_t index = out.size();
    // One word per node over all slots, which fixes where the node data begins before a record is
    // written.
    out.zeros(std::size_t{entry} * 4);
    mark(RoutingGraphSection::NodeData);
    const std::size_t data = out.size();
    std::size_t at = index;
    for (const auto& slot : d.slots) {
        for (const RoutingGraphNodeRecord& node : slot) {
            if (node.edges.size() > 31) throw std::invalid_argument("a node has at most 31 edges");
            // The position is taken before the head word goes out. A node with 2 edges and 4 costs
            // takes 4 + 16 + 16 = 36 bytes, so the next entry holds 36.
            out.patchU32(at, static_cast<std::uint32_t>(out.size() - data));
            at += 4;
            const std::uint32_t n =
                node.storedEdgeCount ? *node.storedEdgeCount : static_cast<std::uint32_t>(node.edges.size());
            // Edge count in bits 0-4, cost class in 5-16, turn table in 17-31. A replaced edge
            // count is masked to 5 bits too, and the edges written stay the real ones.
            out.u32((n & 0x1F) | (node.costClass & 0xFFF) << 5 | (node.turnTable & 0x7FFF) << 17);
            for (const RoutingGraphEdge& e : node.edges) {
                out.u32(e.w0);
                out.u32(e.w1);
            }
            for (std::uint32_t cost : node.costs) out.u32(cost);
        }
    }

    for (std::size_t s = 0; s < 7; ++s)
        offset64(out, 16 + 8 * s, d.sectionOffsets[s] ? *d.sectionOffsets[s] : written.sections[s]);
    written.bytes = out.data();
    // Cutting comes last, so offsets and reported positions may lie beyond the end. A limit above
    // the size changes nothing.
    if (d.cutTo && *d.cutTo < written.bytes.size()) written.bytes.resize(*d.cutTo);
    return written;
}

}  // namespace map::writer
