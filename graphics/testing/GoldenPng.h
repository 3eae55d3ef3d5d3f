// Pixel-exact golden pictures: a test's drawing compared with a small PNG
// committed in the testdata folder beside the test.  With UPDATE_GOLDENS=1
// in the environment the golden is written from the drawing first (look at
// it before committing it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace graphics {
class Painter;

namespace testing {

// "" when the painter's Argb32 pixels (alpha left aside) equal those of
// testdata/<name>.png beside sourceFile (the test's __FILE__); otherwise what
// differs: a missing golden, another size, or the count and first of the
// differing pixels.
std::string compareWithGolden(const Painter& painter, const std::string& sourceFile, const std::string& name);

// The same for pictures drawn by a GL driver: a pixel differs when one of
// its channels is more than tolerance away, and up to budget pixels may
// differ.
std::string compareWithGoldenWithin(const Painter& painter, const std::string& sourceFile,
                                    const std::string& name, std::uint32_t tolerance, std::uint32_t budget);

// A full-screen picture as its golden holds it: box-filtered (each pixel the
// area-weighted mean of those it covers) to two fifths of its size, or to
// half of it for a screen no wider than 640, so that it fits 320 x 240.
std::unique_ptr<Painter> screenGoldenPicture(const Painter& painter);

// compareWithGoldenWithin on screenGoldenPicture(painter): small enough to
// commit, yet a caption moved onto an icon or an icon gone still moves the
// filtered pixels by far more than tolerance.
std::string compareScreenWithGolden(const Painter& painter, const std::string& sourceFile,
                                    const std::string& name, std::uint32_t tolerance, std::uint32_t budget);

}  // namespace testing

}  // namespace graphics
