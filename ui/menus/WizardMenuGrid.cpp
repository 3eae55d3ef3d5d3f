/*
 * Lays out a menu page as a title band, with optional buttons left and right, above a scroll area
 * that holds a grid of item buttons. pageCapacity chooses the rows, the compact mode and, for a
 * scrolling menu, the content height; arrangeGrid then uses those results to build a new item
 * grid, so it relies on pageCapacity having run. placeTitleButtons comes before both, because the
 * height of the title band decides how much room the items get. The scroll position lives in the
 * page store, which is either the caller's or the menu's own.
 */
#include "ui/menus/WizardMenuGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "ui/core/Frame.h"
#include "ui/core/SkinMetrics.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace ui {

namespace {

namespace img = graphics::img;

// Columns of the title bar. The label goes into the middle one at construction, which leaves the
// outer two for buttons or their placeholders.
constexpr std::int32_t kTitleBarLeft = 0;
constexpr std::int32_t kTitleBarTitle = 1;
constexpr std::int32_t kTitleBarRight = 2;

TextColors frameTextColours(const graphics::Picture& frame) {
    TextColors colours;
    colours.text = frame.colours[0];
    return colours;
}

}  // namespace

WizardMenuGrid::WizardMenuGrid(bool scrolling, MenuPageStore* store, std::int32_t submenu,
                               const std::uint8_t* style, const std::uint32_t* firstColour,
                               const std::uint32_t* secondColour, std::int32_t titleFont,
                               std::int32_t itemFont, std::int32_t number, const std::uint32_t* colour)
    : MenuGrid(style, firstColour, secondColour, titleFont, itemFont),
      scrolling_(scrolling ? 1 : 0),
      number_(number),
      colour_(colour ? *colour : 0),
      submenu_(submenu) {
    nextItem_ = makePagingItem(os::tr(u"Next"), img::kSmNext, img::kSmNextP, kNextId);
    previousItem_ = makePagingItem(os::tr(u"Previous"), img::kSmPrev, img::kSmPrevP, kPreviousId);
    // Without a caller's store the menu falls back on its own, so saving and restoring the scroll
    // position still has a place to work with.
    setPageStore(store ? store : &ownStore_);
    // Created before the other children so that it is drawn beneath them; the pointer is not kept,
    // and the widget is tied to the menu only as its child.
    new DialogBackground(this, 0);

    titlePanel_ = new TitlePanel(nullptr);
    const graphics::Picture& frame = titlePanel_->picture();
    titleLabel_ =
        new TextLabel(nullptr, os::String(), 0, static_cast<std::int32_t>(Frame::flags(frame)) | kFillWidth,
                      titleFont, frame.colours[0], true);
    titleLabel_->shorten = 1;
    titleLabel_->autoHeight = 1;
    titleLabel_->layout();
    titleBarGrid_ = new GridLayout(titlePanel_, 0, 0, kFillWidth);
    titleBarGrid_->addWidget(titleLabel_, kTitleBarTitle, 0);

    scrollView_ = new ScrollView(nullptr, false, false);
    marginBox_ = new PaddingBox(this, skinHorizontalMargin(), 0);
    marginBox_->setFlags(kFillBoth);
    marginBox_->addChild(scrollView_);
    scrollView_->setFlags(kFillBoth);

    // Drawn after the scroll area, so the area's viewport leaves the title
    // band free.
    pageGrid_ = new GridLayout(this, 0, 0, kAlignTop | kFillWidth);
    pageGrid_->addWidget(titlePanel_, 0, 0);
    pageGrid_->addWidget(nullptr, 0, 1);
}

bool WizardMenuGrid::canFocus(Widget* candidate) {
    // The title buttons answer for themselves; other widgets go straight to Widget's rule, not
    // through MenuGrid's.
    if (candidate && candidate == backButton_) return backButton_->canFocus(candidate);
    if (candidate && candidate == rightButton_) return rightButton_->canFocus(candidate);
    return Widget::canFocus(candidate);
}

bool WizardMenuGrid::focusCurrent() {
    // The focus is offered to the items first, then to the right button, then to the back button;
    // false means none of them took it.
    if (MenuGrid::focusCurrent()) return true;
    if (rightButton_ && setFocus(rightButton_)) return true;
    return backButton_ && setFocus(backButton_);
}

void WizardMenuGrid::addItem(const os::String& caption, const graphics::ImageSpec& icon,
                             const graphics::ImageSpec& pressedIcon, const graphics::ImageSpec& disabledIcon,
                             std::uint16_t commandId, bool disabled) {
    MenuGrid::addItem(caption, icon, pressedIcon, disabledIcon, commandId, disabled);
    keepTallestItem(icon, caption);
}

void WizardMenuGrid::setTitle(const os::String& text) {
    titleLabel_->setText(text);
    // The label sets its own height, so new text can change what the title bar has to make room
    // for.
    titleBarGrid_->layout();
}

void WizardMenuGrid::restyle() {
    titlePanel_->setImage(img::kDlgTitle);
    // Read after setImage, so the flags and colours below belong to the picture just set.
    const graphics::Picture& frame = titlePanel_->picture();
    titleLabel_->setFlags(static_cast<std::int32_t>(Frame::flags(frame)) | kFillWidth);
    titleLabel_->setFontIndex(kTitleFont);
    titleLabel_->setColors(frameTextColours(frame));
    layout();
}

void WizardMenuGrid::onButtonClicked(Widget* button, UIEvent& event) {
    if (button && button == backButton_) {
        event.postCommand(new MenuCommand(MenuCommand::kChosen, this, backCommand()));
    } else if (button && button == rightButton_) {
        event.postCommand(new MenuCommand(MenuCommand::kChosen, this, rightCommand_));
    } else {
        MenuGrid::onButtonClicked(button, event);
    }
}

void WizardMenuGrid::placeTitleButtons() {
    // Only the title label is in the bar before the first call. That call fills both outer
    // columns, with empty widgets for missing buttons, so later calls take the other branch.
    if (titleBarGrid_->childCount() <= 1) {
        titleBarGrid_->addWidget(backButton_ ? backButton_ : new Widget(nullptr, 0), kTitleBarLeft, 0);
        titleBarGrid_->addWidget(rightButton_ ? rightButton_ : new Widget(nullptr, 0), kTitleBarRight, 0);
    } else {
        // A button made after the first layout takes its placeholder's place.
        placeLateButton(backButton_, kTitleBarLeft);
        placeLateButton(rightButton_, kTitleBarRight);
    }
    // The title band's height is what the capacity starts from.
    pageGrid_->layout();
    placeChild(pageGrid_, nullptr);
}

void WizardMenuGrid::placeLateButton(ImageButton* button, std::int32_t column) {
    // Nothing to do for a button that does not exist or already sits in the bar, which makes
    // repeated calls harmless.
    if (!button || button->parent() == titleBarGrid_) return;
    // Looked up before the button takes the cell, since afterwards the cell would give the button.
    // The placeholder is deleted only once the button is in; if adding fails, it stays.
    Widget* placeholder = titleBarGrid_->widgetAt(static_cast<std::uint32_t>(column), 0);
    if (!titleBarGrid_->addWidget(button, static_cast<std::uint32_t>(column), 0)) return;
    if (placeholder && placeholder != button) delete placeholder;
}

std::int32_t WizardMenuGrid::availableHeight() const {
    // Until the menu has a width, the parent's height stands in for its own. With neither, the
    // result is negative, and pageCapacity raises the row count to 1.
    const std::int32_t h = width_ > 0 ? height_ : (parent_ ? parent_->height() : 0);
    return h - titlePanel_->height() - skinBottomMargin();
}

double WizardMenuGrid::rowsSetting() const {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    // Zero stands for no setting and makes pageCapacity work out the rows from the item height.
    return skin ? skin->menuRows(submenu_ != 0) : 0.0;
}

std::int32_t WizardMenuGrid::pageCapacity() {
    const std::int32_t n = static_cast<std::int32_t>(items_.size());
    // Cleared on each call, so a menu whose items fit again returns to the normal width.
    compact_ = 0;
    const std::int32_t a = availableHeight();
    // The count comes from the skin file: a value out of any screen's reach
    // (or not a number) must not overflow the row count or the capacity.
    const double setting = rowsSetting();
    const double r = setting > 0 ? std::min(setting, kMaxRows) : 0.0;
    // A setting of 3.5 gives 3 whole rows; the remaining half is used only for the scrolling
    // content height below.
    rows_ = r > 0 ? static_cast<std::int32_t>(r) : a / itemHeightForDivision();
    // A screen lower than one item still shows a row, and the scrolling
    // content height below divides by the row count.
    if (rows_ < 1) rows_ = 1;

    columns_ = columnCount(widestItem(false), a);
    afterColumnCount();
    // The items do not all fit, so the columns are counted again with the compact item width. For
    // example, 3 columns of 2 rows hold 6 cells, too few for 7 items.
    if (cellCount() < n) {
        compact_ = 1;
        columns_ = columnCount(widestItem(true), a);
        afterColumnCount();
    }
    if (!scrolling_) return cellCount();

    // Handled apart because n - 1 would wrap to a huge unsigned number below.
    if (n == 0) {
        contentHeight_ = 0;
        return 0;
    }
    // Rows needed for all items, rounded up: 10 items in 3 columns give 9 / 3 + 1 = 4.
    const std::int32_t m =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(n - 1) / static_cast<std::uint32_t>(columns_)) +
        1;
    if (m > rows_) {
        // Sizes the content so that the set number of rows, fraction included, fills the visible
        // height. With a = 420, a setting of 3.5 and m = 10, the content is 1200, or 120 a row,
        // and half a row shows at the lower edge.
        const double fraction = r > 0 ? r - std::trunc(r) : 0.0;
        contentHeight_ =
            static_cast<std::int32_t>(std::trunc(static_cast<double>(m) * a / (rows_ + fraction)));
    } else {
        contentHeight_ = (m * a) / rows_;
    }
    // One page step covers rows_ whole rows: 1200 * 3 / 10 = 360 in the example above, so the
    // partly visible row is the first one after the step.
    scrollView_->setPageStep((contentHeight_ * rows_) / m);
    return n;
}

std::int32_t WizardMenuGrid::cellCount() const {
    // Multiplied in 64 bits and then clamped, because a large column setting times the rows could
    // overflow 32 bits.
    const std::int64_t cells = static_cast<std::int64_t>(columns_) * rows_;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(cells, 0, INT32_MAX));
}

std::int32_t WizardMenuGrid::columnCount(std::int32_t widest, std::int32_t availableHeight) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t setting = skin ? skin->menuColumns(submenu_ != 0) : 0;
    // A negative count from the skin file would make cells of negative columns.
    if (setting > 0) return setting;

    const std::int32_t n = static_cast<std::int32_t>(items_.size());
    // As many of the widest item as fit side by side: 800 / 180 gives 4. The lower bound of 1 on
    // the divisor prevents a division by zero.
    std::int32_t c = width_ / std::max(widest, 1);
    const std::int32_t d = availableHeight / itemHeightForDivision();
    bool stretchesVertically = false;
    bool stretchesHorizontally = false;
    // One button is enough to set a direction, and the two directions may come from different
    // buttons on the page.
    for (std::uint32_t i = 0; i < pageButtons_.count(); ++i) {
        const graphics::Picture picture = pictureOf(pageButtons_[i]->image());
        if (picture.stretch & 2u) stretchesVertically = true;
        if (picture.stretch & 1u) stretchesHorizontally = true;
    }
    const bool stretchesBoth = stretchesVertically && stretchesHorizontally;
    // When the cells exceed twice the items, stretching buttons get half the columns, rounded up:
    // 5 columns by 4 rows for 6 items is 20 > 12, so 3 columns remain. Buttons that do not stretch
    // both ways are held to 4 columns instead.
    if (stretchesBoth && c * d > 2 * n) c = (c + 1) / 2;
    if (c < 1) c = 1;
    if (c > 4 && !stretchesBoth) c = 4;
    return c;
}

void WizardMenuGrid::arrangeGrid() {
    marginBox_->setMargins(skinHorizontalMargin(), 0, 0);
    Widget* focused = focusedWidget();
    // Noted before the rebuild, since focusRememberedCell below may move the focus away from a
    // title button.
    const bool rightFocused = rightButton_ && focused == rightButton_;
    const bool backFocused = backButton_ && focused == backButton_;
    const std::int32_t w = std::max(width_, 1);
    const std::int32_t h = std::max(height_, 1);

    auto* grid = new GridLayout(nullptr, 0, 0, kFillBoth);
    grid->frozen = 1;
    const std::int32_t a = h - titlePanel_->height() - skinBottomMargin();
    // Counted again for the current width and page buttons, but with the compact choice that
    // pageCapacity made.
    columns_ = columnCount(widestItem(compact_ != 0), a);
    afterColumnCount();
    const std::int32_t header = addHeaderRows(*grid, static_cast<std::uint32_t>(columns_));
    grid->layout();
    // Items start below the header rows. With one header row and 3 columns, button 4 lands in
    // column 1, row 2.
    const std::uint32_t firstRow = grid->rows();
    const std::uint32_t columns = static_cast<std::uint32_t>(columns_);
    for (std::uint32_t i = 0; i < pageButtons_.count(); ++i) {
        ImageButton* button = pageButtons_[i];
        button->setFlags(kFillBoth);
        // A cell the table cannot store still leaves the button in the tree.
        if (!grid->addWidget(button, i % columns, firstRow + i / columns)) grid->addChild(button);
    }
    // The grid shares its height among the rows it has: without an empty
    // last row a short last page would stretch its buttons to the height of
    // a full page.
    if (!scrolling_ && rows_ > 0)
        grid->addWidget(nullptr, 0, firstRow + static_cast<std::uint32_t>(rows_) - 1);

    width_ = w;
    height_ = h;
    grid->frozen = 0;
    scrollView_->setContent(grid);
    // The parent shows whether the scroll view took the grid. If it did not, the button list is
    // emptied before the grid is deleted, so no pointers to the grid's children are left behind.
    itemGrid_ = grid->parent() == scrollView_ ? grid : nullptr;
    if (!itemGrid_) {
        pageButtons_.clear();
        delete grid;
    }

    focusRememberedCell();
    if (rightFocused) {
        setFocus(rightButton_);
    } else if (backFocused) {
        setFocus(backButton_);
    }
    // Header rows are added on top of the item height, which is the whole content when scrolling
    // and one visible page otherwise.
    if (itemGrid_) itemGrid_->setSize(Size{width_, (scrolling_ ? contentHeight_ : a) + header});
}

void WizardMenuGrid::saveScrollPosition() {
    if (pageStore_) pageStore_->scrollOffset = scrollView_->scrollPosition();
}

void WizardMenuGrid::restoreScrollPosition() {
    // Scrolls only when the stored offset differs from the present one; without a store the
    // position is left alone.
    if (pageStore_ && pageStore_->scrollOffset != scrollView_->scrollPosition())
        scrollView_->scrollTo(pageStore_->scrollOffset);
}

const graphics::ImageSpec& WizardMenuGrid::buttonImage() { return img::kSmMenuButton; }
const graphics::ImageSpec& WizardMenuGrid::buttonPressedImage() { return img::kSmMenuButtonP; }
const graphics::ImageSpec& WizardMenuGrid::buttonDisabledImage() { return img::kSmMenuButtonD; }

}  // namespace ui
