// Per-channel colour steps for linear and three-stop gradients, and the
// scaling of an integer pair.  The map's shaded lines and the text share them.
#pragma once

#include <cstdint>

#include "graphics/raster/core/GeometryNames.h"
#include "graphics/raster/core/PixelFormat.h"

namespace graphics {

// A linear blend from start: channel k (byte k of the colour, k = 0..2) grows
// by increment[k] / 2^23 of a level per unit of length.
struct ColorStep {
    static constexpr std::int32_t kFractionBits = 23;
    Color start = 0;
    std::int32_t increment[3] = {0, 0, 0};
};

// start -> middle over [0, position), middle -> end over the rest of 65535.
struct ThreeStopStep {
    static constexpr std::int32_t kFullLength = 65535;
    ColorStep first;
    ColorStep second;
    std::int32_t position = 0;
    Color start = 0;
};

// Two three-stop gradients that share one middle position.
struct DoubleThreeStopStep {
    std::int32_t position = 0;
    Color startA = 0;
    Color startB = 0;
    ColorStep steps[4];  // first gradient's two halves, then the second's
};

// The step from a to b over length units.  A length of 0 gives no increments
// (the gradient stays at a), where the division would have nothing to divide by.
ColorStep makeColorStep(Color a, Color b, std::int32_t length);
ThreeStopStep makeThreeStopStep(Color a, Color b, Color c, std::int32_t position);
// a -> b -> c and d -> e -> f, both turning at position.
DoubleThreeStopStep makeDoubleThreeStopStep(Color a, Color b, Color c, Color d, Color e, Color f,
                                            std::int32_t position);

// (factor * x, factor * y) in 32 bits; products that do not fit wrap round.
Point scalePair(std::int32_t factor, const Point& pair);

}  // namespace graphics
