// The path of an engine route as a chain of directed road elements of one
// section: the start piece (the start element cut at the projected start),
// the path's elements, the end piece and an empty end sentinel, linked into a
// ring.  Shortcuts stay packed until a cursor asks for finer detail; their
// halves, shapes and junction records are caches that memory pressure may
// take back.
//
// Threads: the route is built on the calculation worker and read on the
// application thread, while a release of memory pressure may run on any
// thread that asks for memory.  The store's release frees nothing unless the
// store's own current position is its only live cursor, and every change of
// the cursor set, of the current position and of the halves under it is
// made inside the store's Work, which holds a release off.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/MemoryPressure.h"
#include "base/memory/RefObject.h"
#include "base/system/Exception.h"
#include "routing/route/RouteEnds.h"
#include "routing/route/RouteSection.h"

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace routing {

class RouteElementStore;

// What the maneuver search keeps on an element; owned by the element.
class RouteJunctionRecord {
public:
    // The bytes a release counts for one record.
    static constexpr std::uint32_t kReleaseCost = 60;
    virtual ~RouteJunctionRecord();
};

class RouteElement {
public:
    // Halves of halves are unpacked to this depth at most.
    static constexpr std::uint32_t kMaxDepth = 48;

    RouteElement() = default;
    ~RouteElement();
    RouteElement(const RouteElement&) = delete;
    RouteElement& operator=(const RouteElement&) = delete;

    // A placeholder or the end sentinel.
    bool isEmpty() const { return section_ == nullptr; }
    std::uint8_t forward() const { return forward_; }
    std::int32_t id() const { return id_; }
    RouteElementRef reference() const { return RouteElementRef{forward_, id_}; }
    std::uint32_t directedRef() const { return reference().directed(); }

    // Read once, then cached; an empty record for an empty element.
    const RouteElementRecord& record();
    // In travel order.
    const std::vector<os::Point3>& shape();
    const RouteLabel& label();
    // The shape's rectangle, inflated by 2^(31 - level).
    const os::Rect& bounds();
    // The record's metres.
    std::uint32_t length() { return record().length(); }
    // Whole metres along the shape, at least 1.
    std::uint32_t geometricLength();
    // Metres of segment i, scaled so that the segments add up to length().
    std::uint32_t segmentLength(std::uint32_t i);
    std::uint32_t lastSegmentLength();
    // Metres from the first point to point index.
    std::uint32_t metresTo(std::uint32_t index);

    // The half of a shortcut (side 0 the first, 1 the second), unpacked on
    // first use; null for an element that is not a shortcut, or whose halves
    // would not be shorter than itself, or too deep.
    RouteElement* split(int side);
    // The half if unpacked already.
    RouteElement* half(int side) const { return side == 0 ? first_.get() : second_.get(); }
    // The cost of what is freed (kReleaseCost per junction record held here
    // or below); frees the halves and this element's junction record.
    std::uint32_t freeHalves();

    RouteElement* previous() const { return previous_; }
    RouteElement* next() const { return next_; }
    RouteElement* parent() const { return parent_; }
    // The chain element this one is a half of (itself at the top).
    RouteElement* top();
    // This element or one of its halves, at any depth.
    bool contains(const RouteElement* element) const;
    std::uint32_t depth() const { return depth_; }

    RouteJunctionRecord* junction() const { return junction_.get(); }
    void setJunction(std::unique_ptr<RouteJunctionRecord> record) { junction_ = std::move(record); }

private:
    friend class RouteElementStore;

    void reset();
    // Empty caches and halves, then the identity and links of source.
    void assignReference(const RouteElement& source);
    // The reference of a piece with its shape and length.
    void copyPiece(const RouteElement& piece);
    void setIdentity(RouteSection* section, RouteElementRef reference);

    static constexpr std::uint32_t kRecordLoaded = 1u << 1;
    static constexpr std::uint32_t kShapeLoaded = 1u << 2;
    static constexpr std::uint32_t kLabelLoaded = 1u << 3;
    static constexpr std::uint32_t kGeometricLength = 1u << 4;
    static constexpr std::uint32_t kNoHalves = 1u << 5;

    std::uint8_t forward_ = 1;
    std::int32_t id_ = -1;
    std::uint32_t cacheFlags_ = 0;
    std::uint32_t geometricLength_ = 0;
    RouteElementRecord record_;
    RouteSection* section_ = nullptr;
    std::vector<os::Point3> shape_;
    os::Rect bounds_;
    RouteElement* previous_ = nullptr;
    RouteElement* next_ = nullptr;
    RouteLabel label_;
    std::unique_ptr<RouteJunctionRecord> junction_;
    std::unique_ptr<RouteElement> first_;
    std::unique_ptr<RouteElement> second_;
    RouteElement* parent_ = nullptr;
    std::uint32_t depth_ = 0;
};

// An element of a store's chain with the limits that decide how far it
// unpacks shortcuts.  A cursor with a store is registered with it while it
// lives; a store destroyed first detaches it, and it must not move then.
class RouteElementCursor {
public:
    static constexpr std::uint8_t kFullDetail = 31;

    RouteElementCursor() = default;
    RouteElementCursor(RouteElementStore* store, RouteElement* element);
    RouteElementCursor(const RouteElementCursor& other);
    RouteElementCursor& operator=(const RouteElementCursor& other);
    ~RouteElementCursor();

    RouteElementStore* store() const { return store_; }
    RouteElement* element() const { return element_; }
    // On the end sentinel, a placeholder, or nowhere.
    bool onEmpty() const { return element_ == nullptr || element_->isEmpty(); }

    std::uint32_t lengthLimit() const { return lengthLimit_; }
    std::uint8_t levelLimit() const { return levelLimit_; }
    // Set a limit and re-position, descending where the new limit asks.
    void setLevelLimit(std::uint8_t level);
    void setLengthLimit(std::uint32_t length);

    bool needsUnpack() const;
    void next();
    void prev();
    void descend(int side);
    // After a limit changed: prev, then next, which descends in place.
    void reposition();

private:
    friend class RouteElementStore;
    friend class RouteShapeCursor;
    void attach(RouteElementStore* store);
    void detach();

    RouteElementStore* store_ = nullptr;
    RouteElement* element_ = nullptr;
    std::uint32_t lengthLimit_ = 0;
    std::uint8_t levelLimit_ = 0;
};

// A point of the chain's shapes: an element cursor and an index into its
// element's shape.  The point shared by two consecutive elements is visited
// once, as the first point of the later one.
class RouteShapeCursor {
public:
    RouteShapeCursor() = default;
    RouteShapeCursor(const RouteElementCursor& cursor, std::int32_t index);

    RouteElementCursor& elements() { return cursor_; }
    const RouteElementCursor& elements() const { return cursor_; }
    RouteElement* element() const { return cursor_.element(); }
    std::int32_t index() const { return index_; }
    // Null at the end (on an empty element).
    const std::vector<os::Point3>* shape() const { return shape_; }
    bool hasShape() const { return shape_ != nullptr; }
    // Only while hasShape.
    const os::Point3& point() const { return (*shape_)[static_cast<std::size_t>(index_)]; }

    // Without reset, a point inside a shortcut that the new level unpacks
    // stays where it is: the cursor walks into the halves to the same
    // metres along the shortcut.
    void setLevel(std::uint8_t level, bool reset);
    bool hasMore() const;
    // Answers whether the cursor still has a shape.
    bool nextPoint();
    // Answers whether a point was found.
    bool prevPoint();
    void toLastPoint();
    // Metres to the next point; 0 at the last one.
    std::uint32_t segmentLength();

private:
    void loadShape();

    RouteElementCursor cursor_;
    std::int32_t index_ = 0;
    const std::vector<os::Point3>* shape_ = nullptr;
};

class RouteStreamException : public os::FormatException {
public:
    RouteStreamException() : os::FormatException(u"Route stream is invalid") {}
};

class RouteElementStore {
public:
    static constexpr std::uint32_t kBlockSize = 22;
    // The memory-pressure priority of route stores.
    static constexpr std::int32_t kReleaseClass = 2;

    // While one lives, a release of memory pressure waits or passes the
    // store by.
    class Work {
    public:
        explicit Work(const RouteElementStore& store) : work_(store.holder()) {}

    private:
        os::CacheWork work_;
    };

    RouteElementStore(os::RefPtr<RouteSection> section, const RouteEnds& ends,
                      const std::vector<RouteElementRef>& path);
    // The chain of other from its current position on: the start piece
    // rebuilt from the route ends, the elements from the current one, the end
    // piece.  Its current position is at element 0.
    explicit RouteElementStore(const RouteElementStore& other);
    RouteElementStore& operator=(const RouteElementStore&) = delete;
    ~RouteElementStore();

    std::uint32_t elementCount() const;
    RouteElement& element(std::uint32_t index) const;
    const RouteEnds& ends() const { return ends_; }
    RouteSection& section() const { return *section_; }
    const os::RefPtr<RouteSection>& sectionRef() const { return section_; }

    // The store's own cursor, which EngineRoute moves (inside a Work).
    RouteShapeCursor& position() { return position_; }
    const RouteShapeCursor& position() const { return position_; }
    RouteShapeCursor currentPosition() const;
    RouteShapeCursor startCursor() const;
    RouteElementCursor endCursor() const;
    std::uint32_t liveCursors() const;
    // The index of the first element the path list gave (after the start
    // piece's placeholder, when one was put in front).
    std::uint32_t firstPathElement() const { return firstPathElement_; }

    // The release function: frees halves and junction records, sparing the
    // element under the current position and the target element, and only
    // while no cursor but the current position is alive.
    std::uint32_t trim(std::uint32_t bytes);
    // The route ends, the count of elements without the sentinel and each
    // element's 8-byte reference.
    void write(os::OutputStream& out) const;

    os::CacheBase& holder() const { return *holder_; }

private:
    friend class RouteElementCursor;

    void build(const RouteElement* first, const std::vector<RouteElementRef>& path);
    RouteElement& append();
    void appendReference(const RouteElementRef& reference);
    void setStartPiece(const RouteElement* first);
    void setEndPiece();
    void setSingleElement();
    void finish();
    void registerCursor(RouteElementCursor* cursor);
    void unregisterCursor(RouteElementCursor* cursor);

    std::uint32_t fill_ = 0;
    std::uint32_t firstPathElement_ = 0;
    std::vector<std::unique_ptr<RouteElement[]>> blocks_;
    RouteElement startPiece_;
    RouteElement endPiece_;
    RouteEnds ends_;
    os::RefPtr<RouteSection> section_;
    // Made and locked before it is registered, so that no release reaches a
    // store still being built; the registry owns it.
    os::CacheBase* holder_ = nullptr;
    os::MemoryPressure::Handle registration_ = nullptr;
    std::unordered_set<RouteElementCursor*> live_;
    RouteShapeCursor position_;
};

// A route's stream form read back: the route ends and the path, checked
// against the section.  Throws RouteStreamException on a short stream, a
// count beyond the bytes left, an element outside the section or a forward
// byte other than 0 or 1.
struct RouteStream {
    RouteEnds ends;
    std::vector<RouteElementRef> path;
};
RouteStream readRouteStream(os::InputStream& in, RouteSection& section);

}  // namespace routing
