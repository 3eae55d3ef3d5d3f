// The atlas's search by name text and object categories: one result source
// per map group.  A source narrows its group's maps with the group's indexes,
// then asks the maps one by one, the best estimate first, and opens a map
// only when its best possible score can still compete with the results in
// hand.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/collections/RbTree.h"
#include "base/text/LocalizedNames.h"
#include "base/text/PatternMatcher.h"
#include "base/text/TextMatch.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasConstants.h"
#include "map/atlas/AtlasSearchHost.h"
#include "map/atlas/SearchServices.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {
namespace {

// Objects are resolved through the current map: while a map of the atlas
// searches, that map is the current one.
class CurrentMapScope {
public:
    explicit CurrentMapScope(Map* map) : previous_(Map::currentMap()) { Map::setCurrentMap(map); }
    ~CurrentMapScope() { Map::setCurrentMap(previous_); }
    CurrentMapScope(const CurrentMapScope&) = delete;
    CurrentMapScope& operator=(const CurrentMapScope&) = delete;

private:
    Map* previous_;
};

// Wraps a map's result cursor when the query has text: only the results
// whose names the pattern matches are handed on.
class PatternFilterCursor final : public FoundObjectIterator {
public:
    enum class Advance { kPositioned, kStopped, kExhausted };

    PatternFilterCursor(FoundObjectIterator* inner, os::PatternMatcher& matcher, Map& map)
        : inner_(inner), matcher_(matcher), map_(map) {}
    ~PatternFilterCursor() override = default;

    FoundObject* current() override { return positioned_ ? inner_->current() : nullptr; }

    FoundObject* next() override {
        if (positioned_) {
            positioned_ = false;
            inner_->next();
        }
        float unlimited = kUnlimitedSearchScore;
        advance(unlimited, false);
        return current();
    }

    // Moves to the first accepted result.  A rejected result at or above
    // limit stops the walk there (limit takes its score); the walk goes on
    // behind it next time.
    Advance advanceBelow(float& limit) { return advance(limit, true); }

private:
    Advance advance(float& limit, bool limited) {
        if (positioned_) return Advance::kPositioned;
        FoundObject* found = stopped_ ? inner_->next() : inner_->current();
        stopped_ = false;
        for (; found != nullptr; found = inner_->next()) {
            if (accepts(*found)) {
                positioned_ = true;
                return Advance::kPositioned;
            }
            const float score = searchScore(*found);
            if (limited && score >= limit) {
                limit = score;
                stopped_ = true;
                return Advance::kStopped;
            }
        }
        return Advance::kExhausted;
    }

    bool accepts(FoundObject& found) {
        const ObjectInfo& info = FoundObject::info(found);
        further_.clear();
        map_.readObjectCodes(info, further_);
        os::TextMatch match;
        // The record's own list is matched as it is when nothing joins it.
        if (further_.empty() && !(info.names.isEmpty() && !info.name.isEmpty()))
            return matcher_.matchRanges(map_.languageId(), os::LocalizedNames::kCurrentLanguage, info.names,
                                        0, nullptr, &match, nullptr) != 0;
        os::LocalizedNames names = info.names;
        if (names.isEmpty() && !info.name.isEmpty()) names.add(info.read.nameLanguage, info.name);
        for (const os::LocalizedNames& list : further_) {
            for (const os::LocalizedName& name : list) names.add(name.language, name.name);
        }
        return matcher_.matchRanges(map_.languageId(), os::LocalizedNames::kCurrentLanguage, names, 0,
                                    nullptr, &match, nullptr) != 0;
    }

    std::unique_ptr<FoundObjectIterator> inner_;
    os::PatternMatcher& matcher_;
    Map& map_;
    // Kept from record to record: most records have no further names.
    std::vector<os::LocalizedNames> further_;
    bool positioned_ = false;
    bool stopped_ = false;
};

// Score order of the records: ties by the first global id, then by map
// number, so that two records are never equal.
struct RecordOrder {
    bool operator()(const MapSearchRecord* a, const MapSearchRecord* b) const {
        if (a->score != b->score) return a->score < b->score;
        if (a->firstId() != b->firstId()) return a->firstId() < b->firstId();
        return a->map < b->map;
    }
};

using RecordTree = os::RbTree<MapSearchRecord*, RecordOrder>;

// Adds the characters of from that to lacks, in from's order.
void appendMissing(os::String& to, const os::String& from) {
    for (std::uint32_t i = 0; i < from.length(); ++i) {
        const char16_t c = from.c_str()[i];
        bool present = false;
        for (std::uint32_t j = 0; j < to.length() && !present; ++j) present = to.c_str()[j] == c;
        if (!present) to.appendChar(c);
    }
}

}  // namespace

class AtlasGroupSearchSource final : public SearchSource {
public:
    AtlasGroupSearchSource(AtlasSearchHost& host, AtlasGroup& group, const os::SearchPattern& query,
                           const os::Rect& area)
        : SearchSource(os::Rect(group.x0 >> 1, group.y0 >> 1, group.x1 >> 1, group.y1 >> 1)),
          area_(area),
          host_(host),
          query_(query),
          matcher_(&query_, true),
          state_(host, group),
          filter_(*this) {}

    ~AtlasGroupSearchSource() override {
        // The records' cursors and maps go with the state.
        clear(ready_);
        clear(pending_);
    }

    GroupSearchState<MapSearchRecord>& state() { return state_; }

    // Opens the maps within the pass's limit; true when one of them offers a
    // result below it, else the caller's limit learns where more will be.
    bool activate(std::int32_t x, std::int32_t y, SearchRequest& caller) override {
        SearchSource::activate(x, y, caller);
        this->request().area = &area_;
        const SearchRequest& request = this->request();
        clear(ready_);
        clear(pending_);
        if (!prepared_) {
            prepared_ = true;
            GroupSearchQuery q;
            q.words = queryWords(matcher_);
            q.selection = request.types;
            // Each group and map collects into a list of its own; the
            // caller's list gets the union, so that no group or map
            // overwrites what another offered.
            callerHints_ = request.hints;
            q.nextCharacters = callerHints_ != nullptr ? &groupHints_ : nullptr;
            q.noNextCharacters = request.noHints;
            q.reference = request.center;
            if (request.area != nullptr) q.area = *request.area;
            state_.prepare(q);
            if (callerHints_ != nullptr) appendMissing(*callerHints_, groupHints_);
            if (state_.matcherMode() == GroupSearchState<MapSearchRecord>::kPrefixMode) {
                // The query was found unselective: its last word matches as
                // the beginning of a word.
                os::SearchPattern prefix(query_);
                prefix.endAtWord = false;
                matcher_.reset(prefix, true);
            }
        }
        for (MapSearchRecord& r : state_.records()) {
            host_.releaseRecord(r);
            if (r.candidates.hasSet && r.candidates.set.count() == 0) continue;
            r.score = host_.scoreEstimate(request.center, r);
            pending_.insert(&r);
        }
        SearchRequest& own = this->request();
        if (own.distanceLimit < 0.0f) own.distanceLimit = kUnlimitedSearchScore;
        const float passLimit = own.distanceLimit;
        float limit = passLimit;
        pull(limit);
        RecordTree::Node* best = ready_.first();
        // The limit never stays below the best result in hand.
        if (best != nullptr && best->key->score >= own.distanceLimit) own.distanceLimit = best->key->score;
        if (best != nullptr && best->key->score < passLimit) return true;
        float more = SearchRequest::kNothingLeft;
        if (best != nullptr) more = best->key->score;
        if (pending_.first() != nullptr) more = std::min(more, bestPending());
        // Never at or below the pass's limit while something is left, or the
        // cursor would take the source for finished.
        if (more <= passLimit && (best != nullptr || pending_.first() != nullptr))
            more = std::nextafter(passLimit, SearchRequest::kNothingLeft * 2.0f);
        caller.distanceLimit = more;
        return false;
    }

    FoundObject* peek() override {
        RecordTree::Node* best = ready_.first();
        if (best == nullptr) return nullptr;
        MapSearchRecord& r = *best->key;
        CurrentMapScope scope(r.openMap);
        FoundObject* found = cursorOf(r)->current();
        if (found != nullptr) found->mapNumber = static_cast<std::uint16_t>(r.map);
        return found;
    }

    FoundObject* advance() override {
        RecordTree::Node* best = ready_.first();
        if (best != nullptr) {
            MapSearchRecord* r = best->key;
            RecordTree::freeNode(ready_.erase(r));
            FoundObject* found = nullptr;
            {
                CurrentMapScope scope(r->openMap);
                found = cursorOf(*r)->next();
            }
            if (found != nullptr) {
                r->score = searchScore(*found);
                ready_.insert(r);
            } else {
                host_.releaseRecord(*r);
            }
        }
        const float pendingBest = bestPending();
        RecordTree::Node* ready = ready_.first();
        if (ready != nullptr ? ready->key->score > pendingBest : pending_.first() != nullptr) {
            float limit = ready != nullptr ? 1.5f * ready->key->score : kUnlimitedSearchScore;
            pull(limit);
        }
        return peek();
    }

    // The filter the maps of records with candidates read: the record's
    // own set.  It stays with the record, so no other search of the same
    // map can overwrite it while this one reads.
    class MapObjectFilter final : public SearchRecordFilter {
    public:
        explicit MapObjectFilter(AtlasGroupSearchSource& source) : source_(source) {}
        const os::BitSet* filter(SearchRequest& request) override { return source_.filterFor(request); }
        const os::BitSet* refreshFilter(SearchRequest& request) override {
            return source_.filterFor(request);
        }

    private:
        AtlasGroupSearchSource& source_;
    };

private:
    static FoundObjectIterator* cursorOf(MapSearchRecord& r) {
        return static_cast<FoundObjectIterator*>(r.cursor);
    }

    const os::BitSet* filterFor(SearchRequest& request) {
        if (request.id < 0) return nullptr;
        const AtlasIndexEntry* entry = host_.atlas().mapEntry(static_cast<std::uint32_t>(request.id));
        MapSearchRecord* r = entry != nullptr ? state_.recordFor(entry) : nullptr;
        if (r == nullptr || !r->candidates.hasSet) return nullptr;
        return &r->candidates.set;
    }

    float bestPending() const {
        RecordTree::Node* first = pending_.first();
        return first != nullptr ? first->key->score : kUnlimitedSearchScore;
    }

    void clear(RecordTree& tree) {
        while (RecordTree::Node* n = tree.first()) {
            MapSearchRecord* r = n->key;
            RecordTree::freeNode(tree.erase(r));
            host_.releaseRecord(*r);
        }
    }

    // Opens and asks the pending maps whose estimate is at most limit; a
    // map's first result lowers the limit to its score.
    void pull(float& limit) {
        SearchRequest& request = this->request();
        while (RecordTree::Node* first = pending_.first()) {
            MapSearchRecord* r = first->key;
            if (r->score > limit) break;
            RecordTree::freeNode(pending_.erase(r));
            request.distanceLimit = bestPending();
            if (r->openMap == nullptr) {
                r->openMap =
                    host_.atlas().getMap(r->map, AtlasMapTable::kUse, Atlas::kAnyMap, Atlas::kAllSections);
                if (r->openMap == nullptr) continue;
            }
            CurrentMapScope scope(r->openMap);
            if (r->cursor == nullptr) {
                request.id = static_cast<std::int32_t>(r->map);
                request.filter = r->candidates.hasSet ? &filter_ : nullptr;
                if (callerHints_ != nullptr) {
                    mapHints_ = os::String();
                    request.hints = &mapHints_;
                }
                FoundObjectIterator* found = nullptr;
                try {
                    found = r->openMap->searchObjects(request);
                } catch (...) {
                    request.hints = callerHints_;
                    throw;
                }
                request.hints = callerHints_;
                // A group's name index speaks for all its maps' names.
                if (callerHints_ != nullptr && !state_.usesNameIndex())
                    appendMissing(*callerHints_, mapHints_);
                if (found == nullptr) {
                    host_.releaseRecord(*r);
                    continue;
                }
                r->cursor =
                    matcher_.hasQuery() ? new PatternFilterCursor(found, matcher_, *r->openMap) : found;
            }
            bool positioned = false;
            bool exhausted = false;
            if (matcher_.hasQuery()) {
                const auto advance =
                    static_cast<PatternFilterCursor*>(cursorOf(*r))->advanceBelow(request.distanceLimit);
                positioned = advance == PatternFilterCursor::Advance::kPositioned;
                exhausted = advance == PatternFilterCursor::Advance::kExhausted;
            } else {
                positioned = cursorOf(*r)->current() != nullptr;
                exhausted = !positioned;
            }
            r->cursorPositioned = positioned;
            if (positioned) {
                r->score = searchScore(*cursorOf(*r)->current());
                ready_.insert(r);
                if (r->score < limit) limit = r->score;
            } else if (!exhausted && request.distanceLimit >= bestPending()) {
                r->score = request.distanceLimit;
                pending_.insert(r);
            } else {
                host_.releaseRecord(*r);
            }
        }
    }

    // What the maps are asked within; their requests point here.
    os::Rect area_;
    AtlasSearchHost& host_;
    os::SearchPattern query_;
    os::PatternMatcher matcher_;
    GroupSearchState<MapSearchRecord> state_;
    MapObjectFilter filter_;
    RecordTree ready_;
    RecordTree pending_;
    bool prepared_ = false;
    os::String* callerHints_ = nullptr;
    os::String groupHints_;
    os::String mapHints_;
};

// One map of the atlas as a source of a nearest search: the map is opened
// and searched when the cursor first wakes it, and given back with the
// source.
class MapSearchSource final : public SearchSource {
public:
    MapSearchSource(Atlas& atlas, std::uint32_t map, const os::Rect& bounds, const os::SearchPattern& query)
        : SearchSource(bounds), atlas_(atlas), map_(map), query_(query), matcher_(&query_, true) {}

    ~MapSearchSource() override {
        cursor_.reset();
        if (open_ != nullptr) atlas_.releaseMap(map_, AtlasMapTable::kUse);
    }

    bool activate(std::int32_t x, std::int32_t y, SearchRequest& caller) override {
        SearchSource::activate(x, y, caller);
        const float limit = caller.distanceLimit;
        if (!finished_ && !cursor_) start(caller.hints);
        if (finished_) {
            caller.distanceLimit = SearchRequest::kNothingLeft;
            return false;
        }
        CurrentMapScope scope(open_);
        float next = SearchRequest::kNothingLeft;
        FoundObject* found = nullptr;
        if (matcher_.hasQuery()) {
            auto* filter = static_cast<PatternFilterCursor*>(cursor_.get());
            float stoppedAt = limit;
            const auto advance = filter->advanceBelow(stoppedAt);
            if (advance == PatternFilterCursor::Advance::kPositioned) found = filter->current();
            if (advance == PatternFilterCursor::Advance::kStopped) next = stoppedAt;
        } else {
            found = cursor_->current();
        }
        if (found != nullptr) {
            if (searchScore(*found) < limit) return true;
            next = searchScore(*found);
        }
        if (next >= SearchRequest::kNothingLeft) {
            finished_ = true;
            caller.distanceLimit = SearchRequest::kNothingLeft;
            return false;
        }
        // Above the pass's limit while anything is left, or the cursor would
        // take the source for finished.
        caller.distanceLimit = std::max(next, std::nextafter(limit, SearchRequest::kNothingLeft));
        return false;
    }

    FoundObject* peek() override {
        if (!cursor_) return nullptr;
        CurrentMapScope scope(open_);
        FoundObject* found = cursor_->current();
        if (found != nullptr) found->mapNumber = static_cast<std::int32_t>(map_);
        return found;
    }

    FoundObject* advance() override {
        if (!cursor_) return nullptr;
        {
            CurrentMapScope scope(open_);
            cursor_->next();
        }
        return peek();
    }

private:
    void start(os::String* callerHints) {
        open_ = atlas_.getMap(map_, AtlasMapTable::kUse, Atlas::kAnyMap, Atlas::kAllSections);
        if (open_ == nullptr) {
            finished_ = true;
            return;
        }
        CurrentMapScope scope(open_);
        SearchRequest& request = this->request();
        request.id = static_cast<std::int32_t>(map_);
        // Each map offers into a list of its own; the caller's gets the union.
        os::String mapHints;
        request.hints = callerHints != nullptr ? &mapHints : nullptr;
        FoundObjectIterator* found = open_->searchObjects(request);
        request.hints = callerHints;
        if (callerHints != nullptr) appendMissing(*callerHints, mapHints);
        if (found == nullptr) {
            finished_ = true;
            return;
        }
        if (matcher_.hasQuery()) {
            cursor_ = std::make_unique<PatternFilterCursor>(found, matcher_, *open_);
        } else {
            cursor_.reset(found);
        }
    }

    Atlas& atlas_;
    std::uint32_t map_;
    os::SearchPattern query_;
    os::PatternMatcher matcher_;
    Map* open_ = nullptr;
    std::unique_ptr<FoundObjectIterator> cursor_;
    bool finished_ = false;
};

std::unique_ptr<SearchJob> Atlas::findNearest(std::int32_t x, std::int32_t y, ObjectTypeSet* types,
                                              const os::SearchPattern& pattern, os::String* hints,
                                              const std::uint8_t* stop) {
    auto cursor = std::make_unique<SearchCursor>();
    // Map 0 is a map like the others here: its objects are searched too.
    for (std::uint32_t m = 0; m < mapCount(); ++m) {
        const AtlasIndexEntry* entry = mapEntry(m);
        if (entry == nullptr) continue;
        cursor->addSource(std::make_unique<MapSearchSource>(
            *this, m, os::Rect(entry->x0 >> 1, entry->y0 >> 1, entry->x1 >> 1, entry->y1 >> 1), pattern));
    }
    if (hints != nullptr) *hints = os::String();
    const os::PatternMatcher query(&pattern, true);
    return std::make_unique<SearchJob>(x, y, types, query, hints, cursor.release(), stop, false);
}

AtlasSearchHost& Atlas::searchHost() {
    if (!searchHost_) searchHost_ = std::make_unique<AtlasSearchHost>(*this);
    return *searchHost_;
}

FoundObjectIterator* Atlas::searchByText(const os::Point& center, const os::Rect& area,
                                         ObjectTypeSet* typeSelection, const os::SearchPattern& pattern,
                                         os::String* hints, std::uint32_t value) {
    AtlasSearchHost& host = searchHost();
    std::vector<AtlasGroup>& groups = this->groups().groups();
    // Admissions are counted from here on, so that the maps admitted before
    // their key lost can be told apart.
    conflicts().reset();
    auto cursor = std::make_unique<SearchCursor>();
    std::vector<AtlasGroupSearchSource*> byGroup(groups.size(), nullptr);
    for (std::size_t g = groups.size() > 1 ? 1 : 0; g < groups.size(); ++g) {
        try {
            auto source = std::make_unique<AtlasGroupSearchSource>(host, groups[g], pattern, area);
            byGroup[g] = source.get();
            cursor->addSource(std::move(source));
        } catch (const std::bad_alloc&) {
            // The group goes without a source.
        }
    }
    std::uint32_t lost = 0;
    while (conflicts().nextLost(lost)) {
        const std::uint8_t g = this->groups().groupOf(lost);
        const AtlasIndexEntry* entry = mapEntry(lost);
        if (g < byGroup.size() && byGroup[g] != nullptr && entry != nullptr)
            byGroup[g]->state().exclude(entry);
    }
    os::PatternMatcher query(&pattern, true);
    // The sources add to the caller's list of next characters.
    if (hints != nullptr) *hints = os::String();
    auto job = std::make_unique<SearchJob>(center.x, center.y, typeSelection, query, hints, cursor.release(),
                                           nullptr, false);
    job->cursor().request().value = value;
    return job.release();
}

}  // namespace map
