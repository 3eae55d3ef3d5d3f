#include "map/atlas/AtlasGroupIndexMatch.h"

#include <algorithm>
#include <type_traits>

#include "map/atlas/AtlasGroups.h"
#include "map/atlas/MapConflictResolver.h"
#include "map/formats/indexes/AtlasTypeTable.h"

namespace map {
namespace {

// Entry flag bits that keep a map out of name searches: bit 1 without the
// routing bit, and bit 6.
bool searchable(const AtlasIndexEntry& e) {
    if ((e.entryFlags & 0x02) != 0 && (e.entryFlags & 0x01) == 0) return false;
    return (e.entryFlags & 0x40) == 0;
}

// The record whose id range holds id: the first, then the last, then by
// halving; records sorted by first id.
MapFilterRecord* findRecord(const std::vector<MapFilterRecord*>& records, std::uint32_t id) {
    if (records.empty()) return nullptr;
    const auto holds = [id](const MapFilterRecord* r) {
        return id >= r->firstId() && std::uint64_t{id} < std::uint64_t{r->firstId()} + r->idCount();
    };
    if (holds(records.front())) return records.front();
    if (holds(records.back())) return records.back();
    std::size_t low = 0, high = records.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (records[mid]->firstId() > id) {
            high = mid;
        } else if (holds(records[mid])) {
            return records[mid];
        } else {
            low = mid + 1;
        }
    }
    return nullptr;
}

bool testBit(const os::BitSet& set, std::uint32_t i) { return i < set.size() && set.test(i) != 0; }

}  // namespace

// --- MapCandidates ---

MapCandidates::MapCandidates(const MapCandidates& other)
    : set(other.set),
      replacement(other.replacement ? std::make_unique<os::BitSet>(*other.replacement) : nullptr),
      hasSet(other.hasSet),
      frozen(other.frozen) {}

MapCandidates& MapCandidates::operator=(const MapCandidates& other) {
    if (this != &other) {
        MapCandidates copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// --- GlobalIdMarker ---

GlobalIdMarker::GlobalIdMarker(const std::vector<MapFilterRecord*>& records, int mode)
    : records_(records), mode_(mode) {}

GlobalIdMarker::~GlobalIdMarker() = default;

bool GlobalIdMarker::accepts(std::uint32_t globalId) const {
    if (mode_ == 0) return true;
    const MapFilterRecord* r = last_;
    if (r == nullptr || globalId < r->firstId() ||
        std::uint64_t{globalId} >= std::uint64_t{r->firstId()} + r->idCount()) {
        r = findRecord(records_, globalId);
        if (r == nullptr) return false;
        last_ = r;
    }
    const std::uint32_t local = globalId - r->firstId();
    if (mode_ == 1 && r->candidates.replacement) return testBit(*r->candidates.replacement, local);
    return testBit(r->candidates.set, local);
}

// --- GroupSearchState ---

// Marks the global id ranges an index reports in the records' candidate
// sets; when intersecting, an id counts only when it was marked before.
template <class Record>
class GroupSearchState<Record>::Marking : public GlobalIdSink {
public:
    Marking(const std::vector<MapFilterRecord*>& records, bool intersect)
        : records_(records), intersect_(intersect) {
        if (!intersect_) return;
        for (MapFilterRecord* r : records_) {
            r->candidates.replacement = std::make_unique<os::BitSet>(std::move(r->candidates.set));
            r->candidates.set = os::BitSet();
        }
    }

    void mark(std::uint32_t first, std::uint32_t count) override {
        const std::uint64_t end = std::uint64_t{first} + count;
        std::uint64_t id = first;
        while (id < end) {
            MapFilterRecord* r = findRecord(records_, static_cast<std::uint32_t>(id));
            if (r == nullptr) {
                // Skip to the next record's range, if any lies ahead.
                std::uint64_t next = end;
                for (const MapFilterRecord* other : records_) {
                    if (other->firstId() > id && other->firstId() < next) next = other->firstId();
                }
                id = next;
                continue;
            }
            const std::uint64_t rangeEnd =
                std::min<std::uint64_t>(end, std::uint64_t{r->firstId()} + r->idCount());
            MapCandidates& c = r->candidates;
            const std::uint32_t from = static_cast<std::uint32_t>(id - r->firstId());
            std::uint32_t to = static_cast<std::uint32_t>(rangeEnd - r->firstId());
            // A set reaches only as far as its highest mark: the id count
            // comes from the index, and a damaged one must not make every
            // map of the group allocate its whole range.
            if (intersect_) to = std::min(to, c.replacement ? c.replacement->size() : 0u);
            if (from < to) {
                if (c.set.size() < to) c.set.resize(to);
                if (intersect_) {
                    for (std::uint32_t i = from; i < to; ++i) {
                        if (testBit(*c.replacement, i)) c.set.set(i, true);
                    }
                } else {
                    c.set.setRange(from, to - from, true);
                }
            }
            id = rangeEnd;
        }
    }

private:
    const std::vector<MapFilterRecord*>& records_;
    bool intersect_;
};

template <class Record>
GroupSearchState<Record>::GroupSearchState(GroupSearchHost& host, AtlasGroup& group)
    : host_(host), group_(group) {
    const std::vector<AtlasIndexEntry>& entries = host_.mapEntries();
    const auto consider = [&](std::uint32_t m) {
        if (m >= entries.size()) return;
        const AtlasIndexEntry& e = entries[m];
        if (!host_.conflicts().admit(e.kindValue, e.codeValue, m)) excluded_.push_back(&e);
    };
    if (group_.hasMapList) {
        for (std::uint16_t m : group_.maps) consider(m);
    } else {
        for (std::uint32_t m = 0; m < entries.size(); ++m) consider(m);
    }
    std::sort(excluded_.begin(), excluded_.end());
    bounds_[0] = group_.x0 >> 1;
    bounds_[1] = group_.y0 >> 1;
    bounds_[2] = group_.x1 >> 1;
    bounds_[3] = group_.y1 >> 1;
}

template <class Record>
GroupSearchState<Record>::~GroupSearchState() {
    if constexpr (std::is_same_v<Record, MapSearchRecord>) {
        for (MapSearchRecord& r : records_) {
            if (r.openMap != nullptr || r.cursor != nullptr) host_.releaseRecord(r);
        }
    }
}

template <class Record>
void GroupSearchState<Record>::exclude(const AtlasIndexEntry* entry) {
    const auto at = std::lower_bound(excluded_.begin(), excluded_.end(), entry);
    if (at == excluded_.end() || *at != entry) excluded_.insert(at, entry);
}

template <class Record>
bool GroupSearchState<Record>::isExcluded(const AtlasIndexEntry* entry) const {
    return std::binary_search(excluded_.begin(), excluded_.end(), entry);
}

template <class Record>
void GroupSearchState<Record>::prepare(const GroupSearchQuery& query) {
    if constexpr (std::is_same_v<Record, MapSearchRecord>) {
        for (MapSearchRecord& r : records_) {
            if (r.openMap != nullptr || r.cursor != nullptr) host_.releaseRecord(r);
        }
    }
    records_.clear();
    byEntry_.clear();
    const std::uint32_t named = host_.namedCategories(query.selection);
    const std::uint64_t total = host_.categoryCount();
    const bool acceptsAll = query.selection == nullptr || host_.acceptsEveryType(query.selection);
    const bool fewCategories = 5ull * named < total;
    useNames_ = group_.nameSearchWord != 0 && !query.words.empty();
    if (useNames_ && !nameReader_) {
        nameReader_ = host_.makeNameIndexReader(group_);
        useNames_ = nameReader_ != nullptr;
    }
    useCategories_ = group_.value92 != 0 && !acceptsAll && (useNames_ || fewCategories);
    if (useCategories_ && !categoryReader_) {
        categoryReader_ = host_.makeCategoryIndexReader(group_);
        useCategories_ = categoryReader_ != nullptr;
        categoryOpened_ = false;
    }
    const bool filterByType = !useCategories_ && !acceptsAll && fewCategories;

    const std::vector<AtlasIndexEntry>& entries = host_.mapEntries();
    const bool everywhere = query.area.isNull();
    const auto consider = [&](std::uint32_t m) {
        if (m >= entries.size()) return;
        const AtlasIndexEntry& e = entries[m];
        if (e.elementCount == 0 || !searchable(e) || isExcluded(&e)) return;
        if (filterByType && !host_.mapHasObjectTypes(m, *query.selection)) return;
        Record r;
        r.entry = &e;
        r.map = m;
        r.x0 = e.x0 >> 1;
        r.y0 = e.y0 >> 1;
        r.x1 = e.x1 >> 1;
        r.y1 = e.y1 >> 1;
        if (!everywhere && !query.area.overlaps(os::Rect(r.x0, r.y0, r.x1, r.y1))) return;
        if constexpr (std::is_same_v<Record, MapSearchRecord>)
            r.score = host_.scoreEstimate(query.reference, r);
        records_.push_back(std::move(r));
    };
    records_.reserve(group_.hasMapList ? group_.maps.size() : entries.size());
    if (group_.hasMapList) {
        for (std::uint16_t m : group_.maps) consider(m);
    } else {
        for (std::uint32_t m = 0; m < entries.size(); ++m) consider(m);
    }
    if (useNames_ || useCategories_) {
        std::stable_sort(records_.begin(), records_.end(),
                         [](const Record& a, const Record& b) { return a.firstId() < b.firstId(); });
        match(query, false);
    }
}

template <class Record>
void GroupSearchState<Record>::match(const GroupSearchQuery& query, bool rerun) {
    std::vector<Record> scratch;
    std::vector<MapFilterRecord*> work;
    if (rerun) {
        for (const Record& r : records_) {
            if (!r.candidates.frozen || !r.candidates.hasSet) continue;
            Record copy = r;
            copy.candidates = MapCandidates();
            scratch.push_back(std::move(copy));
        }
        for (Record& r : scratch) work.push_back(&r);
    } else {
        for (Record& r : records_) work.push_back(&r);
    }

    // Once an index speaks for a group, a map it marks nothing in has no
    // candidates (an empty set), which is not the same as having no set:
    // a map without a set matches names itself.
    for (MapFilterRecord* r : work) {
        r->candidates.set = os::BitSet();
        r->candidates.replacement.reset();
        r->candidates.hasSet = true;
    }

    os::StreamSource& source = host_.groupSource(group_);
    if (useCategories_) {
        if (!categoryOpened_) {
            categoryOpened_ = true;
            categoryReader_->open(source, group_.value92, group_.nameSearchWord);
            const TypeNumberMap* atlasTable = host_.atlasSubtypes();
            if (atlasTable != nullptr && group_.subtypeTable != 0) {
                if (group_.hasMapList) {
                    ownTranslator_ = host_.subtypesForGroup(group_);
                    translator_ = ownTranslator_.get();
                } else {
                    translator_ = atlasTable;
                }
                if (translator_ != nullptr) categoryReader_->setTranslator(translator_);
            }
        }
        categoryReader_->filter(query.selection);
        Marking marking(work, false);
        categoryReader_->report(marking);
    }

    bool unselective = false;
    const std::size_t words = query.words.size();
    if (useNames_) {
        nameReader_->open(source, group_.nameSearchWord, group_.version >= 71 && group_.version <= 78);
        nameReader_->positionOnWord(query.words[0]);
        for (std::size_t i = 1; i < words; ++i) {
            {
                Marking marking(work, !(i == 1 && !useCategories_));
                nameReader_->report(marking);
            }
            nameReader_->nextWord(query.words[i]);
        }
        const std::uint64_t stepped = nameReader_->stepOverRest();
        const bool acceptsAll = query.selection == nullptr || host_.acceptsEveryType(query.selection);
        unselective = 100 * stepped > nameReader_->entryCount() &&
                      (acceptsAll || !host_.categoryTypeSetEmpty(query.selection));
        if (unselective) {
            matcherMode_ = kPrefixMode;
            if (words == 1 && !useCategories_) {
                for (MapFilterRecord* r : work) {
                    r->candidates.hasSet = false;
                    r->candidates.set = os::BitSet();
                }
            }
        } else {
            Marking marking(work, words > 1 || useCategories_);
            nameReader_->report(marking);
        }
    }

    // A map the indexes do not hold (one without names of its own) was
    // marked nothing in: it matches by itself.
    for (MapFilterRecord* r : work) {
        if (!r->candidates.hasSet) continue;
        const bool held =
            (useNames_ && nameReader_->covers(r->map)) || (useCategories_ && categoryReader_->covers(r->map));
        if (!held) {
            r->candidates.hasSet = false;
            r->candidates.set = os::BitSet();
            r->candidates.replacement.reset();
        }
    }

    if (query.nextCharacters != nullptr && !rerun && !query.noNextCharacters) {
        if (useNames_) {
            const int mode = (words == 1 && !useCategories_) ? 0 : (unselective ? 1 : 2);
            GlobalIdMarker marker(work, mode);
            if (nameReader_->collectNextCharacters(marker, *query.nextCharacters))
                query.nextCharacters->appendChars(kWordSeparators);
        } else {
            *query.nextCharacters = os::String();
        }
    }

    if (rerun) {
        if (byEntry_.empty()) {
            for (std::size_t i = 0; i < records_.size(); ++i) byEntry_[records_[i].entry] = i;
        }
        for (Record& r : scratch) {
            Record* live = recordFor(r.entry);
            if (live == nullptr) continue;
            live->candidates = std::move(r.candidates);
            live->candidates.frozen = false;
        }
    }
}

template <class Record>
Record* GroupSearchState<Record>::recordFor(const AtlasIndexEntry* entry) {
    if (byEntry_.size() != records_.size()) {
        byEntry_.clear();
        for (std::size_t i = 0; i < records_.size(); ++i) byEntry_[records_[i].entry] = i;
    }
    const auto it = byEntry_.find(entry);
    return it == byEntry_.end() ? nullptr : &records_[it->second];
}

template class GroupSearchState<MapSearchRecord>;
template class GroupSearchState<MapFilterRecord>;

}  // namespace map
