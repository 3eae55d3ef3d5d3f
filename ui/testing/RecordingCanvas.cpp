#include "ui/testing/RecordingCanvas.h"

#include <utility>

#include "graphics/raster/core/Image.h"

namespace ui::testing {

namespace {

RecordingCanvas::Call callOf(const char* op, const graphics::Rect& rect, graphics::Color colour = 0,
                             std::uint32_t extra = 0) {
    RecordingCanvas::Call call;
    call.op = op;
    call.rect = rect;
    call.colour = colour;
    call.extra = extra;
    return call;
}

RecordingCanvas::Call imageCall(const char* op, const graphics::Rect& rect, graphics::Image& image,
                                const graphics::Point& source, std::uint8_t opacity,
                                std::uint8_t perPixelAlpha) {
    RecordingCanvas::Call call = callOf(op, rect, 0, opacity);
    call.image = &image;
    call.source = source;
    call.perPixelAlpha = perPixelAlpha;
    return call;
}

}  // namespace

RecordingCanvas::RecordingCanvas(const graphics::Rect& bounds)
    : bounds_(bounds), clip_(bounds), painter_(graphics::Argb32, 1, 1) {}

void RecordingCanvas::setBounds(const graphics::Rect& bounds) {
    bounds_ = bounds;
    clip_ = bounds;
}

std::vector<RecordingCanvas::Call> RecordingCanvas::take() {
    std::vector<Call> out;
    out.swap(calls_);
    return out;
}

std::vector<RecordingCanvas::Call> RecordingCanvas::callsOf(const std::string& op) const {
    std::vector<Call> out;
    for (const Call& call : calls_) {
        if (call.op == op) out.push_back(call);
    }
    return out;
}

void RecordingCanvas::drawFrame(const graphics::Rect& r, graphics::Color c, std::int32_t thickness) {
    record(callOf("frame", r, c, static_cast<std::uint32_t>(thickness)));
}

void RecordingCanvas::fillRect(const graphics::Rect& r, graphics::Color c) { record(callOf("fill", r, c)); }

void RecordingCanvas::fillRectBordered(const graphics::Rect& r, graphics::Color fill,
                                       graphics::Color border) {
    record(callOf("fillBordered", r, fill, border));
}

void RecordingCanvas::fillRectArgb(const graphics::Rect& r, graphics::Color c) {
    record(callOf("fillArgb", r, c));
}

void RecordingCanvas::drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                               graphics::Color c, std::int32_t width) {
    record(callOf("line", {x0, y0, x1, y1}, c, static_cast<std::uint32_t>(width)));
}

void RecordingCanvas::fillGradient(const graphics::Rect& r, graphics::Color top, graphics::Color bottom) {
    record(callOf("gradient", r, top, bottom));
}

void RecordingCanvas::darkenRect(const graphics::Rect& r) { record(callOf("darken", r)); }

void RecordingCanvas::drawVLine(std::int32_t yFrom, std::int32_t yTo, std::int32_t x, graphics::Color c) {
    record(callOf("vline", {x, yFrom, x, yTo}, c));
}

void RecordingCanvas::drawHLine(std::int32_t xFrom, std::int32_t xTo, std::int32_t y, graphics::Color c) {
    record(callOf("hline", {xFrom, y, xTo, y}, c));
}

void RecordingCanvas::drawImageRegion(graphics::Image& image, const graphics::Rect& dest,
                                      const graphics::Point& source, std::uint8_t opacity,
                                      std::uint8_t perPixelAlpha) {
    record(imageCall("imageRegion", dest, image, source, opacity, perPixelAlpha));
}

void RecordingCanvas::drawImage(graphics::Image& image, const graphics::Point& at, std::uint8_t opacity,
                                std::uint8_t perPixelAlpha) {
    const graphics::Point size = image.size();
    record(imageCall("image", {at.x, at.y, at.x + size.x, at.y + size.y}, image, {}, opacity, perPixelAlpha));
}

void RecordingCanvas::drawImageAt(graphics::Image& image, const graphics::Point& fixedPosition) {
    record(imageCall("imageAt", {fixedPosition.x, fixedPosition.y, fixedPosition.x, fixedPosition.y}, image,
                     {}, 255, 0));
}

}  // namespace ui::testing
