/*
 * Answers skin queries from values a test has set and replaces real drawing with plain filled
 * rectangles, logging some of the calls. getFont() makes and owns its fonts, while font() hands
 * out pointers a test registered. Lookups of an unset id give null, 0 or an empty SpanColours and
 * add no entry. ScopedSkin makes a new FakeSkin current and puts the previous skin back when it
 * ends.
 */
#include "graphics/testing/FakeSkin.h"

#include "base/text/String.h"
#include "graphics/raster/core/Canvas.h"

namespace graphics {

namespace testing {

FakeSkin::~FakeSkin() = default;

Font* FakeSkin::getFont(std::uint32_t pixelSize, std::uint8_t bold, std::uint8_t antialias,
                        std::uint32_t outlineWidth) {
    requests.push_back(FontDescriptor{pixelSize, bold, antialias, outlineWidth});
    // The key leaves out antialias and outlineWidth: the first request for a size and boldness
    // fixes both in the font, and later requests get that same font. The [] adds a null entry on a
    // miss, which the test below fills.
    auto& made = made_[{pixelSize, bold}];
    if (!made) {
        const auto size = static_cast<std::int32_t>(pixelSize);
        FakeFont::Shape shape;
        shape.advance = size;
        shape.lineHeight = size + 2;
        // Integer division cuts toward zero: size 15 gives capital height 10, x-height 7 and
        // descender -3. Shape fields not set here keep their defaults at any size.
        shape.capHeight = size * 7 / 10;
        shape.xHeight = size / 2;
        shape.descender = -size / 4;
        shape.pixelSize = pixelSize;
        shape.bold = bold;
        shape.antialias = antialias;
        shape.outlineWidth = outlineWidth;
        made = std::make_unique<FakeFont>(shape);
    }
    return made.get();
}

Font* FakeSkin::font(std::int32_t id) {
    auto found = fonts_.find(id);
    return found != fonts_.end() ? found->second : nullptr;
}

Color FakeSkin::colour(std::int32_t index) const {
    auto found = colours_.find(index);
    return found != colours_.end() ? found->second : 0;
}

SpanColours FakeSkin::markColours(std::int32_t pair) const {
    auto found = marks_.find(pair);
    return found != marks_.end() ? found->second : SpanColours{};
}

bool FakeSkin::drawPoiIcon(Canvas& canvas, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (iconsDrawn) canvas.fillRect(Rect(x, y, x + width, y + height), iconMarker);
    return iconsDrawn;
}

bool FakeSkin::drawImageById(Canvas& canvas, std::int32_t x, std::int32_t y, std::uint16_t) {
    if (iconsDrawn) {
        canvas.fillRect(Rect(x, y, x + smallIconSize_.x, y + smallIconSize_.y), iconMarker);
    }
    return iconsDrawn;
}

bool FakeSkin::drawMapIcon(Canvas& canvas, Point at, std::uint16_t objectType) {
    // Logged before the iconsDrawn test, so a refused icon still shows up in the list.
    mapIcons.push_back(MapIconCall{at, objectType});
    if (iconsDrawn)
        canvas.fillRect(Rect(at.x, at.y, at.x + mapIconSize_.x, at.y + mapIconSize_.y), iconMarker);
    return iconsDrawn;
}

void FakeSkin::drawLegendSample(Canvas& canvas, std::int32_t kind, std::int32_t value1, std::int32_t value2,
                                const os::String& text, Point at, Point size) {
    std::u16string chars;
    // An empty text leaves chars empty without reading c_str().
    if (text.length() != 0) chars.assign(text.c_str(), text.length());
    legendSamples.push_back(LegendSampleCall{kind, value1, value2, chars, at, size});
    canvas.fillRect(Rect(at.x, at.y, at.x + size.x, at.y + size.y), iconMarker);
}

void FakeSkin::drawDialogBackground(Canvas& canvas, const Rect& rect) {
    dialogBackgrounds.push_back(rect);
    canvas.fillRect(rect, iconMarker);
}

ScopedSkin::ScopedSkin()
    : previous_(SkinServices::current()), skin_(os::RefPtr<FakeSkin>::adopt(new FakeSkin)) {
    SkinServices::setCurrent(skin_.get());
}

// The body runs before the members are destroyed, so skin_ is still held while it is being
// replaced. Nested scopes must end in reverse order, or an outer skin is put back too early.
ScopedSkin::~ScopedSkin() { SkinServices::setCurrent(previous_.get()); }

}  // namespace testing

}  // namespace graphics
