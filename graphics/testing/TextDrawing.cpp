/*
 * Builds the small inputs of a text drawing test and judges its result. A test draws on one white
 * page through a pen, a range and style runs, and draws its reference on a second page. The two
 * are then compared pixel by pixel.
 */
#include "graphics/testing/TextDrawing.h"

#include <gtest/gtest.h>

#include "graphics/testing/LookPng.h"
#include "graphics/testing/SurfaceBuilder.h"

namespace graphics {

namespace testing {

Painter white(std::int32_t w, std::int32_t h) { return makePainter(Argb32, w, h, kPageWhite); }

TextPen penOn(Painter& painter) {
    TextPen pen;
    pen.painter = &painter;
    return pen;
}

TextRange rangeOf(const std::u16string& text) { return TextRange(text.data(), text.data() + text.size()); }

StyleRun fontRun(Font& font, std::uint16_t start, std::uint16_t end) {
    StyleRun run;
    // Only the address is kept, so the font must outlive the run.
    run.value = reinterpret_cast<std::uintptr_t>(&font);
    run.start = start;
    run.end = end;
    return run;
}

StyleRun colourRun(Color colour, std::uint16_t start, std::uint16_t end) {
    StyleRun run;
    run.value = colour;
    run.start = start;
    run.end = end;
    return run;
}

void expectSameDrawing(const Painter& drawn, const Painter& reference, const std::string& name) {
    std::string file = name;
    for (char& ch : file) {
        if (ch == ' ' || ch == ',') ch = '-';
    }
    // Saved before the checks, so the picture is there to look at when they fail.
    saveForLooking(drawn, file);
    // Two blank pages would compare equal, so the reference must differ from plain white
    // somewhere.
    EXPECT_FALSE(changedPixels(reference, kPageWhite).empty()) << name;
    EXPECT_EQ(pixelsOf(drawn), pixelsOf(reference)) << name;
}

FontDescriptor fontOf(std::uint32_t size, std::uint8_t bold, std::uint8_t antialias, std::uint32_t outline) {
    FontDescriptor descriptor;
    descriptor.pixelSize = size;
    descriptor.bold = bold;
    descriptor.antialias = antialias;
    descriptor.outlineWidth = outline;
    return descriptor;
}

}  // namespace testing

}  // namespace graphics
