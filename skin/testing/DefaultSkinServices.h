// The skin services over a real skin package, for look tests and benches of
// the widgets: the package loaded for one screen, its day skin file parsed,
// its two fonts opened through the font cache and an image cache over its
// pictures.  Fonts, "LogPixel", the dialog margins and the colours come from
// the skin file; the map drawing answers are those of a skin with no map
// icons or styles.
//
// Compiled by path into the benches as well, so it needs nothing of the test
// framework.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text/String.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinProvider.h"
#include "graphics/skin/SkinServices.h"
#include "skin/package/SkinResources.h"

namespace graphics {
class FontCache;
class ImageCache;
}  // namespace graphics

namespace skin::testing {

class DefaultSkinServices final : public graphics::SkinServices {
public:
    // packagePath: the package's device path; its folder also takes the
    // index cache file.  Throws os::IOException when the package does not
    // load for the screen or has no day skin file, the parser's exception
    // when that file is bad, and os::FormatException when a font of the
    // package cannot be opened.
    DefaultSkinServices(const os::String& packagePath, const graphics::ScreenTriple& screen);
    ~DefaultSkinServices() override;
    DefaultSkinServices(const DefaultSkinServices&) = delete;
    DefaultSkinServices& operator=(const DefaultSkinServices&) = delete;

    SkinResources& resources() { return resources_; }
    graphics::ImageCache& imageCache() { return *imageCache_; }
    graphics::FontCache& fontCache() { return *fontCache_; }
    // The parse result of the day skin file.
    const graphics::SkinData& data() const { return data_; }

    graphics::Font* getFont(std::uint32_t pixelSize, std::uint8_t bold, std::uint8_t antialias,
                            std::uint32_t outlineWidth) override;
    // The font of the skin file's record at that 1-based index; null for 0
    // and past the list.
    graphics::Font* font(std::int32_t id) override;
    std::uint8_t logPixel() const override;
    // The colour list entry; 0 (no colour) past the list.
    graphics::Color colour(std::int32_t index) const override;
    // The skin file has no link or marking colours: the text engine's own
    // defaults stay (0 means none).
    graphics::Color linkColour() const override { return 0; }
    graphics::SpanColours markColours(std::int32_t) const override { return {}; }

    bool drawPoiIcon(graphics::Canvas&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::int32_t) override {
        return false;
    }
    graphics::Point poiIconSize() const override { return {0, 0}; }
    bool drawImageById(graphics::Canvas&, std::int32_t, std::int32_t, std::uint16_t) override { return false; }
    graphics::Point smallIconSize() const override { return {0, 0}; }
    graphics::Point mapIconSize() const override { return {0, 0}; }
    bool drawMapIcon(graphics::Canvas&, graphics::Point, std::uint16_t) override { return false; }
    graphics::Point legendSampleSize() const override { return {0, 0}; }
    void drawLegendSample(graphics::Canvas&, std::int32_t, std::int32_t, std::int32_t, const os::String&,
                          graphics::Point, graphics::Point) override {}
    // Filled with the dialog background colour ("DlgBgColor1").
    void drawDialogBackground(graphics::Canvas& canvas, const graphics::Rect& rect) override;
    std::uint8_t scaleValue() const override { return 1; }
    std::uint8_t textPadding() const override { return 2; }
    std::uint8_t caretWidth() const override { return 2; }
    graphics::ToolBarStyle toolBarStyle() const override { return {}; }
    graphics::RouteStyleColours routeStyle() const override { return {}; }
    graphics::MarkerStyle marker() const override { return {}; }
    std::uint8_t needleParameter() const override { return 0; }
    graphics::Color colourSetLead(std::int32_t) const override { return 0; }
    std::int32_t horizontalMargin() const override;
    std::int32_t bottomMargin() const override;

private:
    class Loader;

    // Declared first so that it goes last: the streams the fonts read.
    std::string regularBytes_;
    std::string boldBytes_;
    SkinResources resources_;
    graphics::SkinData data_;
    std::unique_ptr<graphics::FontCache> fontCache_;
    std::unique_ptr<graphics::ImageCache> imageCache_;
    std::vector<graphics::Font*> fonts_;  // by record index; owned by the font cache
};

}  // namespace skin::testing
