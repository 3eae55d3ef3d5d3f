/*
 * Draws one dashboard cell as two framed boxes, a header with the caption and a body with the
 * field's value. The kind selects a pair of skin images, whose margins, natural size, placement
 * and colours then decide the layout. The boxes are painted first, then the caption and the value
 * over them, each clipped to its own area. The field draws its value itself, after it has been
 * handed the body's colours, and the caller's clip is put back at the end.
 */
#include "screens/gauges/GaugePanel.h"

#include <algorithm>

#include "base/text/String.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "screens/gauges/GaugeField.h"
#include "screens/gauges/GaugeRegistry.h"
#include "screens/mapscreen/controls/GaugeDrawing.h"

namespace screens {

namespace {

namespace img = graphics::img;

struct PanelFrames {
    const graphics::ImageSpec* header;
    const graphics::ImageSpec* body;
};

// Indexed directly by the kind, so the rows must stay in the order of the kind constants. A row
// too few would still compile and leave null pointers, which draw dereferences.
const PanelFrames kPanelFrames[GaugePanel::kKindCount] = {
    {&img::kNpGaugeLightHeader, &img::kNpGaugeLightBody},
    {&img::kNpGaugeDarkHeader, &img::kNpGaugeDarkBody},
    {&img::kNpGaugeBlueHeader, &img::kNpGaugeBlueBody},
    {&img::kNpGaugeLightBlueHeader, &img::kNpGaugeLightBlueBody},
    {&img::kNpGaugeBrownHeader, &img::kNpGaugeBrownBody},
    {&img::kNpGaugeGreenHeader, &img::kNpGaugeGreenBody},
    {&img::kNpWeatherGaugeFirstHeader, &img::kNpWeatherGaugeFirstBody},
    {&img::kNpWeatherGaugeMiddleHeader, &img::kNpWeatherGaugeMiddleBody},
    {&img::kNpWeatherGaugeLastHeader, &img::kNpWeatherGaugeLastBody},
    {&img::kNpWeatherGaugeLastSelectedHeader, &img::kNpWeatherGaugeLastSelectedBody},
    {&img::kNpGaugeSelectedHeader, &img::kNpGaugeSelectedBody},
};

// Relies on the weather kinds being numbered without a gap from kWeatherFirst to
// kWeatherLastSelected.
bool isWeatherKind(std::int32_t kind) {
    return kind >= GaugePanel::kWeatherFirst && kind <= GaugePanel::kWeatherLastSelected;
}

// The picture's text colour and shadow colour.
graphics::Color textColourOf(const graphics::Picture& picture) { return picture.colours[0]; }
graphics::Color shadowColourOf(const graphics::Picture& picture) { return picture.colours[2]; }

}  // namespace

// Null for a kind outside the table. draw does not go through here: it makes its own range check
// and reads the table directly.
const graphics::ImageSpec* GaugePanel::headerImage(std::int32_t kind) {
    if (kind < 0 || kind >= kKindCount) return nullptr;
    return kPanelFrames[kind].header;
}

const graphics::ImageSpec* GaugePanel::bodyImage(std::int32_t kind) {
    if (kind < 0 || kind >= kKindCount) return nullptr;
    return kPanelFrames[kind].body;
}

void GaugePanel::draw(graphics::Canvas& canvas, std::int32_t mode, std::int32_t x, std::int32_t y,
                      const os::UnitPreferences& units, std::int32_t width, std::int32_t height,
                      const GaugeKind* descriptor, std::int32_t kind, std::int32_t captionFont,
                      bool captionOnTop, std::int32_t minCaptionWidth, std::int32_t leftInset,
                      std::int32_t topInset, std::int32_t rightInset, std::int32_t bottomInset) {
    draw(GaugeText::skin(), canvas, mode, x, y, units, width, height, descriptor, kind, captionFont,
         captionOnTop, minCaptionWidth, leftInset, topInset, rightInset, bottomInset);
}

void GaugePanel::draw(GaugeText& text, graphics::Canvas& canvas, std::int32_t mode, std::int32_t x,
                      std::int32_t y, const os::UnitPreferences& units, std::int32_t width,
                      std::int32_t height, const GaugeKind* descriptor, std::int32_t kind,
                      std::int32_t captionFont, bool captionOnTop, std::int32_t minCaptionWidth,
                      std::int32_t leftInset, std::int32_t topInset, std::int32_t rightInset,
                      std::int32_t bottomInset) {
    const GaugeRegistry* registry = GaugeRegistry::installed();
    // Leaves before anything is painted or the clip is touched, so the canvas stays as it was.
    if (descriptor == nullptr || registry == nullptr || !registry->gaugesDrawable()) return;

    // With the caption at the left, the kinds from kBlue to kGreen are turned away too, although
    // the table has frames for them.
    const bool withoutFrames = captionOnTop
                                   ? (kind < 0 || kind >= kKindCount)
                                   : (kind < 0 || (kind >= kBlue && kind <= kGreen) || kind >= kKindCount);
    if (withoutFrames) {
        // Falls back to the light frames with the caption on top, dropping the minimum caption
        // width and all insets. That combination passes the check above, so the call nests only
        // once.
        draw(text, canvas, mode, x, y, units, width, height, descriptor, kLight, captionFont, true, 0, 0, 0,
             0, 0);
        return;
    }
    // At the left the dark kind shares the light frames.
    const std::int32_t frames = !captionOnTop && kind == kDark ? kLight : kind;
    const graphics::ImageSpec& headerSpec = *kPanelFrames[frames].header;
    const graphics::ImageSpec& bodySpec = *kPanelFrames[frames].body;
    const graphics::Picture header = gaugePicture(headerSpec);
    const graphics::Picture body = gaugePicture(bodySpec);

    GaugeField* source = descriptor->source();
    const os::String caption = descriptor->shownCaption();

    const std::int32_t right = x + width;
    const std::int32_t bottom = y + height;
    graphics::Rect headerRect;
    graphics::Rect bodyRect;
    if (captionOnTop) {
        // The header grows when the caption font needs more than the image's natural height. With
        // a natural height of 20, a font of 17 and margins of 2 and 3, it becomes 22.
        const std::int32_t headerHeight =
            std::max(header.naturalHeight, text.fontHeight(captionFont) + header.top + header.bottom);
        headerRect = graphics::Rect(x, y, right, y + headerHeight);
        bodyRect = graphics::Rect(x, y + headerHeight, right, bottom);
    } else {
        // The minimum applies to the caption alone, before the margins are added, while the
        // natural width applies to the whole box. A caption of 40 with a minimum of 50 and margins
        // of 4 and 4 gives 58, whatever natural width up to 58 the image has.
        std::int32_t headerWidth = std::max(text.measure(captionFont, caption).width, minCaptionWidth);
        headerWidth += header.left + header.right;
        // The header image's own width, without its marker border.
        headerWidth = std::max(headerWidth, header.naturalWidth);
        headerRect = graphics::Rect(x, y, x + headerWidth, bottom);
        bodyRect = graphics::Rect(x + headerWidth, y, right, bottom);
    }
    drawGaugeBox(canvas, headerRect, headerSpec);
    drawGaugeBox(canvas, bodyRect, bodySpec);

    // Taken after the boxes, which are still drawn under the caller's clip; the caption and the
    // value each replace it.
    const graphics::Rect savedClip = canvas.getClip();
    const graphics::Rect captionRect(headerRect.x0 + header.left, headerRect.y0 + header.top,
                                     headerRect.x1 - header.right, headerRect.y1 - header.bottom);
    // The painter takes an empty clip for none at all: what would be clipped
    // away entirely is not drawn.
    if (!captionRect.isEmpty()) {
        canvas.setClip(captionRect);
        text.drawPlaced(canvas, captionFont, caption, captionRect, header.placement, textColourOf(header),
                        shadowColourOf(header));
    }

    // A kind without a field still gets its boxes and caption.
    if (source != nullptr) {
        graphics::Rect valueRect = bodyRect;
        // The weather strip's bodies run into one another: their values use
        // the whole box.
        if (!isWeatherKind(frames)) {
            valueRect = graphics::Rect(bodyRect.x0 + body.left, bodyRect.y0 + body.top,
                                       bodyRect.x1 - body.right, bodyRect.y1 - body.bottom);
            // A body narrower than its side margins would give an inverted area. From 100 to 110
            // with margins of 6 the edges come out as 106 and 104, so the left one is pulled back
            // to 104 and the width is 0.
            if (valueRect.x0 > valueRect.x1) valueRect.x0 = valueRect.x1;
        }
        // The field reads these members while drawing, so they must be set before the call. They
        // stay on the field until the next panel overwrites them.
        source->textColour = textColourOf(body);
        source->shadowColour = shadowColourOf(body);
        if (!valueRect.isEmpty()) {
            canvas.setClip(valueRect);
            // The left and top insets are taken off both sides, which keeps the value centred,
            // while the right and bottom ones shorten only the far side. For a width of 100, a
            // left inset of 5 and a right one of 10, the value gets 80 pixels starting at 5. The
            // clip ignores the insets, so a value that is too wide may run into them.
            source->draw(canvas, mode, valueRect.x0 + leftInset, valueRect.y0 + topInset,
                         valueRect.width() - rightInset - 2 * leftInset,
                         valueRect.height() - bottomInset - 2 * topInset, units, 0);
        }
    }
    canvas.setClip(savedClip);
}

}  // namespace screens
