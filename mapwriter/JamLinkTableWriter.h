// Writes the link tables of the routing jam data in their three forms: the
// plain form with its header, the plain form without magic, and the packed
// bit form.  Damaged variants (a wrong version) are written on request.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace map::writer {

// The plain forms: 20-byte records (five words, word 3 the flag word), the
// record ids of each key, and the links of each edge in its forward
// direction.
struct PlainJamLinkTable {
    bool withMagic = true;
    std::uint32_t version = 1;
    std::vector<std::array<std::uint32_t, 5>> records;
    std::vector<std::vector<std::uint32_t>> keyRecords;
    std::vector<std::vector<std::uint32_t>> edgeLinks;
    // Records stated beyond those written, for tables that promise more than
    // they hold.
    std::uint32_t extraRecordCount = 0;
};

struct WrittenPlainJamLinkTable {
    std::vector<std::uint8_t> bytes;
    // Where the five positions of the header lie, for damaging them.
    std::uint32_t positionsOffset = 0;
};

WrittenPlainJamLinkTable writePlainJamLinkTable(const PlainJamLinkTable& t);

// One group of a packed record; value is written only when hasValue.
struct PackedJamGroup {
    bool hasValue = false;
    std::uint32_t value = 0;
    std::uint32_t coded = 0;       // coded through the index table of mask 1
    std::uint32_t valueIndex = 0;  // coded with decoding table 1
    bool flag = false;
};

struct PackedJamRecord {
    std::vector<PackedJamGroup> groups;
    // Stored right after the record: the count, the first link, the gaps.
    std::vector<std::uint32_t> links;
};

struct PackedJamLinkTable {
    std::uint32_t version = 1;
    int encoding = 1;
    std::uint32_t shift = 0;
    std::uint32_t recordWidth = 8;
    std::uint32_t linkWidth = 16;
    std::uint32_t mask1 = 0;
    std::uint32_t mask2 = 0;
    std::uint32_t word2 = 0;
    std::uint32_t word3 = 0;
    std::vector<std::uint32_t> values;
    std::vector<PackedJamRecord> records;
    // Names encoding 7, which no reader knows, in the header, so the
    // decoding tables cannot be read.
    bool badTable = false;
};

struct WrittenPackedJamLinkTable {
    std::vector<std::uint8_t> bytes;
    // Each record's bit position in the bit area and its bit count.
    std::vector<std::uint32_t> positions;
    std::vector<std::uint32_t> bitCounts;
};

WrittenPackedJamLinkTable writePackedJamLinkTable(const PackedJamLinkTable& t);

}  // namespace map::writer
