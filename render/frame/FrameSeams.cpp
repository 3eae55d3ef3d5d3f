/*
 * Holds one pointer for each part that sits above the map drawing, and supplies the map screen's
 * plain behaviour. install() only stores an address and owns nothing, so whoever installs an
 * object must replace it or install null before destroying it. Callers of installed() have to
 * expect null; MapScreenHost::current() falls back to a plain host instead, whose error message
 * goes straight to the frame's painter in the skin's font.
 */
#include "render/frame/FrameSeams.h"

#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "render/context/MapRenderContext.h"
#include "render/draw/Skin.h"
#include "ui/core/Toolkit.h"

namespace render {

namespace {

MapScreenHost* gScreenHost = nullptr;
RoutePainters* gRoutePainters = nullptr;
TrackModule* gTrackModule = nullptr;
OnlinePoiService* gOnlinePois = nullptr;
MapViewFilters* gViewFilters = nullptr;

// The message stands out on day and night maps alike.
constexpr graphics::Color kErrorText = 0xFF000000u;
constexpr graphics::Color kErrorOutline = 0xFFFFFFFFu;

}  // namespace

std::uint32_t MapScreenHost::backgroundColour(const MapRenderContext& ctx) const {
    return ctx.backgroundColour();
}

// Returns without drawing when the painter, skin, font or text is missing.
void MapScreenHost::drawError(MapRenderContext& ctx, const os::String& message) {
    graphics::Painter* painter = ctx.framePainter();
    Skin* skin = ctx.skin();
    if (painter == nullptr || skin == nullptr || message.isEmpty()) return;
    graphics::Font* font = skin->fontClamped(Skin::kDefaultFontId);
    if (font == nullptr) return;
    graphics::TextPen pen;
    pen.painter = painter;
    pen.colour = kErrorText;
    // The lines of the message one under the other, the block centred.
    const graphics::FontMetrics* metrics = font->metrics();
    // At least 1, so the line boxes keep a height and move down even without usable metrics.
    const std::int32_t lineHeight = metrics && metrics->lineHeight > 0 ? metrics->lineHeight : 1;
    const char16_t* text = message.c_str();
    const auto length = static_cast<std::int32_t>(message.length());
    std::int32_t lines = 1;
    for (std::int32_t i = 0; i < length; ++i) lines += text[i] == u'\n';
    // Three lines of 20 on a painter 240 high start at 90. A block taller than the painter gets a
    // negative top and is cut evenly at both ends.
    std::int32_t top = (painter->height() - lines * lineHeight) / 2;
    // Start may equal the length, so a text ending in a newline still gets its empty last line, as
    // counted above.
    for (std::int32_t start = 0; start <= length; top += lineHeight) {
        std::int32_t end = start;
        while (end < length && text[end] != u'\n') ++end;
        const os::Rect box(0, top, painter->width(), top + lineHeight);
        graphics::drawTextOutlined(*font, pen, text + start, end - start, box,
                                   graphics::kTextCenter | graphics::kTextMiddle | graphics::kTextNoClip,
                                   kErrorText, kErrorOutline);
        // Steps over the newline; after the last line it passes the length and ends the loop.
        start = end + 1;
    }
}

os::RefPtr<graphics::Bitmap> MapScreenHost::positionImage() const {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    if (cache == nullptr) return nullptr;
    return cache->getBitmap(graphics::img::kArr);
}

MapScreenHost& MapScreenHost::current() {
    // Built at the first call and kept, so the reference returned stays good.
    static MapScreenHost plain;
    return gScreenHost ? *gScreenHost : plain;
}
MapScreenHost* MapScreenHost::installed() { return gScreenHost; }
void MapScreenHost::install(MapScreenHost* host) { gScreenHost = host; }

RoutePainters* RoutePainters::installed() { return gRoutePainters; }
void RoutePainters::install(RoutePainters* painters) { gRoutePainters = painters; }

TrackModule* TrackModule::installed() { return gTrackModule; }
void TrackModule::install(TrackModule* module) { gTrackModule = module; }

OnlinePoiService* OnlinePoiService::installed() { return gOnlinePois; }
void OnlinePoiService::install(OnlinePoiService* service) { gOnlinePois = service; }

MapViewFilters* MapViewFilters::installed() { return gViewFilters; }
void MapViewFilters::install(MapViewFilters* filters) { gViewFilters = filters; }

}  // namespace render
