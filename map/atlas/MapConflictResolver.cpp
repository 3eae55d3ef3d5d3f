/*
 * Picks the usable maps of an atlas in two steps: admit() judges each map as it comes, and
 * nextLost() then takes back those let in before their kind had a winner. usableMaps() runs both
 * over the index entries and keeps one slot per map. The winners come from a ConflictArbiter;
 * AtlasConflictRules finds them by the current language or by the write times of two group files.
 * Kind records outlive a pass while candidates do not, so reset() has to come before the first
 * admit() of a pass and nextLost() after the last.
 */
#include "map/atlas/MapConflictResolver.h"

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/atlas/AtlasGroups.h"

namespace map {
namespace {

constexpr std::uint16_t kRussian = 1049;
constexpr std::uint16_t kUkrainian = 1058;

// Languages whose readers take a Russian edition over a Ukrainian one.
bool prefersRussian(std::uint16_t language) {
    return language == 1164 || language == 3082 || language == 8202 || language == 10241;
}

}  // namespace

// --- MapConflictResolver ---

void MapConflictResolver::reset() {
    cursor_ = 0;
    candidates_.clear();
}

bool MapConflictResolver::admit(std::uint16_t kind, std::uint16_t key, std::uint32_t map) {
    if (kind == 0) return true;
    // In a KindRecord 0 stands for a second key or winner not yet set, so a key of 0 must not get
    // into one.
    if (key == 0 || key == 0xFFFF) return false;
    std::uint32_t index = 0;
    while (index < kinds_.size() && kinds_[index].kind != kind) ++index;
    if (index == kinds_.size()) {
        // The candidate's record number is index, the very place where the next push_back puts the
        // new record.
        candidates_.push_back({kind, key, map, index});
        kinds_.push_back({kind, key, 0, 0});
        return true;
    }
    KindRecord& record = kinds_[index];
    if (key != record.firstKey) {
        if (record.secondKey == 0) {
            record.secondKey = key;
            record.winner = arbiter_.resolveConflict(kind, record.firstKey, record.secondKey);
        } else if (key != record.secondKey) {
            return false;
        }
    }
    // With a winner known the answer is final and no candidate is stored. For keys 10, 10, 20 and
    // winner 20, both maps of key 10 were stored as candidates, the map of key 20 passes here, and
    // a later 10 is refused.
    if (record.winner != 0) return key == record.winner;
    candidates_.push_back({kind, key, map, index});
    return true;
}

bool MapConflictResolver::nextLost(std::uint32_t& map) {
    if (cursor_ == 0) {
        if (candidates_.empty() || kinds_.empty()) return false;
        // The first call cuts the list down to the losers. Going backwards keeps the indexes still
        // to be visited valid after an erase.
        for (std::size_t i = candidates_.size(); i-- > 0;) {
            const KindRecord& record = kinds_[candidates_[i].record];
            if (record.winner == 0 || candidates_[i].key == record.winner)
                candidates_.erase(candidates_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (cursor_ >= candidates_.size()) return false;
    map = candidates_[cursor_++].map;
    return true;
}

void MapConflictResolver::decideAgain() {
    for (KindRecord& record : kinds_) {
        // A kind that has met one key has no pair to decide. The pair is passed in its stored
        // order because the rules fall back to the first key.
        if (record.winner != 0)
            record.winner = arbiter_.resolveConflict(record.kind, record.firstKey, record.secondKey);
    }
}

// --- AtlasConflictRules ---

AtlasConflictRules::AtlasConflictRules(const std::vector<AtlasIndexEntry>& entries, AtlasGroups& groups,
                                       std::function<std::uint16_t()> language)
    : entries_(entries), groups_(groups), language_(std::move(language)) {}

std::uint16_t AtlasConflictRules::resolveConflict(std::uint16_t kind, std::uint16_t a, std::uint16_t b) {
    if (kind == MapConflictResolver::kLanguageKind) return resolveLanguage(a, b);
    if (kind == MapConflictResolver::kEditionKind) return resolveEdition(a, b);
    return a;
}

std::uint16_t AtlasConflictRules::resolveLanguage(std::uint16_t a, std::uint16_t b) const {
    const std::uint16_t language = language_ ? language_() : 0;
    if (a == language) return a;
    if (b == language) return b;
    // The other key need not be Ukrainian: 1031 against 1049 under language 3082 gives 1049.
    if ((a == kRussian || b == kRussian) && prefersRussian(language)) return kRussian;
    if (a == kUkrainian || b == kUkrainian) return kUkrainian;
    return a;
}

// Each side is represented by the first edition entry found for it. The result stays a when either
// side has no entry, a time cannot be read, the times are equal or an os::Exception is thrown.
std::uint16_t AtlasConflictRules::resolveEdition(std::uint16_t a, std::uint16_t b) {
    std::uint32_t withA = 0, withOther = 0;
    bool foundA = false, foundOther = false;
    for (std::uint32_t m = 0; m < entries_.size() && !(foundA && foundOther); ++m) {
        if (entries_[m].kindValue != MapConflictResolver::kEditionKind) continue;
        if (entries_[m].codeValue == a) {
            if (!foundA) withA = m;
            foundA = true;
        } else if (!foundOther) {
            withOther = m;
            foundOther = true;
        }
    }
    if (!foundA || !foundOther) return a;
    try {
        std::vector<AtlasGroup>& groups = groups_.groups();
        std::int64_t timeA = 0, timeOther = 0;
        if (!fileWriteTime(groups[groups_.groupOf(withA)].path, timeA)) return a;
        if (!fileWriteTime(groups[groups_.groupOf(withOther)].path, timeOther)) return a;
        return timeOther < timeA ? b : a;
    } catch (const os::Exception&) {
        return a;
    }
}

bool AtlasConflictRules::fileWriteTime(const os::String& path, std::int64_t& seconds) {
    const os::DateTime time = os::File::modificationTime(os::Path(path));
    if (!time.isValid()) return false;
    seconds = time.toUnixSeconds();
    return true;
}

// --- usable maps ---

void usableMaps(const std::vector<AtlasIndexEntry>& entries, MapConflictResolver& resolver, bool routingOnly,
                std::vector<const AtlasIndexEntry*>& out) {
    out.clear();
    resolver.reset();
    for (std::uint32_t m = 0; m < entries.size(); ++m) {
        const AtlasIndexEntry& e = entries[m];
        if (routingOnly && ((e.entryFlags & AtlasIndexEntry::kRoutingMap) == 0 || e.precision < 24)) break;
        // A refused map still takes a slot, so that a position in out remains the map number that
        // nextLost() reports.
        out.push_back(resolver.admit(e.kindValue, e.codeValue, m) ? &e : nullptr);
    }
    std::uint32_t lost = 0;
    while (resolver.nextLost(lost)) {
        if (lost < out.size()) out[lost] = nullptr;
    }
}

}  // namespace map
