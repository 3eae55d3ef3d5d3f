#include "ui/lists/ListRowRenderer.h"

#include "base/text/Translate.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/Frame.h"
#include "ui/core/UIEvent.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListView.h"

namespace ui {

using graphics::Rect;

namespace img = graphics::img;

ListRowRenderer::ListRowRenderer(ListAdapterBase& adapter, bool editAllowed, Style style)
    : adapter_(adapter),
      editAllowed_(editAllowed ? 1 : 0),
      deleteText_(os::tr(u"Delete")),
      editText_(os::tr(u"Edit")),
      style_(style),
      textLayout_(std::make_unique<graphics::TextLayoutBase>()) {}

ListRowRenderer::~ListRowRenderer() = default;

void ListRowRenderer::setTextLayout(std::unique_ptr<graphics::TextLayoutBase> layout) {
    if (layout) textLayout_ = std::move(layout);
}

const ListRowRenderer::RowRecord* ListRowRenderer::record(std::int32_t row) const {
    if (firstCachedRow_ < 0 || row < firstCachedRow_) return nullptr;
    const std::uint32_t index = static_cast<std::uint32_t>(row - firstCachedRow_);
    return index < records_.size() ? &records_[index] : nullptr;
}

ListRowRenderer::RowRecord* ListRowRenderer::recordFor(std::int32_t row) {
    // Starting afresh in the middle of a pass would lose the buttons of the
    // rows drawn above, so only a pass's start (or a row drawn outside one)
    // does it.
    if (row < 0) return nullptr;
    if (firstCachedRow_ < 0 || row < firstCachedRow_) onPaintStart(row);
    const std::uint32_t index = static_cast<std::uint32_t>(row - firstCachedRow_);
    if (index >= records_.size() && !records_.resize(index + 1)) return nullptr;
    return &records_[index];
}

void ListRowRenderer::onPaintStart(std::int32_t row) {
    firstCachedRow_ = row;
    records_.resize(0);
}

Rect ListRowRenderer::place(graphics::Canvas* canvas, const Rect& rect, std::int32_t x, bool fromRight,
                            const graphics::ImageSpec& image, bool measureOnly) {
    const graphics::Picture picture = loadPicture(image);
    const std::int32_t width = picture.naturalWidth;
    const std::int32_t height = picture.naturalHeight;
    const std::int32_t left = fromRight ? x - width : x;
    const std::int32_t top = rect.y0 + (rect.height() - height) / 2;
    const Rect at(left, top, left + width, top + height);
    if (!measureOnly && canvas) drawFrameBox(*canvas, at, image);
    return at;
}

const graphics::ImageSpec& ListRowRenderer::arrowFor(std::int32_t row, bool pressed) {
    const std::int32_t count = adapter_.count();
    if (row == 0) {
        if (count == 1) return pressed ? img::kNpListSingleItemArrowP : img::kNpListSingleItemArrow;
        return pressed ? img::kNpListFirstItemArrowP : img::kNpListFirstItemArrow;
    }
    if (row == count - 1) return pressed ? img::kNpListLastItemArrowP : img::kNpListLastItemArrow;
    return pressed ? img::kNpListItemArrowP : img::kNpListItemArrow;
}

void ListRowRenderer::drawLeading(graphics::Canvas* canvas, Rect& rect, bool measureOnly) {
    if (!active_ || style_ != Style::kStateIcons) return;
    const std::int32_t row = adapter_.currentIndex();
    const bool pressed = pressedInIcon_ && row == pressedRow_;
    const graphics::ImageSpec& image =
        row == editingRow_ ? (pressed ? img::kNpListItemStateRemovingP : img::kNpListItemStateRemoving)
                           : (pressed ? img::kNpListItemStateNormalP : img::kNpListItemStateNormal);
    const Rect at = place(canvas, rect, rect.x0, false, image, measureOnly);
    rect.x0 = at.x1;
    if (measureOnly) return;
    if (RowRecord* entry = recordFor(row)) entry->icon = at;
}

void ListRowRenderer::drawTrailing(graphics::Canvas* canvas, Rect& rect, bool measureOnly) {
    if (!active_) return;
    const std::int32_t row = adapter_.currentIndex();
    // The records start afresh each pass; the pressed button is remembered apart.
    const bool pressed = row >= 0 && row == actionPressedRow_;
    if (style_ == Style::kArrows) {
        const bool rowPressed = row == pressedRow_ && !pressedInIcon_ && row >= 0;
        const Rect at = place(canvas, rect, rect.x1, true, arrowFor(row, rowPressed), measureOnly);
        rect.x1 = at.x0;
        return;
    }
    const graphics::ImageSpec* image = nullptr;
    const os::String* caption = nullptr;
    if (row == editingRow_) {
        image = pressed ? &img::kNpListItemDeleteButtonP : &img::kNpListItemDeleteButton;
        caption = &deleteText_;
    } else if (editAllowed_) {
        image = pressed ? &img::kNpListItemEditButtonP : &img::kNpListItemEditButton;
        caption = &editText_;
    }
    if (!image) {
        if (!measureOnly)
            if (RowRecord* entry = recordFor(row)) entry->action = Rect(0, 0, 0, 0);
        return;
    }
    const Rect at = place(canvas, rect, rect.x1, true, *image, measureOnly);
    rect.x1 = at.x0;
    if (measureOnly) return;
    if (canvas) Frame::drawText(*canvas, at, loadPicture(*image), *caption, kCaptionFont, textLayout_.get());
    if (RowRecord* entry = recordFor(row)) {
        entry->action = at;
        entry->actionPressed = pressed ? 1 : 0;
    }
}

bool ListRowRenderer::onPress(std::int32_t row, UIEvent& event) {
    if (!active_) return false;
    pressPoint_ = event.position();
    pressedRow_ = row;
    const RowRecord* known = record(row);
    pressedInIcon_ = known && known->icon.contains(pressPoint_) ? 1 : 0;
    bool onAction = false;
    if (known && known->action.contains(pressPoint_)) {
        records_[static_cast<std::uint32_t>(row - firstCachedRow_)].actionPressed = 1;
        actionPressedRow_ = row;
        onAction = true;
    }
    // A press on the icon or the button is the renderer's; the row stays unselected.
    return pressedInIcon_ || onAction;
}

bool ListRowRenderer::onRelease(std::int32_t, UIEvent&) {
    if (!active_) return false;
    pressedInIcon_ = 0;
    pressedRow_ = -1;
    actionPressedRow_ = -1;
    for (std::uint32_t i = 0; i < records_.size(); ++i) records_[i].actionPressed = 0;
    return false;
}

void ListRowRenderer::runAction(std::int32_t row) {
    if (row < 0 || row >= adapter_.count()) return;
    if (row == editingRow_) {
        if (confirmDelete(row)) deleteRow(row);
        editingRow_ = -1;
        return;
    }
    if (editAllowed_) editRow(row);
}

bool ListRowRenderer::onClick(std::int32_t row, UIEvent& event) {
    if (!active_) return false;
    const RowRecord* known = record(row);
    const graphics::Point at = event.position();
    if (known && known->action.contains(at)) {
        onRowAction(row);
        return true;
    }
    if (style_ == Style::kStateIcons && known && known->icon.contains(at)) {
        editingRow_ = row;
        return true;
    }
    if (editingRow_ != -1) {
        // The tap only ends editing; it does not open the row.
        editingRow_ = -1;
        return true;
    }
    return false;
}

bool ListRowRenderer::onKey(std::int32_t row, UIEvent& event) {
    if (!active_) return false;
    const std::int32_t code = static_cast<std::int32_t>(event.key >> 8);
    if (code == ListView::kKeyRight && mode_ != kModeActions) {
        mode_ = kModeActions;
        return true;
    }
    if (code == ListView::kKeyLeft && mode_ == kModeActions) {
        mode_ = kModePlain;
        return true;
    }
    if (mode_ == kModeActions && (code == ListView::kKeyActivate || code == SimpleListView::kKeyEnter)) {
        runAction(row);
        return true;
    }
    return false;
}

// --- ListRowRendererEx ----------------------------------------------------------------------

bool ListRowRendererEx::onPress(std::int32_t row, UIEvent& event) {
    // The base forgets its pressed row at the release, before the click.
    if (isActive()) pressedRow_ = row;
    return ListRowRenderer::onPress(row, event);
}

void ListRowRendererEx::onRowAction(std::int32_t row) {
    if (row != pressedRow_)
        selectRow(row);
    else
        runAction(row);
    pressedRow_ = -1;
}

void ListRowRendererEx::selectRow(std::int32_t row) {
    if (row >= 0 && row < adapter().count()) adapter().setSelectedRow(row);
}

}  // namespace ui
