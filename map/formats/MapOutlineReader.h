// The outline of a vector map: the rings (closed polygons) that bound the
// area it covers, stored bit-packed in the map file.  The atlas copies each
// map's outline into its index through this reader and lets a map fill it
// when it paints the map's coverage.
#pragma once

#include <array>
#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/streams/BitReader.h"

namespace os {
class InputStream;
}

namespace map {

// Walks an outline ring by ring and point by point.  The atlas's walk over
// all of its routing maps stands behind the same interface.
class GraphTableReader {
public:
    virtual ~GraphTableReader();
    virtual std::uint32_t ringCount() const = 0;
    virtual std::int32_t baseX() const = 0;
    virtual std::int32_t baseY() const = 0;
    virtual std::uint8_t countWidth() const = 0;
    virtual std::uint8_t xWidth() const = 0;
    virtual std::uint8_t yWidth() const = 0;
    // Of the current ring.
    virtual std::uint32_t pointCount() const = 0;
    // False once the current ring's points are all read.
    virtual bool nextPoint(os::Point& out) = 0;
    // Moves to the next ring, passing over what is left of the current one;
    // false after the last ring.
    virtual bool nextRing() = 0;
};

// The fields of the 176-byte outline record that the outline uses.
struct MapOutlineLayout {
    std::int32_t baseX = 0;
    std::int32_t baseY = 0;
    std::uint32_t ringCount = 0;
    // Where the rings start in the map stream; 0: no outline.
    std::uint32_t bitPosition = 0;
    std::uint8_t coordinateBits = 0;
    std::uint8_t xWidth = 0;
    std::uint8_t yWidth = 0;
    // 0: no outline.
    std::uint8_t countWidth = 0;

    // A ring holds at most 2^countWidth points; wider counts would ask for a
    // point buffer larger than any map file could fill.
    static constexpr std::uint8_t kMaxCountWidth = 24;

    static MapOutlineLayout fromRecord(const std::array<std::uint8_t, 176>& record);
    bool present() const { return countWidth != 0 && bitPosition != 0; }
    // Room for the longest ring the count width allows.
    std::uint32_t bufferPoints() const { return std::uint32_t{1} << countWidth; }
};

class MapOutlineReader final : public GraphTableReader {
public:
    // Reads the first ring's point count.  Throws MapFormatException for a
    // count wider than kMaxCountWidth or a coordinate wider than 32 bits;
    // stream errors pass on.  The record and the stream must outlive the
    // reader.
    MapOutlineReader(const std::array<std::uint8_t, 176>* record, os::InputStream& stream);

    std::uint32_t ringCount() const override { return layout_.ringCount; }
    std::int32_t baseX() const override { return layout_.baseX; }
    std::int32_t baseY() const override { return layout_.baseY; }
    std::uint8_t countWidth() const override { return layout_.countWidth; }
    std::uint8_t xWidth() const override { return layout_.xWidth; }
    std::uint8_t yWidth() const override { return layout_.yWidth; }
    std::uint32_t pointCount() const override { return pointCount_; }
    bool nextPoint(os::Point& out) override;
    bool nextRing() override;

    const MapOutlineLayout& layout() const { return layout_; }

private:
    void readPointCount();

    const std::array<std::uint8_t, 176>* record_;
    MapOutlineLayout layout_;
    os::BitReader bits_;
    // Bits of the map stream from the outline's start to the stream's end.
    std::uint64_t streamBits_;
    std::uint64_t bitsRead_ = 0;
    std::uint32_t ringIndex_ = 1;
    std::uint32_t pointCount_ = 0;
    std::uint32_t pointIndex_ = 0;
};

}  // namespace map
