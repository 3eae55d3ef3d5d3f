// Construction, clip and state of the Painter and the Bitmap, and the counted
// forms that let RefPtr hold them.
#include "graphics/raster/core/Painter.h"

#include "graphics/raster/core/PolygonRasterizer.h"

namespace graphics {

namespace {

// A clip bound in 24.8; the shift is done unsigned so that a bound beyond
// 2^23 wraps instead of being undefined.
std::int32_t toFixed8(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 8);
}

os::RefPtr<Surface> adoptSurface(Surface* s) { return os::RefPtr<Surface>::adopt(s); }

// Re-dimensions the target, contents not kept, and resets the clip.
void reshapeTarget(Painter& p, std::int32_t width, std::int32_t height, std::int32_t stride) {
    try {
        p.target->reshape(width, height, stride);
    } catch (...) {
        // The old block may be gone and the new one missing: nothing may be
        // drawn until the painter is sized again.
        p.clip = p.clipFixed = p.rasterClip = Rect(0, 0, 0, 0);
        throw;
    }
    p.resetClip();
}

}  // namespace

// --- Construction ----------------------------------------------------------

Painter::Painter(const os::RefPtr<Surface>& shared) : surface(shared), target(surface.get()) { resetClip(); }

Painter::Painter(const Painter& other)
    : surface(adoptSurface(new Surface(*other.target, false))), target(surface.get()) {
    resetClip();
}

Painter::Painter(std::int32_t format) : surface(adoptSurface(new Surface(format))), target(surface.get()) {
    resetClip();
}

Painter::Painter(std::int32_t format, std::int32_t width, std::int32_t height, std::int32_t stride)
    : surface(adoptSurface(new Surface(format, Point{width, height}, stride))), target(surface.get()) {
    resetClip();
}

Painter::Painter(std::int32_t format, const Point& size)
    : surface(adoptSurface(new Surface(format, size, -1))), target(surface.get()) {
    resetClip();
}

Painter::Painter(const Point& size, const os::RefPtr<Surface>& shared)
    : surface(shared), target(surface.get()) {
    target->reshape(size.x, size.y, -1);
    resetClip();
}

Painter::Painter(std::int32_t format, NoClipReset)
    : surface(adoptSurface(new Surface(format))), target(surface.get()) {}

Painter::~Painter() {
    // The member vectors (level map, masks, stamp) and then the surface
    // reference go afterwards, in reverse order of declaration.
    delete[] noiseTable;
    noiseTable = nullptr;
    delete subPainter;
    subPainter = nullptr;
    delete rasterizer;
    rasterizer = nullptr;
    releaseScanEdges();
}

Painter& Painter::current() {
    // A throwing construction leaves the static unbuilt; the next call tries
    // again.
    static Bitmap defaultBitmap(1, 1);
    return defaultBitmap;
}

// --- State -----------------------------------------------------------------

void Painter::setMode(std::int32_t newMode) {
    mode = newMode;
    PainterCall call;
    call.kind = PainterCall::Mode;
    call.a = newMode;
    observe(call);
    if (newMode != 0) {
        mask1.resize(target->width, target->height);
        mask2.resize(target->width, target->height);
    }
}

void Painter::setAntialias(std::uint8_t on, std::uint8_t param) {
    lineMode = on != 0 ? 5 : 0;
    antialias = on;
    antialiasParam = param;
}

void Painter::getAntialias(std::uint8_t& on, std::uint8_t& param) const {
    on = antialias;
    param = antialiasParam;
}

void Painter::setOutline(std::int32_t width, Color colour, std::uint32_t pattern, std::int32_t length,
                         std::uint8_t flag) {
    observe(PainterCall{PainterCall::LineEffect, nullptr, 0, colour, 0, width,
                        static_cast<std::int32_t>(pattern), length});
    if (width == 0) {
        outlineWidth = 0;
        return;
    }
    outlineColor = nativeColor(colour);
    outlineFlag = flag;
    dashLength = length;
    dashPattern = pattern;
    dashPhase = 0;
    outlineWidth = width;
}

void Painter::resetClip() {
    clip = Rect(0, 0, target->width, target->height);
    clipFixed = Rect(0, 0, toFixed8(target->width), toFixed8(target->height));
    rasterClip = clip;
}

void Painter::setClip(const Rect& r) {
    const std::int32_t w = target->width;
    const std::int32_t h = target->height;
    clip = r;
    if (clip.x0 < 0) clip.x0 = 0;
    if (clip.y0 < 0) clip.y0 = 0;
    if (clip.x1 > w) clip.x1 = w;
    if (clip.y1 > h) clip.y1 = h;
    // An empty or inverted request widens that axis to the whole surface
    // instead of clipping everything away.
    if (clip.x0 >= clip.x1) {
        clip.x0 = 0;
        clip.x1 = w;
    }
    if (clip.y0 >= clip.y1) {
        clip.y0 = 0;
        clip.y1 = h;
    }
    clipFixed = Rect(toFixed8(clip.x0), toFixed8(clip.y0), toFixed8(clip.x1), toFixed8(clip.y1));
    rasterClip = clip;
}

void Painter::clipRect(Rect& r) const {
    if (r.x0 < clip.x0) r.x0 = clip.x0;
    if (r.y0 < clip.y0) r.y0 = clip.y0;
    if (r.x1 > clip.x1) r.x1 = clip.x1;
    if (r.y1 > clip.y1) r.y1 = clip.y1;
}

void Painter::resize(const Point& size, std::int32_t stride) { reshapeTarget(*this, size.x, size.y, stride); }

void Painter::sizeIfEmpty(std::int32_t width, std::int32_t height, std::int32_t stride) {
    if (isValid()) return;
    reshapeTarget(*this, width, height, stride);
}

// --- Bitmap ----------------------------------------------------------------

Bitmap::Bitmap(std::int32_t width, std::int32_t height) : Painter(Argb32, width, height, -1) {}

Bitmap::Bitmap(const Point& size) : Painter(Argb32, size) {}

// refCount keeps its initial 1: the copy shares nothing with the other.
Bitmap::Bitmap(const Bitmap& other) : Painter(other) {}

}  // namespace graphics

// --- Counted forms -----------------------------------------------------------
// A painter held by a counted pointer is always a Bitmap: its count follows
// the painter's fields.

namespace os {

std::int32_t& RefCounting<graphics::Painter>::count(graphics::Painter* p) {
    return static_cast<graphics::Bitmap*>(p)->refCount;
}

void RefCounting<graphics::Painter>::destroy(graphics::Painter* p) {
    delete static_cast<graphics::Bitmap*>(p);
}

std::int32_t& RefCounting<graphics::Bitmap>::count(graphics::Bitmap* p) { return p->refCount; }

void RefCounting<graphics::Bitmap>::destroy(graphics::Bitmap* p) { delete p; }

}  // namespace os
