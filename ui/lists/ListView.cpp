#include "ui/lists/ListView.h"

#include <algorithm>
#include <cmath>

#include "base/text/Locale.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/lists/ArrayListAdapter.h"
#include "ui/lists/ListAdapter.h"

namespace ui {

namespace {

std::int32_t keyCode(const UIEvent& event) { return static_cast<std::int32_t>(event.key >> 8); }

}  // namespace

ListView::ListView(Widget* parent, ListAdapterBase* adapter, bool paintBackground, bool ignoreArrowKeys)
    : ScrollView(parent, paintBackground, ignoreArrowKeys),
      adapter_(adapter),
      textLayout_(std::make_unique<graphics::TextLayoutBase>()) {
    if (adapter_) adapter_->setListener(this);
}

ListView::~ListView() {
    if (adapter_ && adapter_->listener() == this) adapter_->setListener(nullptr);
}

void ListView::onModelChanged(std::int32_t, std::intptr_t) {
    layoutRows();
    markDirty();
}

// --- Measuring -----------------------------------------------------------------------

std::int32_t ListView::standardRow() {
    const std::int32_t height = adapter_ ? adapter_->rowHeight() : 0;
    return std::max(height, 1);
}

std::int32_t ListView::rowCount() { return adapter_ ? std::max(adapter_->count(), 0) : 0; }

std::int32_t ListView::measure(std::int32_t row) {
    if (!adapter_ || row < 0 || row >= rowCount()) return standardRow();
    adapter_->setCurrent(row);
    const std::int32_t height = adapter_->measureRow(rowWidth_, viewport_.x0);
    adapter_->endIteration();
    return std::max(height, 0);
}

std::int32_t ListView::cachedHeight(std::int32_t row) {
    const std::int32_t relative = row - topRow_;
    if (relative >= 0 && static_cast<std::uint32_t>(relative) < below_.size()) return below_[relative];
    if (relative < 0 && static_cast<std::uint32_t>(-relative - 1) < above_.size())
        return above_[-relative - 1];
    return standardRow();
}

bool ListView::loadMore() {
    const std::int32_t before = rowCount();
    const bool loaded = adapter_ && adapter_->loadMore() != 0 && rowCount() > before;
    moreRows_ = loaded ? 1 : 0;
    return loaded;
}

void ListView::resetRows() {
    topRow_ = 0;
    topOffset_ = 0;
    fraction_ = 0.0f;
    above_.resize(0);
    below_.resize(0);
    virtualPosition_ = 0;
    virtualContent_ = 0;
    virtualViewport_ = 0;
    rowsRect_ = Rect(viewport_.x0, viewport_.y0, viewport_.x0 + rowWidth_, viewport_.y0);
    setScrollRange(0, 0, std::max(viewport_.height(), 1));
    bar_->setValue(0);
}

void ListView::setTop(std::int32_t row) {
    if (row == topRow_) return;
    topRow_ = row;
    if (rowListener_) rowListener_->onTopRowChanged(row);
}

void ListView::updateRowWidth() {
    // Only the button bar takes room from the rows; the thin indicator is drawn over them.
    const bool narrows = !bar_->isHidden() && dynamic_cast<ButtonScrollBar*>(bar_) != nullptr;
    rowWidth_ = std::max(viewport_.width() - (narrows ? bar_->width() : 0), 0);
}

void ListView::layoutRows() {
    const std::int32_t count = rowCount();
    if (count == 0) {
        resetRows();
        return;
    }
    // Rows may have gone away since the top was chosen.
    if (topRow_ >= count) {
        topRow_ = count - 1;
        fraction_ = 0.0f;
    }
    const std::int32_t standard = standardRow();
    above_.resize(0);
    below_.resize(0);

    const std::int32_t first = std::max(0, topRow_ - (adapter_ ? adapter_->rowsPerScreen() : 1));
    for (std::int32_t row = topRow_ - 1; row >= first; --row) above_.pushBack(measure(row));

    const std::int32_t topHeight = measure(topRow_);
    topOffset_ = static_cast<std::int32_t>(
        std::lround(fraction_ * static_cast<float>(topHeight) / static_cast<float>(standard)));

    // Measures downwards until the bottom is passed, asking for more rows at the end.
    std::int32_t y = viewport_.y0 - topOffset_;
    float visibleRows = 0.0f;
    for (std::int32_t row = topRow_;; ++row) {
        const std::int32_t height = row == topRow_ ? topHeight : measure(row);
        below_.pushBack(height);
        const std::int32_t shown = std::min(y + height, viewport_.y1) - std::max(y, viewport_.y0);
        if (shown > 0 && height > 0)
            visibleRows +=
                static_cast<float>(shown) * static_cast<float>(standard) / static_cast<float>(height);
        y += height;
        if (y >= viewport_.y1) break;
        if (row + 1 >= rowCount() && !loadMore()) break;
    }

    const std::int32_t rows = rowCount();
    rowsRect_ = Rect(viewport_.x0, viewport_.y0, viewport_.x0 + rowWidth_, std::min(y, viewport_.y1));
    virtualPosition_ = topRow_ * standard + static_cast<std::int32_t>(std::lround(fraction_));
    virtualContent_ = standard * rows;
    virtualViewport_ = static_cast<std::int32_t>(std::lround(visibleRows));
    std::int32_t maximum = virtualContent_ - virtualViewport_;
    if (moreRows_) maximum += standard * std::max(1, rows / 10);

    const bool wasHidden = bar_->isHidden();
    setScrollRange(0, maximum, std::max(virtualViewport_, 1));
    bar_->setValue(virtualPosition_);
    // Once only: rows measured at the new width could take the bar away again.
    if (bar_->isHidden() != wasHidden && !relayout_) {
        const std::int32_t before = rowWidth_;
        updateRowWidth();
        if (rowWidth_ != before) {
            relayout_ = 1;
            layoutRows();
            relayout_ = 0;
        }
    }
}

void ListView::layout() {
    computeViewport();
    if (viewport_.width() <= 0 || viewport_.height() <= 0) return;
    bar_->setSize(bar_->size());
    bar_->setPosition(scrollBarPosition());
    bar_->setSize(Size{bar_->width(), viewport_.height()});
    updateRowWidth();
    layoutRows();
}

// --- Scrolling -------------------------------------------------------------------------

void ListView::scrollTo(std::int32_t position) {
    const std::int32_t count = rowCount();
    if (count == 0) {
        resetRows();
        return;
    }
    const std::int32_t standard = standardRow();
    std::int32_t top;
    if (position < 0) {
        top = 0;
        fraction_ = static_cast<float>(position);
    } else if (position / standard >= count) {
        top = count - 1;
        fraction_ = static_cast<float>(standard);
    } else {
        top = position / standard;
        fraction_ = static_cast<float>(position % standard);
    }
    setTop(top);
    layoutRows();
}

std::int32_t ListView::scrollPosition() { return virtualPosition_; }

void ListView::scrollBy(std::int32_t delta) {
    const std::int32_t count = rowCount();
    if (count == 0) {
        resetRows();
        return;
    }
    // Heights come from the last layout's caches: a scroll step never measures
    // rows beyond the window kept around the top.
    std::int32_t top = std::min(topRow_, count - 1);
    std::int64_t offset = static_cast<std::int64_t>(topOffset_) + delta;
    while (offset < 0 && top > 0) {
        --top;
        offset += cachedHeight(top);
    }
    while (top < count - 1 && offset >= cachedHeight(top)) {
        offset -= cachedHeight(top);
        ++top;
    }
    const std::int32_t height = cachedHeight(top);
    const std::int32_t standard = standardRow();
    topOffset_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, INT32_MIN, INT32_MAX));
    fraction_ = height < 1
                    ? static_cast<float>(offset)
                    : static_cast<float>(offset) * static_cast<float>(standard) / static_cast<float>(height);
    setTop(top);
    layoutRows();
}

std::int32_t ListView::contentHeight() { return virtualContent_; }

std::int32_t ListView::viewportHeight() { return virtualViewport_; }

std::int32_t ListView::overscroll() {
    if (rowCount() == 0) return 0;
    if (topRow_ == 0 && topOffset_ < 0) return -topOffset_;
    std::int64_t bottom = static_cast<std::int64_t>(viewport_.y0) - topOffset_;
    for (std::uint32_t i = 0; i < below_.size(); ++i) bottom += below_[i];
    if (bottom >= viewport_.y1) return 0;
    std::int64_t gap = viewport_.y1 - bottom;
    // With every row above measured, the first row must not come down past the top.
    if (above_.size() == static_cast<std::uint32_t>(topRow_)) {
        std::int64_t room = topOffset_;
        for (std::uint32_t i = 0; i < above_.size(); ++i) room += above_[i];
        gap = std::min(gap, std::max<std::int64_t>(room, 0));
    }
    return -static_cast<std::int32_t>(gap);
}

void ListView::scrollToRow(std::int32_t row) { scrollTo(row * standardRow()); }

void ListView::ensureVisible() {
    if (!adapter_) return;
    const std::int32_t count = rowCount();
    const std::int32_t selected = adapter_->selectedRow();
    if (selected < 0 || !(selected < count || (selected == count && moreRows_))) return;
    if (topRow_ < 0 || topRow_ >= count) {
        scrollToRow(selected);
        return;
    }
    if (selected < topRow_ || (selected == topRow_ && topOffset_ > 0)) {
        scrollToRow(selected);
        return;
    }
    const std::int32_t view = viewport_.height();
    // The walk ends one screen down: a row further away needs no exact distance.
    std::int64_t y = -static_cast<std::int64_t>(topOffset_);
    for (std::int32_t row = topRow_; row < selected && y <= view; ++row) y += cachedHeight(row);
    const std::int32_t height = measure(selected);
    if (y >= 0 && y + height <= view) return;
    if (height > view || y > view) {
        scrollToRow(selected);
        if (height <= view) scrollBy(height - view);
        return;
    }
    scrollBy(static_cast<std::int32_t>(y + height - view));
}

// --- Hit testing and focus ------------------------------------------------------------

std::int32_t ListView::rowAt(const Point& point, std::int32_t* offsetInRow) {
    if (point.y < viewport_.y0 || point.x < viewport_.x0 || point.x >= viewport_.x0 + rowWidth_) return -1;
    const std::int32_t count = rowCount();
    if (count == 0) return -1;
    std::int32_t y = viewport_.y0 - topOffset_;
    for (std::uint32_t i = 0; i < below_.size(); ++i) {
        const std::int32_t row = topRow_ + static_cast<std::int32_t>(i);
        if (row >= count) break;
        if (point.y >= y && point.y < y + below_[i]) {
            if (offsetInRow) *offsetInRow = point.y - y;
            return row;
        }
        y += below_[i];
    }
    return -1;
}

Rect ListView::rowsTop() { return rowsRect_; }

bool ListView::canFocus(Widget* candidate) {
    if (candidate != this) return ScrollView::canFocus(candidate);
    return focusable_ && !isHidden() && !isDisabled() && (!adapter_ || rowCount() > 0);
}

bool ListView::select(std::int32_t row) {
    if (adapter_->selectedRow() == row) return false;
    adapter_->setSelectedRow(row);
    return true;
}

// --- Events --------------------------------------------------------------------------------

EventHook* ListView::rowEventHook() const {
    auto* adapter = dynamic_cast<ListAdapter*>(adapter_);
    return adapter ? adapter->eventHook() : nullptr;
}

bool ListView::pressTakenByHook(std::int32_t row, UIEvent& event) {
    hookRow_ = -1;
    EventHook* hook = row >= 0 ? rowEventHook() : nullptr;
    if (!hook || !hook->onPressEvent(row, event)) return false;
    hookRow_ = row;
    pressedRow_ = -1;
    event.handled = 1;
    return true;
}

void ListView::handleEvent(UIEvent& event) {
    if (event.type == UIEvent::kDrag && hookRow_ >= 0) {
        EventHook* hook = rowEventHook();
        if (hook && hook->onMoveEvent(hookRow_, event)) {
            event.handled = 1;
            return;
        }
    }
    ScrollView::handleEvent(event);
}

void ListView::onPress(UIEvent& event) {
    event.handled = 1;
    const std::int32_t row = adapter_ ? rowAt(event.position(), nullptr) : -1;
    pressedRow_ = row;
    if (pressTakenByHook(row, event)) return;
    if (row < 0) return;
    if (!(rowListener_ && rowListener_->onPress(row, event))) {
        adapter_->setPressedRow(row);
        adapter_->setPressed(true);
    }
    event.postCommand(new Command(kChangedCommand, this));
}

void ListView::onRelease(UIEvent& event) {
    event.handled = 1;
    if (hookRow_ >= 0) {
        const std::int32_t row = hookRow_;
        hookRow_ = -1;
        if (EventHook* hook = rowEventHook()) hook->onReleaseEvent(row, event);
        event.handled = 1;
        return;
    }
    // A press beside the rows pressed nothing.
    if (pressedRow_ < 0) return;
    if (adapter_ && !(rowListener_ && rowListener_->onRelease(pressedRow_, event))) {
        adapter_->setPressed(false);
        event.postCommand(new Command(kChangedCommand, this));
    }
    pressedRow_ = -1;
}

void ListView::onClick(UIEvent& event) {
    const std::int32_t row = adapter_ ? rowAt(event.position(), nullptr) : -1;
    if (row < 0) return;
    event.handled = 1;
    if (rowListener_ && rowListener_->onClick(row, event)) return;
    adapter_->setSelectedRow(row);
    event.postCommand(new Command(kChangedCommand, this));
    event.postCommand(new Command(kActivateCommand, static_cast<std::intptr_t>(row)));
}

void ListView::onType9(UIEvent& event) {
    const std::int32_t row = adapter_ ? rowAt(event.position(), nullptr) : -1;
    if (row < 0) return;
    event.handled = 1;
    if (select(row)) event.postCommand(new Command(kChangedCommand, this));
    event.postCommand(new Command(kRowEventCommand, this));
}

void ListView::onActivate(UIEvent& event) {
    if (!adapter_) return;
    const std::int32_t selected = adapter_->selectedRow();
    if (selected < 0 || selected >= rowCount()) return;
    event.handled = 1;
    if (rowListener_ && rowListener_->onActivate(selected, event)) return;
    event.postCommand(new Command(kActivateCommand, static_cast<std::intptr_t>(selected)));
}

void ListView::onFocusOut(UIEvent&) {
    if (rowListener_) rowListener_->onFocus(false);
}

void ListView::onFocusIn(UIEvent&) {
    if (rowListener_) rowListener_->onFocus(true);
}

void ListView::onBlink(UIEvent&) {
    if (rowListener_) rowListener_->onActivation();
}

void ListView::onKey(UIEvent& event) {
    if (!adapter_) return;
    const std::int32_t selected = adapter_->selectedRow();
    if (rowListener_ && rowListener_->onKey(selected, event)) {
        event.handled = 1;
        return;
    }
    const std::int32_t count = rowCount();
    const std::int32_t code = keyCode(event);
    if (code == kKeyActivate) {
        if (selected >= 0 && selected < count) {
            event.postCommand(new Command(kActivateCommand, static_cast<std::intptr_t>(selected)));
            event.handled = 1;
        }
        return;
    }
    if (count == 0) return;
    std::int32_t next = -1;
    const std::int32_t view = viewport_.height();
    switch (code) {
    case kKeyUp:
        if (selected > 0) next = std::min(selected - 1, count - 1);
        break;
    case kKeyDown:
        if (selected < 0)
            next = 0;
        else if (selected + 1 < count || (selected + 1 == count && moreRows_))
            next = selected + 1;
        break;
    case kKeyLeft:
        if (selected > 0) {
            next = std::min(selected, count - 1);
            for (std::int32_t sum = 0; next > 0 && sum < view;) sum += measure(--next);
        }
        break;
    case kKeyRight:
        if (selected < count - 1) {
            next = std::max(selected, 0);
            for (std::int32_t sum = 0; next < count - 1 && sum < view;) sum += measure(next++);
        }
        break;
    default:
        return;
    }
    // At the first or last row the key is left to the dialog.
    if (next < 0) return;
    adapter_->setSelectedRow(next);
    ensureVisible();
    event.postCommand(new Command(kChangedCommand, this));
    event.handled = 1;
}

// --- Painting ----------------------------------------------------------------------------

std::int32_t ListView::drawRow(graphics::Canvas& canvas, const Rect& rect) {
    adapter_->setFocusLook(highlight_ && focused_);
    return adapter_->drawCurrentRow(canvas, rect, true);
}

void ListView::drawEmptyText(graphics::Canvas& canvas) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(kEmptyFont) : nullptr;
    if (!font || adapter_->emptyText().isEmpty()) return;
    const std::int32_t inset = kEmptyInsetUnits * skin->logPixel();
    const Rect box(viewport_.x0 + inset, viewport_.y0, viewport_.x0 + rowWidth_ - inset, viewport_.y1);
    if (box.x1 <= box.x0) return;
    const os::String& text = adapter_->emptyText();
    graphics::TextSize size{box.width(), 0};
    textLayout_->measureString(text, *font, size, 0);
    // Centred; the right-to-left flag (2) of the text drawing in right-to-left interfaces.
    std::uint32_t flags = graphics::kTextCenter;
    if (os::Locale::instance().isRightToLeft()) flags |= graphics::kTextRight;
    const std::int32_t top = box.y0 + (box.height() - size.height) / 2;
    const Rect at(box.x0, top, box.x1, top + size.height);
    textLayout_->drawOnCanvas(canvas, at, *font, skin->colour(kEmptyColour), 0, 0, graphics::TextRange(text),
                              flags);
}

void ListView::paint(graphics::Canvas& canvas) {
    if (scroller_.isRunning()) scrollBy(-scroller_.step());
    if (paintBackground_ && !ScrollViewStyle::backgroundSuppressed()) {
        const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
        if (skin) canvas.fillRect(bounds(), skin->colour(backgroundColour_));
    }
    const Rect saved = canvas.getClip();
    const Rect clip(std::max(saved.x0, x_), std::max(saved.y0, y_), std::min(saved.x1, x_ + width_),
                    std::min(saved.y1, y_ + height_));
    if (adapter_ && clip.x0 < clip.x1 && clip.y0 < clip.y1) {
        canvas.setClip(clip);
        const std::int32_t count = rowCount();
        if (count > 0 && topRow_ < count) {
            const std::int32_t bottom = y_ + height_;
            std::int32_t y = viewport_.y0 - topOffset_;
            below_.resize(0);
            if (rowListener_) rowListener_->onPaintStart(topRow_);
            adapter_->setCurrent(topRow_);
            for (;;) {
                const Rect rect(viewport_.x0, y, viewport_.x0 + rowWidth_, y);
                const std::int32_t height = std::max(drawRow(canvas, rect), 0);
                below_.pushBack(height);
                y += height;
                if (y >= bottom || !adapter_->moveNext()) break;
            }
            adapter_->endIteration();
            // Drawing the last row may have loaded more: the range must know them.
            if (rowCount() != count) layoutRows();
            rowsRect_ = Rect(viewport_.x0, viewport_.y0, viewport_.x0 + rowWidth_, std::min(y, bottom));
        } else if (count == 0 && !adapter_->isSearching()) {
            drawEmptyText(canvas);
        }
        canvas.setClip(saved);
    }
    bar_->render(canvas);
    springBack();
}

// --- Footer --------------------------------------------------------------------------------

Widget* ListView::createFooter(Widget* parent, bool separator, bool withImage) {
    Widget* outer = nullptr;
    Widget* inner = parent;
    if (withImage) {
        outer = new ImageWidget(parent, graphics::img::kNpHorzSeparator, 0, 0);
        inner = outer;
    }
    if (separator) {
        Widget* box = new BackgroundBox(inner, graphics::img::kNpHorzSeparator, kFillWidth);
        if (!outer) outer = box;
    }
    return outer;
}

// --- SimpleListView --------------------------------------------------------------------

SimpleListView::SimpleListView(Widget* parent, ArrayListAdapter* adapter)
    : ListView(parent, adapter, true, true), array_(adapter) {
    highlight_ = 0;
}

bool SimpleListView::hasZone(std::int32_t row, std::int32_t zone) {
    if (zone == ArrayListAdapter::kZoneBody) return true;
    array_->setCurrent(row);
    const bool has = zone == ArrayListAdapter::kZoneCheck ? array_->checkImage(false) != nullptr
                                                          : array_->trailingImage() != nullptr;
    array_->endIteration();
    return has;
}

void SimpleListView::onPress(UIEvent& event) {
    event.handled = 1;
    const std::int32_t row = array_ ? rowAt(event.position(), nullptr) : -1;
    pressedRow_ = row;
    if (pressTakenByHook(row, event)) return;
    if (row < 0) return;
    array_->setPressedRow(row);
    std::int32_t zone = ArrayListAdapter::kZoneBody;
    array_->setCurrent(row);
    const graphics::ImageSpec* trailing = array_->trailingImage();
    array_->endIteration();
    graphics::ImageCache* cache = Toolkit::imageCache();
    const std::int32_t right =
        viewport_.x0 + rowWidth_ - (trailing && cache ? cache->imageSize(*trailing).x : 0);
    if (trailing && event.x >= right)
        zone = ArrayListAdapter::kZoneRight;
    else if (array_->hitZone(row, event.x - viewport_.x0) == 1)
        zone = ArrayListAdapter::kZoneCheck;
    array_->pressedZone = zone;
    if (zone == ArrayListAdapter::kZoneCheck)
        array_->checkPressedRow = row;
    else if (zone == ArrayListAdapter::kZoneRight)
        array_->actionPressedRow = row;
    else
        array_->setPressed(true);
    event.postCommand(new Command(kChangedCommand, this));
}

void SimpleListView::onRelease(UIEvent& event) {
    ListView::onRelease(event);
    if (!array_) return;
    array_->checkPressedRow = -1;
    array_->actionPressedRow = -1;
}

void SimpleListView::actOn(std::int32_t row, std::int32_t zone, UIEvent& event) {
    if (zone == ArrayListAdapter::kZoneCheck) {
        array_->setCurrent(row);
        array_->toggleExpanded();
        array_->endIteration();
        // The rows under the node come or go now; the posted change only repaints later.
        layoutRows();
    } else if (zone == ArrayListAdapter::kZoneRight) {
        event.postCommand(new Command(kRowActionCommand, static_cast<std::intptr_t>(row)));
    } else {
        event.postCommand(new Command(kChangedCommand, this));
        event.postCommand(new Command(kActivateCommand, static_cast<std::intptr_t>(row)));
    }
}

void SimpleListView::onClick(UIEvent& event) {
    const std::int32_t row = array_ ? rowAt(event.position(), nullptr) : -1;
    if (row < 0) return;
    event.handled = 1;
    array_->setSelectedRow(row);
    actOn(row, array_->pressedZone, event);
}

void SimpleListView::onKey(UIEvent& event) {
    if (!array_) return;
    const std::int32_t selected = array_->selectedRow();
    const bool valid = selected >= 0 && selected < rowCount();
    const std::int32_t code = static_cast<std::int32_t>(event.key >> 8);
    if (valid && code == kKeyEnter) {
        event.handled = 1;
        actOn(selected, array_->pressedZone, event);
        return;
    }
    if (valid && (code == kKeyLeft || code == kKeyRight)) {
        const std::int32_t step = code == kKeyLeft ? -1 : 1;
        std::int32_t zone = array_->pressedZone;
        for (std::int32_t next = zone + step;
             next >= ArrayListAdapter::kZoneCheck && next <= ArrayListAdapter::kZoneRight; next += step) {
            if (hasZone(selected, next)) {
                zone = next;
                break;
            }
        }
        array_->pressedZone = zone;
        event.postCommand(new Command(kChangedCommand, this));
        event.handled = 1;
        return;
    }
    ListView::onKey(event);
}

}  // namespace ui
