// A skin for tests of the code that reads the loaded skin: fonts are fake
// fonts scaled from the pixel size asked for, and every value is settable.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/skin/SkinServices.h"
#include "graphics/testing/FakeFont.h"
#include "graphics/text/Font.h"

namespace graphics {

namespace testing {

// Getters return the stored value directly, so a setter counts from the next call on. The code
// here only appends to the public lists; a test that wants to count from zero part way through
// clears them itself.
class FakeSkin : public SkinServices {
public:
    FakeSkin() = default;
    // Destroys the fonts in made_, so pointers from getFont() must not be used after the skin is
    // gone.
    ~FakeSkin() override;

    // One FakeFont per (pixel size, bold): advance = size, line height =
    // size + 2, capital height = size * 7 / 10, x-height = size / 2,
    // descender = -size / 4.  Every request is kept in requests.
    Font* getFont(std::uint32_t pixelSize, std::uint8_t bold, std::uint8_t antialias,
                  std::uint32_t outlineWidth) override;
    // Separate from getFont(): it finds only what setFont() stored, gives null for an unknown id
    // and logs nothing in requests.
    Font* font(std::int32_t id) override;
    // Stores the bare pointer without taking ownership, so the font has to outlive its use through
    // this skin. A second call for the same id replaces the first.
    void setFont(std::int32_t id, Font* font) { fonts_[id] = font; }
    std::uint8_t logPixel() const override { return logPixel_; }
    void setLogPixel(std::uint8_t value) { logPixel_ = value; }
    // An index that was not set gives 0, which a test cannot tell from a colour set to 0.
    Color colour(std::int32_t index) const override;
    void setColour(std::int32_t index, Color c) { colours_[index] = c; }
    Color linkColour() const override { return linkColour_; }
    void setLinkColour(Color c) { linkColour_ = c; }
    // A pair that was not set gives a default SpanColours.
    SpanColours markColours(std::int32_t pair) const override;
    void setMarkColours(std::int32_t pair, SpanColours colours) { marks_[pair] = colours; }

    // Both fill the icon's rectangle with iconMarker when iconsDrawn is set,
    // and answer iconsDrawn.  A skin image is smallIconSize() big.
    bool drawPoiIcon(Canvas& canvas, std::int32_t iconSet, std::int32_t index, std::int32_t arg1,
                     std::int32_t arg2, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) override;
    // Only reported to callers: drawPoiIcon() fills the width and height it is passed, not this
    // size.
    Point poiIconSize() const override { return poiIconSize_; }
    void setPoiIconSize(Point size) { poiIconSize_ = size; }
    // The id is ignored, so all images look alike; (x, y) is the top-left corner of the filled
    // rectangle.
    bool drawImageById(Canvas& canvas, std::int32_t x, std::int32_t y, std::uint16_t id) override;
    Point smallIconSize() const override { return smallIconSize_; }
    void setSmallIconSize(Point size) { smallIconSize_ = size; }

    // Map icons, legend samples and the dialog background fill their rectangle with
    // iconMarker (the icon only while iconsDrawn) and are kept in the lists below.
    struct MapIconCall {
        // The top-left corner of the icon, not its centre: at (10, 20) with the default 24 x 24
        // size the fill is Rect(10, 20, 34, 44).
        Point at;
        std::uint16_t objectType = 0;
    };
    struct LegendSampleCall {
        std::int32_t kind = 0, value1 = 0, value2 = 0;
        // A copy of the characters, so the entry stays valid after the caller's string is gone.
        std::u16string text;
        Point at, size;
    };
    Point mapIconSize() const override { return mapIconSize_; }
    void setMapIconSize(Point size) { mapIconSize_ = size; }
    bool drawMapIcon(Canvas& canvas, Point at, std::uint16_t objectType) override;
    Point legendSampleSize() const override { return legendSampleSize_; }
    void setLegendSampleSize(Point size) { legendSampleSize_ = size; }
    // Fills the size passed in, which may differ from legendSampleSize(); the log keeps the passed
    // one.
    void drawLegendSample(Canvas& canvas, std::int32_t kind, std::int32_t value1, std::int32_t value2,
                          const os::String& text, Point at, Point size) override;
    void drawDialogBackground(Canvas& canvas, const Rect& rect) override;
    // Entries in all three lists are in call order, oldest first.
    std::vector<MapIconCall> mapIcons;
    std::vector<LegendSampleCall> legendSamples;
    std::vector<Rect> dialogBackgrounds;

    std::uint8_t textPadding() const override { return textPadding_; }
    void setTextPadding(std::uint8_t value) { textPadding_ = value; }
    std::uint8_t caretWidth() const override { return caretWidth_; }
    void setCaretWidth(std::uint8_t value) { caretWidth_ = value; }
    std::uint8_t scaleValue() const override { return scaleValue_; }
    void setScaleValue(std::uint8_t value) { scaleValue_ = value; }
    ToolBarStyle toolBarStyle() const override { return toolBar_; }
    void setToolBarStyle(ToolBarStyle style) { toolBar_ = style; }
    RouteStyleColours routeStyle() const override { return route_; }
    void setRouteStyle(RouteStyleColours style) { route_ = style; }
    MarkerStyle marker() const override { return marker_; }
    void setMarker(MarkerStyle style) { marker_ = style; }
    std::uint8_t needleParameter() const override { return needle_; }
    void setNeedleParameter(std::uint8_t value) { needle_ = value; }
    // Index 0 has its own slot and every other index shares the second, so 1, 5 and -1 read the
    // same colour and no index runs past the array. The setter follows the same rule.
    Color colourSetLead(std::int32_t index) const override { return index == 0 ? lead_[0] : lead_[1]; }
    void setColourSetLead(std::int32_t index, Color c) { lead_[index == 0 ? 0 : 1] = c; }
    std::int32_t horizontalMargin() const override { return horizontalMargin_; }
    void setHorizontalMargin(std::int32_t value) { horizontalMargin_ = value; }
    std::int32_t bottomMargin() const override { return bottomMargin_; }
    void setBottomMargin(std::int32_t value) { bottomMargin_ = value; }
    std::int32_t mapProgressBarHeight() const override { return progressBarHeight_; }
    void setMapProgressBarHeight(std::int32_t value) { progressBarHeight_ = value; }
    // The menu and dashboard pairs below keep the true case in slot 1 and the false case in slot
    // 0; setting one leaves the other alone.
    std::int32_t menuColumns(bool submenu) const override { return menuColumns_[submenu ? 1 : 0]; }
    // A double, unlike the column count, so a test can set a partly visible row such as 4.5.
    double menuRows(bool submenu) const override { return menuRows_[submenu ? 1 : 0]; }
    void setMenuColumns(bool submenu, std::int32_t value) { menuColumns_[submenu ? 1 : 0] = value; }
    std::int32_t dashboardColumns(bool big) const override { return dashboardColumns_[big ? 1 : 0]; }
    std::int32_t dashboardRows(bool big) const override { return dashboardRows_[big ? 1 : 0]; }
    void setDashboardGrid(bool big, std::int32_t columns, std::int32_t rows) {
        dashboardColumns_[big ? 1 : 0] = columns;
        dashboardRows_[big ? 1 : 0] = rows;
    }
    void setMenuRows(bool submenu, double value) { menuRows_[submenu ? 1 : 0] = value; }
    bool keyboardHints() const override { return keyboardHints_; }
    bool flatKeyboard() const override { return flatKeyboard_; }
    void setKeyboardHints(bool on) { keyboardHints_ = on; }
    void setFlatKeyboard(bool on) { flatKeyboard_ = on; }

    // One entry per getFont() call, with the values as asked, even when an existing font was
    // returned. Asking for size 12 plain twice and bold once leaves three entries but two fonts.
    std::vector<FontDescriptor> requests;
    // When off, the POI, image and map icon calls draw nothing and return false; legend samples
    // and dialog backgrounds are filled regardless.
    bool iconsDrawn = true;
    // Read at each draw, so changing it between two calls lets a test tell their rectangles apart.
    Color iconMarker = 0xFF00FF00;

private:
    // Owns the fonts. Each sits behind its own pointer, so adding another does not move those
    // already handed out.
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::unique_ptr<FakeFont>> made_;
    // Not owned: the skin's destructor leaves these fonts alone.
    std::map<std::int32_t, Font*> fonts_;
    std::map<std::int32_t, Color> colours_;
    std::map<std::int32_t, SpanColours> marks_;
    std::uint8_t logPixel_ = 2;
    Color linkColour_ = 0;
    Point poiIconSize_{16, 16};
    Point smallIconSize_{16, 16};
    Point mapIconSize_{24, 24};
    Point legendSampleSize_{48, 20};
    std::uint8_t scaleValue_ = 1;
    std::uint8_t textPadding_ = 0;
    std::uint8_t caretWidth_ = 1;
    ToolBarStyle toolBar_;
    RouteStyleColours route_;
    MarkerStyle marker_;
    std::uint8_t needle_ = 0;
    Color lead_[2] = {0, 0};
    std::int32_t horizontalMargin_ = 0;
    std::int32_t bottomMargin_ = 0;
    std::int32_t progressBarHeight_ = 0;
    std::int32_t menuColumns_[2] = {0, 0};
    std::int32_t dashboardColumns_[2] = {0, 0};
    std::int32_t dashboardRows_[2] = {0, 0};
    double menuRows_[2] = {0, 0};
    bool keyboardHints_ = false;
    bool flatKeyboard_ = false;
};

// Installs a new FakeSkin as the current skin for its lifetime, then puts
// back the skin that was current before.
class ScopedSkin {
public:
    // The new skin is current as soon as this returns, so create the object before running code
    // that reads the current skin.
    ScopedSkin();
    ~ScopedSkin();
    // A copy would put the previous skin back a second time, at the end of its own lifetime.
    ScopedSkin(const ScopedSkin&) = delete;
    ScopedSkin& operator=(const ScopedSkin&) = delete;
    FakeSkin& skin() { return *skin_; }

private:
    // Declared before skin_ so that it is initialised first. Holding a reference keeps the
    // replaced skin alive until it is put back.
    os::RefPtr<SkinServices> previous_;
    os::RefPtr<FakeSkin> skin_;
};

}  // namespace testing

}  // namespace graphics
