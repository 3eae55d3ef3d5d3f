// The records a label tile keeps besides its point labels, and the pools
// of the layout they come from.  A tile takes a record when it accepts a
// label and gives every record back when it is reset, so that a frame at an
// unchanged view allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "base/collections/ChunkAllocator.h"
#include "base/text/String.h"
#include "render/labels/LabelDrawTarget.h"
#include "render/labels/MapLabel.h"

namespace render {

class StreetChainSet;

// A road whose name holds road numbers: one or two shields with an
// optional prefix and suffix beside them.
struct RoadNumberLabel {
    // flags
    static constexpr std::uint8_t kPlaced = 0x01;
    static constexpr std::uint8_t kHidden = 0x02;
    // The prefix and suffix are shown beside the numbers.
    static constexpr std::uint8_t kAffixesShown = 0x04;

    os::String numbers[2];
    os::String prefix;
    os::String suffix;
    // Pixels of the point-label font.
    std::uint16_t numberWidths[2] = {0, 0};
    std::uint16_t prefixWidth = 0;
    std::uint16_t suffixWidth = 0;
    // 1 to 6.
    std::int32_t shieldKinds[2] = {0, 0};
    std::int32_t numberCount = 0;
    // The road's identity, shared by all its pieces.
    std::int32_t key = 0;
    LabelTextLook style;
    StreetChainSet* chains = nullptr;
    std::uint16_t height = 0;
    std::uint8_t flags = 0;
    std::uint8_t shownCount = 0;
    // Tile pixels; z the road's height there.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t rightExtent = 0;
    std::int32_t leftExtent = 0;
};

// A street name written along its street.
struct StreetLabel {
    // flags: bit 0 hidden, bits 1-3 the chosen variant.
    static constexpr std::uint8_t kHidden = 0x01;
    static constexpr std::uint8_t kVariantShift = 1;
    static constexpr std::uint8_t kVariantMask = 0x0E;
    static constexpr std::uint8_t kFullText = 0;
    static constexpr std::uint8_t kMainText = 1;
    static constexpr std::uint8_t kNoVariant = 2;
    static constexpr std::uint16_t kUnplaced = 0xFFFF;

    std::uint8_t variant() const {
        return static_cast<std::uint8_t>((flags & kVariantMask) >> kVariantShift);
    }
    void setVariant(std::uint8_t v) {
        flags = static_cast<std::uint8_t>((flags & ~kVariantMask) | ((v << kVariantShift) & kVariantMask));
    }
    bool hidden() const { return (flags & kHidden) != 0; }
    void setHidden(bool on) {
        flags = static_cast<std::uint8_t>(on ? (flags | kHidden) : (flags & ~kHidden));
    }

    std::int16_t type = 0;
    // 0 first; values past 19 count as 19.
    std::uint16_t priority = 0;
    std::int32_t key = 0;
    // prefix + main + suffix.
    std::uint16_t fullWidth = 0;
    // 0 when the name has no prefix or suffix.
    std::uint16_t mainWidth = 0;
    std::uint16_t height = 0;
    LabelTextLook style;
    // Clear for a record that only keeps a name that runs in from a
    // neighbour from being repeated: it is neither placed nor drawn.
    bool hasStyle = false;
    StreetChainSet* chains = nullptr;
    os::String main;
    os::String prefix;
    os::String suffix;
    // The label's piece of the tile's placed paths.
    std::uint16_t pathStart = kUnplaced;
    std::uint16_t pathCount = kUnplaced;
    std::uint8_t flags = kNoVariant << kVariantShift;
};

// A name centred above one map point (of an area, normally its centre).
struct CenteredLabel {
    os::String text;
    std::int32_t mapX = 0;
    std::int32_t mapY = 0;
    // Carried, not used for placement.
    std::int32_t z = 0;
    LabelTextLook style;
};

// A placed centered label and the size it was placed with.
struct CenteredEntry {
    CenteredLabel* label = nullptr;
    std::uint16_t width = 0;
    // 15 bits.
    std::uint16_t height = 0;
    // Refused on the screen in the last frame.
    bool hidden = false;
};

// A stretch of a placed street name's path, kept so that a neighbour tile
// linked later can mark the cells where the name runs into it.  first and
// last index the tile's carried path points (inclusive).
struct PathPiece {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t key = 0;
    std::int32_t halfWidth = 0;
    // Bit 4 + dx + 3 dy: the piece runs into the neighbour dx columns east
    // and dy rows south.
    std::uint32_t neighbourMask = 0;
};

// One pool of records of a type: pages from an os::ChunkAllocator, a free
// list, and the bytes the records in use take.
template <class T>
class LabelRecordPool {
public:
    LabelRecordPool() : chunks_(sizeof(T) < sizeof(void*) ? sizeof(void*) : sizeof(T)) {}
    LabelRecordPool(const LabelRecordPool&) = delete;
    LabelRecordPool& operator=(const LabelRecordPool&) = delete;

    // A new record in its constructed state; null when memory ran out.
    T* take() {
        void* item = chunks_.allocate();
        if (!item) return nullptr;
        inUse_ += sizeof(T);
        ++count_;
        return new (item) T();
    }
    // Destroys the record and keeps its room for the next take().
    void giveBack(T* record) {
        if (!record) return;
        record->~T();
        chunks_.free(record);
        inUse_ -= sizeof(T);
        --count_;
    }
    std::size_t bytesInUse() const { return inUse_; }
    std::size_t count() const { return count_; }
    std::size_t bytesOwned() const { return chunks_.bytesOwned(); }
    // Frees the pages beyond the first while no record is in use; answers
    // the bytes so released (0 while records are out).
    std::size_t releaseChunks() { return count_ == 0 ? chunks_.reset() : 0; }

private:
    os::ChunkAllocator chunks_;
    std::size_t inUse_ = 0;
    std::size_t count_ = 0;
};

// The four pools a layout keeps for its tiles.
struct LabelRecordPools {
    LabelRecordPool<MapLabel> mapLabels;
    LabelRecordPool<RoadNumberLabel> roadNumbers;
    LabelRecordPool<StreetLabel> streets;
    LabelRecordPool<CenteredLabel> centered;

    std::size_t bytesInUse() const {
        return mapLabels.bytesInUse() + roadNumbers.bytesInUse() + streets.bytesInUse() +
               centered.bytesInUse();
    }
    std::size_t releaseChunks() {
        return mapLabels.releaseChunks() + roadNumbers.releaseChunks() + streets.releaseChunks() +
               centered.releaseChunks();
    }
};

}  // namespace render
