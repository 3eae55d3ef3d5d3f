// Name-search sections written field by field for the reader's tests and the
// fuzz seeds: every table given as records, laid out as the format places
// them (tables before the header at back offsets, entry records before the
// entry header from version 6), in any version from 0 to 8.  Widths are
// fixed and generous; the tests choose the trie themselves, so a test can
// state a layout that no writer would produce.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace search::testing {

// Bits low first, packed into bytes (the same as little-endian words).
struct HandBits {
    std::vector<std::uint8_t> bytes;
    std::uint64_t count = 0;

    void put(std::uint64_t value, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i, ++count) {
            if (count % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= std::uint8_t(1u << (count % 8));
        }
    }
};

struct HandNode {
    std::uint32_t ch = 0;
    std::uint32_t first = 0;
    // 0 from version 1 makes a run node: first is then its run index.
    std::uint32_t count = 0;
    std::uint32_t child = 0;
    bool last = false;
};

struct HandRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> chars;
};

struct HandEntry {
    std::uint32_t id = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t type = 0;
    std::uint32_t cls = 0;
    std::uint32_t flag = 1;
    std::array<std::uint32_t, 4> box = {};
};

struct HandSection {
    std::uint32_t version = 8;
    // Version 2 and later.
    std::uint32_t flags = 1;
    std::u16string chars;
    std::vector<std::array<std::uint32_t, 3>> trigrams;
    // Per trigram: (node, run position).
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> postings;
    std::vector<HandNode> nodes;
    std::vector<HandRun> runs;
    // Version 0: the child-distance table.
    std::vector<std::uint32_t> distances;
    std::vector<HandEntry> entries;
    // (group, code) pairs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> types;
    std::vector<std::uint16_t> classes;
    // (trigram, node), sorted by node.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> anchors;
    // Stored x and y widths; 0 stands for 32.
    std::uint32_t xWidth = 16;
    std::uint32_t yWidth = 16;
    // Bits of the extra value (the reader's opener number decides it from
    // version 4; versions 2 and 3 have 10 with flag bit 2).
    std::uint32_t extraWidth = 0;
    std::vector<std::uint32_t> extras;
    // Stored in place of the entry count when not negative.
    std::int64_t claimedEntries = -1;
    // Bytes placed before the section, so that the header does not sit at a
    // round position.
    std::uint32_t lead = 8;
};

inline std::uint32_t handBitLength(std::uint32_t v) {
    std::uint32_t n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// The file; header is set to the header's position.
inline std::vector<std::uint8_t> buildHandSection(const HandSection& s, std::uint32_t& header) {
    constexpr std::uint32_t kChar = 8, kFirst = 8, kCount = 8, kDistance = 8, kChild = 8;
    constexpr std::uint32_t kTrigram = 8, kNode = 8, kListCount = 8, kDirectory = 16;
    constexpr std::uint32_t kId = 8, kGroup = 8, kCode = 16, kRunOffset = 16;
    const std::uint32_t v = s.version;
    std::vector<std::uint8_t> file(s.lead, 0xEE);
    auto align = [&file]() {
        while (file.size() % 4) file.push_back(0);
    };
    auto place = [&](const HandBits& bits) {
        align();
        const std::uint32_t at = std::uint32_t(file.size());
        file.insert(file.end(), bits.bytes.begin(), bits.bytes.end());
        return at;
    };

    HandBits chars;
    chars.put(s.chars.size(), 16);
    for (const char16_t c : s.chars) chars.put(c, 16);
    const std::uint32_t charTable = place(chars);

    const bool position = v < 2 || (s.flags & 1);
    const bool box = v >= 2 && (s.flags & 2);
    const bool flagBit = v >= 2 && (s.flags & 8);
    const std::uint32_t xw = s.xWidth ? s.xWidth : 32, yw = s.yWidth ? s.yWidth : 32;
    HandBits records;
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const HandEntry& e = s.entries[i];
        records.put(e.id, kId);
        if (position) {
            records.put(e.x, xw);
            records.put(e.y, yw);
            if (flagBit) records.put(e.flag, 1);
        }
        if (box) {
            records.put(e.box[0], xw);
            records.put(e.box[1], yw);
            records.put(e.box[2], xw);
            records.put(e.box[3], yw);
        }
        records.put(e.type, handBitLength(std::uint32_t(s.types.size())));
        records.put(e.cls, handBitLength(std::uint32_t(s.classes.size())));
        records.put(i < s.extras.size() ? s.extras[i] : 0, s.extraWidth);
    }
    HandBits entryHeader;
    entryHeader.put(s.claimedEntries >= 0 ? std::uint64_t(s.claimedEntries) : s.entries.size(), 32);
    entryHeader.put(kId, 5);
    entryHeader.put(s.xWidth, 5);
    entryHeader.put(s.yWidth, 5);
    entryHeader.put(kGroup, 5);
    entryHeader.put(kCode, 5);
    entryHeader.put(s.types.size(), kGroup + kCode);
    for (const auto& [group, code] : s.types) {
        entryHeader.put(group, kGroup);
        entryHeader.put(code, kCode);
    }
    if (v >= 3) {
        entryHeader.put(s.classes.size(), 8);
        for (const std::uint16_t c : s.classes) entryHeader.put(c, 16);
    }
    std::uint32_t entryTable;
    if (v >= 6) {
        align();
        file.insert(file.end(), records.bytes.begin(), records.bytes.end());
        entryTable = std::uint32_t(file.size());
        file.insert(file.end(), entryHeader.bytes.begin(), entryHeader.bytes.end());
    } else {
        HandBits all = entryHeader;
        for (std::uint64_t i = 0; i < records.count; ++i) all.put((records.bytes[i / 8] >> (i % 8)) & 1, 1);
        entryTable = place(all);
    }

    HandBits nodes;
    nodes.put(kChar, 8);
    nodes.put(kFirst, 8);
    nodes.put(kCount, 8);
    nodes.put(kDistance, 8);
    nodes.put(kChild, 8);
    for (const HandNode& n : s.nodes) {
        nodes.put(n.ch, kChar);
        nodes.put(n.first, kFirst);
        nodes.put(n.count, kCount);
        nodes.put(n.child, kChild);
        nodes.put(n.last ? 1 : 0, 1);
    }
    const std::uint32_t nodeTable = place(nodes);

    std::vector<std::uint32_t> lists;
    for (const auto& list : s.postings) {
        HandBits bits;
        bits.put(list.size(), kListCount);
        for (const auto& [node, run] : list) {
            bits.put(node, kNode);
            if (v >= 1) bits.put(run, 4);
        }
        lists.push_back(place(bits));
    }
    align();
    const std::uint32_t directoryAt = std::uint32_t(file.size());
    HandBits directory;
    directory.put(kNode, 8);
    directory.put(kListCount, 8);
    directory.put(kDirectory, 8);
    for (const std::uint32_t at : lists) directory.put(directoryAt - at, kDirectory);
    const std::uint32_t postingTable = place(directory);

    HandBits trigrams;
    trigrams.put(s.trigrams.size(), v >= 7 ? 32 : 16);
    trigrams.put(kTrigram, 8);
    for (const auto& t : s.trigrams) {
        for (const std::uint32_t c : t) trigrams.put(c, kTrigram);
    }
    const std::uint32_t trigramTable = place(trigrams);

    std::uint32_t runTable = 0, distanceTable = 0;
    if (v >= 1) {
        std::vector<std::uint32_t> runAt;
        for (const HandRun& r : s.runs) {
            HandBits bits;
            bits.put(r.first, kFirst);
            bits.put(r.count, kCount);
            bits.put(r.chars.size(), 4);
            for (const std::uint32_t c : r.chars) bits.put(c, kChar);
            runAt.push_back(place(bits));
        }
        align();
        const std::uint32_t at = std::uint32_t(file.size());
        HandBits table;
        table.put(s.runs.size(), 32);
        table.put(kRunOffset, 5);
        for (const std::uint32_t r : runAt) table.put(at - r, kRunOffset);
        runTable = place(table);
    }
    if (v <= 1) {
        HandBits table;
        table.put(s.distances.size(), 16);
        for (const std::uint32_t d : s.distances) table.put(d, kDistance);
        distanceTable = place(table);
    }

    HandBits anchors;
    anchors.put(s.anchors.size(), 16);
    anchors.put(kTrigram, 5);
    anchors.put(kNode, 5);
    for (const auto& [t, n] : s.anchors) {
        anchors.put(t, kTrigram);
        anchors.put(n, kNode);
    }
    const std::uint32_t anchorTable = place(anchors);

    align();
    header = std::uint32_t(file.size());
    HandBits h;
    if (v >= 1) {
        h.put(0x53495259u, 32);
        h.put(v, 32);
    }
    auto back = [&](std::uint32_t at) { return header - at; };
    if (v <= 1) {
        for (const std::uint32_t at :
             {trigramTable, nodeTable, postingTable, charTable, entryTable, anchorTable, distanceTable}) {
            h.put(back(at), 32);
        }
        if (v == 1) h.put(back(runTable), 32);
    } else {
        h.put(s.flags, 8);
        h.put(24, 5);
        for (const std::uint32_t at :
             {trigramTable, nodeTable, postingTable, charTable, entryTable, anchorTable, runTable}) {
            h.put(back(at), 24);
        }
        h.put(0, 24);
    }
    file.insert(file.end(), h.bytes.begin(), h.bytes.end());
    return file;
}

struct SummaryList {
    bool negative = false;
    std::vector<std::uint32_t> types;
};

// Appends a node type summary (offset width 22) to file and returns the position of its length word.
inline std::uint32_t appendHandSummary(std::vector<std::uint8_t>& file, const std::vector<SummaryList>& nodes,
                                       std::uint32_t typeIndexWidth, std::uint32_t countWidth) {
    HandBits lists;
    std::vector<std::uint32_t> positions;
    std::uint32_t next = 0;
    for (const SummaryList& n : nodes) {
        positions.push_back(next);
        for (const std::uint32_t t : n.types) lists.put(t, typeIndexWidth);
        next += std::uint32_t(n.types.size());
    }
    const std::uint32_t start = std::uint32_t(file.size());
    file.insert(file.end(), lists.bytes.begin(), lists.bytes.end());
    const std::uint32_t q = std::uint32_t(file.size());
    HandBits tail;
    tail.put(q - start, 32);
    tail.put(22, 5);
    tail.put(countWidth, 5);
    tail.put(typeIndexWidth, 5);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        tail.put(nodes[i].negative ? 1 : 0, 1);
        tail.put(positions[i], 22);
        tail.put(nodes[i].types.size(), countWidth);
    }
    file.insert(file.end(), tail.bytes.begin(), tail.bytes.end());
    return q;
}

}  // namespace search::testing
