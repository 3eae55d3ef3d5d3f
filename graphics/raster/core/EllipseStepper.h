// The incremental midpoint walk of one quadrant of an axis-aligned ellipse.
// The caller points the four out pointers at its own variables; after every
// step the walk writes the mirrored extents there, so the caller reads the
// current left and right columns and top and bottom rows directly.
#pragma once

#include <cstdint>

namespace graphics {

struct EllipseStepper {
    // The terms are kept in 64 bits: 2a^2 b passes 32 bits for radii of about
    // a thousand pixels.  Up to that size the values are the 32-bit ones.
    std::int64_t twoA2 = 0;
    std::int64_t twoB2 = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t stepX = 0;
    std::int64_t decision = 0;
    std::int64_t sumX = 0;
    std::int64_t slopeX = 0;
    std::int64_t slopeY = 0;
    std::int64_t radiusX = 0;
    std::int64_t radiusY = 0;
    std::int32_t centerRightX = 0;
    std::int32_t centerBottomY = 0;
    std::int32_t centerLeftX = 0;
    std::int32_t centerTopY = 0;
    std::int32_t* outLeft = nullptr;
    std::int32_t* outRight = nullptr;
    std::int32_t* outTop = nullptr;
    std::int32_t* outBottom = nullptr;

    // width and height run from the first to the last pixel column and row
    // (pixel counts less one), at most 0x1FFFFF each so that 2a^2 b stays
    // inside 64 bits.
    void init(std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height);
    // One x step of the first region (slope magnitude below 1).
    bool stepRegion1();
    // x steps until the next y step; reports the row being left.
    bool stepRow();
    // One y step of the second region.
    bool stepRegion2();
    // Around 127 for the current boundary pixel; the caller takes the low 8
    // bits and gives the inward partner 255 minus them.
    std::int32_t coverage() const;

    bool inRegion1() const { return slopeX < slopeY; }

private:
    void report(std::int64_t px, std::int64_t py);
    void xStep(std::int64_t d);
};

}  // namespace graphics
