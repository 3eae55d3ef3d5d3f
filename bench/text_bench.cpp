// Text layout and drawing beside Pango + Cairo, and glyph drawing beside plain
// FreeType, measured in one run.
//
//   OsParagraph / PangoCairoParagraph: a fixed 200-word paragraph in DejaVu
//     Sans 14 px, greyscale antialiased, wrapped to 400 px, measured and then
//     drawn into an 800 x 480 ARGB32 surface.  Ours: a fresh TextLayout each
//     time (no cached lines), measure then drawIn.  Pango: a fresh
//     PangoLayout each time over a font map whose own fontconfig
//     configuration holds only the DejaVu file (no fallback to the system's
//     fonts), full hinting with hinted metrics, pixel size then
//     pango_cairo_show_layout.
//   OsGlyphRun / FreeTypeGlyphs: the same 1,200 glyphs in 20 rows of 60:
//     drawGlyphRun over the font's cached glyphs, beside FT_Load_Glyph +
//     FT_Render_Glyph + Painter::drawMask for every glyph.
//
// The fonts are loaded, and every glyph cache is warmed, before the timed
// loops on both sides.  After the runs the ratios (ours over the reference)
// are printed.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "bench/RatioReporter.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/text/Font.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr std::int32_t kPixelSize = 14;
constexpr std::int32_t kWrapWidth = 400;
constexpr std::int32_t kSurfaceWidth = 800;
constexpr std::int32_t kSurfaceHeight = 480;
constexpr std::int32_t kWords = 200;
constexpr std::int32_t kGlyphRows = 20;
constexpr std::int32_t kGlyphsPerRow = 60;
constexpr std::int32_t kRowPitch = 22;
constexpr graphics::Color kBlack = 0xFF000000;
constexpr graphics::Color kWhite = 0xFFFFFFFF;

// 200 words picked by a fixed linear congruential sequence from a list of
// plain words of 1 to 13 letters, with a full stop every 12 words.
std::string paragraphUtf8() {
    static const char* const words[] = {"the",      "road",       "turns",       "left",    "after",
                                        "bridge",   "a",          "village",     "with",    "narrow",
                                        "streets",  "and",        "old",         "houses",  "continue",
                                        "straight", "for",        "kilometres",  "until",   "you",
                                        "reach",    "roundabout", "take",        "second",  "exit",
                                        "towards",  "motorway",   "destination", "is",      "on",
                                        "your",     "right",      "traffic",     "ahead",   "slow",
                                        "parking",  "available",  "near",        "station", "restaurant",
                                        "opening",  "hours",      "compass",     "north",   "recalculating",
                                        "waypoint", "arrival",    "time"};
    constexpr std::uint32_t count = sizeof words / sizeof words[0];
    std::string text;
    std::uint32_t state = 12345;
    for (std::int32_t i = 0; i < kWords; ++i) {
        state = state * 1103515245u + 12345u;
        if (i > 0) text += (i % 12 == 0) ? ". " : " ";
        text += words[(state >> 16) % count];
    }
    text += ".";
    return text;
}

std::u16string toUtf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::vector<std::uint8_t> fileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}

// A memory stream that owns the font file's bytes, for the font cache.
class FontFileStream final : public os::CMemoryInputStream {
public:
    explicit FontFileStream(const char* path) : os::CMemoryInputStream(nullptr, 0), bytes_(fileBytes(path)) {
        reset(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Our side: the font cache over both DejaVu faces and the 14 px font.
struct OurText {
    OurText()
        : cache(std::make_unique<graphics::FontCache>(new FontFileStream(kFontPath),
                                                      new FontFileStream(kBoldPath))),
          painter(graphics::Argb32, kSurfaceWidth, kSurfaceHeight) {
        graphics::FontDescriptor descriptor;
        descriptor.pixelSize = kPixelSize;
        descriptor.antialias = 1;
        font = cache->get(descriptor);
        pen.painter = &painter;
        pen.colour = kBlack;
    }
    std::unique_ptr<graphics::FontCache> cache;
    graphics::Font* font = nullptr;
    graphics::Painter painter;
    graphics::TextPen pen;
};

OurText& ours() {
    static OurText text;
    return text;
}

// Pango's side: a font map with its own configuration that knows only the
// DejaVu file, a context with the font options, and the surface.
struct PangoText {
    PangoText() {
        config = FcConfigCreate();
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(kFontPath));
        fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSurfaceWidth, kSurfaceHeight);
        cr = cairo_create(surface);
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_update_context(cr, context);
        description = pango_font_description_new();
        pango_font_description_set_family(description, "DejaVu Sans");
        pango_font_description_set_absolute_size(description, kPixelSize * PANGO_SCALE);
    }
    ~PangoText() {
        pango_font_description_free(description);
        g_object_unref(context);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        g_object_unref(fontMap);
        FcConfigDestroy(config);
    }
    FcConfig* config = nullptr;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    PangoFontDescription* description = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

PangoText& pango() {
    static PangoText text;
    return text;
}

// Plain FreeType's side: its own library and face at the same size, with
// the glyph indices of the run looked up once.
struct FreeTypeGlyphs {
    FreeTypeGlyphs() : painter(graphics::Argb32, kSurfaceWidth, kSurfaceHeight) {
        FT_Init_FreeType(&library);
        FT_New_Face(library, kFontPath, 0, &face);
        FT_Set_Pixel_Sizes(face, 0, kPixelSize);
    }
    ~FreeTypeGlyphs() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    graphics::Painter painter;
    std::vector<std::uint8_t> rows;  // the bitmap packed to its width when the pitch differs
};

FreeTypeGlyphs& freeType() {
    static FreeTypeGlyphs glyphs;
    return glyphs;
}

const std::u16string& paragraph() {
    static const std::u16string text = toUtf16(paragraphUtf8());
    return text;
}

// The first 1,200 characters of the paragraph (repeated if it were shorter).
const std::u16string& glyphText() {
    static const std::u16string text = [] {
        std::u16string out;
        const auto count = static_cast<std::size_t>(kGlyphRows * kGlyphsPerRow);
        while (out.size() < count) out += paragraph();
        out.resize(count);
        return out;
    }();
    return text;
}

void clear(graphics::Painter& painter) {
    painter.fillRect(graphics::Rect(0, 0, kSurfaceWidth, kSurfaceHeight), kWhite);
}

void OsParagraph(benchmark::State& state) {
    OurText& t = ours();
    const std::u16string& text = paragraph();
    const graphics::TextRange range(text.data(), text.data() + text.size());
    const graphics::Rect rect(0, 0, kWrapWidth, kSurfaceHeight);
    std::int32_t height = 0;
    for (auto _ : state) {
        clear(t.painter);
        graphics::TextLayout layout(0);
        graphics::TextSize size{kWrapWidth, kSurfaceHeight};
        layout.measure(range, *t.font, size, 0);
        layout.drawIn(t.pen, rect, *t.font, kBlack, 0, 0, range, 0);
        height = size.height;
        benchmark::DoNotOptimize(height);
    }
    state.counters["height"] = height;
}
BENCHMARK(OsParagraph)->Unit(benchmark::kMicrosecond);

void PangoCairoParagraph(benchmark::State& state) {
    PangoText& p = pango();
    const std::string text = paragraphUtf8();
    std::int32_t height = 0;
    for (auto _ : state) {
        cairo_set_source_rgb(p.cr, 1, 1, 1);
        cairo_paint(p.cr);
        PangoLayout* layout = pango_layout_new(p.context);
        pango_layout_set_font_description(layout, p.description);
        pango_layout_set_width(layout, kWrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        int width = 0;
        int h = 0;
        pango_layout_get_pixel_size(layout, &width, &h);
        cairo_set_source_rgb(p.cr, 0, 0, 0);
        cairo_move_to(p.cr, 0, 0);
        pango_cairo_show_layout(p.cr, layout);
        g_object_unref(layout);
        height = h;
        benchmark::DoNotOptimize(height);
    }
    cairo_surface_flush(p.surface);
    state.counters["height"] = height;
}
BENCHMARK(PangoCairoParagraph)->Unit(benchmark::kMicrosecond);

void OsGlyphRun(benchmark::State& state) {
    OurText& t = ours();
    const char16_t* text = glyphText().data();
    for (auto _ : state) {
        clear(t.painter);
        for (std::int32_t row = 0; row < kGlyphRows; ++row) {
            const graphics::Point origin{4, kRowPitch * (row + 1)};
            graphics::drawGlyphRun(*t.font, t.pen, text, text + row * kGlyphsPerRow, kGlyphsPerRow, origin,
                                   kBlack, 0, false, nullptr, 0, 0x10000, false, nullptr, 0, false, false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphRows * kGlyphsPerRow);
}
BENCHMARK(OsGlyphRun)->Unit(benchmark::kMicrosecond);

void FreeTypeGlyphRun(benchmark::State& state) {
    FreeTypeGlyphs& f = freeType();
    const std::u16string& text = glyphText();
    std::vector<FT_UInt> indices;
    for (char16_t c : text) indices.push_back(FT_Get_Char_Index(f.face, c));
    for (auto _ : state) {
        clear(f.painter);
        for (std::int32_t row = 0; row < kGlyphRows; ++row) {
            std::int32_t x = 4;
            const std::int32_t baseline = kRowPitch * (row + 1);
            for (std::int32_t i = 0; i < kGlyphsPerRow; ++i) {
                const auto at = static_cast<std::size_t>(row * kGlyphsPerRow + i);
                if (FT_Load_Glyph(f.face, indices[at], FT_LOAD_DEFAULT) != 0) continue;
                FT_GlyphSlot slot = f.face->glyph;
                if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
                const FT_Bitmap& bitmap = slot->bitmap;
                const auto width = static_cast<std::int32_t>(bitmap.width);
                const auto rows = static_cast<std::int32_t>(bitmap.rows);
                if (width > 0 && rows > 0) {
                    const std::uint8_t* mask = bitmap.buffer;
                    if (bitmap.pitch != width) {
                        f.rows.resize(static_cast<std::size_t>(width * rows));
                        for (std::int32_t y = 0; y < rows; ++y) {
                            const std::uint8_t* from = bitmap.buffer + y * bitmap.pitch;
                            std::copy(from, from + width, f.rows.data() + y * width);
                        }
                        mask = f.rows.data();
                    }
                    const std::int32_t left = x + slot->bitmap_left;
                    const std::int32_t top = baseline - slot->bitmap_top;
                    f.painter.drawMask(graphics::Rect(left, top, left + width, top + rows), mask, 0, kBlack);
                }
                x += static_cast<std::int32_t>(slot->advance.x >> 6);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kGlyphRows * kGlyphsPerRow);
}
BENCHMARK(FreeTypeGlyphRun)->Unit(benchmark::kMicrosecond);

void printRatios(const RatioReporter& reporter) {
    std::printf("\nratios, ours / reference                  elapsed    CPU\n");
    reporter.printRatio("paragraph, TextLayout / Pango + Cairo", {"OsParagraph"}, {"PangoCairoParagraph"});
    reporter.printRatio("glyphs, drawGlyphRun / FreeType + blit", {"OsGlyphRun"}, {"FreeTypeGlyphRun"});
}

// Loads every font and draws once on each side, so that the timed loops find
// their glyph caches warm.
void warmUp() {
    const std::u16string& text = paragraph();
    OurText& t = ours();
    graphics::TextLayout layout(0);
    const graphics::TextRange range(text.data(), text.data() + text.size());
    layout.drawIn(t.pen, graphics::Rect(0, 0, kWrapWidth, kSurfaceHeight), *t.font, kBlack, 0, 0, range, 0);
    graphics::drawGlyphRun(*t.font, t.pen, glyphText().data(), glyphText().data(),
                           static_cast<std::int32_t>(glyphText().size()), graphics::Point{0, 20}, kBlack, 0,
                           false, nullptr, 0, 0x10000, false, nullptr, 0, false, false);
    PangoText& p = pango();
    PangoLayout* pangoLayout = pango_layout_new(p.context);
    pango_layout_set_font_description(pangoLayout, p.description);
    const std::string utf8 = paragraphUtf8();
    pango_layout_set_text(pangoLayout, utf8.c_str(), static_cast<int>(utf8.size()));
    pango_cairo_show_layout(p.cr, pangoLayout);
    g_object_unref(pangoLayout);
    freeType();
}

std::int64_t inkPixels(const graphics::Painter& painter) {
    std::int64_t count = 0;
    for (std::int32_t y = 0; y < kSurfaceHeight; ++y) {
        for (std::int32_t x = 0; x < kSurfaceWidth; ++x) {
            graphics::Color c = 0;
            painter.getPixel(c, x, y);
            if ((c & 0xFFFFFF) != (kWhite & 0xFFFFFF)) ++count;
        }
    }
    return count;
}

std::int64_t inkPixels(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::int64_t count = 0;
    for (std::int32_t y = 0; y < kSurfaceHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (std::int32_t x = 0; x < kSurfaceWidth; ++x) {
            if ((row[x] & 0xFFFFFF) != 0xFFFFFF) ++count;
        }
    }
    return count;
}

// What each side drew last, so that a reader can see both did the same work: the font Pango
// resolved, and the pixels touched by ink on each surface.
void printWorkDone() {
    PangoText& p = pango();
    PangoFont* font = pango_font_map_load_font(p.fontMap, p.context, p.description);
    if (font != nullptr) {
        PangoFontDescription* resolved = pango_font_describe_with_absolute_size(font);
        char* name = pango_font_description_to_string(resolved);
        std::printf("\nPango's font: %s\n", name);
        g_free(name);
        pango_font_description_free(resolved);
        g_object_unref(font);
    }
    std::printf(
        "ink pixels after the last run: ours %lld (glyph run or paragraph), "
        "Pango %lld, FreeType %lld\n",
        static_cast<long long>(inkPixels(ours().painter)), static_cast<long long>(inkPixels(p.surface)),
        static_cast<long long>(inkPixels(freeType().painter)));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    warmUp();
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    printWorkDone();
    benchmark::Shutdown();
    return 0;
}
