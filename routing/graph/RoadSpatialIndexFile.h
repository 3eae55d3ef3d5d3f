// The spatial index of a road graph ("YRRT"): a bit-packed tree of boxes
// whose item entries list element ids.  SpatialIndex reads the header once
// and then reads nodes from the stream on demand; it owns no stream, so
// every query is handed the stream to read from (positions count from its
// byte 0, where the index starts).  SpatialQuery decides which boxes a query
// takes and how far a box lies from the query point; a queue of the boxes
// not taken drives the nearest search, nearest box first.
//
// Coordinates are map units, normally shifted right by the graph's
// precision shift before they reach the index; boxes are inclusive.
//
// The index comes from a map file, so it is read as hostile: a child must
// start inside the index and its widths may not grow, the tree is at most
// kMaxDepth levels deep, every field must lie inside the index and a node
// without a last entry ends at the end of the data; anything else throws
// MapFormatException.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"

namespace os {
class BitReader;
class InputStream;
}  // namespace os

namespace routing {

class SpatialQuery {
public:
    enum Mode : std::int32_t { kPoint = 0, kRectangle = 1 };

    // A rectangle query over the empty rectangle: it takes nothing.
    SpatialQuery();
    explicit SpatialQuery(const os::Rect& rect);
    // cosine: Q15 cosine of the point's latitude.
    SpatialQuery(const os::Point& point, std::int32_t cosine);
    virtual ~SpatialQuery();

    // Rectangle: the box and the rectangle overlap or touch; point: the
    // point lies in the box; any other mode takes nothing.
    virtual bool accepts(const os::Rect& box) const;
    // Point queries only (0 otherwise): metres from the point to the
    // nearest point of the box.
    virtual float distance(const os::Rect& box) const;
    // Told of every taken item entry (and item box) before its ids go out.
    virtual void onEntry(const os::Rect& box);
    // Told of every taken item entry before anything of it, of every taken
    // child node before its entries are read and when they have been: a
    // query can follow the tree's shape.
    virtual void onItemEntry(const os::Rect& box);
    virtual void onChildStart(const os::Rect& box);
    virtual void onChildEnd();

    std::int32_t mode() const { return mode_; }
    const os::Rect& rect() const { return rect_; }
    const os::Point& point() const { return point_; }
    std::int32_t cosine() const { return cosine_; }

protected:
    std::int32_t mode_;
    os::Rect rect_;
    std::int32_t cosine_ = 0;
    os::Point point_;
};

class SpatialIndex {
public:
    // Levels below the root a tree may have.
    static constexpr std::uint32_t kMaxDepth = 64;

    // Reads the optional tag, the format word and the header from the
    // stream's position 0.  A header that does not fit the stream or has a
    // width above 32 throws MapFormatException.
    explicit SpatialIndex(os::InputStream& stream);
    ~SpatialIndex();
    SpatialIndex(const SpatialIndex&) = delete;
    SpatialIndex& operator=(const SpatialIndex&) = delete;

    // The ids of the item entries (and, with item boxes, of the item boxes)
    // that the query takes, appended to out in node order; out's size.
    std::uint32_t queryArea(os::InputStream& stream, SpatialQuery& query, std::vector<std::uint32_t>& out);
    // Starts a nearest search at point: the ids of the entries whose boxes
    // enclose it go to out at once, every other box waits in the queue.
    // out's size.
    std::uint32_t nearestStart(os::InputStream& stream, const os::Point& point, std::int32_t cosine,
                               std::vector<std::uint32_t>& out);
    // The next batch: the ids of the nearest waiting item entry, appended to
    // out; their count.  0 when the queue is empty, when the nearest box is
    // not nearer than a positive limit (metres), or after a child node was
    // read (whose taken ids, if any, stay in out).
    std::uint32_t nearestNext(os::InputStream& stream, float limit, std::vector<std::uint32_t>& out);
    // The smallest key waiting; 2^32 when the queue is empty.
    float topKey() const;

    std::uint32_t itemCount() const { return itemCount_; }
    std::uint32_t format() const { return format_; }
    bool itemBoxes() const { return itemBoxes_; }
    std::uint8_t idWidth() const { return idWidth_; }
    std::uint8_t countWidth() const { return countWidth_; }
    std::uint8_t childXWidth() const { return childXWidth_; }
    std::uint8_t childYWidth() const { return childYWidth_; }
    std::uint8_t skipWidth() const { return skipWidth_; }
    std::uint64_t rootOffset() const { return rootOffset_; }

private:
    // Where a node starts (bits from stream position 0), its origin, its box
    // and the widths of its entries' fields.
    struct Descriptor {
        std::uint64_t bitOffset = 0;
        os::Rect box;
        std::uint8_t wx = 0;
        std::uint8_t wy = 0;
        std::uint32_t depth = 0;
    };
    // A box not taken: an item entry (flag 1, its count field at the
    // descriptor's offset) or a child node (flag 0).
    struct Candidate {
        float key = 0;
        Descriptor node;
        std::uint8_t flag = 0;
        std::uint32_t heapPosition = 0;
    };
    struct HeapEntry {
        std::uint32_t candidate = 0;
        float key = 0;
    };
    template <class T, std::uint32_t N>
    class Pages;

    std::uint32_t readNode(os::InputStream& stream, SpatialQuery& query, const Descriptor& node,
                           std::vector<std::uint32_t>& out);
    Descriptor root() const;
    void resetQueue();
    std::uint32_t pushCandidate(float key);
    std::uint32_t popCandidate();
    void need(std::uint64_t at, std::uint64_t bits) const;
    void spend(std::uint64_t amount);

    std::int32_t cosine_ = 0;
    os::Point point_;
    std::unique_ptr<Pages<Candidate, 128>> candidates_;
    std::unique_ptr<Pages<HeapEntry, 512>> heap_;
    std::uint8_t idWidth_ = 0;
    std::uint8_t skipWidth_ = 0;
    std::uint8_t countWidth_ = 0;
    std::uint8_t childXWidth_ = 0;
    std::uint8_t childYWidth_ = 0;
    std::uint32_t itemCount_ = 0;
    std::uint64_t rootOffset_ = 0;
    std::uint32_t format_ = 0;
    bool itemBoxes_ = false;
    // Bits of the stream the index was read from.
    std::uint64_t endBit_ = 0;
    // What one search may still read: entries and ids each cost what they
    // take at least, so a damaged tree whose children share nodes cannot
    // make a search read (or hand out) more than the index holds.
    std::uint64_t budget_ = 0;
    // The ids of the item entry being read.
    std::vector<std::uint32_t> ids_;
};

}  // namespace routing
