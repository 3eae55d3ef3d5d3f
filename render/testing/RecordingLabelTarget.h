// A label drawing target that measures with fixed-width glyphs and records
// what the labels draw, so that tests check placement (text, font and
// 16.16 box) instead of pixels.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/raster/core/BitmapCounting.h"
#include "render/labels/LabelDrawTarget.h"

namespace render::testing {

class RecordingLabelTarget : public LabelDrawTarget {
public:
    enum class Call { Text, TextAlong, Box, Image };

    struct Record {
        Call call = Call::Text;
        // UTF-8 for readable failures.
        std::string text;
        LabelTextLook look;
        // Text and boxes: the 16.16 box; images: the 24.8 corner in x0, y0.
        os::Rect box;
        std::int32_t alignment = 0;
        // Text along a path: its 16.16 points.
        std::vector<os::Point> points;
        std::uint32_t fill = 0;
        std::uint32_t frame = 0;
        const graphics::Bitmap* image = nullptr;
    };

    RecordingLabelTarget();
    ~RecordingLabelTarget() override;

    // Every glyph of a font is glyphWidth pixels wide and the line
    // lineHeight high (font numbers past the table take the defaults).
    void setFont(std::int32_t font, std::int32_t glyphWidth, std::int32_t lineHeight);
    void setDefaultFont(std::int32_t glyphWidth, std::int32_t lineHeight);
    // The image of icon descriptors whose iconB (or iconA when iconB is
    // negative) is the number; no image for numbers not given.
    void setIconSize(std::int32_t icon, std::int32_t width, std::int32_t height);
    void setReady(bool ready) { ready_ = ready; }

    bool ready() const override { return ready_; }
    os::Point measureText(const os::String& text, std::int32_t font) override;
    std::int32_t lineHeight(std::int32_t font) override;
    void drawText(const os::String& text, const LabelTextLook& look, const os::Rect& box,
                  std::int32_t alignment) override;
    void drawTextAlong(const os::String& text, const LabelTextLook& look, const os::Point* points,
                       std::int32_t count) override;
    void fillBox(const os::Rect& box, std::uint32_t fill, std::uint32_t frame) override;
    os::RefPtr<graphics::Bitmap> iconImage(const graphics::IconDescription& icon) override;
    void drawImage(const graphics::Bitmap& image, const os::Point& at) override;

    const std::vector<Record>& records() const { return records_; }
    // The texts drawn, in order.
    std::vector<std::string> texts() const;
    // The first text record with the text, null when none.
    const Record* findText(const std::string& text) const;
    void clear() { records_.clear(); }
    std::int32_t measureCount() const { return measures_; }

private:
    struct FontMetrics {
        std::int32_t glyphWidth;
        std::int32_t lineHeight;
    };
    FontMetrics metrics(std::int32_t font) const;

    bool ready_ = true;
    FontMetrics default_{6, 12};
    std::map<std::int32_t, FontMetrics> fonts_;
    std::map<std::int32_t, os::Point> iconSizes_;
    std::map<std::int32_t, os::RefPtr<graphics::Bitmap>> images_;
    std::vector<Record> records_;
    std::int32_t measures_ = 0;
};

}  // namespace render::testing
