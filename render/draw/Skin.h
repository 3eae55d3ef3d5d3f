// The loaded look of the program: a parsed skin file turned into what
// drawing reads at run time.  Fonts, the style tables of the map's object
// kinds, point styles by brand and star rating, interface icons, colours,
// pens, the general values, the GL fog and building-opacity steps, the 3D
// objects of the package and the level table of tilted views.
//
// A skin is reference counted and, but for its style caches, does not change
// once built.  Exactly one is current (graphics::SkinServices::current); the
// package provider it was built from is borrowed and outlives it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/collections/Vector.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"
#include "graphics/skin/SkinData.h"
#include "graphics/skin/SkinServices.h"
#include "render/draw/SkinRoadRows.h"
#include "render/draw/SkinStores.h"
#include "render/draw/SkinStyleTable.h"

namespace graphics {
class Bitmap;
class BitmapImage;
class FontCache;
class GlyphFont;
class Painter;
class SkinProvider;
}  // namespace graphics

namespace map {
class TinsDataBlock;
}

namespace render {

class BrushStrip;
class MapRenderContext;
class MapViewport;

class Skin : public graphics::SkinServices {
public:
    // Indices of iconSpecs.
    enum IconSpecIndex : std::uint32_t {
        kDefaultIcon = 0,
        kInterfacePoints = 1,
        kInterfacePolygons = 2,
        kInterfacePolylines = 3,
    };
    // Named entries of the general values, colours and pens.
    static constexpr std::uint32_t kLogPixel = 0;
    static constexpr std::uint32_t kOutlineWidth = 12;
    static constexpr std::uint32_t kColorBackground = 0;
    static constexpr std::uint32_t kColorBackgroundMap = 1;
    static constexpr std::uint32_t kPenRouteManeuver1 = 0;
    static constexpr std::uint32_t kPenRouteManeuver2 = 1;
    static constexpr std::uint32_t kPenPositionCursor = 2;
    static constexpr std::uint32_t kColorPositionOutline1 = 12;
    static constexpr std::uint32_t kColorPositionOutline2 = 13;
    static constexpr std::uint32_t kColorPositionNoGps = 37;
    static constexpr std::uint32_t kDefaultFontId = 4;  // "Font"
    // The 3D objects the package may hold, in the order they are kept.
    static constexpr std::uint32_t kModelCount = 3;
    static const char16_t* const kModelNames[kModelCount];

    // Builds the skin from a parse result, taking over what it keeps (the
    // record is left emptied of it).  The provider is borrowed.  A package
    // without usable fonts throws os::FormatException ("Bad font file
    // Font.ttf" or "... FontBD.ttf"); other failures throw too, and nothing
    // built is kept.
    Skin(graphics::SkinProvider& provider, graphics::SkinData& data);
    ~Skin() override;
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    graphics::SkinProvider& provider() const { return *provider_; }

    // --- Fonts -----------------------------------------------------------------------------
    // The font of a skin font id (the fonts section's dictionary index; 0 is
    // the parser's default entry); null past the list.
    graphics::Font* font(std::int32_t id) override;
    // The font of the id, or the last font when the id is at or past the count.
    graphics::Font* fontClamped(std::int32_t id);
    std::uint32_t fontCount() const { return fonts_.size(); }
    // Line height in pixels of font 4 ("Font"): dialogs and lists size rows by it.
    std::int32_t defaultFontMetric();
    // The cache's font of that size and weight (made on first use).
    graphics::Font* getFont(std::uint32_t pixelSize, std::uint8_t bold, std::uint8_t antialias,
                            std::uint32_t outlineWidth) override;
    // The bold font of the same size, flag and outline as the given one.
    graphics::Font* getFontLike(graphics::Font& font);
    graphics::FontCache& fontCache() const { return *fontCache_; }

    // --- Sizes and scale -------------------------------------------------------------------
    graphics::Point defaultIconSize() const { return iconSizes_[0]; }
    graphics::Point pointIconSize() const { return iconSizes_[1]; }
    graphics::Point elementIconSize() const { return iconSizes_[2]; }
    graphics::Point flagIconSize() const { return iconSizes_[3]; }
    // The low byte of "LogPixel": the display scale, 1 or 2.
    std::uint8_t logPixel() const override;
    // a when the display scale is 1, else b.
    std::int32_t pixelFactor(std::int32_t a, std::int32_t b) const;
    // Half the pixels of LogPixel x 5 metres at the view's scale.
    std::int32_t haloWidth(const MapViewport& view) const;

    // --- General values, colours, pens -----------------------------------------------------
    std::int32_t generalInt(std::uint32_t index) const;
    float generalReal(std::uint32_t index) const;
    bool generalFlag(std::uint32_t index) const;
    // A named colour; 0 past the list.
    graphics::Color colour(std::int32_t index) const override;
    std::uint32_t colourCount() const { return colors_.size(); }
    // A named pen; {0, {0, 0, 0}} past the list.
    graphics::RouteStyle pen(std::uint32_t index) const;
    const IconSpec& iconSpec(IconSpecIndex index) const { return iconSpecs_[index]; }
    const ResolvedPen& greyPen() const { return greyPen_; }
    const ResolvedPen& blackPen() const { return blackPen_; }

    // --- GL tables ---------------------------------------------------------------------------
    // The fog of a scale: below the first step's key the first step, from
    // the last one's the last, an exact key its step, all as stored;
    // between two steps each value blended in 16.16, a near of -1 read as
    // 99 and a far of -1 as 100, the colour opaque.  No steps: all 0.
    void fogAt(float scale, std::int32_t& nearPercent, std::int32_t& farPercent, Color& color,
               std::int32_t& value) const;
    const os::Vector<FogStep>& fogSteps() const { return fogSteps_; }
    const os::Vector<OpacityStep>& buildingOpacitySteps() const { return opacitySteps_; }
    // The level for a screen row of a tilted view of the given height: the
    // coarser levels 12 and 11 near the top, the view's own level below.
    std::int32_t levelForScreenRow(std::int32_t height, std::int32_t row, std::int32_t level) const;
    const LevelStep& levelStep(std::uint32_t level) const { return levelTable_[level > 9 ? 9 : level]; }
    // The package's 3D objects that loaded, in kModelNames order.
    std::uint32_t modelCount() const { return static_cast<std::uint32_t>(models_.size()); }
    map::TinsDataBlock* model(std::uint32_t i) const { return models_[i].get(); }

    // --- Styles of lines ------------------------------------------------------------------
    // Band of the line type for the view, with the fallbacks of types 304
    // (built from the RouteManeuver pens) and 274..277 (a copy of 273's).
    // The slots behind those two are rewritten on every call: use the band
    // before the next call.  Null when there is none.
    const LineStyleBand* objectStyle(const MapViewport& view, std::uint32_t type, std::uint32_t subtype);
    // Pen 1 width in pixels.
    std::int32_t lineWidth(const MapViewport& view, std::uint32_t type, std::uint32_t subtype);
    Color lineColor0(const MapViewport& view, std::uint32_t type, std::uint32_t subtype);
    Color lineColor1(const MapViewport& view, std::uint32_t type, std::uint32_t subtype);
    Color lineColor2(const MapViewport& view, std::uint32_t type, std::uint32_t subtype);
    bool hasLineStyle(std::uint16_t key);
    const LabelStyle* lineLabelStyle(const MapViewport& view, std::uint32_t type, std::uint32_t subtype);
    // The band last chosen for a view (chosen at the default view when none
    // was yet) and its number; null for type 0xFFFF or no style.
    const LineStyleBand* lineStyleNoView(std::uint32_t type, std::uint32_t subtype, std::int32_t& bandNumber);
    // Pen colours of type 321's style, else 273's; 0 for a pen of style 5.
    Color roadPenColor1();
    Color roadPenColor2();
    // Map lengths of the route arrow: head, body, and both at least 40.
    void routeArrowSizes(const MapViewport& view, float out[4]);
    // The cached band of an overlay's type (273 for road types 272..287
    // without a style of their own); null when pen 1 draws nothing.
    const LineStyleBand* overlayStyle(std::uint16_t type, std::uint8_t subtype);
    const LineStyleBand& defaultPolylineStyle() const { return defaultPolylineStyle_; }

    // --- Line objects drawn at once (SkinStyledPolylines.cpp) ------------------------------
    // A line object of map points in the style of its type and subtype for
    // the context's view: flat in the top-down view, on the ground when
    // tilted.  Nothing without a style or when pen 1 has no width.
    void drawPolylineStyled(MapRenderContext& ctx, const os::Point* points, std::uint32_t count,
                            std::uint16_t type, std::uint16_t subtype);
    // The two views' paths of the band's pens.
    void drawPolylineFlat(MapRenderContext& ctx, const os::Point* points, std::uint32_t count,
                          const LineStyleBand& band);
    void drawPolylineGround(MapRenderContext& ctx, const os::Point* points, std::uint32_t count,
                            const LineStyleBand& band);

    // --- Road rows of a frame (SkinRoadRows.cpp) -------------------------------------------
    // Draws the frame's road mesh row by row (phase: the chevron animation's,
    // 0 for none), then empties the rows.
    void drawRoadRows(MapRenderContext& ctx, std::uint32_t phase);
    // The hook draws the cursor between the rows of its height (not owned;
    // null: none).
    void setCursorHook(std::int32_t height, CursorHook* hook);
    // Empties the overlay lists, the cursor rectangle and the hook.
    void clearOverlays();
    // Kept for the row of the height when the first type is 272..287.
    bool addOverlay(std::int32_t height, const OverlaySegment& segment);
    // The overlays of the ground row, after the route lines.
    void drawGroundRowOverlays(MapRenderContext& ctx);
    // While result is set the footprint pass writes 1 there when raised
    // lines cover the pixel, else 0.
    void setProbe(const os::Point& pixel, std::uint8_t* result);
    // What the cursor hook covered in this frame (x0 > x1: nothing).
    const os::Rect& cursorRect() const;
    // The dash pattern laid along road textures (bit i: column i of the
    // texture shows the edge colours).
    static constexpr std::uint16_t textureDashPattern = 0x5555;
    // Textures of road types, null when the styles allow none.
    const graphics::Painter* roadTexture(std::uint16_t type);
    const graphics::Painter* stripeTexture(std::uint16_t first, std::uint16_t second, bool flip);

    // --- Styles of areas ------------------------------------------------------------------
    // Band of the area type for the view, its fill prepared; null without
    // one or when its brush cannot be drawn.
    const PolygonStyleBand* polygonBandForView(const MapViewport& view, std::uint32_t type);
    PolygonFill polygonFill(const MapViewport& view, std::uint32_t type);
    Color polygonFillColor(std::uint32_t type);
    // Type 75 (the background): colour 0 when useDayBackground or below
    // level 16, else colour 1.
    Color polygonColor(const MapViewport& view, std::uint32_t type);
    Color polygonAltColor(const MapViewport& view, std::uint32_t type);
    Color polygonOutlineColor(const MapViewport& view, std::uint32_t type);
    Color polygonWideOutlineColor(const MapViewport& view, std::uint32_t type);
    Color polygonColor3(const MapViewport& view, std::uint32_t type);
    Color polygonColor4(const MapViewport& view, std::uint32_t type);
    const LabelStyle* polygonLabelStyle(const MapViewport& view, std::uint32_t type);
    bool polygonDrawsFill(const MapViewport& view, std::uint32_t type);
    // Fills the polygon with the type's first band (unless blank), else the
    // default fill.
    void fillPolygonStyled(graphics::Painter& painter, const graphics::Point* points, std::int32_t count,
                           std::uint32_t type);
    const PolygonFill& defaultPolygonFill() const { return defaultPolygonFill_; }
    const PolygonFill& blankPolygonFill() const { return blankPolygonFill_; }
    bool useDayBackground() const { return useDayBackground_ != 0; }
    void setUseDayBackground(bool on) { useDayBackground_ = on ? 1 : 0; }

    // --- Styles of points, 3D objects, events and warnings -------------------------------
    // The star count of a point without a rating.
    static constexpr std::uint8_t kNoStars = 255;
    // The first of: the star-rating style (stars not 255), the brand style
    // (brand upper-cased, when not empty), the type's point style; chosen for
    // the view when given, else for the level.
    const PointStyleBand* pointStyle(std::uint32_t type, const os::String& brand, std::uint8_t stars,
                                     std::int32_t level, const MapViewport* view);
    // The icon of a point: the 3D icons in a tilted view, else the 2D ones;
    // C instead of B when alternate.  Without a style the default icon with
    // the byte 1.
    void pointIcon(std::uint32_t type, const os::String& brand, std::uint8_t stars, const MapViewport& view,
                   bool alternate, IconSpec& out, std::uint8_t& flag);
    void pointIconAtLevel(std::uint32_t type, const os::String& brand, std::uint8_t stars, std::int32_t level,
                          bool alternate, IconSpec& out, std::uint8_t& flag);
    // As pointIcon, at the level of the screen row in a tilted view.
    void pointIconAtRow(std::uint32_t type, const os::String& brand, std::uint8_t stars,
                        const MapViewport& view, std::int32_t screenHeight, std::int32_t row, bool alternate,
                        IconSpec& out, std::uint8_t& flag);
    const LabelStyle* pointLabelStyle(std::uint32_t type, const os::String& brand, const MapViewport& view);

    // --- Values the map labels read ------------------------------------------------------
    // A word of the map style record, which is the colour list: word 2 the
    // user-point text colour, 7 its outline, 22 to 27 the road-number shields'
    // text and fill colours by shield kind.
    std::uint32_t mapStyleWord(std::int32_t word) const { return colour(word); }
    // The icon of a map label (its type, icon key text and variant) for a
    // screen row: pointIconAtRow; the flag tells that the icon is centred on
    // its anchor.
    void labelIcon(std::uint32_t type, const os::String& iconName, std::uint8_t variant,
                   const MapViewport& view, std::int32_t screenHeight, std::int32_t row, bool alternate,
                   IconSpec& out, std::uint8_t& flag);
    // The icon size class of a screen row in a tilted view: the level the
    // row is drawn at (the rows above the sky line count from it).
    std::uint16_t iconSizeClass(const MapViewport& view, std::int32_t screenHeight, std::int32_t row) const;
    // The size of a user point's marker box: the skin's flag icon.
    graphics::Point textEffectOffset2() const { return flagIconSize(); }
    const ModelStyleBand& modelStyle(const MapViewport& view, std::uint32_t type);
    const MarkerStyleBand& eventMarker(const MapViewport& view, std::int32_t screenHeight, std::int32_t row);
    const MarkerStyleBand& warningMarker(const MapViewport& view, std::int32_t screenHeight,
                                         std::int32_t row);

    // The tables, for the code that reads them directly.
    SkinStyleTable<PolygonStyleBand>* polygonStyles() const { return polygonStyles_.get(); }
    SkinStyleTable<LineStyleBand>* polylineStyles() const { return polylineStyles_.get(); }
    SkinStyleTable<PointStyleBand>* pointStyles() const { return pointStyles_.get(); }
    SkinStyleTable<ModelStyleBand>* modelStyles() const { return modelStyles_.get(); }
    SkinStyleTable<MarkerStyleBand>* eventStyles() const { return eventStyles_.get(); }
    SkinStyleTable<MarkerStyleBand>* warningStyles() const { return warningStyles_.get(); }
    BrandStyleMap* brandPointStyles() const { return brandPointStyles_.get(); }
    RatingStyleMap* ratingPointStyles() const { return ratingPointStyles_.get(); }
    const os::Vector<graphics::InterfaceIcon>& interfaceIcons() const { return interfaceIcons_; }
    InterfaceBrandIconMap& interfaceBrandIcons() { return interfaceBrandIcons_; }
    BrushStrip* brushes() const { return brushes_.get(); }

    // --- Icons, numbered images (SkinIcons.cpp) ------------------------------------------
    // The interface brand icon of {type, brand}; null for an empty brand or none.
    const InterfaceBrandIconRecord* interfaceBrandIcon(std::uint16_t type, const os::String& brand);
    void poiIconSpec(std::uint16_t type, const os::String& brand, IconSpec& out);
    void poiIconForward(std::uint16_t type, const os::String& brand, IconSpec& out);
    void poiIconSpecWithBrand(std::uint16_t type, const os::String& brand, IconSpec& out);
    // kind 0 POI, 1 line type, 2 and 3 area type; true when something was drawn.
    bool drawObjectIcon(const MapViewport& view, graphics::Canvas& target, std::int32_t kind,
                        std::uint16_t type, const os::String& brand, std::int32_t x, std::int32_t y,
                        std::int32_t frameWidth, std::int32_t frameHeight, const ResolvedPen& samplePen);
    bool drawObjectIconDefault(const MapViewport& view, graphics::Canvas& target, std::int32_t kind,
                               std::uint16_t type, const os::String& brand, std::int32_t x, std::int32_t y,
                               std::int32_t frameWidth, std::int32_t frameHeight);
    bool drawStyleSample(const MapViewport& view, graphics::Canvas& target, std::int32_t kind,
                         std::uint16_t type, const ResolvedPen& pen, std::int32_t x, std::int32_t y,
                         std::int32_t w, std::int32_t h);
    void drawLineSample(const MapViewport& view, graphics::Painter& painter, std::int32_t x, std::int32_t y,
                        std::int32_t w, std::int32_t h, std::uint16_t type);
    // Numbered skin image n, image 18 when n has none.
    os::RefPtr<graphics::Bitmap> numberedImage(std::int32_t n);
    std::unique_ptr<graphics::Painter> numberedImageCopy(std::int32_t n);
    os::RefPtr<graphics::BitmapImage> numberedBitmapImage(std::int32_t n);
    void drawNumberedImage(graphics::Painter& painter, const graphics::Point& at, std::int32_t n);
    void drawNumberedImageAt(graphics::Canvas& target, std::int32_t x, std::int32_t y, std::int32_t n);

    // Icon answers of the skin services.
    bool drawPoiIcon(graphics::Canvas& canvas, std::int32_t iconSet, std::int32_t index, std::int32_t arg1,
                     std::int32_t arg2, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height) override;
    graphics::Point poiIconSize() const override;
    bool drawImageById(graphics::Canvas& canvas, std::int32_t x, std::int32_t y, std::uint16_t id) override;
    graphics::Point smallIconSize() const override;
    graphics::Point mapIconSize() const override;
    bool drawMapIcon(graphics::Canvas& canvas, graphics::Point at, std::uint16_t objectType) override;
    graphics::Point legendSampleSize() const override;
    void drawLegendSample(graphics::Canvas& canvas, std::int32_t kind, std::int32_t value1,
                          std::int32_t value2, const os::String& text, graphics::Point at,
                          graphics::Point size) override;
    // --- End of SkinIcons.cpp ----------------------------------------------------------------

    // --- The rest of the skin services ----------------------------------------------------
    // The skin file has no link or marking colours: the text engine's own
    // defaults stay (0 means none).
    graphics::Color linkColour() const override { return 0; }
    graphics::SpanColours markColours(std::int32_t) const override { return {}; }
    // Filled with the dialog background colour ("DlgBgColor1").
    void drawDialogBackground(graphics::Canvas& canvas, const graphics::Rect& rect) override;
    // Values the skin file does not carry: the toolkit's own.
    std::uint8_t textPadding() const override { return 2; }
    std::uint8_t caretWidth() const override { return 2; }
    std::uint8_t scaleValue() const override { return 1; }
    graphics::ToolBarStyle toolBarStyle() const override { return {}; }
    // The position marker's outlines and its fill without a good fix are the
    // skin's PosCursorOutlineColor1, PosCursorOutlineColor2 and
    // PosCursorNoGPSColor; the file names no colours for the guidance
    // pictures, which keep theirs.
    graphics::RouteStyleColours routeStyle() const override;
    // The "PosCursor" pen: its colour fills the marker, its width sizes it.
    graphics::MarkerStyle marker() const override;
    std::uint8_t needleParameter() const override { return 0; }
    graphics::Color colourSetLead(std::int32_t) const override { return 0; }
    std::int32_t horizontalMargin() const override;
    std::int32_t bottomMargin() const override;
    std::int32_t mapProgressBarHeight() const override;
    std::int32_t menuColumns(bool submenu) const override;
    double menuRows(bool submenu) const override;
    std::int32_t dashboardColumns(bool big) const override;
    std::int32_t dashboardRows(bool big) const override;
    bool keyboardHints() const override;
    bool flatKeyboard() const override;

private:
    void openFonts(graphics::SkinData& data);
    void buildTables(graphics::SkinData& data);
    void takeGeneral(graphics::SkinData& data);
    void takeSteps(graphics::SkinData& data);
    void loadModels();
    void buildPointMaps(graphics::SkinData& data);
    void measureIcons();
    void buildLevelTable();
    // The band of a line key for the view, pens resolved for it (cached by
    // the view's zoom).
    LineStyleBand* lineBandForView(const MapViewport& view, std::uint16_t key);
    PolygonStyleBand* polygonBand(const MapViewport& view, std::uint16_t key);
    PolygonStyleBand* firstPolygonBand(std::uint16_t key);
    bool preparePolygonFill(PolygonStyleBand& band);
    const PointStyleBand* pointBand(StyleEntry<PointStyleBand>* entry, std::int32_t level,
                                    const MapViewport* view);
    void iconOfBand(const PointStyleBand* band, bool threeD, bool alternate, IconSpec& out,
                    std::uint8_t& flag) const;
    const MarkerStyleBand& markerFor(SkinStyleTable<MarkerStyleBand>* table, const MarkerStyleBand& fallback,
                                     const MapViewport& view, std::int32_t screenHeight, std::int32_t row);
    std::int32_t pixelsOf(const MapViewport& view, const WidthSpec& width) const;
    // The key of the brand point styles for a brand (not empty).
    const NamedTypeKey& brandKey(std::uint16_t type, const os::String& brand);

    graphics::SkinProvider* provider_;
    struct RoadRowStateDeleter {
        void operator()(SkinRoadRowState* state) const;
    };
    std::unique_ptr<SkinRoadRowState, RoadRowStateDeleter> roadRows_;
    // The road rows' state, made on first use.
    SkinRoadRowState& roadRowState();
    std::unique_ptr<SkinStyleTable<PolygonStyleBand>> polygonStyles_;
    std::unique_ptr<SkinStyleTable<LineStyleBand>> polylineStyles_;
    std::unique_ptr<SkinStyleTable<PointStyleBand>> pointStyles_;
    std::unique_ptr<SkinStyleTable<ModelStyleBand>> modelStyles_;
    std::unique_ptr<SkinStyleTable<MarkerStyleBand>> eventStyles_;
    std::unique_ptr<SkinStyleTable<MarkerStyleBand>> warningStyles_;
    os::Vector<graphics::InterfaceIcon> interfaceIcons_;
    std::unique_ptr<BrandStyleMap> brandPointStyles_;
    InterfaceBrandIconMap interfaceBrandIcons_;
    std::unique_ptr<RatingStyleMap> ratingPointStyles_;
    os::Vector<FogStep> fogSteps_;
    os::Vector<OpacityStep> opacitySteps_;
    std::vector<std::unique_ptr<map::TinsDataBlock>> models_;
    LineStyleBand defaultPolylineStyle_;
    LineStyleBand routeManeuverStyle_;
    LineStyleBand fallbackStyles_[4];
    ModelStyleBand defaultModelStyle_;
    MarkerStyleBand defaultEventStyle_;
    MarkerStyleBand defaultWarningStyle_;
    std::unique_ptr<graphics::FontCache> fontCache_;
    os::Vector<graphics::GlyphFont*> fonts_;  // the cache's
    os::Vector<std::int32_t> generalInts_;
    os::Vector<float> generalReals_;
    os::Vector<std::uint8_t> generalFlags_;
    os::Vector<std::uint32_t> colors_;
    os::Vector<graphics::RouteStyle> pens_;
    IconSpec iconSpecs_[4];
    PolygonFill defaultPolygonFill_{1, 0, nullptr};
    std::unique_ptr<BrushStrip> brushes_;
    graphics::Point iconSizes_[4];
    PolygonFill blankPolygonFill_{1, 0, nullptr};
    ResolvedPen greyPen_{0, 1, 0xFF808080u};
    ResolvedPen blackPen_{0, 1, 0xFF000000u};
    LevelStep levelTable_[10];
    std::uint8_t useDayBackground_ = 0;
    NamedTypeKey brandKey_;
};

// Builds the program's skins: installed as the graphics::SkinFactory by the
// program's start-up (and by tests that load a package), uninstalled before
// it goes.
class SkinObjectFactory final : public graphics::SkinFactory {
public:
    os::RefPtr<graphics::SkinServices> create(graphics::SkinProvider& provider,
                                              graphics::SkinData& data) override;
    // Installs this factory (one per process) as the current one, and the
    // skins it builds as the render context's styled polyline drawer;
    // uninstall puts back the factory and the drawer that were current
    // before.
    static void install();
    static void uninstall();

private:
    static void installPolylineDrawer();
    static void uninstallPolylineDrawer();
};

}  // namespace render
