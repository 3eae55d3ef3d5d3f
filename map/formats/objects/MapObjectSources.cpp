/*
 * Turns name index hits into registry objects and combines streams of such objects into one. A
 * caller pulls with current and next; a composite pulls from its sub-sources in turn and erases
 * those that run dry. NameIndexObjectSource stands at the bottom, where it resolves a hit code
 * through the record table and stores the best match on the object. The tiered and merging sources
 * then order by that stored rank. Because the objects are shared through the registry, their
 * match, delivered and chain fields carry state from one source to another.
 */
#include "map/formats/objects/MapObjectSources.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectRecordTable.h"

namespace map {

MapObjectSource::~MapObjectSource() = default;

// At the end current_ is null again, so this calls next once more; next therefore has to keep
// answering null.
MapObject* MapObjectSource::current() { return current_ ? current_ : next(); }

// --- composites ---

CompositeObjectSource::CompositeObjectSource() { MapObjectRegistry::instance().addRef(); }

CompositeObjectSource::~CompositeObjectSource() { MapObjectRegistry::instance().release(); }

void ConcatObjectSource::add(std::unique_ptr<MapObjectSource> source, std::uint8_t) {
    if (source) sources_.push_back(std::move(source));
}

MapObject* ConcatObjectSource::next() {
    if (sources_.empty()) return current_ = nullptr;
    if (current_) {
        if (MapObject* o = sources_.front()->next()) return current_ = o;
    }
    while (!sources_.empty()) {
        // Asks for current rather than next, because a list that hasn't been read yet would skip
        // its first object on next. Empty sub-sources are dropped on the way.
        if (MapObject* o = sources_.front()->current()) return current_ = o;
        sources_.erase(sources_.begin());
    }
    return current_ = nullptr;
}

void TieredObjectSource::advance(std::size_t i) {
    if (MapObject* o = sources_[i]->next()) {
        highest_ = std::max<std::uint64_t>(highest_, o->matchRank);
    } else {
        sources_.erase(sources_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Walks the sub-sources in order and delivers the first object whose rank is within the tier. With
// ranks {1, 0} and {0}, the second source's 0 comes first; then the tier rises to 1 and the first
// source gives its 1 and, right after it, its 0.
MapObject* TieredObjectSource::next() {
    if (sources_.empty() || tier_ > highest_) return current_ = nullptr;
    while (tier_ <= highest_) {
        // After a walk that delivered nothing, every sub-source stands at an
        // object above the tier, so the tiers up to the lowest of them would
        // deliver nothing either: the walk goes straight there.
        std::uint64_t lowestAbove = UINT64_MAX;
        for (std::size_t i = 0; i < sources_.size();) {
            MapObject* o = sources_[i]->current();
            if (!o) {
                sources_.erase(sources_.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            // Looked at again once the sub-source has moved on.
            if (o->isMatchUnnamed()) {
                advance(i);
                continue;
            }
            if (o->matchRank <= tier_) {
                // This may destroy the sub-source, but the object belongs to the registry and can
                // still be returned.
                advance(i);
                return current_ = o->chainHead;
            }
            highest_ = std::max<std::uint64_t>(highest_, o->matchRank);
            lowestAbove = std::min<std::uint64_t>(lowestAbove, o->matchRank);
            ++i;
        }
        if (sources_.empty()) break;
        tier_ = lowestAbove;
    }
    return current_ = nullptr;
}

// --- merging ---

MergingObjectSource::MergingObjectSource(bool markDelivered) : markDelivered_(markDelivered) {}

MergingObjectSource::~MergingObjectSource() = default;

void MergingObjectSource::add(std::unique_ptr<MapObjectSource> source, std::uint8_t value) {
    if (source) nodes_.push_back(Node{std::move(source), value});
}

MergingObjectSource::Nodes::iterator MergingObjectSource::advance(Nodes::iterator node) {
    if (node->source->next()) return std::next(node);
    return nodes_.erase(node);
}

// Takes the smallest current object and moves its sub-source on. compare may link objects into
// chains as a side effect, so the chain head is read again at the end. The nodes are in a list so
// that bestNode survives the erasing of other nodes.
MapObject* MergingObjectSource::pickBest() {
    MapObject* best = nullptr;
    Nodes::iterator bestNode = nodes_.end();
    for (auto n = nodes_.begin(); n != nodes_.end();) {
        MapObject* o = n->source->current();
        while (o && o->isMatchUnnamed()) o = n->source->next();
        if (!o) {
            n = nodes_.erase(n);
            continue;
        }
        if (!best || compare(o, n->value, best, bestNode->value) < 0) {
            best = o;
            bestNode = n;
        }
        ++n;
    }
    if (!best) return nullptr;
    if (markDelivered_) best->chainHead->delivered = true;
    // Kept before the node may go.
    const std::uint8_t bestValue = bestNode->value;
    const Nodes::iterator kept = bestNode;
    // An exhausted winner is erased only after the sweep below, which still needs its iterator to
    // recognise the node that has already moved on.
    const bool bestStays = kept->source->next() != nullptr;
    if (markDelivered_) {
        for (auto n = nodes_.begin(); n != nodes_.end();) {
            if (n == kept) {
                ++n;
                continue;
            }
            MapObject* o = n->source->current();
            if (o && (o->chainHead->delivered || compare(o, n->value, best, bestValue) == 0)) {
                n = advance(n);
            } else {
                ++n;
            }
        }
    }
    if (!bestStays) nodes_.erase(kept);
    return best->chainHead;
}

void MergingObjectSource::skipSameChain() {
    do {
        lookahead_ = pickBest();
    } while (lookahead_ && current_ && lookahead_->chainHead == current_->chainHead);
}

// Works one object ahead: the following pick is made before the current object is returned, so
// equal objects met there are already linked to its chain and dropped. Once the nodes run out, the
// object in hand is delivered and the next call returns null.
MapObject* MergingObjectSource::next() {
    current_ = lookahead_;
    if (nodes_.empty()) {
        lookahead_ = nullptr;
        return current_;
    }
    if (!current_) {
        current_ = pickBest();
        if (nodes_.empty() || !current_) return current_;
    }
    skipSameChain();
    return current_;
}

int compareByRank(MapObject* a, std::uint8_t va, MapObject* b, std::uint8_t vb) {
    if (a->matchRank != b->matchRank) return a->matchRank < b->matchRank ? -1 : 1;
    if (va != vb && (va == 0 || vb == 0)) return va != 0 ? -1 : 1;
    if (a->detail != b->detail) return a->detail > b->detail ? -1 : 1;
    // Reached only with equal rank and detail and no zero value against a non-zero one, so objects
    // that differ in these are not linked here.
    return MapObject::compareAndLink(a, b);
}

// --- list ---

void ObjectListSource::push(MapObject* object) {
    objects_.push_back(object);
    cursor_ = 0;
}

MapObject* ObjectListSource::current() { return cursor_ < objects_.size() ? objects_[cursor_] : nullptr; }

// On a fresh list this moves to the second object, so reading has to start with current. The
// cursor stops at the size.
MapObject* ObjectListSource::next() {
    if (cursor_ >= objects_.size()) return nullptr;
    ++cursor_;
    return current();
}

// --- name index ---

ContentSearchCursor::~ContentSearchCursor() = default;

NameIndexObjectSource::NameIndexObjectSource(std::uint16_t preferredLanguage, const os::SearchPattern& query,
                                             os::RefPtr<ObjectRecordTable> table, MapObject* parent,
                                             std::unique_ptr<ContentSearchCursor> reader, std::uint8_t detail,
                                             std::uint16_t languageFilter,
                                             std::vector<std::uint16_t> mapNumbers)
    : query_(query),
      table_(std::move(table)),
      parent_(parent),
      reader_(std::move(reader)),
      detail_(detail),
      languageFilter_(languageFilter),
      preferredLanguage_(preferredLanguage),
      mapNumbers_(std::move(mapNumbers)) {}

NameIndexObjectSource::~NameIndexObjectSource() = default;

MapObject* NameIndexObjectSource::resolve(std::uint32_t code) {
    ObjectRecord record;
    if (!table_ || !table_->readEntry(code, record)) return nullptr;
    std::uint16_t mapNumber = record.mapIndex;
    if (!mapNumbers_.empty()) {
        // With map numbers {40, 41}, index 1 becomes 41 and index 2 gives no object.
        if (record.mapIndex >= mapNumbers_.size()) return nullptr;
        mapNumber = mapNumbers_[record.mapIndex];
    }
    const std::uint32_t present = table_->layout().present;
    const std::uint32_t typeCode = parent_ ? parent_->typeCode : MapObject::kDefaultTypeCode;
    // Absent fields stay unset rather than becoming a position at (0, 0).
    MapObject* object = MapObjectRegistry::instance().obtain(
        parent_, mapNumber, record.objectId, record.dataReference,
        (present & ObjectRecordTable::kPosition) ? &record.position : nullptr,
        (present & ObjectRecordTable::kBounds) ? &record.bounds : nullptr, record.language, typeCode, detail_,
        static_cast<std::uint8_t>(record.kind), false);
    if (object && record.variant != 0) object->preferMatch = true;
    return object;
}

// Decides whether this hit may stand for its object. Detail 22 comes first and so overrides the
// filter, and a filter overrides the language preferences. hasHit covers the query's hits still to
// come, so a French hit gives way to a preferred German one that follows it.
bool NameIndexObjectSource::accept(MapObject* object, std::uint32_t code) {
    if (detail_ == kAnyLanguageDetail) return true;
    const std::uint16_t language = object->nameLanguage;
    if (languageFilter_ != MapObject::kNoLanguage) return language == languageFilter_;
    if (language == preferredLanguage_) return true;
    if (object->matchLanguage != MapObject::kNoLanguage) return object->matchLanguage == language;
    // No match yet: a hit of the same record in a better language speaks
    // for the object, and this one is passed over.
    std::uint32_t other = code;
    if (table_->setCodeLanguage(preferredLanguage_, other) && reader_->hasHit(other)) return false;
    if (language == MapObject::kUsEnglish) return true;
    if (table_->setCodeLanguage(MapObject::kUsEnglish, other) && reader_->hasHit(other)) return false;
    const std::uint16_t own = object->getLanguage();
    if (own == MapObject::kNoLanguage || own == language) return true;
    if (!table_->setCodeLanguage(own, other)) return true;
    return !reader_->hasHit(other);
}

MapObject* NameIndexObjectSource::next() {
    current_ = nullptr;
    for (;;) {
        if (rejected_) {
            // Obtaining it set the hit's language; its kept match's goes back.
            if (rejected_->matchLanguage != MapObject::kNoLanguage)
                rejected_->setNameLanguage(rejected_->matchLanguage);
            rejected_ = nullptr;
        }
        std::uint32_t code = 0;
        if (!reader_ || !reader_->nextHit(code)) break;
        MapObject* object = resolve(code);
        if (!object) continue;
        if (object->chainHead->delivered || !accept(object, code)) {
            rejected_ = object;
            continue;
        }
        current_ = object;
        break;
    }
    if (current_) {
        const std::uint32_t rank = reader_->matchRank();
        // An empty text means no match yet. A lower rank replaces the stored match and an equal
        // one keeps it: after a rank 3, rank 1 is stored and a later rank 5 is not, though the
        // object is delivered each time.
        if (current_->matchText.isEmpty() || rank < current_->matchRank) {
            os::String text;
            std::uint16_t start = 0;
            reader_->matchText(text, start);
            current_->matchText = text;
            current_->matchStart = start;
            current_->matchLanguage = current_->nameLanguage;
            current_->matchRank = rank;
        }
    }
    return current_;
}

}  // namespace map
