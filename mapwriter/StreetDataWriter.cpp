#include "mapwriter/StreetDataWriter.h"

#include <algorithm>
#include <stdexcept>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

std::uint8_t fit(std::uint64_t largest) { return static_cast<std::uint8_t>(std::max(bitWidth(largest), 1)); }

void putCount(BitSink& out, std::optional<std::uint32_t> forced, std::size_t real, int width) {
    out.put(forced.value_or(static_cast<std::uint32_t>(real)), width);
}

void putBuildings(BitSink& out, const StreetSectionHeader& header, const StreetEntry& entry) {
    putCount(out, entry.buildingCount, entry.buildings.size(), header.countWidth);
    std::uint64_t largest = 0;
    for (std::uint32_t id : entry.buildings) largest = std::max<std::uint64_t>(largest, id);
    const int width = entry.buildingIdWidth != 0 ? entry.buildingIdWidth : fit(largest);
    if (width > 32) throw std::invalid_argument("writeStreetEntry: building id width above 32");
    out.put(width == 32 ? 0 : static_cast<std::uint64_t>(width), 5);
    for (std::uint32_t id : entry.buildings) out.put(id, width);
}

void putGroups(BitSink& out, const StreetSectionHeader& header, const StreetEntry& entry) {
    const auto& w = header.widths;
    putCount(out, entry.groupCount, entry.groups.size(), w[0]);
    for (const StreetRangeGroup& g : entry.groups) {
        out.put(g.points.size(), w[1]);
        out.put(g.ranges.size(), w[3]);
        for (std::uint64_t p : g.points) out.put(p, w[2]);
        for (const StreetRange& r : g.ranges) {
            out.put(r.firstPoint, w[4]);
            out.put(r.lastPoint, w[5]);
            out.put(r.leftFirst, w[6]);
            out.put(r.leftLast, w[7]);
            out.put(r.rightFirst, w[8]);
            out.put(r.rightLast, w[9]);
        }
    }
}

}  // namespace

StreetSectionHeader fitStreetHeader(const std::vector<StreetEntry>& entries, std::uint8_t version,
                                    int pointBits) {
    StreetSectionHeader h;
    h.version = version;
    std::uint64_t counts = 0;
    std::uint64_t groups = 0;
    std::uint64_t points = 0;
    std::uint64_t ranges = 0;
    std::array<std::uint64_t, 6> fields{};
    for (const StreetEntry& e : entries) {
        counts = std::max<std::uint64_t>({counts, e.buildings.size(), e.crossings.size(),
                                          e.buildingCount.value_or(0), e.crossingCount.value_or(0)});
        groups = std::max<std::uint64_t>({groups, e.groups.size(), e.groupCount.value_or(0)});
        for (const StreetRangeGroup& g : e.groups) {
            points = std::max<std::uint64_t>(points, g.points.size());
            ranges = std::max<std::uint64_t>(ranges, g.ranges.size());
            for (const StreetRange& r : g.ranges) {
                const std::uint32_t v[6] = {r.firstPoint, r.lastPoint,  r.leftFirst,
                                            r.leftLast,   r.rightFirst, r.rightLast};
                for (int i = 0; i < 6; ++i) fields[i] = std::max<std::uint64_t>(fields[i], v[i]);
            }
        }
    }
    h.countWidth = fit(counts);
    h.widths[0] = fit(groups);
    h.widths[1] = fit(points);
    h.widths[2] = static_cast<std::uint8_t>(pointBits);
    h.widths[3] = fit(ranges);
    for (int i = 0; i < 6; ++i) h.widths[4 + i] = fit(fields[i]);
    return h;
}

std::vector<std::uint8_t> writeStreetEntry(const StreetSectionHeader& header, const StreetEntry& entry,
                                           StreetLayout layout, const StreetCrossingLayout& c) {
    BitSink out;
    if (layout == StreetLayout::Traffic) {
        putGroups(out, header, entry);
        putBuildings(out, header, entry);
        out.alignToByte();
        return out.bytes();
    }
    putBuildings(out, header, entry);
    const bool crossings = header.version >= 3;
    if (crossings) {
        putCount(out, entry.crossingCount, entry.crossings.size(), header.countWidth);
        for (const StreetCrossing& x : entry.crossings) {
            if (c.referenceWidth > 0) {
                out.putBit(x.name.has_value());
                out.put(x.name.value_or(0), c.referenceWidth - 1);
            }
            out.put(x.x1, c.xBits);
            out.put(x.y1, c.yBits);
            out.put(x.x2, c.xBits);
            out.put(x.y2, c.yBits);
        }
    }
    putGroups(out, header, entry);
    out.alignToByte();
    if (crossings) {
        for (const StreetCrossing& x : entry.crossings) {
            out.put(x.outline.size(), c.outlineCountBits);
            for (const auto& [px, py] : x.outline) {
                out.put(px, c.coordinateBits);
                out.put(py, c.coordinateBits);
            }
            out.alignToByte();
        }
    }
    return out.bytes();
}

std::vector<std::uint8_t> writeStreetSectionHeader(const StreetSectionHeader& header, StreetLayout layout) {
    BitSink out;
    out.put(header.version, 5);
    out.put(header.countWidth, 5);
    if (layout == StreetLayout::Traffic && header.version > 4) out.put(header.extraWidth, 5);
    for (std::uint8_t w : header.widths) out.put(w, 5);
    out.alignToByte();
    return out.bytes();
}

}  // namespace map::writer
