/*
 * Draws generated towns to PNG files, reads them back and compares single pixels with the colours
 * expected at known map positions. The tests compute the same frame as the writer did, since
 * previewFrame depends only on the model and the width, and use it to find the pixel of a node or
 * an area. The pictures stay in the look folder afterwards.
 */
#include "tools/demoatlas/TownPreview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/streams/MemoryStreams.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "tools/demoatlas/TownGenerator.h"

namespace map::demo::preview_test {
namespace {

// The folder comes from the environment variable when it is set and not empty, else it is "look"
// under the working directory. It is created on the way, so a picture can be written there at
// once.
std::string lookPath(const std::string& name) {
    const char* dir = std::getenv("ORVALIS_LOOK_DIR");
    const std::filesystem::path folder =
        dir != nullptr && *dir != 0 ? std::filesystem::path(dir) : std::filesystem::path("look");
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

// Takes ownership of the surface the reader returns; callers check it for null before use.
std::unique_ptr<graphics::Surface> readPng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return std::unique_ptr<graphics::Surface>(graphics::PngFile::read(stream, nullptr, 1, graphics::Argb32));
}

struct Rgb {
    int r, g, b;
};

class Picture {
public:
    Picture(const graphics::Surface& s, const PreviewFrame& f) : surface_(s), frame_(f) {}
    Rgb at(double px, double py) const {
        // Adding a half and cutting off rounds to the nearest pixel, as pixel middles lie at whole
        // numbers: 12.6 becomes 13, 12.4 stays 12.
        const auto x = static_cast<std::int32_t>(px + 0.5);
        const auto y = static_cast<std::int32_t>(py + 0.5);
        EXPECT_TRUE(x >= 0 && y >= 0 && x < surface_.width && y < surface_.height) << x << "," << y;
        const std::uint32_t v = *const_cast<graphics::Surface&>(surface_).pixel32(x, y);
        // Red is the lowest byte of the pixel, then green, then blue.
        return {static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF),
                static_cast<int>(v >> 16 & 0xFF)};
    }
    // The pixel at a fraction of the way across the bounding box of nodes.
    Rgb within(const Model& m, const std::vector<std::uint32_t>& nodes, double fx, double fy) const {
        // The fractions run in map directions, fx to the east and fy to the north, so 0.25, 0.25
        // is south-west of the middle although pixel rows count downwards.
        Node lo = m.nodes[nodes.front()], hi = lo;
        for (std::uint32_t n : nodes) {
            lo = {std::min(lo.x, m.nodes[n].x), std::min(lo.y, m.nodes[n].y)};
            hi = {std::max(hi.x, m.nodes[n].x), std::max(hi.y, m.nodes[n].y)};
        }
        return at(frame_.pixelX(lo.x + static_cast<std::int32_t>((hi.x - lo.x) * fx)),
                  frame_.pixelY(lo.y + static_cast<std::int32_t>((hi.y - lo.y) * fy)));
    }
    Rgb middleOf(const Model& m, std::uint32_t a, std::uint32_t b) const {
        // Each coordinate is halved before adding because the sum of two could exceed 32 bits. At
        // most a unit is lost: 3 and 5 give 3 instead of 4.
        return at(frame_.pixelX(m.nodes[a].x / 2 + m.nodes[b].x / 2),
                  frame_.pixelY(m.nodes[a].y / 2 + m.nodes[b].y / 2));
    }

private:
    const graphics::Surface& surface_;
    const PreviewFrame& frame_;
};

TEST(TownPreview, DrawsParkWaterRoadsAndLeavesEmptyLandBare) {
    const Model town = generateTown(1);
    const std::string path = lookPath("demo_town_preview");
    writeTownPreview(town, path, 800);
    const std::unique_ptr<graphics::Surface> image = readPng(path);
    ASSERT_NE(image, nullptr);
    const PreviewFrame frame = previewFrame(town, 800);
    ASSERT_EQ(image->width, 800);
    ASSERT_EQ(image->height, frame.height);
    // The town is about as high as wide: metres are square in the picture.
    EXPECT_NEAR(frame.height, 800, 80);
    const Picture picture(*image, frame);

    // The margin is about 15 pixels at this width (2 of 104 parts of 800), so pixel 1, 1 lies
    // outside the town's bounds and shows bare background.
    const Rgb land = picture.at(1, 1);
    EXPECT_TRUE(land.r > 200 && land.g > 200 && land.b > 200);
    // North-west inside the bounds, where the town has nothing.
    const Town& t = town.towns[0];
    // One twentieth in from the western and northern bounds.
    const Rgb empty = picture.at(frame.pixelX(t.min.x + (t.max.x - t.min.x) / 20),
                                 frame.pixelY(t.max.y - (t.max.y - t.min.y) / 20));
    EXPECT_TRUE(empty.r == land.r && empty.g == land.g && empty.b == land.b);

    for (const Area& a : town.areas) {
        if (a.kind == Area::Kind::Park) {
            // The park's south-western quarter: lawn, no path, no pond.
            const Rgb lawn = picture.within(town, a.outline, 0.25, 0.25);
            EXPECT_TRUE(lawn.g > lawn.r + 20 && lawn.g > lawn.b + 20)
                << lawn.r << " " << lawn.g << " " << lawn.b;
        } else {
            const Rgb pond = picture.within(town, a.outline, 0.5, 0.5);
            // Holds for the water colour 160, 200, 240, and would fail for park green or bare
            // land.
            EXPECT_TRUE(pond.b > pond.r + 40 && pond.b > pond.g) << pond.r << " " << pond.g << " " << pond.b;
        }
    }
    int motorways = 0, streets = 0;
    for (const Road& r : town.roads) {
        // Bridges are left out of both road checks, so the samples come from roads drawn without a
        // casing. The middle of the first segment lies on the road's centre line.
        if (r.kind == RoadKind::Motorway && !r.bridge) {
            const Rgb c = picture.middleOf(town, r.nodes[0], r.nodes[1]);
            EXPECT_TRUE(c.r > c.g + 60 && c.r > c.b + 60) << "motorway " << c.r << " " << c.g << " " << c.b;
            ++motorways;
        }
        // Ten streets are enough of a sample. They must be pure white, which also shows that no
        // building edge or other road covers them there.
        if (r.kind == RoadKind::Residential && !r.bridge && streets < 10) {
            const Rgb c = picture.middleOf(town, r.nodes[0], r.nodes[1]);
            EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255)
                << "street " << c.r << " " << c.g << " " << c.b;
            ++streets;
        }
    }
    // Guards against a town without such roads, for which the loop would have checked nothing.
    EXPECT_GT(motorways, 0);
    EXPECT_GT(streets, 0);
}

TEST(TownPreview, RefusesWhatItCannotDrawOrWrite) {
    const Model town = generateTown(2);
    // An empty model has no towns, and the next call asks for a width of 8, below the least 16.
    EXPECT_THROW(writeTownPreview(Model{}, lookPath("demo_town_preview_refused"), 200),
                 std::invalid_argument);
    EXPECT_THROW(writeTownPreview(town, lookPath("demo_town_preview_refused"), 8), std::invalid_argument);
    // Both refusals come before saving, so no file may have appeared.
    EXPECT_FALSE(std::filesystem::exists(lookPath("demo_town_preview_refused")));
    // The parent folder does not exist and is not made, so the input is valid and only the writing
    // fails.
    const std::string missing =
        (std::filesystem::temp_directory_path() / "no-such-folder-for-a-preview" / "x.png").string();
    EXPECT_THROW(writeTownPreview(town, missing, 200), std::runtime_error);
}

TEST(TownPreview, DrawsAWholeRegion) {
    const Model region = generateRegion(3, 2);
    const std::string path = lookPath("demo_region_preview");
    writeTownPreview(region, path, 600);
    const std::unique_ptr<graphics::Surface> image = readPng(path);
    ASSERT_NE(image, nullptr);
    const PreviewFrame frame = previewFrame(region, 600);
    const Picture picture(*image, frame);
    // Every town's park is in the picture.
    int parks = 0;
    for (const Area& a : region.areas)
        if (a.kind == Area::Kind::Park) {
            const Rgb lawn = picture.within(region, a.outline, 0.25, 0.25);
            EXPECT_TRUE(lawn.g > lawn.r + 20 && lawn.g > lawn.b + 20);
            ++parks;
        }
    // The exact count also catches a region whose areas hold no parks, where the colour check
    // would pass unused.
    EXPECT_EQ(parks, 4);
}

}  // namespace
}  // namespace map::demo::preview_test
