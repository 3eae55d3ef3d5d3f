// Parse results of skin files made in code, and a package provider that
// serves the two DejaVu fonts, for the tests of the skin object.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/SkinData.h"
#include "skin/testing/EmptySkinProvider.h"

namespace render::testing {

// Colours here are as the parser stores them (red in the low byte).
graphics::PolylineStyle lineRecord(std::uint16_t firstType, std::uint16_t lastType, std::int32_t levelBound,
                                   std::uint32_t colour, std::uint8_t pixels = 3);
graphics::PolygonStyle areaRecord(std::uint16_t firstType, std::uint16_t lastType, std::int32_t levelBound,
                                  std::uint32_t fill, std::int8_t pattern = -1);
// A point style whose 2D icon B is icon and 3D icon B icon + 100.
graphics::PointStyle pointRecord(std::uint16_t type, std::uint16_t rangeEnd, std::int32_t levelBound,
                                 std::int16_t icon);

class SkinDataBuilder {
public:
    // What every parse result has: the font list (the default entry and
    // "TinyFont" .. "LargeFont" at 10, 12, 14, 16 and 20 pixels, "Font"
    // bold), 80 colours (colour i is 0xFF000000 + i), the two RouteManeuver
    // pens, the general values with "LogPixel" 1, and one fog and one
    // building-opacity step.
    SkinDataBuilder();

    SkinDataBuilder& add(const graphics::PolylineStyle& r);
    SkinDataBuilder& add(const graphics::PolygonStyle& r);
    SkinDataBuilder& add(const graphics::PointStyle& r);
    SkinDataBuilder& add(const graphics::Image3dStyle& r);
    SkinDataBuilder& event(std::int16_t icon, std::uint32_t levelBound);
    SkinDataBuilder& warning(std::int16_t icon, std::uint32_t levelBound);
    // A brand point style: the name is appended to the brand names.
    SkinDataBuilder& brand(const os::String& name, graphics::PointStyle r);
    SkinDataBuilder& rating(std::uint8_t stars, graphics::PointStyle r);
    SkinDataBuilder& interfaceIcon(std::uint16_t type, std::uint16_t rangeEnd, std::int16_t icon);
    SkinDataBuilder& interfaceBrand(const os::String& name, std::uint16_t type, std::int16_t icon,
                                    std::int16_t brandIcon);
    // Replaces the fog steps with these {key, value, colour, near, far}.
    SkinDataBuilder& fogs(const std::vector<graphics::FogRecord>& steps);
    SkinDataBuilder& pen(std::uint32_t index, std::uint32_t colour, std::uint8_t pixels);
    SkinDataBuilder& colour(std::uint32_t index, std::uint32_t value);
    SkinDataBuilder& general(std::uint32_t index, std::uint32_t value);
    SkinDataBuilder& defaultColours(std::uint32_t polygon, std::uint32_t polyline);

    graphics::SkinData& data() { return data_; }

private:
    graphics::SkinData data_;
};

// A package with DejaVu Sans as "Font.ttf" and its bold as "FontBD.ttf", a
// screen, and the root files and brush strip a test gives.  Notes every
// root file opened.
class FontPackage : public skin::testing::EmptySkinProvider {
public:
    explicit FontPackage(graphics::ScreenTriple screen = {800, 480, 32});

    // Bytes of a root file ("" removes it; "Font.ttf" can be replaced too).
    void rootFile(const std::string& name, std::string bytes);
    void withoutFont(const std::string& name) { missing_.push_back(name); }
    void brushes(std::string pngBytes) { brushes_ = std::move(pngBytes); }

    os::InputStream* openRootFile(const os::String& name) override;
    os::InputStream* openBrushes() override;
    graphics::ScreenTriple loadedScreen() const override { return screen_; }

    std::vector<std::string> opened;

private:
    graphics::ScreenTriple screen_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> missing_;
    std::string brushes_;
};

// A strip of square frames of the given side, frame i filled with colours[i]
// (a Color: red in the low byte), as PNG bytes.
std::string brushStripPng(std::uint32_t side, const std::vector<std::uint32_t>& colours);

}  // namespace render::testing
