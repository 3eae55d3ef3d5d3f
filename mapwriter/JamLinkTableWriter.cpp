#include "mapwriter/JamLinkTableWriter.h"

#include <map>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"
#include "mapwriter/GraphTablesWriter.h"
#include "mapwriter/PrefixCodeWriter.h"

namespace map::writer {
namespace {

void u64(ByteSink& out, std::uint64_t v) {
    out.u32(static_cast<std::uint32_t>(v));
    out.u32(static_cast<std::uint32_t>(v >> 32));
}

void align4(ByteSink& out) {
    while (out.size() % 4 != 0) out.u8(0);
}

// An index of cumulative starts (n + 1 words) and the lists behind it.
void putIndex(ByteSink& out, const std::vector<std::vector<std::uint32_t>>& lists) {
    std::uint32_t at = 0;
    out.u32(at);
    for (const auto& list : lists) {
        at += static_cast<std::uint32_t>(list.size());
        out.u32(at);
    }
}

void putLists(ByteSink& out, const std::vector<std::vector<std::uint32_t>>& lists) {
    for (const auto& list : lists)
        for (std::uint32_t v : list) out.u32(v);
}

PrefixCode codeOf(const std::map<std::uint32_t, std::uint64_t>& frequencies) {
    if (frequencies.empty()) return PrefixCode::fromFrequencies({{0, 1}}, 32, true);
    return PrefixCode::fromFrequencies(frequencies, 32, true);
}

}  // namespace

WrittenPlainJamLinkTable writePlainJamLinkTable(const PlainJamLinkTable& t) {
    ByteSink out;
    WrittenPlainJamLinkTable written;
    if (t.withMagic) {
        out.ascii("YRWX");
        out.u32(t.version);
        out.u32(0x11);
        out.u32(0x22);
    }
    written.positionsOffset = static_cast<std::uint32_t>(out.size());
    const std::size_t header = out.size() + 5 * 8 + 8 + (t.withMagic ? 8 + 4 + 8 : 0);
    // Layout after the header: key index, id data, edge link index, link
    // data, records.
    auto listBytes = [](const std::vector<std::vector<std::uint32_t>>& lists) {
        std::uint64_t n = 0;
        for (const auto& l : lists) n += l.size();
        return 4 * n;
    };
    const std::uint64_t keyIndex = header;
    const std::uint64_t idData = keyIndex + 4 * (t.keyRecords.size() + 1);
    const std::uint64_t linkIndex = idData + listBytes(t.keyRecords);
    const std::uint64_t linkData = linkIndex + 4 * (t.edgeLinks.size() + 1);
    const std::uint64_t recordArea = linkData + listBytes(t.edgeLinks);
    u64(out, idData);
    u64(out, keyIndex);
    u64(out, linkData);
    u64(out, linkIndex);
    u64(out, recordArea);
    out.u32(static_cast<std::uint32_t>(t.records.size()) + t.extraRecordCount);
    out.u32(0x33);
    if (t.withMagic) {
        u64(out, 0x44);
        out.u32(0x55);
        u64(out, 0x66);
    }
    putIndex(out, t.keyRecords);
    putLists(out, t.keyRecords);
    putIndex(out, t.edgeLinks);
    putLists(out, t.edgeLinks);
    for (const auto& r : t.records)
        for (std::uint32_t w : r) out.u32(w);
    written.bytes = out.data();
    return written;
}

WrittenPackedJamLinkTable writePackedJamLinkTable(const PackedJamLinkTable& t) {
    WrittenPackedJamLinkTable written;
    std::map<std::uint32_t, std::uint64_t> indexFrequencies;
    std::map<std::uint32_t, std::uint64_t> countFrequencies;
    for (const auto& r : t.records) {
        for (const auto& g : r.groups) ++indexFrequencies[g.valueIndex];
        ++countFrequencies[static_cast<std::uint32_t>(r.links.size())];
    }
    const PrefixCode table1 = codeOf(indexFrequencies);
    const PrefixCode table2 = codeOf(countFrequencies);
    const auto index1 = indexTableOf(t.mask1);
    const auto index2 = indexTableOf(t.mask2);

    BitSink area;
    for (const auto& r : t.records) {
        const std::size_t start = area.bitCount();
        written.positions.push_back(static_cast<std::uint32_t>(start));
        for (std::size_t i = 0; i < r.groups.size(); ++i) {
            const PackedJamGroup& g = r.groups[i];
            area.putBit(i + 1 < r.groups.size());
            area.putBit(!g.hasValue);
            if (g.hasValue) area.put(g.value, static_cast<int>(t.recordWidth));
            putIndexCoded(area, index1, g.coded);
            table1.encode(area, g.valueIndex);
            area.putBit(g.flag);
        }
        written.bitCounts.push_back(static_cast<std::uint32_t>(area.bitCount() - start));
        table2.encode(area, static_cast<std::uint32_t>(r.links.size()));
        for (std::size_t i = 0; i < r.links.size(); ++i) {
            if (i == 0)
                area.put(r.links[0], static_cast<int>(t.linkWidth));
            else
                putIndexCoded(area, index2, r.links[i] - r.links[i - 1]);
        }
    }

    ByteSink out;
    out.ascii("YRWI");
    out.u32(0);  // the base, patched below
    const auto t1 = static_cast<std::uint32_t>(out.size());
    {
        BitSink bits;
        table1.writeEncoded(bits, t.encoding);
        bits.alignToByte();
        out.bytes(bits.bytes());
        align4(out);
    }
    const auto t2 = static_cast<std::uint32_t>(out.size());
    {
        BitSink bits;
        table2.writeEncoded(bits, t.encoding);
        bits.alignToByte();
        out.bytes(bits.bytes());
        align4(out);
    }
    const auto areaAt = static_cast<std::uint32_t>(out.size());
    out.bytes(area.bytes());
    out.zeros(4);
    align4(out);
    const auto base = static_cast<std::uint32_t>(out.size());
    out.patchU32(4, base);
    BitSink header;
    header.put(t.version, 8);
    header.put(t.badTable ? 7u : static_cast<std::uint32_t>(t.encoding), 8);
    header.put(t.shift, 8);
    header.put(t.recordWidth, 8);
    header.put(t.linkWidth, 8);
    header.put(t.values.size(), 32);
    header.put(t.word2, 32);
    header.put(t.word3, 32);
    header.put(t.mask1, 32);
    header.put(t.mask2, 32);
    header.put(base - t1, 32);
    header.put(base - t2, 32);
    header.put(base - areaAt, 32);
    for (std::uint32_t v : t.values) header.put(v, 32);
    header.alignToByte();
    out.bytes(header.bytes());
    align4(out);
    written.bytes = out.data();
    return written;
}

}  // namespace map::writer
