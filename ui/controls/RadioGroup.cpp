/*
 * Builds a vertical choice out of framed items and a sliding knob that marks the current one. The
 * group alone decides the selection: select() unmarks the old item, marks the new one and
 * recentres the knob, and taps, drags, item activation and the first layout all end there. Items
 * only turn their kind, focus and selection into a frame image. Pointer input runs from onPress
 * through onDrag to onRelease and then onClick, sharing dragging_, tracking_ and tapConsumed_ so
 * that one gesture does not change the choice twice.
 */
#include "ui/controls/RadioGroup.h"

#include <algorithm>

#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Image.h"
#include "graphics/skin/NamedImages.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace img = graphics::img;

namespace {

// Rows of three kinds, in the order that imageFor() computes: plain, focused and active, selected,
// then both. Reordering the entries breaks that arithmetic.
const graphics::ImageSpec* const kItemImages[12] = {
    &img::kDsRadioFirst,        &img::kDsRadioMiddle,        &img::kDsRadioLast,
    &img::kDsRadioFirstP,       &img::kDsRadioMiddleP,       &img::kDsRadioLastP,
    &img::kDsRadioFirstActive,  &img::kDsRadioMiddleActive,  &img::kDsRadioLastActive,
    &img::kDsRadioFirstActiveP, &img::kDsRadioMiddleActiveP, &img::kDsRadioLastActiveP,
};

TextColors coloursOf(const graphics::Picture& picture) {
    return {picture.colours[0], picture.colours[1], picture.colours[2]};
}

}  // namespace

// --- RadioItem -----------------------------------------------------------------------------

const graphics::ImageSpec& RadioItem::imageFor(std::int32_t kind, bool focusedActive, bool selected) {
    // The clamp keeps the sum inside the twelve entries. A focused, selected last item gives 2 + 3
    // + 6 = 11, the final one.
    const std::int32_t k = std::clamp<std::int32_t>(kind, kFirst, kLast);
    return *kItemImages[k + (focusedActive ? 3 : 0) + (selected ? 6 : 0)];
}

RadioItem::RadioItem(RadioGroup* group, const os::String& text, std::int32_t index, std::int32_t kind)
    : ImageWidget(nullptr, imageFor(kind, false, false), 1, 0), group_(group), index_(index), kind_(kind) {
    setFlags(kFillWidth);
    label_ = new TextLabel(this, text, 0, static_cast<std::int32_t>(Frame::flags(picture_)) | kFillWidth,
                           kFont, 0, true);
    label_->autoHeight = 1;
    updateImage();
}

void RadioItem::updateImage() {
    setImage(imageFor(kind_, focused_ && active_, selected_ != 0));
    // Frames that join without a gap let the knob slide across the options.
    const graphics::Picture& p = picture_;
    // With stateMode 3 the vertical margins come from the first stateLead and stateTrail entries
    // instead of top and bottom. Draggability follows the current frame, so it is worked out again
    // at each image change.
    const std::int32_t top = p.stateMode == 3 ? p.stateLead[0] : p.top;
    const std::int32_t bottom = p.stateMode == 3 ? p.stateTrail[0] : p.bottom;
    draggable_ = (top == 0 || bottom == 0) ? 1 : 0;
    dirty_ = 1;
}

void RadioItem::applyLabelStyle() {
    label_->setColors(coloursOf(picture_));
    label_->setFlags(static_cast<std::int32_t>(Frame::flags(picture_)) | kFillWidth);
}

bool RadioItem::canFocus(Widget* candidate) {
    if (candidate == this) return !isDisabled() && !isHidden();
    return Widget::canFocus(candidate);
}

void RadioItem::setActive(bool active) {
    // Compared before the base call, which may update active_; afterwards the change could no
    // longer be seen.
    const bool changed = (active ? 1 : 0) != active_;
    ImageWidget::setActive(active);
    if (changed) updateImage();
}

void RadioItem::onActivate(UIEvent& event) {
    // The null event keeps select() from posting the command, since the next line posts it.
    // Activating the option that is already current therefore still sends one command.
    group_->select(index_, nullptr);
    event.postCommand(new Command(kChosenCommand, this));
    event.handled = 1;
}

void RadioItem::onFocusOut(UIEvent&) { updateImage(); }

void RadioItem::onFocusIn(UIEvent& event) {
    updateImage();
    ImageWidget::onFocusIn(event);
}

void RadioItem::setSelected(bool selected) {
    selected_ = selected ? 1 : 0;
    updateImage();
}

void RadioItem::setKind(std::int32_t kind) {
    kind_ = kind;
    updateImage();
}

void RadioItem::paint(graphics::Canvas& canvas) {
    // Colours and flags are taken from the picture at paint time, so the label follows whichever
    // frame updateImage() chose last.
    applyLabelStyle();
    ImageWidget::paint(canvas);
}

// --- RadioGroup ----------------------------------------------------------------------------

RadioGroup::RadioGroup(Widget* parent) : GridLayout(parent, 0, 0, kFillWidth) {}

RadioItem* RadioGroup::addItem(const os::String& text) {
    // A lone first item keeps its kind; only from the third item on does the previous last one
    // become a middle one. Three calls give first, middle, last.
    if (items_.size() > 1) items_.back()->setKind(RadioItem::kMiddle);
    const auto index = static_cast<std::int32_t>(items_.size());
    auto* item = new RadioItem(this, text, index, items_.empty() ? RadioItem::kFirst : RadioItem::kLast);
    items_.push_back(item);
    if (!addWidget(item, 0, static_cast<std::uint32_t>(index))) {
        items_.pop_back();
        if (item->parent() == this) removeChild(item);
        delete item;
        return nullptr;
    }
    // setDisabled() reaches only the items present when it is called, so an item added later takes
    // over the group's state here.
    if (isDisabled()) item->setDisabled(true);
    return item;
}

std::int32_t RadioGroup::indexOf(const Widget* widget) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == widget) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t RadioGroup::knobX() const {
    if (items_.empty()) return 0;
    const RadioItem* last = items_.back();
    const graphics::Picture& p = last->picture();
    return last->x() + (p.stateMode == 2 ? p.stateLead[0] : p.left);
}

std::int32_t RadioGroup::knobPosition(std::int32_t index) const {
    // Callers assign the result to knobY_, so a bad index leaves the knob where it is.
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return knobY_;
    const RadioItem* item = items_[static_cast<std::size_t>(index)];
    // Centres the knob on the item: y 40, height 30 and a knob 20 high give 45.
    return item->y() + (item->height() - knobHeight_) / 2;
}

void RadioGroup::select(std::int32_t index, UIEvent* event) {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return;
    noneChosen_ = 0;
    if (index != current_) {
        if (current_ >= 0) items_[static_cast<std::size_t>(current_)]->setSelected(false);
        current_ = index;
        RadioItem* item = items_[static_cast<std::size_t>(index)];
        item->setSelected(true);
        if (event) {
            event->postCommand(new Command(RadioItem::kChosenCommand, item));
            event->handled = 1;
        }
    }
    // Runs for an unchanged index too, which brings a dragged knob back to its option.
    knobY_ = knobPosition(index);
    dirty_ = 1;
}

void RadioGroup::selectNone() {
    if (current_ >= 0) items_[static_cast<std::size_t>(current_)]->setSelected(false);
    current_ = -1;
    noneChosen_ = 1;
    dirty_ = 1;
}

std::int32_t RadioGroup::selectAt(std::int32_t x, std::int32_t y, UIEvent* event) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]->bounds().containsPoint(Point{x, y})) continue;
        const auto index = static_cast<std::int32_t>(i);
        if (index != current_) {
            select(index, event);
            return 1;
        }
        select(index, nullptr);
        return 0;
    }
    return 0;
}

void RadioGroup::setKnobY(std::int32_t y) {
    if (items_.empty()) return;
    const std::int32_t first = knobPosition(0);
    const std::int32_t last = knobPosition(static_cast<std::int32_t>(items_.size()) - 1);
    knobY_ = std::max(first, std::min(y, last));
    dirty_ = 1;
}

void RadioGroup::handleEvent(UIEvent& event) {
    const bool own =
        event.type == UIEvent::kDrag || event.type == UIEvent::kPress || event.type == UIEvent::kRelease;
    if (!own) {
        GridLayout::handleEvent(event);
        return;
    }
    if (filterEvent(event)) return;
    // The knob sits over the options: it sees pointer contact before they do.
    switch (event.type) {
    case UIEvent::kDrag:
        onDrag(event);
        break;
    case UIEvent::kPress:
        onPress(event);
        break;
    default:
        onRelease(event);
        break;
    }
    if (event.handled) {
        event.target = this;
        return;
    }
    // An event already aimed at the group is not offered to the options.
    if (event.target == this) return;
    for (std::uint32_t i = children_.count(); i-- > 0;) {
        // Offering an event may remove children, so the index is checked against the present count
        // again.
        if (i >= children_.count()) continue;
        offerEvent(children_[i], event);
        if (event.handled) break;
    }
}

void RadioGroup::onPress(UIEvent& event) {
    dragging_ = 0;
    if (items_.empty()) return;
    const std::int32_t kx = knobX();
    const Rect knob(kx, knobY_, kx + knobWidth_, knobY_ + knobHeight_);
    // Dragging needs the press on the knob itself, while tracking below accepts any height within
    // the knob's column.
    if (items_.front()->isDraggable() && knob.containsPoint(event.position())) {
        setKnobY(event.y - knobHeight_ / 2);
        dragging_ = 1;
    }
    if (event.x >= kx && event.x <= kx + knobWidth_) {
        event.handled = 1;
        event.target = this;
        tracking_ = 1;
        tapConsumed_ = 0;
        dirty_ = 1;
    }
}

void RadioGroup::onDrag(UIEvent& event) {
    if (!tracking_) return;
    event.handled = 1;
    // Beyond the group's height the drag stays handled but the knob stops following.
    if (dragging_ && event.current.y >= y_ && event.current.y < y_ + height_) {
        setKnobY(event.current.y - knobHeight_ / 2);
    }
}

void RadioGroup::onRelease(UIEvent& event) {
    if (tracking_) dirty_ = 1;
    tracking_ = 0;
    if (!dragging_ || items_.empty()) return;
    // The last pixel of the options' area still lies on the last option.
    const Rect first = items_.front()->bounds();
    const Rect last = items_.back()->bounds();
    // A release outside is pulled to the nearest edge: with the last option ending at y 90, a
    // release at 200 counts as 89.
    const std::int32_t px = std::max(first.x0, std::min(event.x, last.x1 - 1));
    const std::int32_t py = std::max(first.y0, std::min(event.y, last.y1 - 1));
    // A drag that changed the option returns 1, and the click that follows is ignored. Releasing
    // on the same option returns 0, so a plain tap on the knob still reaches onClick().
    tapConsumed_ = static_cast<std::uint8_t>(selectAt(px, py, &event));
    dragging_ = 0;
    event.handled = 1;
}

void RadioGroup::onClick(UIEvent& event) {
    dragging_ = 0;
    if (tapConsumed_) return;
    tapConsumed_ = 1;
    if (items_.size() == 2) {
        // With nothing selected current_ is -1, so the tap picks option 0.
        select(current_ == 0 ? 1 : 0, &event);
    } else {
        selectAt(event.x, event.y, &event);
    }
    if (current_ >= 0) setFocus(items_[static_cast<std::size_t>(current_)]);
}

void RadioGroup::readKnobSize() {
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return;
    const graphics::Point size = cache->naturalSize(img::kDsRadioHandle);
    knobWidth_ = size.x;
    knobHeight_ = size.y;
}

void RadioGroup::layout() {
    GridLayout::layout();
    if (items_.empty()) return;
    // Must follow the grid's layout and precede knobPosition(), which needs both the item's place
    // and the knob's height.
    readKnobSize();
    if (current_ >= 0)
        knobY_ = knobPosition(current_);
    else if (!noneChosen_)
        select(0, nullptr);
}

void RadioGroup::setDisabled(bool disabled) {
    GridLayout::setDisabled(disabled);
    for (RadioItem* item : items_) item->setDisabled(disabled);
}

bool RadioGroup::knobPressedLook() const {
    if (tracking_) return true;
    if (current_ < 0) return false;
    const RadioItem* item = items_[static_cast<std::size_t>(current_)];
    return item->isFocused() && item->isActive();
}

void RadioGroup::draw(graphics::Canvas& canvas) {
    // The grid is drawn first so that the knob lies on top of the options.
    GridLayout::draw(canvas);
    if (items_.empty() || current_ < 0) return;
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return;
    const graphics::ImageSpec& knob = knobPressedLook() ? img::kDsRadioHandleP : img::kDsRadioHandle;
    if (os::RefPtr<graphics::SharedImage> image = cache->get(knob, 1))
        canvas.drawImage(*image, Point{knobX(), knobY_}, 255, 1);
}

}  // namespace ui
