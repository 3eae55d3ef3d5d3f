// The styles of one section of a skin file, found by a 16-bit key
// (type | subtype << 12): a table of entries, each with its bands by scale
// level, and a two-level index from key to entry.  Also the brand and
// star-rating maps of point styles.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "base/collections/HashMap.h"
#include "base/collections/Vector.h"
#include "render/draw/SkinStores.h"

namespace render {

// The key of a type and subtype.
constexpr std::uint16_t styleKey(std::uint32_t type, std::uint32_t subtype) {
    return static_cast<std::uint16_t>((type | subtype << 12) & 0xFFFF);
}

// The types and subtypes a parsed record covers, both ends included; a last
// type below the first (a listed type has 0 there) covers the first alone.
struct RecordRange {
    std::uint16_t firstType = 0;
    std::uint16_t lastType = 0;
    std::uint16_t firstSubtype = 0;
    std::uint16_t lastSubtype = 0;
};

inline std::int32_t levelBoundOf(const LineStyleBand& b) { return b.levelBound; }
inline std::int32_t levelBoundOf(const PolygonStyleBand& b) { return b.levelBound; }
inline std::int32_t levelBoundOf(const PointStyleBand& b) { return b.levelBound; }
inline std::int32_t levelBoundOf(const ModelStyleBand& b) { return b.levelBound; }
inline std::int32_t levelBoundOf(const MarkerStyleBand& b) { return b.levelBound(); }

// The band for a level: with one band that one; else the first whose level
// bound lies above the level (signed), else the last; -1 for no band.
template <class Band>
std::int32_t bandNumberForLevel(const os::Vector<Band>& bands, std::int32_t level) {
    const std::uint32_t n = bands.size();
    if (n == 0) return -1;
    if (n == 1) return 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (levelBoundOf(bands[i]) > level) return static_cast<std::int32_t>(i);
    }
    return static_cast<std::int32_t>(n - 1);
}

// Bounds of building from a file that may be hostile: far above what any
// skin's ranges cover, far below what would stall the load.
constexpr std::uint64_t kMaxKeyVisits = std::uint64_t{1} << 22;
constexpr std::uint64_t kMaxPointStyleVisits = std::uint64_t{1} << 16;

template <class Band>
class SkinStyleTable {
public:
    using Entry = StyleEntry<Band>;

    SkinStyleTable() = default;
    SkinStyleTable(const SkinStyleTable&) = delete;
    SkinStyleTable& operator=(const SkinStyleTable&) = delete;

    // Entry i comes from record i.  Each key of a record's range goes to the
    // first record that covers it; a later record whose own first type and
    // subtype are taken adds its band to that entry instead.  An entry left
    // without keys keeps no band and is never found.  Growth that runs out
    // of memory stops: what was built stays usable.
    template <class Record, class RangeOf, class BandOf>
    void build(const os::Vector<Record>& records, RangeOf rangeOf, BandOf bandOf) {
        if (!entries_.reserve(records.size())) return;
        for (std::uint32_t i = 0; i < records.size(); ++i) {
            const RecordRange range = rangeOf(records[i]);
            if (!entries_.pushBack()) return;
            Entry& entry = entries_[entries_.size() - 1];
            entry.type = range.firstType;
            entry.subtype = range.firstSubtype;
            const Band band = bandOf(records[i]);
            if (!entry.bands.pushBack(band)) return;
            bool indexed = false;
            const std::uint32_t lastType =
                range.lastType < range.firstType ? range.firstType : range.lastType;
            std::uint32_t lastSub =
                range.lastSubtype < range.firstSubtype ? range.firstSubtype : range.lastSubtype;
            // Only the low four bits of a subtype reach the key: further
            // subtypes would find the same keys again.
            if (lastSub - range.firstSubtype > 15) lastSub = range.firstSubtype + 15;
            const std::uint64_t visits =
                std::uint64_t{lastSub - range.firstSubtype + 1} * (lastType - range.firstType + 1);
            // A file whose ranges would take longer to index than any skin
            // needs keeps the keys indexed so far.
            if (visits > visitBudget_) {
                entry.bands.resize(0);
                continue;
            }
            visitBudget_ -= visits;
            for (std::uint32_t s = range.firstSubtype; s <= lastSub; ++s) {
                for (std::uint32_t t = range.firstType; t <= lastType; ++t) {
                    const std::uint16_t key = styleKey(t, s);
                    std::int32_t* slot = slotFor(key, true);
                    if (!slot) return;
                    if (*slot < 0) {
                        *slot = static_cast<std::int32_t>(i);
                        indexed = true;
                    } else if (t == range.firstType && s == range.firstSubtype &&
                               *slot != static_cast<std::int32_t>(i)) {
                        entries_[static_cast<std::uint32_t>(*slot)].bands.pushBack(band);
                    }
                }
            }
            if (!indexed) entry.bands.resize(0);
        }
        for (Entry& entry : entries_) entry.bands.shrinkToFit();
    }

    Entry* entryFor(std::uint16_t key) {
        const std::int32_t* slot = slotFor(key, false);
        if (!slot || *slot < 0) return nullptr;
        return &entries_[static_cast<std::uint32_t>(*slot)];
    }
    bool hasEntry(std::uint16_t key) { return entryFor(key) != nullptr; }

    // The band of the key's entry for a level; not cached, not resolved.
    Band* bandForLevel(std::uint16_t key, std::int32_t level) {
        Entry* entry = entryFor(key);
        if (!entry) return nullptr;
        const std::int32_t n = bandNumberForLevel(entry->bands, level);
        return n < 0 ? nullptr : &entry->bands[static_cast<std::uint32_t>(n)];
    }

    std::uint32_t entryCount() const { return entries_.size(); }
    Entry& entryAt(std::uint32_t i) { return entries_[i]; }

private:
    using Page = std::array<std::int32_t, 256>;

    std::int32_t* slotFor(std::uint16_t key, bool create) {
        std::unique_ptr<Page>& page = pages_[key >> 8];
        if (!page) {
            if (!create) return nullptr;
            page.reset(new (std::nothrow) Page);
            if (!page) return nullptr;
            page->fill(-1);
        }
        return &(*page)[key & 0xFF];
    }

    os::Vector<Entry> entries_;
    std::array<std::unique_ptr<Page>, 256> pages_;
    // Type and subtype pairs a table may still visit while it is built.
    std::uint64_t visitBudget_ = kMaxKeyVisits;
};

// Point styles by {type, brand} or {type, stars}: one entry per key, made on
// the key's first record, with the bands of all its records in file order.
template <class Key>
class PointStyleMap {
public:
    using Entry = StyleEntry<PointStyleBand>;

    PointStyleMap() = default;
    PointStyleMap(const PointStyleMap&) = delete;
    PointStyleMap& operator=(const PointStyleMap&) = delete;
    ~PointStyleMap() {
        typename os::HashMap<Key, Entry*>::Iterator it(map_);
        while (Entry** value = it.next()) delete *value;
    }

    // keysOf(record, visit) calls visit(key) for every key the record covers.
    // keyCount(record) is the number of keys the record covers; records
    // past kMaxPointStyleVisits keys in all are left out.
    template <class Record, class KeyCount, class KeysOf, class BandOf>
    void build(const os::Vector<Record>& records, KeyCount keyCount, KeysOf keysOf, BandOf bandOf) {
        std::uint32_t usable = 0;
        std::uint64_t visits = 0;
        for (; usable < records.size(); ++usable) {
            visits += keyCount(records[usable]);
            if (visits > kMaxPointStyleVisits) break;
        }
        // Counted first, so that each entry's bands are reserved once.
        os::HashMap<Key, std::uint32_t> counts;
        for (std::uint32_t i = 0; i < usable; ++i) {
            keysOf(records[i], [&](const Key& key) {
                std::uint32_t* n = counts.find(key);
                if (n) {
                    ++*n;
                } else {
                    counts.insert(key, 1u);
                }
            });
        }
        for (std::uint32_t i = 0; i < usable; ++i) {
            const Record& record = records[i];
            const PointStyleBand band = bandOf(record);
            keysOf(record, [&](const Key& key) {
                Entry** found = map_.find(key);
                Entry* entry = found ? *found : nullptr;
                if (!entry) {
                    entry = new (std::nothrow) Entry;
                    if (!entry) return;
                    if (!map_.insert(key, entry)) {
                        delete entry;
                        return;
                    }
                    const std::uint32_t* n = counts.find(key);
                    entry->bands.reserve(n ? *n : 1u);
                }
                entry->bands.pushBack(band);
            });
        }
    }

    Entry* find(const Key& key) const {
        Entry** found = map_.find(key);
        return found ? *found : nullptr;
    }
    std::uint32_t count() const { return map_.count(); }

private:
    os::HashMap<Key, Entry*> map_;
};

using BrandStyleMap = PointStyleMap<NamedTypeKey>;
using RatingStyleMap = PointStyleMap<RatingKey>;
using InterfaceBrandIconMap = os::HashMap<NamedTypeKey, InterfaceBrandIconRecord>;

// The bands of the parsed records (colours as the parser gives them).
LineStyleBand lineBandOf(const graphics::PolylineStyle& record);
PolygonStyleBand polygonBandOf(const graphics::PolygonStyle& record);
PointStyleBand pointBandOf(const graphics::PointStyle& record);
ModelStyleBand modelBandOf(const graphics::Image3dStyle& record);
MarkerStyleBand markerBandOf(const graphics::EventStyle& record);
WidthSpec widthSpecOf(const graphics::WidthPair& pair);

}  // namespace render
