// The coverage rasterizer behind every antialiased fill: the edge-flag method
// with eight sub-scanlines a pixel row.  Each edge toggles one bit a
// sub-scanline in a per-pixel flag byte; the row renderers run an exclusive-or
// along the row, so the set bits of the running mask are the pixel's covered
// sub-samples (even-odd per sub-scanline).  A marker byte a pixel lets hard
// (not antialiased) edges draw their pixels fully, and value edges carry two
// numbers a vertex down the edges for the colour-ramp spans.
//
// Use: setSize to the surface, setClip, add contours, prepare, then for each
// row from firstRow() to lastRow(): stepRow, clearVertexMarkers, walk the
// flag bytes over the reported x range clearing them as they are read
// (walkEdgeFlagRows in EdgeFlagWalk.h); then reset.  Points are 24.8 fixed
// point.
#pragma once

#include <climits>
#include <cstdint>

#include "base/collections/Vector.h"
#include "graphics/raster/core/GeometryNames.h"

namespace graphics {

class PolygonRasterizer {
public:
    // --- Records of the edge store -----------------------------------------
    // Links are record index + 1; 0 ends a list.

    struct EdgeRecord {
        std::int32_t last;   // last sub-scanline covered
        std::int32_t first;  // first sub-scanline covered
        std::int32_t x;      // 16.16 pixels at the current sub-scanline
        std::int32_t dx;     // 16.16 per sub-scanline
        std::int32_t next;
        std::uint8_t soft;        // 1 antialiased edge, 0 hard edge
        std::uint8_t markerOnly;  // 1: marks pixels x >> 16 .. dx >> 16 of row first >> 3
    };

    struct ValueEdgeRecord {
        std::int32_t first;
        std::int32_t last;
        std::int32_t x;
        std::int32_t dx;
        std::int32_t value[2];
        std::int32_t step[2];  // per sub-scanline
        std::int32_t next;
    };

    struct VertexRecord {
        std::int32_t x;  // pixels
        std::int32_t y;
        std::int32_t next;
    };

    struct EdgeStore {
        os::Vector<EdgeRecord> edges;
        os::Vector<ValueEdgeRecord> valueEdges;
        os::Vector<VertexRecord> vertices;
        // Pixels; top = y0 * 8 - 1 and bottom = y1 * 8 in sub-scanlines.
        std::int32_t x0 = 0;
        std::int32_t x1 = 0;
        std::int32_t top = -1;
        std::int32_t bottom = 0;
        // The same four as 16.16 numbers, for point comparisons.
        std::int64_t x0Fixed = 0;
        std::int64_t x1Fixed = 0;
        std::int64_t topFixed = 0;
        std::int64_t bottomFixed = 0;
        // Set when an array could not grow: later adds are ignored until reset.
        bool full = false;
    };

    // --- Per-walk state handed to stepRow --------------------------------

    // Active lists (record index + 1, 0 empty); the walker starts with {}.
    struct ActiveEdges {
        std::int32_t head = 0;
        std::int32_t tail = 0;
    };

    // Pixel range touched in a row; reset to {INT_MAX, INT_MIN} before each.
    struct XRange {
        std::int32_t min = INT_MAX;
        std::int32_t max = INT_MIN;
    };

    struct SpanEnd {
        std::int32_t x;  // 16.16
        std::int32_t value[2];
    };

    // Left and right span ends of the value edges in a row; reset() before each.
    struct SpanEnds {
        SpanEnd left{INT_MAX, {0, 0}};
        SpanEnd right{INT_MIN, {0, 0}};
        void reset() {
            left = SpanEnd{INT_MAX, {0, 0}};
            right = SpanEnd{INT_MIN, {0, 0}};
        }
    };

    // Sub-pixel x of sub-scanline s: one sample per column of an 8 x 8 grid.
    static constexpr std::int32_t kSubScanlineOffset[8] = {40960, 0, 24576, 49152, 8192, 32768, 57344, 16384};
    static constexpr std::uint32_t kDefaultCapacity = 50;

    explicit PolygonRasterizer(std::uint32_t capacity = kDefaultCapacity);
    ~PolygonRasterizer();
    PolygonRasterizer(const PolygonRasterizer&) = delete;
    PolygonRasterizer& operator=(const PolygonRasterizer&) = delete;

    // Reallocates only when the size changes; a size of 0 or less (or too
    // large for 16.16 rows) leaves the rasterizer without buffers.
    void setSize(std::int32_t width, std::int32_t height);
    // The clip, cut to the size; false without an edge store.
    bool setClip(const Rect& r);

    // Closed contours of 24.8 points.  Nothing is added without an edge
    // store, or after the store failed to grow (what was stored is drawn).
    void addPolygon(const Point* points, std::int32_t count);
    // values: two numbers a point, or null; bit i of softMask makes edge i
    // (point i to i + 1) antialiased, for the first 16 edges.
    void addContour(const Point* points, std::uint16_t count, const std::int32_t* values,
                    std::uint16_t softMask);
    // counts: zero-terminated list, the contours' points following each other.
    void addContours(const Point* points, const std::uint16_t* counts);

    // Sorts the records into row buckets and sets firstRow and lastRow.
    void prepare();

    // Toggles the flags of one row; widens range by the pixels touched; with
    // value edges in the row, offers their middles as span ends.
    void stepRow(std::int32_t row, ActiveEdges& active, ActiveEdges& activeValues, XRange& range,
                 SpanEnds* spanEnds, bool withMarkers);
    // Marker bytes of the row's vertices back to 0; empties the row's list.
    void clearVertexMarkers(std::int32_t row);
    // Empties the store (capacity kept) and the row buckets.
    void reset();

    bool hasStore() const { return store_ != nullptr; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t firstRow() const { return firstRow_; }
    std::int32_t lastRow() const { return lastRow_; }
    // width + 3 bytes each; zero between rows.
    std::uint8_t* flags() { return flags_; }
    std::uint8_t* markers() { return markers_; }
    std::int32_t bufferLength() const { return width_ > 0 ? width_ + 3 : 0; }
    EdgeStore* store() { return store_; }
    const EdgeStore* store() const { return store_; }

    // --- 16.16 arithmetic ----------------------------------------------------
    // a + ((b * 65536 - c) * e) / 65536, the division truncating toward zero.
    static std::int64_t fixedMulAdd(std::int64_t a, std::int32_t b, std::int64_t c, std::int64_t e);
    // (a * 65536) / b truncating toward zero; 0 when b is 0.
    static std::int64_t fixedDiv(std::int64_t a, std::int64_t b);
    // Rounded toward minus infinity.
    static std::int64_t fixedFloor(std::int64_t a) { return a >> 16; }

    // The noise effect's 15-bit random source.
    static std::int32_t randomWord();
    static constexpr std::int32_t randomWordMax() { return 32767; }

private:
    struct PointClass;

    void freeAll();
    void addClosed(const Point* points, std::uint32_t count, const std::int32_t* values,
                   std::uint16_t softMask);
    void addEdge(const PointClass& p, const PointClass& q, std::uint8_t soft);
    void addClippedEdge(const PointClass& upper, const PointClass& lower, std::uint8_t soft);
    void pushEdge(std::int32_t first, std::int32_t last, std::int64_t x, std::int64_t dx, std::uint8_t soft,
                  std::uint8_t markerOnly);
    void pushValueEdge(const PointClass& p, const PointClass& q, const std::int32_t* vp,
                       const std::int32_t* vq);
    void pushVertex(const Point& p);
    void clearBuckets();

    std::uint32_t capacity_;
    EdgeStore* store_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t firstRow_ = INT_MAX;
    std::int32_t lastRow_ = INT_MIN;
    std::uint8_t* flags_ = nullptr;
    std::uint8_t* markers_ = nullptr;
    // Heads (index + 1) by pixel row.
    std::int32_t* edgeBuckets_ = nullptr;
    std::int32_t* valueBuckets_ = nullptr;
    std::int32_t* vertexBuckets_ = nullptr;
    // Rows whose buckets prepare filled, cleared again by reset.
    std::int32_t bucketLow_ = INT_MAX;
    std::int32_t bucketHigh_ = INT_MIN;
};

}  // namespace graphics
