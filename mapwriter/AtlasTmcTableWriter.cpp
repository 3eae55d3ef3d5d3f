/*
 * Packs three record lists into one bit stream and hooks the result into an existing atlas index.
 * writeAtlasTmcTable copies and optionally sorts the lists, gets one set of bases and widths from
 * fit, and writes each key through putKey, so the three parts share one key layout.
 * withAtlasTmcTable appends such bytes unchanged and makes the index header point at them.
 */
#include "mapwriter/AtlasTmcTableWriter.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "mapwriter/BitSink.h"

namespace map::writer {

namespace {

// Country decides first, then table, then code: (6, 12, 9) comes before (7, 12, 5).
bool keyLess(const AtlasTmcKey& a, const AtlasTmcKey& b) {
    return std::tie(a.country, a.table, a.code) < std::tie(b.country, b.table, b.code);
}

// The sort is stable, so records with equal keys keep the order they were given in.
template <class Record>
void sortByKey(std::vector<Record>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return keyLess(a.key, b.key); });
}

struct Fitted {
    std::uint32_t countryBase = 0, tableBase = 0;
    int countryWidth = 0, tableWidth = 0;
};

// Looks at all three lists together, since one header serves them all. Countries 4 and 9 give base
// 4 and a largest stored value of 5, so width 3.
Fitted fit(const AtlasTmcTableDescription& t) {
    std::vector<AtlasTmcKey> keys;
    for (const auto& r : t.links) keys.push_back(r.key);
    for (const auto& r : t.segments) keys.push_back(r.key);
    for (const auto& r : t.aliases) keys.push_back(r.key);
    Fitted f;
    std::uint32_t maxCountry = 0, maxTable = 0;
    if (!keys.empty()) {
        // Starting at the highest value lets the first key set the minimum; without keys the bases
        // stay 0.
        f.countryBase = f.tableBase = 0xFFFFFFFFu;
        for (const AtlasTmcKey& k : keys) {
            f.countryBase = std::min(f.countryBase, k.country);
            f.tableBase = std::min(f.tableBase, k.table);
            maxCountry = std::max(maxCountry, k.country);
            maxTable = std::max(maxTable, k.table);
        }
    }
    if (t.countryBase) f.countryBase = *t.countryBase;
    if (t.tableBase) f.tableBase = *t.tableBase;
    // Capping the base at the maximum gives width 0 when a given base lies above every record; a
    // plain unsigned subtraction would wrap to a huge value.
    f.countryWidth =
        t.countryWidth ? *t.countryWidth : bitWidth(maxCountry - std::min(maxCountry, f.countryBase));
    f.tableWidth = t.tableWidth ? *t.tableWidth : bitWidth(maxTable - std::min(maxTable, f.tableBase));
    return f;
}

void putKey(BitSink& out, const Fitted& f, const AtlasTmcKey& key) {
    // A width above 64 (a broken table) pads the field with zeros.
    const auto field = [&](std::uint64_t value, int width) {
        out.put(value, std::min(width, 64));
        // A width of 200 becomes 64 value bits, then zero runs of 64, 64 and 8.
        for (int rest = width - 64; rest > 0; rest -= 64) out.put(0, std::min(rest, 64));
    };
    field(key.country - f.countryBase, f.countryWidth);
    field(key.table - f.tableBase, f.tableWidth);
    out.put(key.code, 16);
}

}  // namespace

std::vector<std::uint8_t> writeAtlasTmcTable(const AtlasTmcTableDescription& table) {
    std::vector<AtlasTmcLink> links = table.links;
    std::vector<AtlasTmcSegment> segments = table.segments;
    std::vector<AtlasTmcAlias> aliases = table.aliases;
    if (table.sortRecords) {
        sortByKey(links);
        sortByKey(segments);
        sortByKey(aliases);
    }
    const Fitted f = fit(table);

    BitSink out;
    // A given count changes only this number; all links are still written.
    out.put(table.linkCount.value_or(static_cast<std::uint16_t>(links.size())), 16);
    out.put(static_cast<std::uint64_t>(f.countryWidth), 8);
    out.put(static_cast<std::uint64_t>(f.tableWidth), 8);
    out.put(f.countryBase, 8);
    out.put(f.tableBase, 8);
    for (const AtlasTmcLink& r : links) {
        putKey(out, f, r.key);
        out.put(r.link0, 16);
        out.put(r.link1, 16);
    }
    out.put(table.segmentCount.value_or(static_cast<std::uint16_t>(segments.size())), 16);
    for (const AtlasTmcSegment& r : segments) {
        putKey(out, f, r.key);
        out.put(r.first, 16);
        out.put(r.second, 16);
        out.put(r.third, 16);
    }
    out.put(table.aliasCount.value_or(static_cast<std::uint16_t>(aliases.size())), 16);
    for (const AtlasTmcAlias& r : aliases) {
        putKey(out, f, r.key);
        out.put(r.further, 16);
    }
    return out.bytes();
}

std::vector<std::uint8_t> withAtlasTmcTable(std::vector<std::uint8_t> index,
                                            const std::vector<std::uint8_t>& table, std::uint32_t* position) {
    if (index.size() < 152) throw std::invalid_argument("withAtlasTmcTable: no index header");
    while (index.size() % 4 != 0) index.push_back(0);
    const auto at = static_cast<std::uint32_t>(index.size());
    // Low byte first into bytes 148 to 151, hence the minimum size of 152 checked above.
    for (int i = 0; i < 4; ++i) index[148 + i] = static_cast<std::uint8_t>(at >> (8 * i));
    index.insert(index.end(), table.begin(), table.end());
    if (position != nullptr) *position = at;
    return index;
}

}  // namespace map::writer
