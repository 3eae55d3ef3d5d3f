// Reading the outlines that the atlas index keeps of its maps: each map's
// rings bit-packed at the position its entry gives, every coordinate an
// offset from the entry's base, scaled by the map's precision.  Drawing paints
// them into its cell grid, and the outline iterator walks those of the
// routing maps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/streams/BitReader.h"
#include "map/formats/MapOutlineReader.h"

namespace os {
class InputStream;
}

namespace map {

class Atlas;
struct AtlasMapState;

// The rings of one map's index outline, one at a time.  Index data comes
// from outside: a ring that claims more points than the index holds ends
// the walk, and widths past 32 bits mean no outline.
class IndexOutlineRings {
public:
    // A ring holds at most 2^kMaxCountWidth points.
    static constexpr std::uint8_t kMaxCountWidth = 24;

    // The stream must outlive the walk.
    IndexOutlineRings(os::InputStream& stream, const AtlasMapState& state);

    bool present() const { return ringsLeft_ != 0; }
    // The count of the next ring; false after the last ring or on damage.
    bool nextRing(std::uint32_t& count);
    // The next point of the current ring in map units; false once the
    // ring's points are read.
    bool nextPoint(os::Point& out);
    // The next ring's points into out (emptied first).
    bool readRing(std::vector<os::Point>& out);

private:
    bool take(std::uint32_t bits);

    // Placed only on an outline that lies within the index.
    std::optional<os::BitReader> bits_;
    std::uint64_t bitsLeft_ = 0;
    std::uint32_t ringsLeft_ = 0;
    std::uint32_t pointsLeft_ = 0;
    std::int32_t baseX_ = 0;
    std::int32_t baseY_ = 0;
    std::uint32_t shift_ = 0;
    std::uint8_t countWidth_ = 0;
    std::uint8_t xWidth_ = 0;
    std::uint8_t yWidth_ = 0;
};

// The outline iterator of the atlas: the rings of its routing maps in map
// number order, read from the index.  Its other operations answer 0.
class AtlasOutlineIterator final : public GraphTableReader {
public:
    explicit AtlasOutlineIterator(Atlas& atlas);
    ~AtlasOutlineIterator() override;

    std::uint32_t ringCount() const override { return 0; }
    std::int32_t baseX() const override { return 0; }
    std::int32_t baseY() const override { return 0; }
    std::uint8_t countWidth() const override { return 0; }
    std::uint8_t xWidth() const override { return 0; }
    std::uint8_t yWidth() const override { return 0; }
    std::uint32_t pointCount() const override { return 0; }
    bool nextPoint(os::Point& out) override;
    bool nextRing() override;

private:
    Atlas& atlas_;
    std::unique_ptr<os::InputStream> stream_;
    std::unique_ptr<IndexOutlineRings> rings_;
    // The next map to look at.
    std::uint32_t next_ = 0;
};

}  // namespace map
