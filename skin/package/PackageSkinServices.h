// The skin services over a skin package: the package loaded for the screen,
// its day skin file parsed, its two fonts opened through the font cache and
// an image cache over its pictures.  Fonts, "LogPixel", the dialog margins
// and the colours come from the skin file; the map drawing answers are those
// of a skin with no map icons or styles.
//
// The object lives as long as the program holds a skin: a switch to another
// package or screen keeps the image cache (the toolkit and the widget frames
// hold it) and flushes it instead.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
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

namespace skin {

class PackageSkinServices : public graphics::SkinServices {
public:
    // Nothing loaded yet: no fonts, an empty image cache.
    PackageSkinServices();
    ~PackageSkinServices() override;
    PackageSkinServices(const PackageSkinServices&) = delete;
    PackageSkinServices& operator=(const PackageSkinServices&) = delete;

    // The package's switch (0 failed, 1 unchanged, 2 loaded).  A full load
    // (splashOnly false) parses the day skin file and opens the package's
    // fonts; a splash load only indexes the splash pictures.  A failed
    // switch leaves no package open (the parsed record stays until the next
    // load).  A parser exception of the day file, or the font reader's for
    // fonts the package cannot open, is kept for rethrowLoadFailure and the
    // switch answers 0.
    int switchSkin(const os::String& path, const graphics::ScreenTriple& screen, bool splashOnly);
    // The resolution for another screen, from the package already open.
    int reloadForScreen(const graphics::ScreenTriple& screen);
    // Throws the parser exception of the last switch, when there was one.
    void rethrowLoadFailure() const;
    // A full skin is loaded: the skin file was parsed and the fonts opened.
    bool isFullyLoaded() const { return fullyLoaded_; }
    // The variant whose skin file ("night.skin" or "day.skin") is parsed,
    // now and by every later load.  Day at first.
    bool isNight() const { return night_; }
    // Parses the variant's skin file of the loaded package and takes it:
    // 0 when it does not load (no full skin, no file, a parser error; the
    // shown variant and its record stay), 1 when that variant is shown
    // already, 2 when switched.  The image cache is flushed on a switch.
    int showVariant(bool night);

    SkinResources& resources() { return resources_; }
    graphics::ImageCache& imageCache() { return *imageCache_; }
    // The parse result of the shown variant's skin file.
    const graphics::SkinData& data() const { return data_; }

    graphics::Font* getFont(std::uint32_t pixelSize, std::uint8_t bold, std::uint8_t antialias,
                            std::uint32_t outlineWidth) override;
    // The font of the skin file's record at that 1-based index; null for 0,
    // past the list and before a full load.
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
    std::int32_t menuColumns(bool submenu) const override;
    double menuRows(bool submenu) const override;
    bool keyboardHints() const override;
    bool flatKeyboard() const override;

private:
    class Loader;

    // After a switch that loaded: the screen for the image cache's budgets,
    // the cache emptied of the old skin's pictures, and the fonts of the
    // package when the skin file was parsed.
    void adoptLoad(const graphics::ScreenTriple& screen, bool parsed);
    int runSwitch(const graphics::ScreenTriple& screen, const std::function<int()>& doSwitch);
    void openFonts();
    // The fonts of the record's font list, from the open font cache.
    void resolveFonts();

    // Declared first so that they go last: the streams the fonts read.
    std::string regularBytes_;
    std::string boldBytes_;
    SkinResources resources_;
    graphics::SkinData data_;
    std::unique_ptr<graphics::FontCache> fontCache_;
    std::unique_ptr<graphics::ImageCache> imageCache_;
    std::vector<graphics::Font*> fonts_;  // by record index; owned by the font cache
    os::String fontsPackage_;             // the package the fonts were read from
    std::exception_ptr loadFailure_;
    bool fullyLoaded_ = false;
    bool night_ = false;
};

}  // namespace skin
