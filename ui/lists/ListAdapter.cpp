/*
 * Picks one of eight skin backgrounds from a row's position, selection and press state, then
 * measures and paints the current row inside it. drawCurrentRow can first ask measureRow for the
 * height, then paints decorator parts, background and content; both passes go through the same
 * drawContent and must narrow the rectangle alike. The cursor currentRow_ drives both, so
 * setCurrent has to come first, and -1 means that no iteration runs. Change messages travel
 * separately: postChanged queues an id, and onAppMessage later informs the listener and requests a
 * repaint.
 */
#include "ui/lists/ListAdapter.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextBlocks.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"

namespace ui {

using graphics::Picture;
using graphics::Rect;

namespace {

namespace img = graphics::img;

// The order must match ListAdapter::Background, with each plain image directly followed by its
// pressed one, because backgroundFor adds 1 for the pressed look. Every slot needs an image, since
// loadBackgrounds dereferences all eight.
const graphics::ImageSpec* const kNormalSet[ListAdapter::kBackgroundCount] = {
    &img::kNpListFirstItem, &img::kNpListFirstItemP, &img::kNpListItem,       &img::kNpListItemP,
    &img::kNpListLastItem,  &img::kNpListLastItemP,  &img::kNpListSingleItem, &img::kNpListSingleItemP};
const graphics::ImageSpec* const kFixedSizeSet[ListAdapter::kBackgroundCount] = {
    &img::kNpFixedSizeListFirstItem,  &img::kNpFixedSizeListFirstItemP, &img::kNpFixedSizeListItem,
    &img::kNpFixedSizeListItemP,      &img::kNpFixedSizeListLastItem,   &img::kNpFixedSizeListLastItemP,
    &img::kNpFixedSizeListSingleItem, &img::kNpFixedSizeListSingleItemP};

// The colours lie flat, three to a record, so record 2 reads entries 6, 7 and 8.
graphics::TextColours coloursAt(const Picture& picture, std::int32_t record) {
    return {picture.colours[record * 3], picture.colours[record * 3 + 1], picture.colours[record * 3 + 2]};
}

}  // namespace

Picture loadPicture(const graphics::ImageSpec& image) {
    Picture picture;
    if (graphics::ImageCache* cache = Toolkit::imageCache()) setPictureImage(*cache, picture, image);
    return picture;
}

void drawFrameBox(graphics::Canvas& canvas, const Rect& rect, const graphics::ImageSpec& image) {
    if (graphics::ImageCache* cache = Toolkit::imageCache()) Frame::drawBox(*cache, canvas, rect, image);
}

std::int32_t skinFontHeight(std::int32_t index) {
    // The reference is held to the end so that the skin stays alive while its raw font pointer is
    // in use.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(index) : nullptr;
    return font ? font->lineHeight() : 0;
}

// --- ListNotifier --------------------------------------------------------------

ListNotifier::ListNotifier() {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        messageId_ = application->registerMessage(this);
}

ListNotifier::~ListNotifier() {
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->unregisterMessage(messageId_);
}

void ListNotifier::onAppMessage(std::int32_t id, std::intptr_t parameter) {
    // The test for 0 matters when registration never happened: messageId_ is then 0 as well, and a
    // message 0 would pass as the own one.
    if (id == 0 || id != messageId_) return;
    if (listener_) listener_->onModelChanged(id, parameter);
    Toolkit::requestRepaint();
}

void ListNotifier::postChanged(std::intptr_t parameter) const {
    // An id that was never registered would reach the application as a built-in command.
    if (messageId_ == 0) return;
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(messageId_, parameter);
}

// --- WaitCursor ------------------------------------------------------------------

WaitCursor::WaitCursor() : shown_(1) {
    if (app::ApplicationBase* application = app::ApplicationBase::instance())
        application->setWaitCursor(true);
}

WaitCursor::~WaitCursor() { hide(); }

void WaitCursor::hide() {
    if (!shown_) return;
    // Cleared first, so that the destructor after an explicit hide() returns early and each object
    // switches the cursor off at most once.
    shown_ = 0;
    if (app::ApplicationBase* application = app::ApplicationBase::instance())
        application->setWaitCursor(false);
}

// --- ListAdapterBase -------------------------------------------------------------

ListAdapterBase::ListAdapterBase() : emptyText_(os::tr(u"List is empty.")) {}

ListAdapterBase::~ListAdapterBase() = default;

// Without a skin both fonts count as 0 and the unit as 1, which leaves a height of 9.
std::int32_t ListAdapterBase::rowHeight() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t unit = skin ? skin->logPixel() : 1;
    return skinFontHeight(ListAdapter::kLabelFont) + 9 * unit + skinFontHeight(4);
}

void ListAdapterBase::onKey(std::int32_t, std::intptr_t) {}

void ListAdapterBase::setFocusLook(bool focused) {
    // The veto is asked here and its answer stored, so a decorator installed later has no effect
    // until the next call.
    drawFocusLook_ = (focused && !(decorator_ && decorator_->vetoFocusLook())) ? 1 : 0;
}

std::int32_t ListAdapterBase::rowsPerScreen() {
    std::int32_t screenHeight = 0;
    if (app::ApplicationBase* application = app::ApplicationBase::instance())
        screenHeight = application->screenSize().height;
    const std::int32_t height = rowHeight();
    if (height <= 0) return 1;
    // Rounds up so that a partly visible row counts: a height of 480 with rows of 30 gives 479 /
    // 30 + 1 = 16, and 481 gives 17.
    return (screenHeight - 1) / height + 1;
}

// --- ListAdapter -------------------------------------------------------------------

ListAdapter::ListAdapter(bool fixedSize) : fixedSize_(fixedSize ? 1 : 0) {
    const auto& set = fixedSize ? kFixedSizeSet : kNormalSet;
    // images_ must be filled before loadBackgrounds reads through its pointers.
    std::copy(std::begin(set), std::end(set), images_);
    loadBackgrounds();
}

ListAdapter::~ListAdapter() = default;

void ListAdapter::setBackground(std::int32_t which, const graphics::ImageSpec& image) {
    // The image is kept beside its picture because drawing uses it and a skin change loads from it
    // again; both entries must change together.
    images_[which] = &image;
    pictures_[which] = loadPicture(image);
}

void ListAdapter::loadBackgrounds() {
    for (std::int32_t i = 0; i < kBackgroundCount; ++i) pictures_[i] = loadPicture(*images_[i]);
}

bool ListAdapter::moveNext() {
    if (currentRow_ < 0) return false;
    // More rows are requested only from the last known one. count() is then read afresh, so when 3
    // rows grow to 5 the cursor goes from 2 to 3 without a break.
    if (currentRow_ >= count() - 1 && loadMore() == 0) return false;
    // loadMore may have found nothing new after all.
    if (currentRow_ >= count() - 1) return false;
    ++currentRow_;
    return true;
}

std::int32_t ListAdapter::rowState() {
    // The press flag belongs to the whole adapter, so other rows must leave before it is looked
    // at.
    if (currentIndex() != selectedRow_) return 0;
    return pressed_ ? kStateSelected | kStatePressedBit : kStateSelected;
}

std::int32_t ListAdapter::backgroundFor() {
    const std::int32_t state = rowState();
    // Selection alone highlights only with the focus look, a press in either case: without the
    // focus look state 1 stays plain and state 3 does not.
    const bool highlighted = (drawFocusLook_ && state != 0) || (state & kStatePressedBit) != 0;
    const std::int32_t pressed = highlighted ? 1 : 0;
    const std::int32_t rows = count();
    const std::int32_t row = currentIndex();
    // Tested before the first-row case, because row 0 of a one-row list fits both. With the last
    // and single images turned off, that row becomes kFirst.
    if (rows == 1 && useLastAndSingle_) return kSingle + pressed;
    if (row == 0) return kFirst + pressed;
    if (row == rows - 1 && useLastAndSingle_) return kLast + pressed;
    return kMiddle + pressed;
}

void ListAdapter::drawBackground(graphics::Canvas& canvas, Rect& rect) {
    const std::int32_t which = backgroundFor();
    drawFrameBox(canvas, rect, *images_[which]);
    rect = Frame::innerRect(pictures_[which], rect, 0);
}

std::int32_t ListAdapter::drawCurrentRow(graphics::Canvas& canvas, const Rect& rect, bool autoHeight) {
    if (currentRow_ < 0) return 0;
    Rect row = rect;
    if (autoHeight) row.y1 = row.y0 + measureRow(rect.width(), rect.x0);
    // Taken before the decorator and drawBackground shrink row, because the caller gets the outer
    // height.
    const std::int32_t height = row.height();
    // The leading part is cut off before the background is drawn and so lies outside the frame;
    // the trailing part comes afterwards, inside the frame's inner rectangle.
    if (decorator_) decorator_->drawLeading(&canvas, row, false);
    drawBackground(canvas, row);
    if (decorator_) decorator_->drawTrailing(&canvas, row, false);
    drawContent(&canvas, row, false);
    return height;
}

std::int32_t ListAdapter::measureRow(std::int32_t width, std::int32_t x) {
    if (currentRow_ < 0) return 0;
    const Picture& background = currentBackground();
    if (fixedSize_) return background.naturalHeight;
    // The box starts without height, as drawContent sets its bottom, and is never narrower than
    // the background's natural width.
    Rect box{x, 0, x + std::max(width, background.naturalWidth), 0};
    if (decorator_) {
        decorator_->drawLeading(nullptr, box, true);
        decorator_->drawTrailing(nullptr, box, true);
    }
    box.x0 += background.left;
    box.x1 -= background.right;
    drawContent(nullptr, box, true);
    const std::int32_t margins = Frame::verticalMargins(background, 0);
    const std::int32_t content = std::max(box.height(), minContentHeight());
    // With margins of 10 and a natural height of 30, content of 50 gives a row of 60, while
    // content of 10 is raised to the inner 20 and gives 30.
    return margins + std::max(content, background.naturalHeight - margins);
}

std::int32_t ListAdapter::minContentHeight() {
    // The middle image stands for every row, so the result does not depend on the cursor.
    const Picture& middle = pictures_[kMiddle];
    const std::int32_t inner = middle.naturalHeight - Frame::verticalMargins(middle, 0);
    if (fixedSize_) return inner;
    return std::max(inner, skinFontHeight(kLabelFont) + skinFontHeight(kDistanceFont));
}

std::int32_t ListAdapter::rowHeight() {
    const Picture& middle = pictures_[kMiddle];
    if (fixedSize_) return middle.naturalHeight;
    return Frame::verticalMargins(middle, 0) + minContentHeight();
}

void ListAdapter::onKey(std::int32_t key, std::intptr_t parameter) {
    // Key 0 clears the flag without asking the hook, whose answer of 0 would mark the key as
    // unhandled.
    if (key == 0) {
        keyUnhandled_ = 0;
        return;
    }
    const std::int32_t answer = eventHook_ ? eventHook_->onKey(key, parameter) : 0;
    keyUnhandled_ = answer == 0 ? 1 : 0;
}

void ListAdapter::drawTexts(graphics::Canvas& canvas, const Rect& rect, const os::String& label,
                            const os::String& description, const os::String& distance) {
    drawTextsIn(pictures_[backgroundFor()], canvas, rect, label, description, distance);
}

void ListAdapter::drawTextsIn(const Picture& background, graphics::Canvas& canvas, const Rect& rect,
                              const os::String& label, const os::String& description,
                              const os::String& distance) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    if (!skin) return;
    // texts holds pointers to both layouts, so they must live until drawEx returns.
    graphics::TextLayout mainLayout(1), secondaryLayout(2);
    graphics::TextBlockTexts texts;
    texts.mainText = graphics::TextRange(label);
    texts.mainFont = skin->font(kLabelFont);
    texts.mainLayout = &mainLayout;
    texts.secondaryText = graphics::TextRange(description);
    texts.secondaryFont = skin->font(kDescriptionFont);
    texts.secondaryLayout = &secondaryLayout;
    texts.thirdText = graphics::TextRange(distance);
    texts.thirdFont = skin->font(kDistanceFont);
    texts.colours = {coloursAt(background, 0), coloursAt(background, 1), coloursAt(background, 2)};
    Rect box = rect;
    graphics::TextLayout::drawEx(canvas, box, graphics::TextSize{}, texts, false);
}

void ListAdapter::drawEmpty(graphics::Canvas& canvas, const Rect& rect) {
    drawFrameBox(canvas, rect, *images_[kSingle]);
    const Rect inner = Frame::innerRect(pictures_[kSingle], rect, 0);
    const os::String text = isSearching() ? os::tr(u"Searching...") : emptyText_;
    // No row is current here: the texts take the single row's colours.
    drawTextsIn(pictures_[kSingle], canvas, inner, text, os::String(), os::String());
}

}  // namespace ui
