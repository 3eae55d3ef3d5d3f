// The addressable objects of the maps (countries down to streets) as the
// name searches, the address screens and the search history see them.  They
// are interned: the registry keeps one object per identity, so pointers can
// be compared and cached, and it frees all of them at once when its last
// holder lets go.  What an object knows beyond its identity (names, owner,
// language, sub-data) comes lazily from the current map and is cached here.
//
// Nothing here takes a lock: map objects are used on one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/LocalizedNames.h"
#include "base/text/String.h"
#include "map/formats/objects/ComposedText.h"

namespace map {

// What the map loads for an object on first use (Map::loadObjectDetails).
struct MapObjectDetails {
    // The name in the map's language.
    os::String name;
    os::LocalizedNames names;
    // (0, 0), or a zero coordinate, when the map has none.
    os::Point labelPoint;
    // The scale value at which the object is best shown.
    std::uint8_t scaleByte = 0;
    // Filled for streets from their geometry; empty otherwise.
    os::Rect bounds{0, 0, 0, 0};
    // Cities and districts only.
    std::uint8_t sizeClass = 0;
    // AddressDirectory::kFromDirectory once read from the map's directory.
    std::uint8_t flags = 0;
    // The record of the object's level: 1-based above level 3.
    std::int32_t recordNumber = 0;
};

// Turns a scale value into the index of its scale level; the map view owns
// the table of scales and installs itself at start-up.
class ScaleLevels {
public:
    virtual ~ScaleLevels();
    virtual std::int32_t scaleLevelOf(std::int32_t scaleValue) const = 0;

    // Not owned; null uninstalls.  Without one every scale value is level 0.
    static void install(const ScaleLevels* levels);
    static const ScaleLevels* installed();
    static std::int32_t levelOf(std::int32_t scaleValue);

protected:
    ScaleLevels() = default;
};

class MapObject {
public:
    // Kinds; the level of a kind is the kind itself, except for kSubArea.
    static constexpr std::uint8_t kCountry = 0;
    static constexpr std::uint8_t kRegion = 1;
    static constexpr std::uint8_t kParish = 2;
    static constexpr std::uint8_t kCity = 3;
    static constexpr std::uint8_t kDistrict = 4;
    static constexpr std::uint8_t kStreet = 5;
    // Only when obtaining: one level below the parent, or a country.
    static constexpr std::uint8_t kBelowParent = 7;
    // Ranked with the districts; its owner is always its parent.
    static constexpr std::uint8_t kSubArea = 8;

    // Flags.
    static constexpr std::uint8_t kGeometrySet = 0x01;
    static constexpr std::uint8_t kDetailsLoaded = 0x02;
    static constexpr std::uint8_t kNamesCompleted = 0x04;
    static constexpr std::uint8_t kSubDataMask = 0x18;
    static constexpr std::uint8_t kSubDataShift = 3;
    static constexpr std::uint8_t kSubDataQuery = 0x20;
    static constexpr std::uint8_t kAmbiguousName = 0x40;

    // Sub-data states.
    static constexpr std::uint8_t kSubDataNone = 0;
    static constexpr std::uint8_t kSubDataPresent = 1;
    static constexpr std::uint8_t kSubDataUnknown = 2;

    static constexpr std::uint16_t kNoLanguage = 0xFFFF;
    static constexpr std::uint16_t kUsEnglish = 1033;
    static constexpr std::uint32_t kDefaultTypeCode = 1103;
    static constexpr std::uint32_t kNoDataReference = 0xFFFFFFFF;
    // No address text cached.
    static constexpr std::uint8_t kNoAddressLevel = 7;

    // The placeholder name of objects that their map has no name for.
    static const os::String& placeholderName();

    MapObject() = default;
    MapObject(const MapObject&) = delete;
    MapObject& operator=(const MapObject&) = delete;

    os::Point position;
    os::Rect bounds{0, 0, 0, 0};
    // Held in the object itself, so that a pooled object's details come with
    // its slot in the pool: objects kept by the hundred thousand cost no heap
    // block of their own for them.  Empty until the map loads them.
    std::optional<MapObjectDetails> details;
    MapObject* parent = nullptr;
    MapObject* owner = nullptr;
    MapObject* nextPart = nullptr;
    MapObject* chainHead = this;
    // The next object of the registry's bucket that holds this one.
    MapObject* nextInBucket = nullptr;
    std::uint16_t nameLanguage = kNoLanguage;
    std::uint16_t addressLanguage = kNoLanguage;
    std::uint16_t language = kNoLanguage;
    // The cached address line (composeAddress).
    ComposedText addressCache;
    std::uint8_t addressLevel = kNoAddressLevel;
    std::uint8_t kind = kBelowParent;
    std::uint8_t flags = kSubDataUnknown << kSubDataShift;
    std::uint8_t detail = 0;
    std::uint32_t typeCode = kDefaultTypeCode;
    bool identityFlag = false;
    bool preferMatch = false;
    bool delivered = false;
    std::uint32_t objectId = 0;
    std::uint32_t dataReference = 0;
    std::uint16_t mapNumber = 0;
    os::String matchText;
    std::uint16_t matchStart = 0;
    std::uint16_t matchLanguage = kNoLanguage;
    std::uint32_t matchRank = 0;

    // The level of a kind: the kind itself, 4 for a sub-area.
    static std::uint8_t levelOf(std::uint8_t kind) { return kind == kSubArea ? kDistrict : kind; }
    std::uint8_t level() const { return levelOf(kind); }

    std::uint8_t subDataState() const { return (flags & kSubDataMask) >> kSubDataShift; }
    void setSubDataState(std::uint8_t state) {
        flags =
            static_cast<std::uint8_t>((flags & ~kSubDataMask) | ((state << kSubDataShift) & kSubDataMask));
    }
    void resetMatch();

    // Asks the current map for the details unless they are loaded and the
    // names completed; the details, possibly null.
    MapObjectDetails* ensureDetails();
    // Sets the flag "geometry set" when either is given; a position alone
    // makes point bounds, bounds alone give their center (across the 180
    // degree meridian when x0 > x1).
    void setGeometry(const os::Point* newPosition, const os::Rect* newBounds);
    // With wholeChain, the union of the chain's bounds and the position of
    // its most detailed member; true when a position was found.  Without,
    // this object's own, and whether they were ever set.
    bool getPositionAndBounds(os::Point& outPosition, os::Rect& outBounds, bool wholeChain);
    // The label point (this object's, else the first complete one of the
    // following chain members) and its scale level; true when the point has
    // both coordinates.
    bool getLabelPoint(os::Point& outPoint, std::int32_t& outLevel);
    // The enclosing object, cached.  With the street rule a street that runs
    // through several owners answers the owner of its owner.
    MapObject* getOwner(bool streetRule);
    // The language of the object's topmost ancestor, asked of the current map
    // once and cached.
    std::uint16_t getLanguage();
    // For a street, query 0 asks for buildings and 1 for crossings (cached
    // in the chain head); for other kinds, whether there are sub-objects.
    bool hasSubData(std::int32_t query);
    // Appends other's whole chain to this object's chain.
    void linkParts(MapObject* other);
    // Makes this object the head of its chain.
    void setNameLanguage(std::uint16_t newLanguage);
    // The first non-empty name in exactly that language along the chain from
    // this object; the shared empty string when none.
    const os::String& nameInLanguage(std::uint16_t wanted);
    // nameInLanguage, else in US English, else in the object's own language.
    const os::String& getLocalizedName(std::uint16_t wanted);
    // The name to show: the name in the name language, or the search's match
    // text when it is preferred and the name does not begin with it.
    os::String displayName();
    bool isUnnamed();
    bool isMatchUnnamed();

    // Whether two objects are one real object: equal names in a common
    // language and the same owners up to the top; joins the owners when so.
    static bool sameObject(MapObject* a, MapObject* b);
    // Joins the owners of both into one chain; both then name its head.
    static void mergeOwners(MapObject* a, MapObject* b);
    // The order of result lists: unnamed objects first, then by name (or by
    // the matched text when both were matched in one language).
    static int compareByName(MapObject* a, MapObject* b);
    // compareByName, then the owners; objects that compare equal are joined
    // into one chain, and so are their owners.
    static int compareAndLink(MapObject* a, MapObject* b);
    // Joins the owners of the chain's members whose owners have equal names.
    void mergeOwnersByName();

    // The cached address text: the object's own name and its owners' names
    // up to the lowest level (an address level: 0 goes up to the country).
    const ComposedText& composeAddress(std::uint16_t wanted, std::uint8_t lowestLevel);
    // The address line under the object's name: its owners, without the
    // object itself.
    void composeFullAddress(ComposedText& out, std::uint16_t wanted, std::uint8_t lowestLevel);
    os::String addressText(std::uint16_t wanted, std::uint8_t lowestLevel);

private:
    // depth: how many ambiguous streets' first owners led here.
    void composeFullAddressWithin(ComposedText& out, std::uint16_t wanted, std::uint8_t lowestLevel,
                                  int depth);
};

// The identity of a map object: parent (by chain), object id, map number,
// kind, and the data reference when either object carries the identity flag.
class MapObjectHandle {
public:
    static bool equals(const MapObject& object, const MapObject& key);
    // Map number, then object id (wrapping), then data reference.
    static int compare(const MapObject& a, const MapObject& b);
};

class ObjectType {
public:
    // True for the codes (n << 8) with n one of 0 to 17, 20, 21, 30, 31.
    static bool isGroupedCode(std::uint32_t typeCode);
    // The type code a settlement's size class stands for: (19 - d) << 8 for
    // d from 2 to 18, 1 for 0, and 0 for 1 or above 18.
    static std::uint32_t settlementTypeCode(std::uint8_t detail);
    // isGroupedCode of the object's type: a settlement (kinds 3, 4 and 8) by
    // its size class, any other object by its type code.
    static bool isGroupedObject(const MapObject& object);
};

// Orders object pointers by MapObject::compareByName.  A comparison that
// fails with anything but an I/O error switches the order to the objects'
// addresses for the rest of the sort and is kept for the caller to report.
class MapObjectNameOrder {
public:
    MapObjectNameOrder() = default;
    virtual ~MapObjectNameOrder();
    virtual int compare(MapObject* const* p, MapObject* const* q);

    bool failed() const { return failed_; }
    const os::String& message() const { return message_; }

private:
    bool failed_ = false;
    os::String message_;
};

// Orders object pointers by the names of their owners (without the street
// rule); an object without owner sorts first.  A failure other than an I/O
// error makes the pair equal.
class OwnerNameOrder {
public:
    int compare(MapObject* const* p, MapObject* const* q) const;
};

// Sorts by MapObjectNameOrder; when a comparison failed, the whole vector
// is sorted on the fallback order and os::Exception with the message is
// thrown afterwards.  An os::IOException passes through at once and leaves
// the vector as it was.
void sortMapObjectsByName(std::vector<MapObject*>& objects);

// Map objects in blocks that are never moved or freed one by one, with a
// free list used last in, first out, and a count of the holders that keep
// the objects alive.
class MapObjectPool {
public:
    static constexpr std::uint32_t kBlockSize = 1024;

    MapObjectPool() = default;
    MapObjectPool(const MapObjectPool&) = delete;
    MapObjectPool& operator=(const MapObjectPool&) = delete;
    virtual ~MapObjectPool();
    // Destroys every object and frees the blocks.
    virtual void clear();

    std::int32_t holderCount() const { return holders_; }
    std::uint32_t blockCount() const { return static_cast<std::uint32_t>(blocks_.size()); }

protected:
    // A free object, reset to the state of a freshly constructed one.
    MapObject* take();
    void giveBack(MapObject* object) { free_.push_back(object); }

    std::int32_t holders_ = 0;

private:
    std::vector<std::unique_ptr<MapObject[]>> blocks_;
    std::vector<MapObject*> free_;
};

// The process-wide store of map objects: the pool and an index by identity.
// The release of the last holder frees all objects.
class MapObjectRegistry : public MapObjectPool {
public:
    static MapObjectRegistry& instance();

    MapObjectRegistry();
    ~MapObjectRegistry() override;

    // The object with that identity, its name language (and a missing data
    // reference) updated, or a new one.  Kind 7 asks for one level below the
    // parent.
    MapObject* obtain(MapObject* parent, std::uint16_t mapNumber, std::uint32_t objectId,
                      std::uint32_t dataReference, const os::Point* position, const os::Rect* bounds,
                      std::uint16_t nameLanguage, std::uint32_t typeCode, std::uint8_t detail,
                      std::uint8_t kind, bool identityFlag);
    MapObject* obtainTopLevel(std::uint8_t kind, std::uint16_t mapNumber, std::uint32_t objectId,
                              std::uint32_t dataReference, const os::Point* position, const os::Rect* bounds,
                              std::uint16_t nameLanguage, std::uint32_t typeCode, std::uint8_t detail,
                              bool identityFlag);
    MapObject* find(MapObject* parent, std::uint16_t mapNumber, std::uint32_t objectId,
                    std::uint32_t dataReference, std::uint8_t kind, bool identityFlag);
    // The caller guarantees that nobody uses the object any more.
    void remove(MapObject* object);

    void addRef();
    // The last holder's release destroys every object.
    void release();

    // Forgets what the last searches matched.
    void clearMatches();

    // The pool's clear, and the index emptied.
    void clear() override;

    std::uint32_t objectCount() const { return count_; }
    std::uint32_t bucketCount() const { return static_cast<std::uint32_t>(buckets_.size()); }

private:
    MapObject* findKey();
    void insert(MapObject* object);
    void grow();

    // Buckets by object id, each the head of a chain through the objects'
    // nextInBucket, so that indexing an object allocates nothing and a
    // rehash only relinks.  An object is found by identity, removed by
    // pointer (two objects may come to share an identity once their parents'
    // chains are joined).
    std::vector<MapObject*> buckets_;
    std::uint32_t count_ = 0;
    MapObject key_;
};

}  // namespace map
