// A picture of the demo model for a look: areas, buildings, the river and the
// roads by kind, north up, drawn with the program's own raster engine.
#pragma once

#include <cstdint>
#include <string>

#include "tools/demoatlas/TownModel.h"

namespace map::demo {

// Where the model lands in the picture: the bounds of every town with a
// small margin, metres square (a map unit east is shorter than one north).
struct PreviewFrame {
    Node min;
    Node max;
    double pixelsPerUnitX = 0;
    double pixelsPerUnitY = 0;
    int width = 0;
    int height = 0;
    // Pixel position of a map point, pixel middles at whole numbers.
    double pixelX(std::int32_t x) const { return (x - min.x) * pixelsPerUnitX; }
    double pixelY(std::int32_t y) const { return (max.y - y) * pixelsPerUnitY; }
};

// std::invalid_argument for a model without towns or a width below 16.
PreviewFrame previewFrame(const Model& model, int width);

// Draws the model width pixels wide and writes it as a PNG;
// std::invalid_argument as previewFrame, std::runtime_error when the file
// cannot be written.
void writeTownPreview(const Model& model, const std::string& pngPath, int width);

}  // namespace map::demo
