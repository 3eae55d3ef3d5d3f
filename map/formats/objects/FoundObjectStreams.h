// The lists in which searches hand their found objects to the screens: one
// that collects results and gives them out sorted with duplicates merged,
// one that joins several lists one after the other, and one that merges
// sorted lists into one sorted list without duplicates.  What counts as a
// duplicate is the order's business: the same text near by (one building hit
// twice), or the same text from sources of different rank.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "map/formats/objects/FoundObject.h"

namespace map {

// How the searches compare the key texts of their results.  Stateless; the
// orders keep a reference, so an instance must outlive the lists using it.
class TextOrder {
public:
    virtual ~TextOrder() = default;
    // Negative, 0 or positive.
    virtual int compare(const os::String& a, const os::String& b) const = 0;

    // Code unit by code unit.
    static const TextOrder& plain();
    // Runs of decimal digits compare as numbers ("9" < "9a" < "10"), the
    // rest code unit by code unit; house numbers sort this way.
    static const TextOrder& natural();

protected:
    TextOrder() = default;
};

// The order of two found objects: by group, then by key text, then by the
// class's tie-break; 0 means the two are one result found twice.
class FoundObjectOrder {
public:
    explicit FoundObjectOrder(const TextOrder& text) : text_(text) {}
    virtual ~FoundObjectOrder();
    FoundObjectOrder(const FoundObjectOrder&) = delete;
    FoundObjectOrder& operator=(const FoundObjectOrder&) = delete;

    // An exception while the records are loaded counts as "before" (-1),
    // whichever way round the two are asked.
    virtual int compare(FoundObject* p, FoundObject* q);
    // Called with two duplicates before one of them goes.
    virtual void onEqual(FoundObject& a, FoundObject& b) = 0;
    virtual int tieBreak(FoundObject* p, FoundObject* q) = 0;

    // Kind 1: near-by duplicates; any other: text duplicates.
    static std::unique_ptr<FoundObjectOrder> forKind(std::int32_t kind, const TextOrder& text);

protected:
    const TextOrder& text_;
};

// Results of equal text less than 200 m apart are one; the survivor's
// bounds grow to cover both.  Others: the one nearer the main map view's
// centre first.
class NearbyDuplicateOrder final : public FoundObjectOrder {
public:
    using FoundObjectOrder::FoundObjectOrder;
    void onEqual(FoundObject& a, FoundObject& b) override;
    int tieBreak(FoundObject* p, FoundObject* q) override;
};

// Results of equal text but different priority are one (the same thing from
// two sources); equal priority: by the second text.
class TextDuplicateOrder final : public FoundObjectOrder {
public:
    using FoundObjectOrder::FoundObjectOrder;
    void onEqual(FoundObject&, FoundObject&) override {}
    int tieBreak(FoundObject* p, FoundObject* q) override;
};

// The rectangle centred on the record's centre that reaches its bounds corner.
os::Rect foundObjectBounds(const ObjectInfo& record);
// The gap between two rectangles in whole metres (measured at the equator
// scale, rounded half up), as a float.
float foundObjectDistance(const os::Rect& a, const os::Rect& b);
// Moves the object (and its record's centre) to the middle of rect, with
// rect's first corner as the record's bounds corner.
void recenterFoundObject(FoundObject& object, const os::Rect& rect);
// Both objects take the union of their bounds.
void uniteFoundBounds(FoundObject& a, FoundObject& b);
// The centre of the main map view; (0, 0) while there is none.
os::Point mainViewCenter();

// Collects found objects and hands them out sorted, duplicates merged into
// the one of higher priority (the other goes back to the pool).
class SortedFoundObjectStream final : public FoundObjectIterator {
public:
    SortedFoundObjectStream(std::int32_t kind, const TextOrder& text);
    ~SortedFoundObjectStream() override;

    FoundObject* current() override;
    FoundObject* next() override;
    // Adds an object; the next read sorts again from the start.
    void push(FoundObject* object);
    std::size_t size() const { return objects_.size(); }

private:
    void sort();

    bool sorted_ = false;
    std::unique_ptr<FoundObjectOrder> order_;
    std::vector<FoundObject*> objects_;
    std::vector<FoundObject*> scratch_;
    std::size_t cursor_ = 0;
};

// The objects of its streams one stream after the other; a stream is
// destroyed as soon as it is found exhausted.
class ConcatFoundObjectStream final : public FoundObjectIterator {
public:
    ConcatFoundObjectStream();
    ~ConcatFoundObjectStream() override;

    FoundObject* current() override;
    FoundObject* next() override;
    // Takes the stream; null is ignored.
    void add(FoundObjectIterator* stream);

private:
    std::vector<std::unique_ptr<FoundObjectIterator>> streams_;
    FoundObject* current_ = nullptr;
};

// Merges sorted streams into one sorted stream; of duplicates across the
// streams the one of higher priority is kept.
class MergedFoundObjectStream final : public FoundObjectIterator {
public:
    MergedFoundObjectStream(const TextOrder& text, std::int32_t kind);
    ~MergedFoundObjectStream() override;

    FoundObject* current() override;
    FoundObject* next() override;
    // Takes the stream; null is ignored.
    void add(FoundObjectIterator* stream);
    std::size_t streamCount() const { return streams_.size(); }

private:
    // Moves stream i on; true when it ran out and was destroyed.
    bool advance(std::size_t i);

    FoundObject* current_ = nullptr;
    std::vector<std::unique_ptr<FoundObjectIterator>> streams_;
    std::unique_ptr<FoundObjectOrder> order_;
};

}  // namespace map
