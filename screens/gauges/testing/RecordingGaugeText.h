// Gauge texts for layout tests: fonts with chosen metrics (every character
// as wide as its font's advance, every text as high as its font) and every
// draw kept in order, so a test can check where each text went.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "screens/gauges/GaugeField.h"

namespace screens::testing {

class RecordingGaugeText final : public GaugeText {
public:
    struct Metrics {
        std::int32_t advance;
        std::int32_t height;
    };
    struct Draw {
        std::int32_t font;
        std::string text;  // ASCII of the drawn text
        std::int32_t x, y;
        graphics::Color colour;
        friend bool operator==(const Draw&, const Draw&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Draw& d) {
            return out << "{font " << d.font << " '" << d.text << "' at " << d.x << "," << d.y << " colour "
                       << std::hex << d.colour << std::dec << "}";
        }
    };

    // The four gauge fonts: units 8 x 16 and 5 x 10, data 12 x 24 and 7 x 14.
    RecordingGaugeText() {
        fonts[GaugeField::kUnitsBigFont] = {8, 16};
        fonts[GaugeField::kUnitsSmallFont] = {5, 10};
        fonts[GaugeField::kDataBigFont] = {12, 24};
        fonts[GaugeField::kDataSmallFont] = {7, 14};
    }

    // A font not in fonts measures {0, 0}, as a missing skin font does.
    Size measure(std::int32_t font, const os::String& text) override {
        const auto it = fonts.find(font);
        if (it == fonts.end()) return {};
        return {it->second.advance * static_cast<std::int32_t>(text.length()), it->second.height};
    }
    std::int32_t fontHeight(std::int32_t font) override {
        const auto it = fonts.find(font);
        return it == fonts.end() ? 0 : it->second.height;
    }
    std::int32_t pixelUnit() override { return unit; }
    void drawAtBaseline(graphics::Canvas&, std::int32_t font, const os::String& text, std::int32_t x,
                        std::int32_t y, graphics::Color colour) override {
        std::string ascii;
        for (std::uint32_t i = 0; i < text.length(); ++i) ascii.push_back(static_cast<char>(*text.charAt(i)));
        draws.push_back({font, ascii, x, y, colour});
    }

    std::map<std::int32_t, Metrics> fonts;
    std::int32_t unit = 1;
    std::vector<Draw> draws;
};

}  // namespace screens::testing
