/*
 * Builds a centred popup from an outer grid of filler, header, body and filler, with the page's
 * buttons and Cancel listed in the body. The constructor makes the frame once, createControls adds
 * Cancel and the paging items, and arrangeGrid builds a new list and sizes all the parts.
 * pageCapacity and arrangeGrid both measure through headerHeight and cancelHeight, so the number
 * of items that fit agrees with the size that is laid out. Until createControls has run, cancel_
 * is null and the layout leaves no room for it.
 */
#include "ui/menus/PagedMenuGrid.h"

#include <algorithm>

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace {

namespace img = graphics::img;

TextColors frameTextColours(const graphics::Picture& frame) {
    TextColors colours;
    colours.text = frame.colours[0];
    return colours;
}

}  // namespace

PagedMenuGrid::PagedMenuGrid(std::uint16_t cancelCommand, const std::uint8_t* style,
                             const std::uint32_t* firstColour, const std::uint32_t* secondColour,
                             std::int32_t titleFont, std::int32_t itemFont)
    : MenuGrid(style, firstColour, secondColour, titleFont, itemFont) {
    // Kept in the base's field until createControls gives it to the Cancel button; onButtonClicked
    // posts the same id.
    rightCommand_ = cancelCommand;
    outerGrid_ = new GridLayout(this, 0, 0, kFillBoth);
    header_ = new ImageWidget(nullptr, img::kPopupHeader, 0, 1);
    titleLabel_ =
        new TextLabel(header_, os::String(), 0, kFillWidth, titleFont, header_->picture().colours[0], true);
    titleLabel_->autoHeight = 1;
    titleLabel_->shorten = 1;
    body_ = new ImageWidget(nullptr, img::kPopupBody, 0, 1);
    topFiller_ = new Widget(nullptr, kFillWidth);
    bottomFiller_ = new Widget(nullptr, kFillWidth);
    // The fillers span all three columns in rows 0 and 3, while header and body share column 1, so
    // the popup has a free column on either side.
    outerGrid_->addWidget(topFiller_, 0, 0, 3, 1);
    outerGrid_->addWidget(header_, 1, 1);
    outerGrid_->addWidget(body_, 1, 2);
    outerGrid_->addWidget(bottomFiller_, 0, 3, 3, 1);
}

bool PagedMenuGrid::canFocus(Widget* candidate) {
    // Cancel answers for itself; other widgets go straight to Widget's rule, not through
    // MenuGrid's.
    if (candidate && candidate == cancel_) return cancel_->canFocus(candidate);
    return Widget::canFocus(candidate);
}

bool PagedMenuGrid::focusCurrent() {
    // The base gets the first try, so Cancel takes the focus only when the base could not place
    // it.
    if (MenuGrid::focusCurrent()) return true;
    return cancel_ && setFocus(cancel_);
}

void PagedMenuGrid::addItem(const os::String& caption, const graphics::ImageSpec& icon,
                            const graphics::ImageSpec& pressedIcon, const graphics::ImageSpec& disabledIcon,
                            std::uint16_t commandId, bool disabled) {
    MenuGrid::addItem(caption, icon, pressedIcon, disabledIcon, commandId, disabled);
    keepTallestItem(icon, caption);
}

void PagedMenuGrid::setTitle(const os::String& text) { titleLabel_->setText(text); }

void PagedMenuGrid::restyle() { titleLabel_->setColors(frameTextColours(header_->picture())); }

// Separate from the constructor because the image and icon getters are virtual: during
// construction an override in a derived class would not be reached.
void PagedMenuGrid::createControls() {
    // A non-null cancel_ marks the controls as made, so a second call neither duplicates Cancel
    // nor replaces the paging items.
    if (cancel_) return;
    cancel_ = createButton(nullptr, os::tr(u"Cancel"), cancelImage(), &cancelPressedImage(), cancelIcon(),
                           &cancelPressedIcon(), itemFont_);
    cancel_->setFlags(kFillBoth);
    cancel_->setCommandId(rightCommand_);
    // Frees paging items made earlier before their pointers are overwritten; deleting null does
    // nothing.
    delete nextItem_;
    delete previousItem_;
    nextItem_ = makePagingItem(os::tr(u"Next"), nextIcon(), nextPressedIcon(), kNextId);
    previousItem_ = makePagingItem(os::tr(u"Previous"), img::kPmPrev, img::kPmPrevP, kPreviousId);
}

void PagedMenuGrid::onButtonClicked(Widget* button, UIEvent& event) {
    if (button && button == cancel_) {
        event.postCommand(new MenuCommand(MenuCommand::kChosen, this, rightCommand_));
        return;
    }
    MenuGrid::onButtonClicked(button, event);
}

std::int32_t PagedMenuGrid::headerHeight() {
    const graphics::Picture frame = pictureOf(img::kPopupHeader);
    // The label is laid out first so that its height matches the current text. With a natural
    // frame height of 40, a label of 30 and borders of 8 and 8, the result is 46.
    titleLabel_->layout();
    return std::max(frame.naturalHeight, titleLabel_->height() + frame.top + frame.bottom);
}

std::int32_t PagedMenuGrid::cancelHeight() { return cancel_ ? cancel_->invoke(false, 0).height : 0; }

std::int32_t PagedMenuGrid::pageCapacity() {
    const graphics::Picture body = pictureOf(img::kPopupBody);
    // Example: a screen of 480, header 46, borders 6 and 6 and Cancel 40 leave 382; items 40 high
    // then give 9 to a page.
    const std::int32_t room = screenSize().height - headerHeight() - body.top - body.bottom - cancelHeight();
    return room / itemHeightForDivision();
}

bool PagedMenuGrid::hasPreviousPage(std::int32_t) { return false; }

// Compares with the whole item count, not with the items still to come, so the answer is the same
// on the last page: with a capacity of 9, 20 items have a next page and 9 do not.
bool PagedMenuGrid::hasNextPage(std::int32_t capacity, bool) {
    return capacity < static_cast<std::int32_t>(items_.size());
}

void PagedMenuGrid::arrangeGrid() {
    // Read before the rebuild, because the list holding Cancel is replaced and focusRememberedCell
    // runs afterwards; the last line gives the focus back.
    const bool cancelFocused = cancel_ && focusedWidget() == cancel_;
    const graphics::Picture body = pictureOf(img::kPopupBody);
    const graphics::Picture header = pictureOf(img::kPopupHeader);
    Rect title;
    titleLabel_->measure(title, true);
    const std::int32_t headerH = headerHeight();
    const Size screen = screenSize();

    const std::int32_t itemsWidth = body.left + body.right + widestItem(false);
    const std::int32_t titleWidth = header.left + header.right + title.width();
    std::int32_t width = std::max(itemsWidth, titleWidth);
    // On a screen 720 wide, content that wants 600 is cut to 480; the lower bound of 1 keeps the
    // size positive.
    width = std::max(std::min(width, 2 * screen.width / 3), 1);

    const std::int32_t innerWidth = std::max(width - body.left - body.right, 1);
    std::int32_t buttonsHeight = 0;
    for (std::uint32_t i = 0; i < pageButtons_.count(); ++i) {
        ImageButton* button = pageButtons_[i];
        button->setSize(Size{innerWidth, button->invoke(false, 0).height});
        buttonsHeight += button->height();
    }
    const std::int32_t total = std::max(body.top + body.bottom + cancelHeight() + headerH + buttonsHeight, 1);

    auto* list = new GridLayout(nullptr, 0, 0, kFillBoth);
    list->frozen = 1;
    width_ = screen.width;
    height_ = screen.height;
    for (std::uint32_t i = 0; i < pageButtons_.count(); ++i) {
        ImageButton* button = pageButtons_[i];
        button->setFlags(cancel_ ? kFillWidth : kFillBoth);
        // A button the grid cannot place is still added as a child, so it stays in the widget
        // tree.
        if (!list->addWidget(button, 0, i)) list->addChild(button);
    }
    if (cancel_) {
        cancel_->setSize(Size{innerWidth, cancelHeight()});
        cancel_->setFlags(kFillWidth);
        if (!list->addWidget(cancel_, 0, pageButtons_.count())) list->addChild(cancel_);
    }
    // A total of 300 on a screen of 480 gives 90 above and below; a popup taller than the screen
    // gets no filler.
    const std::int32_t filler = std::max((screen.height - total) / 2, 0);
    topFiller_->setSize(Size{1, filler});
    bottomFiller_->setSize(Size{1, filler});

    list->frozen = 0;
    // The order matters: the buttons and Cancel are already in the new list when the old one is
    // deleted.
    delete listGrid_;
    listGrid_ = list;
    body_->addChild(list);

    header_->setSize(Size{width, headerH});
    // The body holds what is below the header, so header and body together
    // are the total height and the fillers centre them.
    body_->setSize(Size{width, std::max(total - headerH, 1)});
    setFlags(kFillWidth);
    focusRememberedCell();
    if (cancelFocused) setFocus(cancel_);
}

const graphics::ImageSpec& PagedMenuGrid::buttonImage() { return img::kSmPopupMenuButton; }
const graphics::ImageSpec& PagedMenuGrid::buttonPressedImage() { return img::kSmPopupMenuButtonP; }
const graphics::ImageSpec& PagedMenuGrid::buttonDisabledImage() { return img::kSmPopupMenuButtonD; }
const graphics::ImageSpec& PagedMenuGrid::cancelImage() { return img::kSmPopupMenuButtonLast; }
const graphics::ImageSpec& PagedMenuGrid::cancelPressedImage() { return img::kSmPopupMenuButtonLastP; }
const graphics::ImageSpec& PagedMenuGrid::cancelIcon() { return img::kPmCloseMenu; }
const graphics::ImageSpec& PagedMenuGrid::cancelPressedIcon() { return img::kPmCloseMenuP; }
// createControls asks this getter for the Next icon, so a derived popup can change it; the
// Previous icon is fixed there.
const graphics::ImageSpec& PagedMenuGrid::nextIcon() { return img::kPmNext; }
const graphics::ImageSpec& PagedMenuGrid::nextPressedIcon() { return img::kPmNextP; }

}  // namespace ui
