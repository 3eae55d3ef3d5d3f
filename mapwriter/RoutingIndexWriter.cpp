/*
 * Writes the tables in the order P1, P0, P3, P4, P2 behind a gap, then copies the header into that
 * gap, since it holds the tables' positions. A first pass over the data finds the field widths,
 * which the tables need before their first bit. Each table is padded to a whole byte because
 * positions count bytes.
 */
#include "mapwriter/RoutingIndexWriter.h"

#include <algorithm>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

// Adds zero bits until the sink holds at least the given bytes and ends on a byte boundary; with 0
// it only fills the last byte.
void pad(BitSink& sink, std::size_t bytes) {
    while (sink.bytes().size() < bytes || sink.bitCount() % 8 != 0) sink.put(0, 1);
}

}  // namespace

WrittenRoutingIndex writeRoutingIndex(const RoutingIndexDescription& d) {
    WrittenRoutingIndex out;
    // A lead of 0 is raised to 1, so the header offset is never 0.
    const std::uint32_t leading = std::max<std::uint32_t>(d.leading, 1);

    // Widths from the largest values.
    std::uint32_t maxStart = 0, maxCount = 0, maxLinkValue = 0, total = 0;
    for (const RoutingIndexEntry& e : d.entries) {
        // The total still counts only the links of earlier entries here, which is this entry's
        // default start; it must grow after this line.
        maxStart = std::max(maxStart, e.start.value_or(total));
        maxCount = std::max(maxCount, e.count.value_or(static_cast<std::uint32_t>(e.links.size())));
        for (const RoutingIndexLink& l : e.links) maxLinkValue = std::max(maxLinkValue, l.value);
        total += static_cast<std::uint32_t>(e.links.size());
    }
    std::uint32_t largest = 0, rows = 0, valueCount = 0, maxRowCount = 0;
    for (const auto& records : d.valuesByMap) {
        for (const auto& r : records) largest = std::max(largest, r.second);
        if (!records.empty()) ++rows;
        maxRowCount = std::max(maxRowCount, static_cast<std::uint32_t>(records.size()));
        valueCount += static_cast<std::uint32_t>(records.size());
    }
    std::array<std::uint32_t, 7> w{};
    w[0] = static_cast<std::uint32_t>(bitWidth(maxStart));
    w[1] = static_cast<std::uint32_t>(bitWidth(maxCount));
    w[2] = static_cast<std::uint32_t>(bitWidth(valueCount));
    w[3] = static_cast<std::uint32_t>(bitWidth(maxRowCount));
    w[4] = static_cast<std::uint32_t>(bitWidth(maxLinkValue));
    w[5] = static_cast<std::uint32_t>(bitWidth(rows));
    w[6] = 1;
    // Replaced widths shape the tables as well as the header, so the two still agree.
    if (d.widths) w = *d.widths;
    // The width of the values is not stored but follows from P5, so a replaced P5 must set it here
    // too. A largest value of 5 takes 3 bits.
    const int valueWidth = bitWidth(d.positions ? (*d.positions)[5] : largest);

    // Tables first, after room for the header; the header is patched in.
    BitSink sink;
    // 259 bits, rounded up to 33 bytes.
    const std::size_t headerBytes = (7 * 32 + 7 * 5 + 7) / 8;
    pad(sink, leading + headerBytes);
    std::array<std::uint32_t, 7> p{};

    p[1] = static_cast<std::uint32_t>(sink.bytes().size());
    std::uint32_t running = 0;
    for (const RoutingIndexEntry& e : d.entries) {
        sink.put(e.start.value_or(running), static_cast<int>(w[0]));
        sink.put(e.count.value_or(static_cast<std::uint32_t>(e.links.size())), static_cast<int>(w[1]));
        sink.put(e.first, 32);
        sink.put(e.second, 32);
        running += static_cast<std::uint32_t>(e.links.size());
    }
    pad(sink, 0);
    p[0] = static_cast<std::uint32_t>(sink.bytes().size());
    for (const RoutingIndexEntry& e : d.entries)
        for (const RoutingIndexLink& l : e.links) {
            sink.put(l.element, 32);
            sink.put(l.value, static_cast<int>(w[4]));
            sink.putBit(l.flag);
        }
    pad(sink, 0);
    p[3] = static_cast<std::uint32_t>(sink.bytes().size());
    std::uint32_t row = 0;
    for (const auto& records : d.valuesByMap) {
        // Only maps with records are numbered. If the first and third of three maps have records,
        // the rows are (0, 1), (0, 0) and (1, 1).
        sink.put(records.empty() ? 0 : row, static_cast<int>(w[5]));
        sink.put(records.empty() ? 0 : 1, static_cast<int>(w[6]));
        if (!records.empty()) ++row;
    }
    pad(sink, 0);
    p[4] = static_cast<std::uint32_t>(sink.bytes().size());
    std::uint32_t first = 0;
    for (const auto& records : d.valuesByMap) {
        if (records.empty()) continue;
        // Filler that a reader must pass over.
        sink.put(0xFFFFFFFFu, static_cast<int>(w[4]));
        // The row names its first record by number, not by byte: rows of 2 and 3 records store 0
        // and 2.
        sink.put(first, static_cast<int>(w[2]));
        sink.put(records.size(), static_cast<int>(w[3]));
        first += static_cast<std::uint32_t>(records.size());
    }
    pad(sink, 0);
    p[2] = static_cast<std::uint32_t>(sink.bytes().size());
    for (const auto& records : d.valuesByMap)
        for (const auto& r : records) {
            sink.put(r.first, 32);
            sink.put(r.second, valueWidth);
            sink.putBit(true);
        }
    pad(sink, 0);
    p[5] = largest;
    p[6] = static_cast<std::uint32_t>(d.valuesByMap.size());
    // Replaced last, so the tables stay where they were written and only the header differs; the
    // result reports the replaced values.
    if (d.positions) p = *d.positions;

    BitSink header;
    for (std::uint32_t v : p) header.put(v, 32);
    for (std::uint32_t v : w) header.put(v, 5);
    out.bytes = sink.bytes();
    // Fits without growing the bytes, because the gap was padded to the lead plus the header size.
    std::copy(header.bytes().begin(), header.bytes().end(), out.bytes.begin() + leading);
    out.headerOffset = leading;
    out.positions = p;
    out.widths = w;
    return out;
}

}  // namespace map::writer
