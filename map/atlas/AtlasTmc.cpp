/*
 * Looks up traffic locations in the bit-packed tables that an atlas's groups carry. A key of
 * country code, extended country code and table number is first turned into a row of the fixed
 * country table. The look-up by key then opens each group's table and walks linked location codes
 * from a start code, while the other look-up only compares the table's bases and lets the group's
 * maps answer. A table has three sorted parts, links, segments and aliases, each searched by
 * bisection. Damaged tables raise MapFormatException, which nothing here catches.
 */
#include "map/atlas/AtlasTmc.h"

#include <algorithm>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasGroups.h"

namespace map {

// The location tables of each country; a country index is a row number.
const TmcCountryRow kTmcCountryRows[kTmcCountryRowCount] = {
    {0x00, 0x0, 0, 0},    // no country
    {0xE0, 0x9, 1, 2},    // 1
    {0xE0, 0x2, 1, 4},    // 2
    {0xE0, 0x3, 1, 2},    // 3
    {0xE0, 0xA, 1, 8},    // 4
    {0xE3, 0xF, 1, 4},    // 5
    {0xE0, 0x6, 1, 8},    // 6
    {0xE4, 0xF, 43, 44},  // 7
    {0xE1, 0x8, 1, 4},    // 8
    {0xE3, 0xC, 33, 34},  // 9
    {0xE1, 0x2, 17, 18},  // 10
    {0xE2, 0x2, 25, 28},  // 11
    {0xE1, 0x9, 9, 16},   // 12
    {0xE0, 0xF, 9, 12},   // 13
    {0xE4, 0x2, 59, 60},  // 14
    {0xE1, 0x6, 17, 24},  // 15
    {0xE1, 0xF, 17, 32},  // 16
    {0xE0, 0x1, 1, 8},    // 17
    {0xE1, 0xA, 33, 34},  // 18
    {0xE1, 0x1, 17, 24},  // 19
    {0xE0, 0xB, 1, 4},    // 20
    {0xE2, 0xA, 21, 24},  // 21
    {0xE1, 0xB, 17, 20},  // 22
    {0xE3, 0x2, 41, 48},  // 23
    {0xE0, 0x4, 33, 36},  // 24
    {0xE0, 0x5, 1, 16},   // 25
    {0xE1, 0x5, 33, 36},  // 26
    {0xE3, 0x9, 51, 52},  // 27
    {0xE3, 0xA, 53, 56},  // 28
    {0xE1, 0xD, 33, 36},  // 29
    {0xE2, 0x9, 59, 60},  // 30
    {0xE2, 0xC, 43, 44},  // 31
    {0xE1, 0x7, 1, 4},    // 32
    {0xE3, 0x4, 1, 2},    // 33
    {0xE0, 0xC, 59, 60},  // 34
    {0xE4, 0x1, 51, 52},  // 35
    {0xE2, 0xB, 33, 34},  // 36
    {0xE1, 0x1, 59, 60},  // 37
    {0xE2, 0x1, 33, 36},  // 38
    {0xE3, 0x8, 17, 24},  // 39
    {0xE2, 0xF, 49, 56},  // 40
    {0xE2, 0x3, 5, 8},    // 41
    {0xE4, 0x8, 41, 48},  // 42
    {0xE1, 0xE, 1, 4},    // 43
    {0xE0, 0x7, 21, 28},  // 44
    {0xE1, 0x3, 21, 22},  // 45
    {0xE2, 0xD, 51, 52},  // 46
    {0xE2, 0x5, 51, 54},  // 47
    {0xE4, 0x9, 33, 36},  // 48
    {0xE2, 0xE, 17, 24},  // 49
    {0xE3, 0xE, 33, 40},  // 50
    {0xE1, 0x4, 9, 16},   // 51
    {0xE2, 0x6, 53, 56},  // 52
    {0xE2, 0x7, 53, 56},  // 53
    {0xE3, 0x3, 33, 40},  // 54
    {0xE1, 0xC, 5, 20},   // 55
    {0xE4, 0x6, 33, 40},  // 56
    {0xE2, 0x4, 25, 26},  // 57
    {0xE0, 0xD, 1, 8},    // 58
};

namespace {

// The header: record count, country width, table width, country base and
// table base.
constexpr std::uint32_t kHeaderBits = 16 + 8 + 8 + 8 + 8;
// Width of the record count that stands directly before the segment records and again before the
// alias records; the count of the links is in the header.
constexpr std::uint32_t kCountBits = 16;
// Widths are stored in 8 bits and could say up to 255, but the fields are read into 32-bit values.
constexpr std::uint32_t kMaxFieldWidth = 32;
// The sections a map opens for a location look-up.
constexpr std::uint32_t kTmcSections = 16;

[[noreturn]] void badTable() { throw MapFormatException(u"Atlas index: a damaged traffic location table"); }

// A source that gives no stream is reported like a damaged table, so callers can use the result
// without a null check.
std::unique_ptr<os::InputStream> openWhole(os::StreamSource& source) {
    std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
    if (!stream) badTable();
    return stream;
}

// Every bit up to endBit (counted from position) lies in the source.
void requireBits(os::StreamSource& source, std::uint32_t position, std::uint64_t endBit) {
    // The position is in bytes and endBit in bits, and the sum is made in 64 bits because a 32-bit
    // position times 8 may not fit in 32. A header at position 100 needs 800 + 48 = 848 bits, so a
    // source of at least 106 bytes.
    if (std::uint64_t{position} * 8 + endBit > source.size() * 8) badTable();
}

}  // namespace

// Position 0 means the group has no table, and only index versions from 73 on are taken to have
// one.
bool hasTmcTable(const AtlasGroup& group) { return group.tmcTable != 0 && group.version > 72; }

// --- the country table ---

std::uint32_t Atlas::tmcCountryIndex(std::uint32_t key) {
    const std::uint32_t cc = tmcCountryCode(key);
    const std::uint32_t ecc = tmcExtendedCountryCode(key);
    const std::uint32_t table = tmcTableNumber(key);
    // The search starts at row 1 because 0 is the answer for no country. Codes alone do not settle
    // a row: rows 19 and 37 both have 0xE1 and 0x1, and only the table number tells them apart, 20
    // giving row 19 and 59 giving row 37.
    for (std::uint32_t row = 1; row < kTmcCountryRowCount; ++row) {
        const TmcCountryRow& r = kTmcCountryRows[row];
        // An extended code of 0 in the key matches any row's, so the first row with the right
        // country code and table range wins and the row order matters.
        if (r.cc == cc && (ecc == 0 || r.ecc == ecc) && r.firstTable <= table && table <= r.lastTable)
            return row;
    }
    return 0;
}

std::uint32_t Atlas::tmcKey(std::uint32_t row, std::uint32_t table) {
    // A row outside the table falls back to row 0, whose codes are 0. For cc 0x2, ecc 0xE1 and
    // table 17 the key is 0x11E102.
    const TmcCountryRow& r = kTmcCountryRows[row < kTmcCountryRowCount ? row : 0];
    return std::uint32_t{r.cc} | (std::uint32_t{r.ecc} << 8) | ((table & 0xFF) << 16);
}

bool Atlas::tmcRowMatches(std::uint32_t key, std::uint32_t row, std::uint32_t& lastTable) {
    // A table's base names its row; a damaged one may name none.
    if (row >= kTmcCountryRowCount) return false;
    const TmcCountryRow& r = kTmcCountryRows[row];
    // The last table is handed out for any valid row, even when the codes then turn out not to
    // match.
    lastTable = r.lastTable;
    const std::uint32_t ecc = tmcExtendedCountryCode(key);
    return r.cc == tmcCountryCode(key) && (ecc == 0 || r.ecc == ecc);
}

// --- a group's table ---

AtlasTmcTable::AtlasTmcTable(os::StreamSource& source, std::uint32_t position)
    : stream_(openWhole(source)), position_(position) {
    // Each part's place depends on the count of the part before it, so the constructor alternates
    // between checking the source's length and reading the next count. With widths 0 and 2 the key
    // takes 18 bits and a link 50; three links end at bit 198, the segment count is read there and
    // the segments start at bit 214. One segment of 66 bits then puts the alias count at bit 280
    // and the aliases at 296.
    requireBits(source, position, kHeaderBits);
    os::BitReader r = os::BitReader::BitReaderAt(*stream_, position, 0);
    links_.count = r.read(16);
    countryWidth_ = r.read(8);
    tableWidth_ = r.read(8);
    countryBase_ = r.read(8);
    tableBase_ = r.read(8);
    // This has to come before the record sizes are computed, as the bounds on all offsets below
    // rest on it.
    if (countryWidth_ > kMaxFieldWidth || tableWidth_ > kMaxFieldWidth) badTable();

    const std::uint32_t keyBits = countryWidth_ + tableWidth_ + 16;
    // At most 65535 records of at most 128 bits each in every part: the
    // offsets stay far below 2^32 bits.
    links_.startBit = kHeaderBits;
    links_.recordBits = keyBits + 32;
    links_.words = 2;
    segments_.startBit = links_.startBit + links_.count * links_.recordBits + kCountBits;
    segments_.recordBits = keyBits + 48;
    segments_.words = 3;
    requireBits(source, position, segments_.startBit);
    segments_.count = readCount(segments_.startBit - kCountBits);
    aliases_.startBit = segments_.startBit + segments_.count * segments_.recordBits + kCountBits;
    aliases_.recordBits = keyBits + 16;
    aliases_.words = 1;
    requireBits(source, position, aliases_.startBit);
    aliases_.count = readCount(aliases_.startBit - kCountBits);
    // With the last part inside the source too, find can read any record below its part's count
    // without checking again.
    requireBits(source, position, aliases_.startBit + std::uint64_t{aliases_.count} * aliases_.recordBits);
}

AtlasTmcTable::~AtlasTmcTable() = default;

void AtlasTmcTable::readBases(os::StreamSource& source, std::uint32_t position, std::uint32_t& countryBase,
                              std::uint32_t& tableBase) {
    std::unique_ptr<os::InputStream> stream = openWhole(source);
    requireBits(source, position, kHeaderBits);
    // Bit 32 skips the count and the two widths. Only the bases are read, so a group can be ruled
    // out without laying out its whole table.
    os::BitReader r = os::BitReader::BitReaderAt(*stream, position, 32);
    countryBase = r.read(8);
    tableBase = r.read(8);
}

std::uint32_t AtlasTmcTable::readCount(std::uint32_t bit) {
    os::BitReader r = os::BitReader::BitReaderAt(*stream_, position_, bit);
    return r.read(kCountBits);
}

bool AtlasTmcTable::covers(std::uint32_t country, std::uint32_t table) const {
    const auto within = [](std::uint32_t value, std::uint32_t base, std::uint32_t width) {
        // The test against the base comes first so that the subtraction cannot wrap, and the shift
        // is done in 64 bits because a width may be 32. Base 10 with width 2 covers 10 to 13;
        // width 0 covers the base alone.
        return value >= base && std::uint64_t{value - base} < (std::uint64_t{1} << width);
    };
    return within(country, countryBase_, countryWidth_) && within(table, tableBase_, tableWidth_);
}

const AtlasTmcTable::Layout& AtlasTmcTable::layout(Part part) const {
    switch (part) {
    case Part::Links:
        return links_;
    case Part::Segments:
        return segments_;
    case Part::Aliases:
        break;
    }
    return aliases_;
}

// Orders a stored record against the wanted key by country, then table, then code: negative when
// the record lies before it, 0 on a match. The record's code and words are written to out whatever
// the result. Differences are signed 64-bit so that they neither wrap nor lose their sign.
std::int64_t AtlasTmcTable::compare(const Layout& l, std::uint32_t index, std::uint32_t country,
                                    std::uint32_t table, std::uint16_t code, Record& out) {
    os::BitReader r = os::BitReader::BitReaderAt(*stream_, position_, l.startBit + index * l.recordBits);
    const std::int64_t storedCountry = std::int64_t{r.read(countryWidth_)} + countryBase_;
    const std::int64_t storedTable = std::int64_t{r.read(tableWidth_)} + tableBase_;
    out.code = static_cast<std::uint16_t>(r.read(16));
    for (std::uint32_t i = 0; i < l.words; ++i) out.words[i] = static_cast<std::uint16_t>(r.read(16));
    if (storedCountry != country) return storedCountry - country;
    if (storedTable != table) return storedTable - table;
    return std::int64_t{out.code} - code;
}

bool AtlasTmcTable::find(Part part, std::uint32_t country, std::uint32_t table, std::uint16_t code,
                         Record& out) {
    // The bisection relies on the records being stored in ascending key order. On a miss, out
    // holds the last record compared, so callers may use it only after true.
    const Layout& l = layout(part);
    if (l.count == 0) return false;
    // Both ends are tested first, which settles keys outside the range and leaves the wanted one
    // strictly between low and high. With codes 10, 20, 30, 40, 50 and 40 wanted, the middle is
    // index 2 (30), low moves there, and index 3 matches.
    std::uint32_t low = 0;
    std::uint32_t high = l.count - 1;
    std::int64_t order = compare(l, low, country, table, code, out);
    if (order >= 0) return order == 0;
    order = compare(l, high, country, table, code, out);
    if (order <= 0) return order == 0;
    while (high - low > 1) {
        const std::uint32_t middle = (low + high) / 2;
        order = compare(l, middle, country, table, code, out);
        if (order == 0) return true;
        if (order < 0) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return false;
}

void AtlasTmcTable::walk(std::uint32_t country, std::uint32_t table, std::uint16_t start,
                         std::uint32_t direction, std::uint32_t extent, bool endToo,
                         std::vector<std::uint16_t>& out) {
    // Codes are added to the end of out without clearing it. A table that does not cover the
    // country and table number adds nothing, so the caller can try the next group.
    if (!covers(country, table)) return;
    std::uint16_t current = start;
    // Each step adds one code; a table can link its codes in rings that
    // never come back to the start, so the steps of one walk are bounded by
    // the number of codes that can be linked at all.
    std::uint32_t steps = links_.count;
    // Adds the current code and moves to its link, the second word for a nonzero direction and the
    // first for 0. When there is no link it changes nothing, so the last code of a chain stays in
    // current and is added only through endToo.
    const auto step = [&](std::uint32_t towards) {
        Record r;
        if (steps == 0 || !find(Part::Links, country, table, current, r)) return false;
        const std::uint16_t link = r.words[towards != 0 ? 1 : 0];
        if (link == 0) return false;
        --steps;
        out.push_back(current);
        current = link;
        return true;
    };

    if (step(direction)) {
        // The extent counts the steps after the first. For links 5, 6, 7 and start 5, extent 1
        // adds 5 and 6 and leaves current at 7, which endToo adds; extent 0 adds just 5 and leaves
        // 6.
        while (current != start && extent-- > 0) {
            if (!step(direction)) break;
        }
    } else {
        Record segment;
        if (!find(Part::Segments, country, table, current, segment)) {
            // A code that stands for another: the locations from that one
            // on, in direction 0.
            Record alias;
            if (!find(Part::Aliases, country, table, current, alias)) return;
            const std::uint16_t further = alias.words[0];
            current = further;
            // Direction and extent play no part for an alias. The walk ends at a code without a
            // link, back at the first code, or when the steps run out.
            while (step(0) && current != further) {
            }
        } else {
            // A linear location: walk the points of each segment from its
            // third code up to where the neighbouring segment starts, then go
            // on to that segment while the extent lasts.
            for (std::uint32_t rounds = segments_.count; rounds > 0; --rounds) {
                const std::uint16_t first = segment.words[0];
                const std::uint16_t second = segment.words[1];
                const std::uint16_t third = segment.words[2];
                std::uint16_t stop = 0;
                Record next;
                bool haveNext = false;
                // The first word names the neighbour in direction 0, the second the one in the
                // other direction. The points inside a segment are always walked in direction 0,
                // so the first neighbour's third code is the stop whichever way the segments are
                // taken.
                if (first != 0) {
                    Record neighbour;
                    if (find(Part::Segments, country, table, first, neighbour)) {
                        stop = neighbour.words[2];
                        if (direction == 0) {
                            next = neighbour;
                            haveNext = true;
                        }
                    }
                }
                current = third;
                // A link is never 0, so stop 0 (no neighbour) is never met.
                while (step(0) && current != third && current != stop) {
                }
                // Extent 0 covers the starting segment only, and extent 2 up to three segments.
                // Leaving here keeps current at the point where the walk stopped, whereas the
                // later break leaves the neighbouring segment's code in it.
                if (extent-- == 0) break;
                if (direction != 0) {
                    current = second;
                    haveNext = second != 0 && find(Part::Segments, country, table, second, next);
                } else {
                    current = first;
                }
                // Ends at a missing neighbour or when a ring of segments comes back to the start;
                // rings that miss the start are ended by the round count.
                if (!haveNext || current == 0 || current == start) break;
                segment = next;
            }
        }
    }
    // 0 names no location.
    if (endToo && current != 0) out.push_back(current);
}

// --- over the groups ---

bool Atlas::findTmcLocationByKey(std::uint32_t word, std::uint32_t key, std::uint32_t extent,
                                 std::vector<std::uint16_t>& out, bool endToo) {
    out.clear();
    const std::uint32_t country = tmcCountryIndex(key);
    if (country == 0) return false;
    for (AtlasGroup& group : groups_->groups()) {
        if (!hasTmcTable(group)) continue;
        AtlasTmcTable table(groups_->source(group), group.tmcTable);
        // The low half of word is the start code and the high half the direction: 0x00010123 walks
        // from 0x0123 in direction 1.
        table.walk(country, tmcTableNumber(key), static_cast<std::uint16_t>(word & 0xFFFF), word >> 16,
                   extent, endToo, out);
        // The first group whose walk adds any code gives the whole answer; results of several
        // groups are never merged.
        if (!out.empty()) return true;
    }
    return false;
}

void Atlas::findTmcLocation(const TmcLocationKey& location, TmcLocation& out) {
    out = TmcLocation{};
    for (AtlasGroup& group : groups_->groups()) {
        if (!hasTmcTable(group)) continue;
        std::uint32_t countryBase = 0;
        std::uint32_t tableBase = 0;
        AtlasTmcTable::readBases(groups_->source(group), group.tmcTable, countryBase, tableBase);
        std::uint32_t lastTable = 0;
        // The country base is used as a row number here, and the key's table number must equal the
        // table base exactly, unlike the range test in covers.
        if (!tmcRowMatches(location.key, countryBase, lastTable) ||
            tmcTableNumber(location.key) != tableBase) {
            continue;
        }
        // A group with a map list names its atlas map numbers itself. Without one, the numbers run
        // from 0 and are capped at the atlas's map count; listed numbers beyond that count are
        // skipped below.
        const std::uint32_t count = group.hasMapList ? static_cast<std::uint32_t>(group.maps.size())
                                                     : std::min<std::uint32_t>(group.mapCount, mapCount_);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t n = group.hasMapList ? group.maps[i] : i;
            if (n >= mapCount_) continue;
            const std::uint8_t flags = table_.state(n).mapFlags;
            // The group's routing maps come first; the first map that is
            // none (or that mode 1 would open besides them) ends the look-up.
            if ((flags & AtlasMapState::kRoutingMap) == 0 || (flags & AtlasMapState::kEntryFlag3) != 0)
                return;
            Map* map = getMap(n, AtlasMapTable::kKeep, kAnyMap, kTmcSections);
            if (map == nullptr) continue;
            // Gives the map back on every way out of this pass: the next map, the return with an
            // answer, or an exception from the look-up. It is declared after the null check, so
            // only a map that was obtained is released.
            struct GiveBack {
                Atlas& atlas;
                std::uint32_t n;
                ~GiveBack() { atlas.releaseMap(n, AtlasMapTable::kKeep); }
            } giveBack{*this, n};
            // A map's look-up takes the value alone: the key has already
            // been matched with the group's table.
            TmcLocation answer;
            map->lookupTmcLocation(answer, location.value);
            // Two zeros mean the map does not know the location, and the next map is asked. out is
            // written only for a real answer and otherwise stays as reset at the top.
            if (answer.first != 0 || answer.second != 0) {
                out = answer;
                return;
            }
        }
    }
}

}  // namespace map
