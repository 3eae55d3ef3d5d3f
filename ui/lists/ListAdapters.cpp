/*
 * Two adapters extend ListAdapter: one reports the pressed state for a marked row, the other puts
 * a header band above rows for which startsGroup() is true. Both measureRow and drawCurrentRow
 * take the band from headerHeight, so measuring and drawing count the same band. The band's image
 * spec and the picture loaded from it form a pair, and the picture is loaded again whenever the
 * image or the skin changes.
 */
#include "ui/lists/ListAdapters.h"

#include <algorithm>

#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/Frame.h"

namespace ui {

using graphics::Rect;

// Set directly because setFocusLook does nothing in this class.
SettingsListAdapter::SettingsListAdapter() : ListAdapter(true) { drawFocusLook_ = 0; }

std::int32_t SettingsListAdapter::rowState() {
    // -1 means no marked row; without the first test it would match a current index of -1.
    if (markedRow_ != -1 && currentIndex() == markedRow_) return kStatePressedBit;
    return ListAdapter::rowState();
}

ImageListAdapter::ImageListAdapter(bool fixedSize)
    : ListAdapter(fixedSize), headerImage_(&graphics::img::kNpGaugeLightBlueHeader) {
    headerPicture_ = loadPicture(*headerImage_);
}

void ImageListAdapter::setHeaderImage(const graphics::ImageSpec& image) {
    headerImage_ = &image;
    // headerHeight measures with the picture while drawCurrentRow draws from the spec, so both
    // must change together.
    headerPicture_ = loadPicture(image);
}

void ImageListAdapter::onSkinChanged() {
    ListAdapter::onSkinChanged();
    headerPicture_ = loadPicture(*headerImage_);
}

std::int32_t ImageListAdapter::backgroundFor() {
    const std::int32_t state = rowState();
    // With the focus look off, only the pressed bit highlights a row; with it on, any nonzero
    // state does.
    const bool highlighted = (drawFocusLook_ && state != 0) || (state & kStatePressedBit) != 0;
    const std::int32_t pressed = highlighted ? 1 : 0;
    const std::int32_t rows = count();
    // The pressed image follows its normal one: row 4 of 5, pressed, gives kLast + 1.
    if (useLastAndSingle_ && (rows == 1 || currentIndex() == rows - 1)) return kLast + pressed;
    return kMiddle + pressed;
}

void ImageListAdapter::drawHeaderContent(graphics::Canvas* canvas, Rect& rect, bool measureOnly) {
    if (measureOnly || canvas == nullptr) {
        rect.y1 = rect.y0 + skinFontHeight(headerFont_);
        return;
    }
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(headerFont_) : nullptr;
    if (!font) return;
    graphics::TextLayout layout(1);
    layout.drawOnCanvas(*canvas, rect, *font, headerColours_.text, headerColours_.shadow,
                        headerColours_.outline, graphics::TextRange(headerText_), 0);
}

std::int32_t ImageListAdapter::headerHeight(std::int32_t width) {
    Rect content{0, 0, width, 0};
    drawHeaderContent(nullptr, content, true);
    // The band never gets lower than its picture's natural height, even for a small header font.
    return std::max(Frame::verticalMargins(headerPicture_, 0) + content.height(),
                    headerPicture_.naturalHeight);
}

std::int32_t ImageListAdapter::measureRow(std::int32_t width, std::int32_t x) {
    if (currentRow_ < 0) return 0;
    const std::int32_t row = ListAdapter::measureRow(width, x);
    return startsGroup() ? row + headerHeight(width) : row;
}

std::int32_t ImageListAdapter::drawCurrentRow(graphics::Canvas& canvas, const Rect& rect, bool autoHeight) {
    if (currentRow_ < 0) return 0;
    if (!startsGroup()) return ListAdapter::drawCurrentRow(canvas, rect, autoHeight);
    const std::int32_t band = headerHeight(rect.width());
    const Rect bandRect{rect.x0, rect.y0, rect.x1, rect.y0 + band};
    drawFrameBox(canvas, bandRect, *headerImage_);
    Rect content = Frame::innerRect(headerPicture_, bandRect, 0);
    drawHeaderContent(&canvas, content, false);
    // The row below the band: with autoHeight the base measures it again, which
    // counts the band, so its own height is taken off.
    Rect rowRect{rect.x0, rect.y0 + band, rect.x1, rect.y1};
    if (autoHeight) {
        // The qualified call bypasses this class's measureRow: with y0 100, band 20 and own height
        // 30, the row gets 120 to 150.
        rowRect.y1 = rowRect.y0 + ListAdapter::measureRow(rect.width(), rect.x0);
        return band + ListAdapter::drawCurrentRow(canvas, rowRect, false);
    }
    return band + ListAdapter::drawCurrentRow(canvas, rowRect, false);
}

}  // namespace ui
