/*
 * Parses per-language name entries from a stream and uses them to turn runs of equally named map
 * objects into chains. Reading fills two parallel vectors, language ids and entry lists, which
 * groupOf searches by an object's name language, upper-case name and upper-case owner name. The
 * address of the owner list it returns is the group's identity in next, so the table must outlive
 * the grouping source and must not be read anew while that source is in use. The source looks one
 * object ahead, and finishGroup sorts and links each group.
 */
#include "map/formats/objects/SameNameTable.h"

#include <algorithm>
#include <cstring>

#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/text/Locale.h"
#include "map/MapExceptions.h"
#include "map/formats/objects/MapObject.h"

namespace map {

namespace {

constexpr char kMagic[4] = {'Y', 'I', 'S', 'S'};

// Keys and owner names are stored in upper case.
os::String upper(const os::String& text) {
    os::String out;
    const char16_t* chars = text.c_str();
    for (std::uint32_t i = 0; i < text.length(); ++i)
        out.appendChar(static_cast<char16_t>(os::Locale::toUpper(chars[i])));
    return out;
}

// The owners must be sorted by String::less; in an unsorted list the binary search can miss a name
// that is there.
bool holds(const std::vector<os::String>& owners, const os::String& owner) {
    return std::binary_search(owners.begin(), owners.end(), owner,
                              [](const os::String& a, const os::String& b) { return a.less(b); });
}

// The two layouts differ in how counts are stored: fixed little-endian words
// in the first, 7-bit groups in the second.
struct BlockReader {
    os::DataReader& reader;
    bool varints;

    std::uint32_t count() { return varints ? reader.readVarUInt() : reader.readU16(); }
    void text(os::String& out) { reader.readTerminated(out, count()); }
    std::int64_t remaining() {
        os::InputStream& s = reader.stream();
        const std::int64_t left = static_cast<std::int64_t>(s.size()) - s.tell();
        return left > 0 ? left : 0;
    }
    // The fewest bytes a count (or a language id, or an empty text) takes.
    std::int64_t countBytes() const { return varints ? 1 : 2; }
};

[[noreturn]] void damaged() { throw MapFormatException(u"Same-name table: counts beyond the data"); }

}  // namespace

// The members are cleared first and filled by the two moves at the end, so an exception on the way
// leaves neither the old content nor half of the new.
void SameNameTable::read(os::DataReader& reader) {
    perLanguage_.clear();
    languages_.clear();
    os::InputStream& stream = reader.stream();
    char magic[4];
    std::uint32_t got = 0;
    // One read may give fewer bytes than asked for, so it is repeated until the magic is complete
    // or nothing more comes.
    while (got < sizeof magic) {
        const std::uint32_t n = stream.read(magic + got, sizeof magic - got);
        if (n == 0) break;
        got += n;
    }
    if (got < sizeof magic || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        // Back by what was read: a stream shorter than the magic has nothing
        // before its start to go back to.
        if (got > 0) stream.seek(-static_cast<std::int64_t>(got), os::kSeekCurrent);
        return;
    }
    std::int64_t entryCount;
    std::uint32_t languageCount;
    const std::uint32_t version = reader.readVarUInt();
    if (version == 0) {
        for (int i = 0; i < 3; ++i) reader.readU8();
        // Signed in this version, so a stored count can be negative and is refused below; version
        // 1 gives an unsigned value, which the 64-bit variable holds in full.
        entryCount = reader.readS32();
        languageCount = reader.readU16();
    } else if (version == 1) {
        entryCount = reader.readVarUInt();
        languageCount = reader.readVarUInt();
    } else {
        // The magic and the version stay consumed here, unlike the case without the magic.
        return;
    }
    BlockReader block{reader, version == 1};
    // Every count is held against the data left: past its end the reader
    // gives zeros, and a count nothing backs would only allocate.
    const std::int64_t entryBytes = 2 * block.countBytes();
    if (entryCount < 0) damaged();
    // Dividing the bytes left avoids a product of both counts, which could overflow. In version 1,
    // 3 entries need at least 1 + 3 * 2 = 7 bytes per language, so 2 languages pass with 14 bytes
    // left (14 / 2 = 7) and fail with 13 (13 / 2 = 6). Without languages the test would divide by
    // zero, and the entry count is not used at all.
    if (languageCount > 0 &&
        block.countBytes() + entryCount * entryBytes > block.remaining() / std::int64_t(languageCount)) {
        damaged();
    }

    std::vector<std::unique_ptr<Entries>> perLanguage;
    std::vector<std::uint16_t> languages;
    perLanguage.reserve(languageCount);
    languages.reserve(languageCount);
    for (std::uint32_t l = 0; l < languageCount; ++l) {
        languages.push_back(static_cast<std::uint16_t>(block.count()));
        auto entries = std::make_unique<Entries>(static_cast<std::size_t>(entryCount));
        for (SameNameEntry& entry : *entries) {
            block.text(entry.key);
            const std::uint32_t ownerCount = block.count();
            // Tested before the vector is made: 40 owners in version 0 take at least 80 bytes for
            // their lengths alone.
            if (std::int64_t(ownerCount) * block.countBytes() > block.remaining()) damaged();
            entry.owners = std::make_unique<std::vector<os::String>>(ownerCount);
            for (os::String& owner : *entry.owners) block.text(owner);
        }
        perLanguage.push_back(std::move(entries));
    }
    perLanguage_ = std::move(perLanguage);
    languages_ = std::move(languages);
}

// Bisects to one entry with the key, then walks along its equal neighbours, as any of them may
// hold the owner. With the keys B, MAIN, MAIN, MAIN, Z the bisection meets index 2; the walk ahead
// then reaches index 3 and the walk back index 1.
const SameNameEntry* SameNameTable::findEntry(const Entries& entries, const os::String& key,
                                              const os::String& owner) {
    if (entries.empty()) return nullptr;
    std::size_t lo = 0;
    std::size_t hi = entries.size() - 1;
    std::size_t found;
    int c = os::String::compare(key, entries[lo].key);
    if (c < 0) return nullptr;
    if (c == 0) {
        found = lo;
    } else {
        c = os::String::compare(key, entries[hi].key);
        if (c > 0) return nullptr;
        if (c == 0) {
            found = hi;
        } else {
            // entries[lo] < key < entries[hi] from here on.
            for (;;) {
                if (hi - lo < 2) return nullptr;
                const std::size_t mid = lo + (hi - lo) / 2;
                c = os::String::compare(key, entries[mid].key);
                if (c == 0) {
                    found = mid;
                    break;
                }
                (c < 0 ? hi : lo) = mid;
            }
        }
    }
    for (std::size_t i = found; i < entries.size() && entries[i].key.equals(key); ++i) {
        if (holds(*entries[i].owners, owner)) return &entries[i];
    }
    // The comparison with zero comes before the decrement takes effect, so a find at index 0 ends
    // the walk without reading an entry.
    for (std::size_t i = found; i-- > 0 && entries[i].key.equals(key);) {
        if (holds(*entries[i].owners, owner)) return &entries[i];
    }
    return nullptr;
}

const std::vector<os::String>* SameNameTable::groupOf(MapObject* object) const {
    const std::uint16_t language = object->nameLanguage;
    const auto at = std::find(languages_.begin(), languages_.end(), language);
    if (at == languages_.end()) return nullptr;
    MapObject* owner = object->getOwner(false);
    if (!owner) return nullptr;
    const os::String ownerName = upper(owner->nameInLanguage(language));
    if (ownerName.isEmpty() || ownerName.equals(MapObject::placeholderName())) return nullptr;
    const Entries& entries = *perLanguage_[static_cast<std::size_t>(at - languages_.begin())];
    const SameNameEntry* entry = findEntry(entries, upper(object->nameInLanguage(language)), ownerName);
    if (!entry) return nullptr;
    const std::size_t i = static_cast<std::size_t>(entry - entries.data());
    // The entries are sorted by key, so another entry of the same name must stand directly beside
    // this one.
    if ((i + 1 < entries.size() && entries[i + 1].key.equals(entry->key)) ||
        (i > 0 && entries[i - 1].key.equals(entry->key))) {
        object->chainHead->flags |= MapObject::kAmbiguousName;
    }
    return entry->owners.get();
}

// --- grouping ---

SameNameGroupingSource::SameNameGroupingSource(const SameNameTable* table,
                                               std::unique_ptr<MapObjectSource> inner)
    : table_(table), inner_(std::move(inner)) {}

SameNameGroupingSource::~SameNameGroupingSource() = default;

// Serves the pending groups of the last run first, then its queued single objects, and turns to
// the inner source when both lists are empty. The lists therefore hold objects of one run at a
// time.
MapObject* SameNameGroupingSource::next() {
    group_.clear();
    if (!pending_.empty()) {
        const auto [first, identity] = pending_.front();
        pending_.erase(pending_.begin());
        group_.push_back(first);
        for (auto p = pending_.begin(); p != pending_.end();) {
            if (p->second == identity && MapObject::compareByName(p->first, first) == 0) {
                group_.push_back(p->first);
                p = pending_.erase(p);
            } else {
                ++p;
            }
        }
        return finishGroup();
    }
    if (!queue_.empty()) {
        current_ = queue_[queuePosition_++];
        if (queuePosition_ == queue_.size()) {
            queue_.clear();
            queuePosition_ = 0;
        }
        return current_;
    }
    // Null before the first call and again after the inner source has ended; started_ tells the
    // two apart.
    if (!lookahead_) {
        // The first object is the inner source's current one: a list stands
        // on its first object before it is advanced.
        lookahead_ = started_ ? inner_->next() : inner_->current();
        started_ = true;
    }
    current_ = lookahead_;
    lookahead_ = inner_->next();
    if (!current_ || !lookahead_ || MapObject::compareByName(current_, lookahead_) != 0) return current_;

    // A run of equal names.
    Identity identity = groupOf(current_);
    if (identity) group_.push_back(current_);
    // Until an object with an entry turns up, current_ moves along the run and the objects it
    // leaves go to the queue: of X, Y, Z without entries, X and Y are queued and Z is returned.
    // From the first entry on, identity stays fixed and the rest are split among group, pending
    // and queue.
    while (lookahead_ && MapObject::compareByName(lookahead_, current_) == 0) {
        if (!identity) {
            queue_.push_back(current_);
            current_ = lookahead_;
            identity = groupOf(current_);
            if (identity) group_.push_back(current_);
        } else {
            const Identity other = groupOf(lookahead_);
            if (!other) {
                queue_.push_back(lookahead_);
            } else if (other == identity) {
                group_.push_back(lookahead_);
            } else {
                pending_.emplace_back(lookahead_, other);
            }
        }
        lookahead_ = inner_->next();
    }
    return finishGroup();
}

MapObject* SameNameGroupingSource::finishGroup() {
    if (group_.empty()) return current_;
    const OwnerNameOrder order;
    // A stable sort keeps members that compare equal in the order they were delivered; the first
    // one becomes the head of the chain.
    std::stable_sort(group_.begin(), group_.end(),
                     [&order](MapObject* p, MapObject* q) { return order.compare(&p, &q) < 0; });
    current_ = group_.front();
    for (MapObject* member : group_) {
        // Parts along the member's chain whose owners have equal names share
        // one owner chain.
        MapObject* kept = member;
        for (MapObject* part = member->nextPart; part; part = part->nextPart) {
            MapObject* keptOwner = kept->getOwner(false);
            MapObject* partOwner = part->getOwner(false);
            if (keptOwner && partOwner && MapObject::compareByName(partOwner, keptOwner) == 0) {
                // kept stays where it is after a merge, so the next part is compared with the same
                // owner; a part that does not match becomes the new one to compare with.
                MapObject::mergeOwners(kept, part);
            } else {
                kept = part;
            }
        }
        if (member != current_) current_->linkParts(member);
    }
    return current_;
}

}  // namespace map
