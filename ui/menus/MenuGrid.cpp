#include "ui/menus/MenuGrid.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/dialogs/DialogServices.h"

namespace ui {

namespace {

namespace img = graphics::img;

// Whether the image exists in the skin: a missing icon is measured and
// drawn with the plain button background.
bool resolves(const graphics::ImageSpec& image) {
    graphics::ImageCache* cache = Toolkit::imageCache();
    if (!cache) return false;
    const graphics::Point size = cache->imageSize(image);
    return size.x > 0 && size.y > 0;
}

void drawSkinText(graphics::Canvas& canvas, const Rect& rect, const os::String& text, std::int32_t fontIndex,
                  const graphics::Picture& picture, std::uint32_t flags) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(fontIndex) : nullptr;
    if (!font || text.isEmpty()) return;
    graphics::TextLayout drawer;
    drawer.drawOnCanvas(canvas, rect, *font, picture.colours[0], picture.colours[2], picture.colours[1],
                        graphics::TextRange(text), flags);
}

}  // namespace

// --- MenuGrid --------------------------------------------------------------------------

MenuGrid::MenuGrid(const std::uint8_t* style, const std::uint32_t* firstColour,
                   const std::uint32_t* secondColour, std::int32_t titleFont, std::int32_t itemFont)
    : Widget(nullptr, kFillBoth),
      titleFont_(titleFont),
      itemFont_(itemFont),
      style_(style ? *style : 0),
      firstColour_(firstColour ? *firstColour : 0),
      secondColour_(secondColour ? *secondColour : 0) {}

MenuGrid::~MenuGrid() {
    if (pageStore_) pageStore_->firstIndex = firstIndex_;
    items_.deleteAll();
    delete nextItem_;
    delete previousItem_;
    pageButtons_.clear();
    // Title buttons that were never placed belong to the grid still.
    if (backButton_ && !backButton_->parent()) delete backButton_;
    if (rightButton_ && !rightButton_->parent()) delete rightButton_;
}

MenuItem* MenuGrid::makePagingItem(const os::String& caption, const graphics::ImageSpec& icon,
                                   const graphics::ImageSpec& pressedIcon, std::uint16_t commandId) {
    auto* item = new MenuItem;
    item->caption = caption;
    item->icon = icon;
    item->pressedIcon = pressedIcon;
    // The paging cells are never disabled; their icon stands in.
    item->disabledIcon = icon;
    item->commandId = commandId;
    return item;
}

void MenuGrid::addItem(const os::String& caption, const graphics::ImageSpec& icon,
                       const graphics::ImageSpec& pressedIcon, const graphics::ImageSpec& disabledIcon,
                       std::uint16_t commandId, bool disabled) {
    auto* item = new MenuItem;
    item->caption = caption;
    item->icon = icon;
    item->pressedIcon = pressedIcon;
    item->disabledIcon = disabledIcon;
    item->commandId = commandId;
    item->disabled = disabled ? 1 : 0;
    if (!items_.pushBack(item)) delete item;
}

bool MenuGrid::focusCurrent() {
    if (focusCell_ < 0 || focusCell_ >= static_cast<std::int32_t>(pageButtons_.count())) return false;
    focusRememberedCell();
    return true;
}

void MenuGrid::setPageStore(MenuPageStore* store) {
    pageStore_ = store;
    if (store) firstIndex_ = store->firstIndex;
}

void MenuGrid::layout() {
    createControls();
    if (items_.size() > 0) itemHeight_ = measureItem(*items_[0], false).height;
    placeTitleButtons();
    if (items_.size() > 0) {
        fillPage();
    } else {
        pageButtons_.clear();
    }
    arrangeGrid();
    Widget::layout();
}

std::int32_t MenuGrid::widestItem(bool compact) {
    std::int32_t widest = 1;
    for (MenuItem* item : items_) widest = std::max(widest, measureItem(*item, compact).width);
    return widest;
}

Size MenuGrid::measureItem(const MenuItem& item, bool compact) {
    const graphics::ImageSpec& face = resolves(item.icon) ? item.icon : buttonImage();
    return ImageButton::measure(face, item.caption, itemFont_, compact, 0, nullptr);
}

graphics::Picture MenuGrid::pictureOf(const graphics::ImageSpec& image) {
    graphics::Picture picture(1, 1);
    if (graphics::ImageCache* cache = Toolkit::imageCache()) setPictureImage(*cache, picture, image);
    return picture;
}

Size MenuGrid::screenSize() const {
    const Widget* top = root();
    if (top != this && top->width() > 0 && top->height() > 0) return top->size();
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) {
        const app::ScreenSize screen = application->screenSize();
        return {screen.width, screen.height};
    }
    return size();
}

bool MenuGrid::hasPreviousPage(std::int32_t) { return firstIndex_ > 0; }

bool MenuGrid::hasNextPage(std::int32_t capacity, bool hasPrevious) {
    return capacity < (hasPrevious ? 1 : 0) + static_cast<std::int32_t>(items_.size()) - firstIndex_;
}

void MenuGrid::appendPageButton(ImageButton* button) {
    // Out of memory the page goes without the button.
    if (!pageButtons_.append(button)) delete button;
}

std::int32_t MenuGrid::pageButtonIndex(const Widget* widget) const {
    if (!widget) return -1;
    for (std::uint32_t i = 0; i < pageButtons_.count(); ++i)
        if (pageButtons_[i] == widget) return static_cast<std::int32_t>(i);
    return -1;
}

void MenuGrid::fillPage() {
    const std::int32_t n = static_cast<std::int32_t>(items_.size());
    if (pageButtons_.count() > 0) focusCell_ = pageButtonIndex(focusedWidget());
    // A page store may hold the index of a longer list of other times.
    if (firstIndex_ < 0 || firstIndex_ >= n) firstIndex_ = 0;

    std::int32_t k = pageCapacity();
    bool previousPending = hasPreviousPage(k);
    bool nextPending = hasNextPage(k, previousPending);
    if (!previousPending && !nextPending && k >= n) firstIndex_ = 0;

    pageButtons_.clear();
    appendPageButton(createItemButton(*items_[firstIndex_]));
    // A paging cell takes the place of an item, whose index then starts the
    // next page.
    std::int32_t i = firstIndex_ + 1;
    for (; i < n && --k > 0; ++i) {
        if (k == 2 && previousPending && nextPending) {
            appendPageButton(createItemButton(*previousItem_));
            previousPending = false;
        } else if (k == 1 && nextPending) {
            appendPageButton(createItemButton(*nextItem_));
            nextPending = false;
        } else if (k == 1 && previousPending) {
            appendPageButton(createItemButton(*previousItem_));
            previousPending = false;
        } else {
            appendPageButton(createItemButton(*items_[i]));
        }
    }
    if (previousPending && k > 0) {
        appendPageButton(createItemButton(*previousItem_));
        --k;
    }
    if (nextPending && k > 0) appendPageButton(createItemButton(*nextItem_));
    focusRememberedCell();
}

void MenuGrid::focusRememberedCell() {
    if (focusCell_ < 0 || focusCell_ >= static_cast<std::int32_t>(pageButtons_.count())) return;
    setFocus(pageButtons_[static_cast<std::uint32_t>(focusCell_)]);
}

void MenuGrid::nextPage(bool redraw) {
    for (std::uint32_t i = 0; i < pageButtons_.count(); ++i) {
        const std::uint16_t id = pageButtons_[i]->commandId();
        if (id != kNextId && id != kPreviousId) ++firstIndex_;
    }
    focusCell_ = 0;
    if (firstIndex_ >= static_cast<std::int32_t>(items_.size())) firstIndex_ = 0;
    focusCurrent();
    if (redraw) refresh();
}

void MenuGrid::previousPage(bool redraw) {
    // A page store may leave an index behind with no items to page through.
    if (items_.size() == 0) {
        firstIndex_ = 0;
        focusCell_ = -1;
        if (redraw) refresh();
        return;
    }
    const std::int32_t k = pageCapacity();
    focusCell_ = k - 1;
    const std::int32_t d = firstIndex_ - (k - 1);
    firstIndex_ = d > 0 ? d + 1 : 0;
    focusCurrent();
    if (redraw) refresh();
}

void MenuGrid::refresh() {
    layout();
    DialogServices::requestUpdate();
}

ImageButton* MenuGrid::createItemButton(const MenuItem& item) {
    ImageButton* button;
    if (!item.description.isEmpty()) {
        button = new MenuDescriptionButton(nullptr, item.caption, buttonImage(), &buttonPressedImage(),
                                           &buttonDisabledImage(), item.icon, &item.pressedIcon,
                                           &item.disabledIcon, itemFont_, item.description);
    } else if (!item.badge.isEmpty()) {
        auto* badged = new MenuBadgeButton(nullptr, item.caption, buttonImage(), &buttonPressedImage(),
                                           &buttonDisabledImage(), item.icon, &item.pressedIcon,
                                           &item.disabledIcon, itemFont_);
        badged->setBadge(item.badge, kBadgeFont);
        button = badged;
    } else {
        button = createButtonWithIcons(nullptr, item.caption, buttonImage(), &buttonPressedImage(),
                                       &buttonDisabledImage(), item.icon, &item.pressedIcon,
                                       &item.disabledIcon, itemFont_);
    }
    button->setFlags(kFillBoth);
    button->setCommandId(item.commandId);
    button->setDisabled(item.disabled != 0);
    return button;
}

void MenuGrid::handleEvent(UIEvent& event) {
    Widget::handleEvent(event);
    if (event.handled) {
        const std::uint32_t count = event.commands.size();
        if (count > 0 && event.commands[count - 1]->id == ClickableImage::kClickCommand)
            onButtonClicked(reinterpret_cast<Widget*>(event.commands[count - 1]->value), event);
        return;
    }
    const std::uint8_t code = static_cast<std::uint8_t>(event.key >> 8);
    if (event.type == UIEvent::kKey && code >= kFirstArrowKey && code <= kLastArrowKey) event.handled = 1;
}

void MenuGrid::onButtonClicked(Widget* button, UIEvent& event) {
    const std::int32_t index = pageButtonIndex(button);
    if (index < 0) return;
    ImageButton* pressed = pageButtons_[static_cast<std::uint32_t>(index)];
    const std::uint16_t id = pressed->commandId();
    if (id == kNextId) {
        nextPage(false);
        event.postCommand(new MenuCommand(MenuCommand::kPageChanged, this, 0));
    } else if (id == kPreviousId) {
        previousPage(false);
        event.postCommand(new MenuCommand(MenuCommand::kPageChanged, this, 0));
    } else if (!pressed->isDisabled()) {
        event.postCommand(new MenuCommand(MenuCommand::kChosen, this, id));
    }
}

ImageButton* MenuGrid::backButton(std::uint16_t commandId) {
    backCommand_ = commandId;
    if (!backButton_) {
        backButton_ = new ImageButton(nullptr, os::tr(u"Back"), img::kTmBack, &img::kTmBackP, &img::kTmBackD,
                                      kTitleButtonFont);
    }
    return backButton_;
}

ImageButton* MenuGrid::exitButton(std::uint16_t commandId, bool exit) {
    if (!rightButton_) {
        if (exit) {
            rightButton_ = new WideTouchButton(nullptr, os::tr(u"Exit"), img::kTmExitRightProgram,
                                               &img::kTmExitRightProgramP, kTitleButtonFont);
        } else {
            rightButton_ =
                new WideTouchButton(nullptr, os::tr(u"Map"), img::kTmMap, &img::kTmMapP, kTitleButtonFont);
        }
        rightCommand_ = commandId;
    }
    return rightButton_;
}

void MenuGrid::setItemDisabled(std::uint16_t commandId, bool disabled) {
    for (std::uint32_t i = 0; i < pageButtons_.count(); ++i)
        if (pageButtons_[i]->commandId() == commandId) pageButtons_[i]->setDisabled(disabled);
    for (MenuItem* item : items_)
        if (item->commandId == commandId) item->disabled = disabled ? 1 : 0;
}

void MenuGrid::setItemBadge(std::uint16_t commandId, const os::String& text) {
    for (MenuItem* item : items_)
        if (item->commandId == commandId) item->badge = text;
}

void MenuGrid::clearItems() {
    // The page buttons point at their item's icons and stay in the tree until
    // the next layout: they go before the items do.
    for (std::uint32_t i = 0; i < pageButtons_.count(); ++i) delete pageButtons_[i];
    pageButtons_.clear();
    items_.deleteAll();
    // The page stays: a menu that refills its items shows the same page
    // again, and the next fill takes an index the new items do not reach
    // back to the first page.
    focusCell_ = -1;
}

void MenuGrid::keepTallestItem(const graphics::ImageSpec& icon, const os::String& caption) {
    itemHeight_ =
        std::max(itemHeight_, ImageButton::measure(icon, caption, itemFont_, false, 0, nullptr).height);
}

// --- MenuDescriptionButton ---------------------------------------------------------------

MenuDescriptionButton::MenuDescriptionButton(
    Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
    const graphics::ImageSpec* pressedImage, const graphics::ImageSpec* disabledImage,
    const graphics::ImageSpec& icon, const graphics::ImageSpec* pressedIcon,
    const graphics::ImageSpec* disabledIcon, std::int32_t fontIndex, const os::String& description)
    : OverlayButton(parent, caption, image, pressedImage, disabledImage, icon, pressedIcon, disabledIcon,
                    fontIndex),
      description_(description) {}

void MenuDescriptionButton::paint(graphics::Canvas& canvas) {
    OverlayButton::paint(canvas);
    if (description_.isEmpty()) return;
    graphics::Picture picture;
    facePicture(image_, picture);
    drawSkinText(canvas, Frame::innerRect(picture, bounds(), 0), description_, kDescriptionFont, picture,
                 kDescriptionFlags);
}

// --- MenuBadgeButton ---------------------------------------------------------------------

MenuBadgeButton::MenuBadgeButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                                 const graphics::ImageSpec* pressedImage,
                                 const graphics::ImageSpec* disabledImage, const graphics::ImageSpec& icon,
                                 const graphics::ImageSpec* pressedIcon,
                                 const graphics::ImageSpec* disabledIcon, std::int32_t fontIndex)
    : OverlayButton(parent, caption, image, pressedImage, disabledImage, icon, pressedIcon, disabledIcon,
                    fontIndex) {}

void MenuBadgeButton::setBadge(const os::String& text, std::int32_t fontIndex) {
    badge_ = text;
    badgeFont_ = fontIndex;
}

void MenuBadgeButton::drawIcon(graphics::Canvas& canvas, const Rect& rect, const graphics::Picture& picture,
                               const graphics::ImageSpec& icon) {
    OverlayButton::drawIcon(canvas, rect, picture, icon);
    if (rect.isEmpty() || !rect.overlaps(canvas.getBounds())) return;
    drawSkinText(canvas, rect, badge_, badgeFont_, picture, kBadgeFlags);
}

}  // namespace ui
