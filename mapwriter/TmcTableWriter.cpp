/*
 * Packs a table description into one continuous bit stream: a header with the widths and counts,
 * then the main records, the digit lists and the points. The header's widths size the record
 * fields, so header and records must be written from the same description. Records follow one
 * another without alignment between them.
 */
#include "mapwriter/TmcTableWriter.h"

#include <algorithm>
#include <tuple>

#include "mapwriter/BitSink.h"

namespace map::writer {

std::vector<std::uint8_t> writeTmcTable(const TmcTableDescription& table) {
    std::vector<TmcMainRecord> main = table.main;
    std::vector<TmcDigitRecord> digitLists = table.digitLists;
    std::vector<TmcPointRecord> points = table.points;
    // Sorting works on the local copies, so the caller's table keeps its order. Being stable, it
    // leaves records with equal keys in the order given; with the switch off, records go out just
    // as supplied.
    if (table.sortRecords) {
        std::stable_sort(main.begin(), main.end(),
                         [](const TmcMainRecord& a, const TmcMainRecord& b) { return a.key < b.key; });
        std::stable_sort(digitLists.begin(), digitLists.end(),
                         [](const TmcDigitRecord& a, const TmcDigitRecord& b) {
                             return std::tie(a.code, a.flag) < std::tie(b.code, b.flag);
                         });
        std::stable_sort(points.begin(), points.end(), [](const TmcPointRecord& a, const TmcPointRecord& b) {
            return std::tie(a.code, a.flag) < std::tie(b.code, b.flag);
        });
    }
    const int w = table.codeWidth;
    const int n = static_cast<int>(table.digitWidths.size());

    BitSink out;
    out.put(table.firstCode, 32);
    out.put(table.codeWidth, 5);
    out.put(table.codeRange, w);
    out.put(table.keyWidth, 6);
    // A set count replaces only the number in the header; the records written are still all those
    // in the list.
    out.put(table.mainCount.value_or(static_cast<std::uint32_t>(main.size())), 32);
    out.put(static_cast<std::uint64_t>(n), 5);
    // With no digit widths the header ends at the zero just written, and digit lists and points
    // are left out even if supplied.
    if (n != 0) {
        for (std::uint8_t width : table.digitWidths) out.put(width, 5);
        out.put(table.digitListCount.value_or(static_cast<std::uint32_t>(digitLists.size())), 32);
        out.put(table.scale, 5);
        out.put(table.xWidth, 5);
        out.put(table.yWidth, 5);
        // The scale doubles as the bit width of both base values, so it precedes them.
        out.put(table.baseX, table.scale);
        out.put(table.baseY, table.scale);
        out.put(table.pointCount.value_or(static_cast<std::uint32_t>(points.size())), 32);
    }
    // A key width above 32 (a broken table) pads the key with zeros.
    const int keyBits = std::min<int>(table.keyWidth, 64);
    for (const TmcMainRecord& r : main) {
        out.put(r.key, keyBits);
        out.putBit(r.flagA);
        out.put(r.value, w);
        out.putBit(r.flagB);
    }
    if (n != 0) {
        for (const TmcDigitRecord& r : digitLists) {
            // Codes are stored relative to the first code: with firstCode 100, code 103 is written
            // as 3.
            out.put(r.code - table.firstCode, w);
            out.putBit(r.flag);
            // Each record gets exactly n digits: with widths 4 and 3, the list {5} becomes 5 in
            // four bits and 0 in three, and digits beyond n are dropped.
            for (int j = 0; j < n; ++j) {
                out.put(j < static_cast<int>(r.digits.size()) ? r.digits[j] : 0, table.digitWidths[j]);
            }
        }
        for (const TmcPointRecord& r : points) {
            out.put(r.code - table.firstCode, w);
            out.putBit(r.flag);
            out.put(r.x, table.xWidth);
            out.put(r.y, table.yWidth);
        }
    }
    return out.bytes();
}

}  // namespace map::writer
