/*
 * Builds a group's name table in memory, and the smaller child table. The packed header and the
 * records are joined at bit level, the optional parts follow byte by byte, and the name indexes
 * come last. Since an index's place is unknown while its position word is written, the word starts
 * as 0 and is noted in a pending list, which a final pass resolves.
 */
#include "mapwriter/GroupNameTableWriter.h"

#include "mapwriter/BitSink.h"
#include "mapwriter/PackedTableHeaderWriter.h"

namespace map::writer {

namespace {

void putU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void setU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Where each index's position word lies and which bytes go there.
struct PendingIndex {
    // An offset instead of a pointer, because the output may reallocate as it grows. The bytes
    // stay owned by the table being written.
    std::size_t word;
    const std::vector<std::uint8_t>* bytes;
};

void putKinds(std::vector<std::uint8_t>& out, const std::vector<NameTableKind>& kinds,
              std::vector<PendingIndex>& pending) {
    std::uint32_t mask = 0;
    // A kind is a bit number and must be below 32. Kinds 5 and 2 give the mask 0x24, and the word
    // for 2 comes first.
    for (const NameTableKind& k : kinds) mask |= 1u << k.kind;
    putVarUInt(out, mask);
    // One word per set bit, lowest bit first, whatever order they were given in.
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit))) continue;
        for (const NameTableKind& k : kinds) {
            if (k.kind != bit) continue;
            pending.push_back({out.size(), &k.index});
            putU32(out, 0);
            // Of two entries with the same kind only the first gets a word, as the mask has one
            // bit for both.
            break;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> writeGroupNameTable(const GroupNameTable& t, std::uint32_t position) {
    const ObjectRecordLayout& l = t.layout;
    PackedTableHeaderFields h;
    h.tagged = t.tagged;
    h.recordCount = t.recordCount.value_or(static_cast<std::uint32_t>(t.rows.size()));
    h.flags = ((l.present & ObjectRecordLayout::kPosition) ? 1u : 0u) |
              ((l.present & ObjectRecordLayout::kBounds) ? 2u : 0u) |
              ((l.present & ObjectRecordLayout::kDetail) ? 4u : 0u);
    h.valueA = static_cast<std::uint32_t>(l.baseX);
    h.valueB = static_cast<std::uint32_t>(l.baseY);
    // Five bits are kept, so a width of 32 is stored as 0.
    h.widthC = static_cast<std::uint32_t>(l.xWidth) & 31;
    h.widthD = static_cast<std::uint32_t>(l.yWidth) & 31;
    h.widthF = static_cast<std::uint32_t>(l.kindWidth);
    h.widthG = static_cast<std::uint32_t>(l.mapIndexWidth);
    h.widthH = static_cast<std::uint32_t>(l.objectIdWidth);
    h.valueI = static_cast<std::uint32_t>(l.dataReferenceBase);
    h.widthJ = static_cast<std::uint32_t>(l.dataReferenceWidth);
    h.widthK = l.detailBase;
    h.widthL = static_cast<std::uint32_t>(l.detailWidth);
    const WrittenPackedTableHeader header = writePackedTableHeader(h);
    const std::uint32_t headerBits = header.numberBytes * 8 + header.fieldBits;

    ObjectRecordLayout records = l;
    records.recordBits = 0;
    std::vector<std::uint8_t> out = writeObjectRecords(records, t.rows, headerBits);
    if (out.size() < header.bytes.size()) out.resize(header.bytes.size());
    // The header may end inside a byte that also holds the first record's bits, hence the OR
    // instead of a copy.
    for (std::size_t i = 0; i < header.bytes.size(); ++i) out[i] |= header.bytes[i];
    // Cuts the output to the bits in use, rounded up: a 45-bit header and three records of 20 bits
    // make 14 bytes.
    out.resize((headerBits + t.rows.size() * records.bitsPerRecord() + 7) / 8);

    std::vector<PendingIndex> pending;
    if (t.versionByte) out.push_back(*t.versionByte);
    if (t.kinds) putKinds(out, *t.kinds, pending);
    if (t.extraIndex) {
        pending.push_back({out.size(), &*t.extraIndex});
        putU32(out, 0);
    }
    if (t.mapFilter) {
        putVarUInt(out, static_cast<std::uint32_t>(t.mapFilter->size()));
        for (std::uint16_t m : *t.mapFilter) putU16(out, m);
    }
    if (t.secondKinds) putKinds(out, *t.secondKinds, pending);
    if (t.tail) {
        putU32(out, t.tail->dataTable);
        // Both counts in the tail take a single byte, so neither list may exceed 255 entries.
        out.push_back(static_cast<std::uint8_t>(t.tail->keys.size()));
        for (std::uint16_t k : t.tail->keys) putU16(out, k);
        out.push_back(static_cast<std::uint8_t>(t.tail->records.size()));
        for (const OwnTableTail::Record& r : t.tail->records) {
            putU32(out, r.key);
            putU32(out, r.value);
            if (t.tail->withNames) putU32(out, r.nameReference);
        }
    }
    for (const PendingIndex& p : pending) {
        // An empty index adds no bytes and leaves its word 0. Otherwise, with 21 bytes written and
        // a position of 1000, three zeros are added and the word becomes 1024.
        if (p.bytes->empty()) continue;
        while (out.size() % 4 != 0) out.push_back(0);
        setU32(out, p.word, position + static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), p.bytes->begin(), p.bytes->end());
    }
    return out;
}

std::vector<std::uint8_t> writeChildTable(const std::vector<ChildTableEntry>& entries,
                                          std::optional<std::uint32_t> count) {
    std::vector<std::uint8_t> out;
    putVarUInt(out, count.value_or(static_cast<std::uint32_t>(entries.size())));
    for (const ChildTableEntry& e : entries) {
        // The number of entries decides this, not a count given in its place.
        if (entries.size() != 1) {
            putU16(out, e.position);
            putU32(out, e.objectId);
        }
        putU32(out, e.dataOffset);
    }
    return out;
}

}  // namespace map::writer
