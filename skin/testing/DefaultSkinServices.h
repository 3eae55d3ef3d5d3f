// A skin package loaded once, for look tests and benches of the widgets: the
// default package for one screen, and a failure to load is an exception.
//
// The map's skin object is built above this area; the widgets need only a
// skin's fonts, "LogPixel", margins, keyboard flags and colours, so this
// double answers those from the day skin file's parse result and the
// package's two fonts.  Everything that draws map objects answers "none".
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
#include "skin/package/PackageSkinServices.h"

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
    // when that file is bad, the font reader's when the fonts are.
    // night: the night skin file's colours and fonts, and the night
    // variants of the images while the object lives.
    DefaultSkinServices(const os::String& packagePath, const graphics::ScreenTriple& screen,
                        bool night = false);
    ~DefaultSkinServices() override;

    PackageSkinServices& package() { return *package_; }
    SkinResources& resources() { return package_->resources(); }
    graphics::ImageCache& imageCache() { return package_->imageCache(); }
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
    graphics::Color linkColour() const override { return 0; }
    graphics::SpanColours markColours(std::int32_t) const override { return {}; }
    bool drawPoiIcon(graphics::Canvas&, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, std::int32_t, std::int32_t) override {
        return false;
    }
    graphics::Point poiIconSize() const override { return {0, 0}; }
    bool drawImageById(graphics::Canvas&, std::int32_t, std::int32_t, std::uint16_t) override {
        return false;
    }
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
    std::int32_t mapProgressBarHeight() const override;
    std::int32_t menuColumns(bool submenu) const override;
    std::int32_t dashboardColumns(bool big) const override;
    std::int32_t dashboardRows(bool big) const override;
    double menuRows(bool submenu) const override;
    bool keyboardHints() const override;
    bool flatKeyboard() const override;

private:
    // Declared first so that they go last: the streams the fonts read.
    std::string regularBytes_;
    std::string boldBytes_;
    os::RefPtr<PackageSkinServices> package_;
    graphics::SkinData data_;
    std::unique_ptr<graphics::FontCache> fontCache_;
    std::vector<graphics::Font*> fonts_;  // by record index; owned by the font cache
    // Installed as the skin holder for the night skin's lifetime.
    std::unique_ptr<graphics::SkinHolderSeam> nightHolder_;
};

}  // namespace skin::testing
