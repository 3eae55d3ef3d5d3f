/*
 * Turns the end colours of gradients into signed fixed-point increments per channel. The linear
 * step does all the arithmetic, and both multi-stop builders call it once per half, with the
 * position as the first length and the remainder of 65535 as the second. Nothing is kept between
 * calls, so the builders may be used in any order.
 */
#include "graphics/raster/core/ColorSteps.h"

namespace graphics {

ColorStep makeColorStep(Color a, Color b, std::int32_t length) {
    ColorStep step;
    step.start = a;
    if (length == 0) return step;
    // Only the three low bytes get an increment; byte 3 survives in start alone.
    for (int k = 0; k < 3; ++k) {
        const auto from = static_cast<std::int32_t>((a >> (8 * k)) & 0xFF);
        const auto to = static_cast<std::int32_t>((b >> (8 * k)) & 0xFF);
        // At most 255 * 2^23 in magnitude: the product fits in 31 bits.
        step.increment[k] = (to - from) * (1 << ColorStep::kFractionBits) / length;
    }
    return step;
}

ThreeStopStep makeThreeStopStep(Color a, Color b, Color c, std::int32_t position) {
    ThreeStopStep step;
    step.first = makeColorStep(a, b, position);
    step.second = makeColorStep(b, c, ThreeStopStep::kFullLength - position);
    step.position = position;
    step.start = a;
    return step;
}

DoubleThreeStopStep makeDoubleThreeStopStep(Color a, Color b, Color c, Color d, Color e, Color f,
                                            std::int32_t position) {
    DoubleThreeStopStep step;
    step.position = position;
    step.startA = a;
    step.startB = d;
    const std::int32_t rest = ThreeStopStep::kFullLength - position;
    step.steps[0] = makeColorStep(a, b, position);
    step.steps[1] = makeColorStep(b, c, rest);
    step.steps[2] = makeColorStep(d, e, position);
    step.steps[3] = makeColorStep(e, f, rest);
    return step;
}

Point scalePair(std::int32_t factor, const Point& pair) {
    // Unsigned products wrap by definition, where signed overflow would be undefined. A factor of
    // -2 and an x of 7 give 4294967282, which reads back as -14.
    const auto f = static_cast<std::uint32_t>(factor);
    return {static_cast<std::int32_t>(f * static_cast<std::uint32_t>(pair.x)),
            static_cast<std::int32_t>(f * static_cast<std::uint32_t>(pair.y))};
}

}  // namespace graphics
