/*
 * Draws tappable list items by swapping skin images in one image widget as events and state
 * changes arrive, and posts a command carrying the item's pointer on a tap. DataListItem supplies
 * the handlers that pick a look and mark the event as taken. ToggleListItem replaces several of
 * them so that its look follows a stored byte. The two button items first let DataListItem handle
 * an event, then rewrite the clicks their inner button posted during it, so the command list must
 * be measured before the event is passed on.
 */
#include "ui/controls/ImageListItems.h"

#include "base/system/Exception.h"
#include "graphics/text/TextLayout.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/GridLayout.h"

namespace ui {

using graphics::ImageSpec;

namespace {

// Lists pass registered skin images; an item without a normal image has nothing to
// show, and one missing a pressed or disabled look keeps the normal one instead of
// following a null pointer.
const ImageSpec kNoImage{};

const ImageSpec* orNone(const ImageSpec* image) { return image ? image : &kNoImage; }

}  // namespace

// --- DataListItem --------------------------------------------------------------------------

DataListItem::DataListItem(Widget* parent, const ImageSpec* normalImage, const ImageSpec* pressedImage,
                           const ImageSpec* disabledImage)
    : ImageWidget(parent, *orNone(normalImage), 1, 1),
      normalImage_(orNone(normalImage)),
      pressedImage_(pressedImage ? pressedImage : normalImage_),
      disabledImage_(disabledImage ? disabledImage : normalImage_) {}

void DataListItem::show(const ImageSpec& image) { setImage(image); }

void DataListItem::setActive(bool active) {
    // A disabled item keeps its disabled look, but the base still records the active state.
    if (!isDisabled()) show(active ? *pressedImage_ : *normalImage_);
    Widget::setActive(active);
}

void DataListItem::setDisabled(bool disabled) {
    // The active state is not consulted: enabling an item goes to the normal look even when it is
    // active.
    show(disabled ? *disabledImage_ : *normalImage_);
    Widget::setDisabled(disabled);
}

bool DataListItem::canFocus(Widget* candidate) {
    if (candidate == this) return !isDisabled() && !isHidden();
    return Widget::canFocus(candidate);
}

void DataListItem::onClick(UIEvent& event) {
    event.postCommand(new Command(kClickCommand, this));
    event.handled = 1;
    event.target = this;
}

void DataListItem::onPress(UIEvent& event) {
    show(*pressedImage_);
    event.handled = 1;
    event.target = this;
}

void DataListItem::onRelease(UIEvent& event) {
    show(*normalImage_);
    event.handled = 1;
    event.target = this;
}

// Leaves handled and target untouched, unlike press and release.
void DataListItem::onFocusOut(UIEvent&) { show(*normalImage_); }

void DataListItem::onFocusIn(UIEvent& event) {
    show(*pressedImage_);
    Widget::onFocusIn(event);
}

// --- ToggleListItem ------------------------------------------------------------------------

ToggleListItem::ToggleListItem(Widget* parent, const ImageSpec* normalImage, const ImageSpec* pressedImage)
    : DataListItem(parent, normalImage, pressedImage, normalImage) {}

// The normal image is passed again as the disabled look, so a disabled item looks like an
// untoggled one.
ToggleListItem::ToggleListItem(Widget* parent, const ImageSpec* normalImage, const ImageSpec* pressedImage,
                               const ImageSpec* icon, const os::String& caption)
    : DataListItem(parent, normalImage, pressedImage, normalImage), icon_(icon), caption_(caption) {}

void ToggleListItem::setToggled(bool toggled) {
    // Stored before the image is swapped, so isToggled() gives the new state even when show()
    // throws.
    toggled_ = toggled ? 1 : 0;
    try {
        show(toggled ? *pressedImage_ : *normalImage_);
    } catch (const os::Exception&) {
        // The byte is what the owner reads; a look that cannot be had stays as it was.
    }
}

void ToggleListItem::onClick(UIEvent& event) {
    // The base handler is not called, so a tap posts kToggledCommand alone and no kClickCommand.
    setToggled(true);
    event.postCommand(new Command(kToggledCommand, this));
    event.handled = 1;
    event.target = this;
}

// Taken without a look change; the base's release handler would put the normal image on a toggled
// item.
void ToggleListItem::onPress(UIEvent& event) {
    event.handled = 1;
    event.target = this;
}

void ToggleListItem::onRelease(UIEvent& event) {
    event.handled = 1;
    event.target = this;
}

// Focus in is inherited and shows the pressed look, so an untoggled item has to be set back here.
void ToggleListItem::onFocusOut(UIEvent&) { setToggled(toggled_ != 0); }

void ToggleListItem::paint(graphics::Canvas& canvas) {
    ImageWidget::paint(canvas);
    const Rect rect = bounds();
    if (icon_) {
        // Without an image cache the icon is skipped, while the image and caption are still
        // painted. A picture with several states places the icon by state 1, a single one by state
        // 0.
        if (graphics::ImageCache* cache = Toolkit::imageCache())
            Frame::drawContent(*cache, canvas, rect, picture_, *icon_, picture_.stateCount > 1 ? 1 : 0);
    }
    if (!caption_.isEmpty()) Frame::drawText(canvas, rect, picture_, caption_, kCaptionFont, nullptr);
}

// --- CompoundButton ------------------------------------------------------------------------

CompoundButton::CompoundButton(Widget* parent, const os::String& caption, const ImageSpec* itemImage,
                               const ImageSpec* pressedItemImage, const ImageSpec& buttonImage,
                               const ImageSpec* pressedButtonImage, std::int32_t fontIndex)
    : DataListItem(parent, itemImage, pressedItemImage, itemImage),
      grid_(new GridLayout(this, 0, 0, kFillWidth)),
      button_(new ImageButton(grid_, caption, buttonImage, pressedButtonImage, fontIndex)) {
    // Both are the grid's children already, so a refused cell still leaves them owned.
    grid_->addWidget(button_, 1, 0);
    // The empty widget takes the spare width, which leaves the button at the left at its own size.
    grid_->addWidget(new Widget(grid_, kFillWidth), 2, 0);
}

namespace {

// A tap lands on the inner button, which posts the click with itself as
// sender; the item's owner knows only the item, so the click that the
// button posted during this event is handed on as the item's.
void claimButtonClicks(UIEvent& event, std::uint32_t firstNew, const Widget* button, const Widget* item) {
    const auto sender = reinterpret_cast<std::intptr_t>(button);
    // Commands queued earlier are left alone: with one before the event and two after it, only
    // index 1 is examined.
    for (std::uint32_t i = firstNew; i < event.commands.size(); ++i) {
        Command* command = event.commands[i];
        if (command->id == ClickableImage::kClickCommand && command->value == sender)
            command->value = reinterpret_cast<std::intptr_t>(item);
    }
}

}  // namespace

void CompoundButton::handleEvent(UIEvent& event) {
    // Taken before the base handles the event, or the button's new click would count as an old
    // one.
    const std::uint32_t before = event.commands.size();
    DataListItem::handleEvent(event);
    claimButtonClicks(event, before, button_, this);
}

void CompoundButton::setDisabled(bool disabled) {
    DataListItem::setDisabled(disabled);
    // Reads the state back from the item, so the button follows what the base accepted.
    button_->setDisabled(isDisabled());
}

// --- WideCompoundButton --------------------------------------------------------------------

void WideCompoundButton::handleEvent(UIEvent& event) {
    const std::uint32_t before = event.commands.size();
    DataListItem::handleEvent(event);
    claimButtonClicks(event, before, button_, this);
}

// The grid is the parent of the other three widgets, so grid_ must stay declared ahead of them in
// the class.
WideCompoundButton::WideCompoundButton(Widget* parent, const os::String& caption, const ImageSpec* itemImage,
                                       const ImageSpec* pressedItemImage, const ImageSpec& buttonImage,
                                       const ImageSpec* pressedButtonImage, std::int32_t fontIndex)
    : DataListItem(parent, itemImage, pressedItemImage, itemImage),
      grid_(new GridLayout(this, 0, 0, kFillWidth)),
      leftFiller_(new Widget(grid_, kFillWidth)),
      button_(new ImageButton(grid_, caption, buttonImage, pressedButtonImage, fontIndex)),
      rightFiller_(new Widget(grid_, kFillWidth)) {
    // Captions of bar buttons wrap onto at most two lines.
    button_->setTextLayout(new graphics::TextLayout(2));
    grid_->addWidget(leftFiller_, 0, 0);
    grid_->addWidget(button_, 1, 0);
    grid_->addWidget(rightFiller_, 2, 0);
}

Size WideCompoundButton::measure(bool fit, std::int32_t width) {
    Size size = button_->invoke(fit, width);
    // With margins of 3 at each side and 2 above and below, a 40 x 12 button gives 46 x 16.
    size.width += picture_.left + picture_.right;
    size.height += picture_.top + picture_.bottom;
    return size;
}

void WideCompoundButton::fitWidth(std::int32_t availableWidth) {
    const Size natural = measure(false, 0);
    // Both divisions round down: a width of 100 gives 75, then 37, so a natural width of 37 stays
    // wide and 38 turns compact.
    setCompact(natural.width > (availableWidth * 3 / 4) / 2);
}

void WideCompoundButton::setCompact(bool compact) {
    const std::uint8_t value = compact ? 1 : 0;
    // A new item is wide with compact_ at 0, so the first setCompact(false) also ends here.
    if (value == compact_) return;
    compact_ = value;
    // Either the fillers or the button take the spare width, never both.
    const std::int32_t fillerFlags = compact ? 0 : kFillWidth;
    leftFiller_->setFlags(fillerFlags);
    rightFiller_->setFlags(fillerFlags);
    button_->setFlags(compact ? kFillWidth : 0);
}

}  // namespace ui
