// Sources of map objects for the name searches: small iterators that yield
// one object at a time.  The atlas combines them: the objects of a name
// index (each under its best language), concatenation, delivery by match
// rank tiers, merging by an order that joins equal objects into one chain,
// and a plain list.
//
// A source answers null at its end, and keeps answering null when asked
// again.  Composite sources own their sub-sources, destroy each as soon as it
// is exhausted, and hold the object registry while they exist, so the objects
// they delivered stay valid.  Exceptions of readers and maps pass through.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "base/memory/RefObject.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"

namespace map {

class MapObject;
class ObjectRecordTable;

class MapObjectSource {
public:
    virtual ~MapObjectSource();
    // The current object; when there is none yet, advances once.
    virtual MapObject* current();
    // Advances; the new current object, null at the end.
    virtual MapObject* next() = 0;

protected:
    MapObjectSource() = default;
    MapObjectSource(const MapObjectSource&) = delete;
    MapObjectSource& operator=(const MapObjectSource&) = delete;

    MapObject* current_ = nullptr;
};

class CompositeObjectSource : public MapObjectSource {
public:
    // Takes the sub-source, with a small value the order may read.
    virtual void add(std::unique_ptr<MapObjectSource> source, std::uint8_t value) = 0;

protected:
    CompositeObjectSource();
    // Lets the registry go after the derived class has destroyed its
    // sub-sources, which may still use their objects on the way.
    ~CompositeObjectSource() override;
};

// The sub-sources one after the other.
class ConcatObjectSource : public CompositeObjectSource {
public:
    // The value is not used.
    void add(std::unique_ptr<MapObjectSource> source, std::uint8_t value) override;
    MapObject* next() override;

protected:
    std::vector<std::unique_ptr<MapObjectSource>> sources_;
};

// Delivers by match rank: every object of rank 0 of all sub-sources, then
// those of rank 1, and so on, each sub-source's own order kept within a tier.
// An object delivered stands for its chain (its head is returned).
class TieredObjectSource : public ConcatObjectSource {
public:
    MapObject* next() override;

private:
    // Advances the sub-source; an exhausted one is destroyed (and i then
    // names the next).  The new object's rank may raise the highest rank.
    void advance(std::size_t i);

    // 64-bit, so that a rank of 0xFFFFFFFF still ends the walk.
    std::uint64_t tier_ = 0;
    std::uint64_t highest_ = 0;
};

// Merges sub-sources by compare(): the smallest current object first (the
// earlier sub-source on ties).  With markDelivered, an object delivered is
// marked on its chain head and the other sub-sources skip objects that
// compare equal to it or were delivered before, so no two objects that
// compare equal come out; an order that links equal objects makes the later
// ones parts of the first one's chain.
class MergingObjectSource : public CompositeObjectSource {
public:
    explicit MergingObjectSource(bool markDelivered);
    ~MergingObjectSource() override;

    void add(std::unique_ptr<MapObjectSource> source, std::uint8_t value) override;
    MapObject* next() override;

protected:
    // Negative when a (of a sub-source with value va) comes before b.
    virtual int compare(MapObject* a, std::uint8_t va, MapObject* b, std::uint8_t vb) = 0;

private:
    struct Node {
        std::unique_ptr<MapObjectSource> source;
        std::uint8_t value;
    };
    using Nodes = std::list<Node>;

    MapObject* pickBest();
    void skipSameChain();
    // Advances the node's sub-source; removes the node when it is exhausted.
    // The node after it.
    Nodes::iterator advance(Nodes::iterator node);

    MapObject* lookahead_ = nullptr;
    Nodes nodes_;
    const bool markDelivered_;
};

// The atlas's merge order: the lower match rank first (unsigned); on equal
// ranks a non-zero value before a zero one; then the higher detail; then
// MapObject::compareAndLink, which joins equal objects into one chain.
int compareByRank(MapObject* a, std::uint8_t va, MapObject* b, std::uint8_t vb);

// A plain list of objects; the atlas sorts it with sortMapObjectsByName
// before reading it.
class ObjectListSource : public MapObjectSource {
public:
    // Appends and rewinds.
    void push(MapObject* object);
    // The object at the cursor, null at the end.
    MapObject* current() override;
    MapObject* next() override;

    std::vector<MapObject*>& objects() { return objects_; }

private:
    std::vector<MapObject*> objects_;
    std::size_t cursor_ = 0;
};

// The hits of one query in a name index, as the index reader delivers them.
class ContentSearchCursor {
public:
    virtual ~ContentSearchCursor();
    // The next hit code; false at the end.  A code equal to the one before
    // is not delivered twice.
    virtual bool nextHit(std::uint32_t& code) = 0;
    // Whether the code is among the query's hits.
    virtual bool hasHit(std::uint32_t code) = 0;
    // The matched text of the current hit and where the match starts in it.
    virtual void matchText(os::String& text, std::uint16_t& start) = 0;
    // The current hit's match rank, lower is better.
    virtual std::uint32_t matchRank() = 0;
};

// The objects of a name index's hits, each delivered once under its best
// language: the preferred one, else the language of a match it already has,
// else one whose hit no better language of the same record speaks for.
class NameIndexObjectSource : public MapObjectSource {
public:
    // Detail 22 takes every hit in whatever language; a language filter
    // other than 0xFFFF takes only hits in it.  The map numbers translate a
    // record's map index into the atlas's map number (an index past them
    // makes no object); without them the index is the number.
    NameIndexObjectSource(std::uint16_t preferredLanguage, const os::SearchPattern& query,
                          os::RefPtr<ObjectRecordTable> table, MapObject* parent,
                          std::unique_ptr<ContentSearchCursor> reader, std::uint8_t detail,
                          std::uint16_t languageFilter, std::vector<std::uint16_t> mapNumbers = {});
    ~NameIndexObjectSource() override;

    MapObject* next() override;

    static constexpr std::uint8_t kAnyLanguageDetail = 22;

private:
    // The object of a hit, or null.
    MapObject* resolve(std::uint32_t code);
    bool accept(MapObject* object, std::uint32_t code);

    // Kept for the source's owner; not read here.
    os::SearchPattern query_;
    os::RefPtr<ObjectRecordTable> table_;
    MapObject* parent_;
    std::unique_ptr<ContentSearchCursor> reader_;
    std::uint8_t detail_;
    std::uint16_t languageFilter_;
    std::uint16_t preferredLanguage_;
    std::vector<std::uint16_t> mapNumbers_;
    // The last candidate passed over, whose name language obtaining changed.
    MapObject* rejected_ = nullptr;
};

}  // namespace map
