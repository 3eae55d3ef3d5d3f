// Before a name or category search opens any map of a group, the group's own
// name index and category index narrow it down: every usable map of the
// group gets a record with the set of its objects that can match, and maps
// left without candidates are never opened.  The same pass gathers, for the
// on-screen keyboard, the characters that can follow what was typed.
//
// The indexes report global ids: entry offset 72 holds the first global id
// of a map's searchable objects, offset 76 their count, and global id g is
// local id g - first of the map whose range holds it.  The inner layout of
// the two indexes belongs to the search code; this pass reaches them through
// the small reader interfaces below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/collections/BitSet.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/atlas/AtlasIndexLayout.h"

namespace os {
class StreamSource;
}

namespace map {

class Map;
class MapConflictResolver;
class ObjectTypeSet;
class TypeNumberMap;
struct AtlasGroup;

// What a search asks of a group.
struct GroupSearchQuery {
    // The query's words in order; empty for a category-only search.
    std::vector<os::String> words;
    // Null accepts every type.
    const ObjectTypeSet* selection = nullptr;
    // Receives the characters that can follow the typed text; null when
    // nobody asks.
    os::String* nextCharacters = nullptr;
    // The query's third flag: no next characters wanted.
    bool noNextCharacters = false;
    // The reference point of the score estimate.
    os::Point reference;
    // Only maps whose bounds meet it are searched; the empty rectangle
    // searches everywhere.
    os::Rect area;
};

// The candidate part of a map's record.
struct MapCandidates {
    // Bit per local id of the map, up to the highest id marked (ids beyond
    // the set are not candidates).
    os::BitSet set;
    // The set moved aside while an intersection is marked; null otherwise.
    std::unique_ptr<os::BitSet> replacement;
    bool hasSet = false;
    bool frozen = false;

    MapCandidates() = default;
    MapCandidates(const MapCandidates& other);
    MapCandidates& operator=(const MapCandidates& other);
    MapCandidates(MapCandidates&&) noexcept = default;
    MapCandidates& operator=(MapCandidates&&) noexcept = default;
};

// The nearest query's record of a map.
struct MapFilterRecord {
    const AtlasIndexEntry* entry = nullptr;
    std::uint32_t map = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // entry bounds, halved
    MapCandidates candidates;

    std::uint32_t firstId() const { return entry->firstElement; }
    std::uint32_t idCount() const { return entry->elementCount; }
};

// The name search's record: the filter record plus what ranks and reads the
// map's results.
struct MapSearchRecord : MapFilterRecord {
    Map* openMap = nullptr;
    float score = 0.0f;
    // The map's result cursor belongs to the search code.
    void* cursor = nullptr;
    bool cursorPositioned = false;
};

class GlobalIdMarker;

// Receives the global id ranges that an index reports.
class GlobalIdSink {
public:
    virtual ~GlobalIdSink() = default;
    virtual void mark(std::uint32_t first, std::uint32_t count) = 0;
};

// A group's category index, as the search code reads it.
class GroupCategoryIndexReader {
public:
    virtual ~GroupCategoryIndexReader() = default;
    // The category index at offset describes the group's name index at
    // nameIndexOffset (0 when the group has none).
    virtual void open(os::StreamSource& source, std::uint32_t offset, std::uint32_t nameIndexOffset) = 0;
    // Translates the stored subtypes through translator: the reader's mode
    // moves from 10 or 11 to 12 or 13.
    virtual void setTranslator(const TypeNumberMap* translator) = 0;
    virtual void filter(const ObjectTypeSet* selection) = 0;
    virtual void report(GlobalIdSink& sink) = 0;
    // Whether the index holds the objects of the group's map number map
    // (an atlas map number).  A map it does not hold keeps no candidate
    // set: it matches by itself.
    virtual bool covers(std::uint32_t map) = 0;
};

// A group's name index, as the search code reads it.
class GroupNameIndexReader {
public:
    virtual ~GroupNameIndexReader() = default;
    // newerLayout for group indexes of version 71 to 78.
    virtual void open(os::StreamSource& source, std::uint32_t offset, bool newerLayout) = 0;
    virtual void positionOnWord(const os::String& word) = 0;
    virtual void nextWord(const os::String& word) = 0;
    // The matches of the word the reader stands on (still the last word
    // after stepOverRest).
    virtual void report(GlobalIdSink& sink) = 0;
    // Steps over the rest of the index; the number of entries stepped
    // through since the first word.
    virtual std::uint32_t stepOverRest() = 0;
    // The entry count the index's header states.
    virtual std::uint32_t entryCount() const = 0;
    // Appends to out every character that can follow the typed text in a
    // name of an object the marker accepts; true when such a name ends
    // exactly at the typed text.
    virtual bool collectNextCharacters(const GlobalIdMarker& marker, os::String& out) = 0;
    // As GroupCategoryIndexReader::covers.
    virtual bool covers(std::uint32_t map) = 0;
};

// What the match needs of the atlas and of the search code.
class GroupSearchHost {
public:
    virtual ~GroupSearchHost() = default;
    virtual const std::vector<AtlasIndexEntry>& mapEntries() const = 0;
    virtual MapConflictResolver& conflicts() = 0;
    virtual os::StreamSource& groupSource(AtlasGroup& group) = 0;
    virtual bool mapHasObjectTypes(std::uint32_t map, const ObjectTypeSet& selection) = 0;
    // The atlas's own subtype table as a translator; null without one.
    virtual const TypeNumberMap* atlasSubtypes() = 0;
    // A translator for a group with its own map list; null without a table.
    virtual std::unique_ptr<TypeNumberMap> subtypesForGroup(const AtlasGroup& group) = 0;
    // Null when no reader is at hand: the group's index then counts as
    // absent.
    virtual std::unique_ptr<GroupNameIndexReader> makeNameIndexReader(const AtlasGroup& group) = 0;
    virtual std::unique_ptr<GroupCategoryIndexReader> makeCategoryIndexReader(const AtlasGroup& group) = 0;
    // The point-of-interest categories: how many there are, how many
    // distinct ones the selection names, and whether the type set built
    // for the selection from the fixed category is empty.
    virtual std::uint32_t categoryCount() = 0;
    virtual std::uint32_t namedCategories(const ObjectTypeSet* selection) = 0;
    virtual bool categoryTypeSetEmpty(const ObjectTypeSet* selection) = 0;
    virtual bool acceptsEveryType(const ObjectTypeSet* selection) = 0;
    // The search's estimate of a map's score from the reference point.
    virtual float scoreEstimate(const os::Point& reference, const MapFilterRecord& record) = 0;
    // Gives back what the search took for a record: its open map and its
    // result cursor.
    virtual void releaseRecord(MapSearchRecord& record) = 0;
};

// Accepts the global ids that the match marked.  Mode 0 accepts every id;
// mode 1 tests a record's set moved aside when it has one (else its own),
// mode 2 the record's own set.  The last record found is kept, so runs of
// ids of one map need no search.
class GlobalIdMarker {
public:
    // records sorted by first global id.
    GlobalIdMarker(const std::vector<MapFilterRecord*>& records, int mode);
    ~GlobalIdMarker();
    bool accepts(std::uint32_t globalId) const;
    bool acceptsEverything() const { return mode_ == 0; }

private:
    const std::vector<MapFilterRecord*>& records_;
    int mode_;
    mutable const MapFilterRecord* last_ = nullptr;
};

// The narrowing of one search in one group.  Record is MapSearchRecord for
// the name search and MapFilterRecord for the nearest query.
template <class Record>
class GroupSearchState {
public:
    static constexpr int kPrefixMode = 64;

    // Fills the excluded set with the group's maps that lose their
    // conflict.  The destructor gives back the maps the search opened.
    GroupSearchState(GroupSearchHost& host, AtlasGroup& group);
    ~GroupSearchState();
    GroupSearchState(const GroupSearchState&) = delete;
    GroupSearchState& operator=(const GroupSearchState&) = delete;

    // Builds the records and runs the index match.
    void prepare(const GroupSearchQuery& query);
    // With rerun, only the frozen records are matched again.
    void match(const GroupSearchQuery& query, bool rerun);
    // The record of a map; null when it has none.
    Record* recordFor(const AtlasIndexEntry* entry);

    std::vector<Record>& records() { return records_; }
    bool usesNameIndex() const { return useNames_; }
    bool usesCategoryIndex() const { return useCategories_; }
    // Set when the last match found the query unselective: the last word
    // then matches as a prefix.
    int matcherMode() const { return matcherMode_; }
    bool isExcluded(const AtlasIndexEntry* entry) const;
    // Keeps a map out of the records the next prepare builds (a map that
    // lost its conflict after it was admitted).
    void exclude(const AtlasIndexEntry* entry);
    // The group's bounds, halved: x0, y0, x1, y1.
    const std::int32_t (&bounds() const)[4] { return bounds_; }

private:
    class Marking;

    GroupSearchHost& host_;
    AtlasGroup& group_;
    std::vector<const AtlasIndexEntry*> excluded_;
    std::int32_t bounds_[4] = {0, 0, 0, 0};
    std::vector<Record> records_;
    std::map<const AtlasIndexEntry*, std::size_t> byEntry_;
    bool useNames_ = false;
    bool useCategories_ = false;
    std::unique_ptr<GroupCategoryIndexReader> categoryReader_;
    bool categoryOpened_ = false;
    std::unique_ptr<GroupNameIndexReader> nameReader_;
    std::unique_ptr<TypeNumberMap> ownTranslator_;
    const TypeNumberMap* translator_ = nullptr;
    int matcherMode_ = 0;
};

extern template class GroupSearchState<MapSearchRecord>;
extern template class GroupSearchState<MapFilterRecord>;

// The characters offered after a complete word, in this order.
inline constexpr char16_t kWordSeparators[] = u" ,:-&.\\/;\"'()";

}  // namespace map
