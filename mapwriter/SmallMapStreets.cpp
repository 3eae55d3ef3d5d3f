/*
 * Collects the extra texts a small map's street data needs, numbers them, and builds one encoded
 * entry per street. The constructor fills both name tables, so references can be asked for while
 * records are still being built. The entries come later, because they need the records' offsets
 * and the final text numbers, and append puts them behind the finished file. Entries and bounds
 * are kept one per street, in the description's order.
 */
#include "mapwriter/SmallMapStreets.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

// Gives the list's size when the text is missing; the callers ask only for texts the constructor
// has put in.
std::uint32_t indexOf(const std::vector<std::u16string>& list, const std::u16string& text) {
    return static_cast<std::uint32_t>(std::find(list.begin(), list.end(), text) - list.begin());
}

// Keeps the order of first appearance, which the references count by.
void addOnce(std::vector<std::u16string>& list, const std::u16string& text) {
    if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

}  // namespace

// The description is held by reference and must outlive this object. House numbers "1", "2", "1"
// make two extra names, and the third house refers to the first of them again.
SmallMapStreetData::SmallMapStreetData(const SmallMapDescription& description) : d_(description) {
    for (const SmallMapStreet& street : d_.streets) {
        for (const SmallMapHouse& house : street.houses) {
            if (house.subArea) addOnce(subAreas_, *house.subArea);
            addOnce(extraNames_, house.number);
        }
    }
}

// Crossed streets may repeat here. House numbers are left out, as the caller collects them with
// the streets.
std::vector<std::u16string> SmallMapStreetData::texts() const {
    std::vector<std::u16string> out = subAreas_;
    for (const SmallMapStreet& street : d_.streets)
        for (const SmallMapCrossing& c : street.crossings) out.push_back(c.street);
    return out;
}

std::uint32_t SmallMapStreetData::subAreaRef(std::size_t s, std::size_t h) const {
    const SmallMapHouse& house = d_.streets.at(s).houses.at(h);
    return house.subArea ? indexOf(subAreas_, *house.subArea) + 1 : 0;
}

std::uint32_t SmallMapStreetData::extraNameRef(std::size_t s, std::size_t h) const {
    return indexOf(extraNames_, d_.streets.at(s).houses.at(h).number) + 1;
}

// Works in two passes: the first gathers every street's entry and the widest values, the second
// encodes with widths common to all streets. Results are appended to the members, so one call per
// object is assumed.
void SmallMapStreetData::prepareEntries(VectorMapDescription& map,
                                        const std::vector<std::vector<std::uint32_t>>& buildingOffsets,
                                        const std::vector<std::vector<std::uint32_t>>& crossingNames,
                                        int referenceWidth) {
    const int shift = 31 - d_.coordinateBits;
    std::vector<StreetEntry> entries;
    std::vector<std::array<std::int64_t, 4>> stored;
    std::size_t outlineCount = 0;
    int pointBits = 0;
    for (std::size_t s = 0; s < d_.streets.size(); ++s) {
        const SmallMapStreet& street = d_.streets[s];
        StreetEntry e;
        e.buildings = buildingOffsets.at(s);
        e.groups = street.rangeGroups;
        for (const StreetRangeGroup& g : street.rangeGroups)
            for (std::uint64_t p : g.points) pointBits = std::max(pointBits, bitWidth(p));
        // The street's bounds: its houses and both points of its crossings.
        std::array<std::int64_t, 4> b{std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::min()};
        auto add = [&b](std::int64_t x, std::int64_t y) {
            b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        };
        for (const SmallMapHouse& house : street.houses) add(house.x, house.y);
        for (const SmallMapCrossing& c : street.crossings) {
            add(c.x1, c.y1);
            add(c.x2, c.y2);
        }
        // A street without houses and crossings has left the limits untouched, with the minimum
        // above the maximum; it gets a zero box.
        if (b[0] > b[2]) b = {0, 0, 0, 0};
        for (std::size_t i = 0; i < street.crossings.size(); ++i) {
            const SmallMapCrossing& c = street.crossings[i];
            StreetCrossing x;
            x.name = crossingNames.at(s).at(i);
            // Both points of each crossing were added to the bounds, so the difference is never
            // negative: x 130 in a box starting at 100 is stored as 30.
            x.x1 = static_cast<std::uint32_t>(c.x1 - b[0]);
            x.y1 = static_cast<std::uint32_t>(c.y1 - b[1]);
            x.x2 = static_cast<std::uint32_t>(c.x2 - b[0]);
            x.y2 = static_cast<std::uint32_t>(c.y2 - b[1]);
            x.outline = c.outline;
            outlineCount = std::max(outlineCount, c.outline.size());
            e.crossings.push_back(std::move(x));
        }
        entries.push_back(std::move(e));
        stored.push_back(b);
    }

    // A requested width may widen the points but not cut them; 0 takes the width found.
    if (d_.rangePointBits != 0) {
        if (pointBits > d_.rangePointBits) throw std::invalid_argument("a range point wider than its width");
        pointBits = d_.rangePointBits;
    }
    // The header is fitted to all entries together, so none can be encoded before the last one is
    // gathered.
    const StreetSectionHeader header = fitStreetHeader(entries, d_.streetDataVersion, pointBits);
    const StreetLayout layout = d_.version >= 22 ? StreetLayout::Traffic : StreetLayout::Classic;
    const int outlineBits = std::max(bitWidth(outlineCount), 1);
    if (outlineBits > 15) throw std::invalid_argument("outline count beyond 15 bits");
    for (std::size_t s = 0; s < entries.size(); ++s) {
        const StreetEntry& e = entries[s];
        const std::array<std::int64_t, 4>& b = stored[s];
        const auto mapUnits = [shift](std::int64_t v) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << shift);
        };
        bounds_.push_back({mapUnits(b[0]), mapUnits(b[1]), mapUnits(b[2]), mapUnits(b[3])});
        // An entry with no content stays an empty byte list, which append turns into offset 0. Its
        // bounds are kept all the same, so the lists stay in step.
        if (e.buildings.empty() && e.crossings.empty() && e.groups.empty()) {
            entries_.emplace_back();
            continue;
        }
        StreetCrossingLayout c;
        c.referenceWidth = referenceWidth;
        // The reader measures the bounds in map units, shifted back.
        c.xBits = bitWidth(static_cast<std::uint64_t>(b[2] - b[0]));
        // Widths follow this street's own box: a span of 300 needs nine bits.
        c.yBits = bitWidth(static_cast<std::uint64_t>(b[3] - b[1]));
        c.outlineCountBits = outlineBits;
        c.coordinateBits = d_.coordinateBits;
        entries_.push_back(writeStreetEntry(header, e, layout, c));
    }

    AdditionalInfo info;
    info.a = header.version;
    info.b = header.countWidth;
    info.c = header.extraWidth;
    info.widths = header.widths;
    map.additionalInfo = info;
    // Sections the caller has already set are kept; otherwise eight zero words stand in.
    if (!map.additionalSections) map.additionalSections = std::array<std::uint32_t, 8>{};
    map.header.crossingCountWidth = static_cast<std::uint32_t>(outlineBits);
}

void SmallMapStreetData::append(SmallMapFile& file) const {
    for (const std::vector<std::uint8_t>& entry : entries_) {
        if (entry.empty()) {
            file.streetEntries.push_back(0);
            continue;
        }
        // The size before the insertion is the entry's own start. The map must be written by then,
        // since offsets count from the start of its bytes.
        file.streetEntries.push_back(static_cast<std::uint32_t>(file.file.bytes.size()));
        file.file.bytes.insert(file.file.bytes.end(), entry.begin(), entry.end());
    }
    file.streetBounds = bounds_;
}

}  // namespace map::writer
