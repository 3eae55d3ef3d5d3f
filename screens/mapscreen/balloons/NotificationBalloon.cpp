/*
 * Builds the balloons that notices put up on the map screen: a grid of header, separator and body
 * rows, to which addButtons() appends the buttons. Texts are measured against the screen's width,
 * with units, fonts and colours taken from the notices helpers. A press arrives as a click command
 * in handleEvent(), which passes it to onPressed() if it comes from one of the balloon's four
 * controls. The action images lie hidden in their rows until a show method reveals them and has
 * the row measured again. showMessageBalloon() builds a simpler popup of its own and hands it to
 * an anchor.
 */
#include "screens/mapscreen/balloons/NotificationBalloon.h"

#include <algorithm>

#include "app/core/Application.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/imagecache/ImageServices.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "screens/mapscreen/MapWindow.h"
#include "screens/mapscreen/controls/OnMapButton.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The map screen lays its on-map buttons out again on this command.
constexpr std::int32_t kRelayoutButtonsCommand = 2;
// Grid kinds: a row that fills the width, a column of fixed rows.
constexpr std::int32_t kRowGrid = ui::Widget::kFillWidth;
constexpr std::int32_t kBarGrid = ui::Widget::kFillWidth | ui::Widget::kAlignTop;
constexpr std::int32_t kActionFlags = ui::Widget::kAlignLeft;

// Shared by all balloons and by showMessageBalloon(), and in force until setLayoutMaker() is
// called again; null selects the ordinary TextLayout.
NotificationBalloon::LayoutMaker gLayoutMaker = nullptr;

// Absent means kind 0, or the same kind and name id as the shared noImage() spec.
bool isNoImage(const graphics::ImageSpec& image) {
    if (image.kind == 0) return true;
    const graphics::ImageSpec& none = graphics::ImageSpec::noImage();
    return image.kind == none.kind && image.named.id == none.named.id;
}

}  // namespace

namespace notices {

// At least 1, also without a skin or when the skin reports 0 or less, so that paddings computed
// from it don't vanish or turn negative.
std::int32_t logPixel() {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    const std::int32_t unit = skin ? skin->logPixel() : 1;
    return unit > 0 ? unit : 1;
}

std::int32_t screenWidth() {
    app::ApplicationBase* app = app::ApplicationBase::instance();
    return app != nullptr ? app->screenSize().width : 0;
}

// The first colour of the dialogs' balloon picture, so the notices' texts match the other
// balloons.
graphics::Color bodyTextColour() {
    graphics::Picture picture;
    ui::BaseDlg::balloonPicture(picture);
    return picture.colours[0];
}

// 0 when there is no skin or the skin lacks the font.
std::int32_t lineHeight(std::int32_t font) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* f = skin ? skin->font(font) : nullptr;
    return f != nullptr ? f->lineHeight() : 0;
}

// Signed, so that showMessageBalloon() can subtract two sizes; 0 when the skin, the font or its
// descriptor is missing.
std::int32_t fontSize(std::int32_t font) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* f = skin ? skin->font(font) : nullptr;
    const graphics::FontDescriptor* descriptor = f != nullptr ? f->descriptor() : nullptr;
    return descriptor != nullptr ? static_cast<std::int32_t>(descriptor->pixelSize) : 0;
}

// Posted as a message instead of laying the buttons out on the spot; without an application
// nothing happens.
void relayoutButtons() {
    if (app::Application* app = app::Application::instance()) app->postMessage(kRelayoutButtonsCommand, 0);
}

}  // namespace notices

// --- Anchors ------------------------------------------------------------------------------------

void ButtonAnchor::showPopup(ui::Widget* widget, std::int32_t seconds) {
    button_.showBalloonWidget(widget, seconds);
}

void ButtonAnchor::showHint(const os::String& text, std::int32_t seconds) {
    button_.showBalloon(text, seconds);
}

ui::BaseDlg* ButtonAnchor::window() { return button_.mapWindow(); }

// --- ColourBar -----------------------------------------------------------------------------------

ColourBar::ColourBar(ui::Widget* parent, graphics::Color colour, std::int32_t layoutFlags,
                     const ui::Size& size)
    : ui::Widget(parent, layoutFlags), colour_(colour) {
    // A bar has no content to measure, so it takes its size from the caller.
    width_ = size.width;
    height_ = size.height;
}

void ColourBar::paint(graphics::Canvas& canvas) {
    canvas.fillRect(os::Rect(x_, y_, x_ + width_, y_ + height_), colour_);
}

// --- NotificationBalloon --------------------------------------------------------------------------

void NotificationBalloon::setLayoutMaker(LayoutMaker maker) { gLayoutMaker = maker; }

// The mode is 1 for a balloon's title, 2 for its body and 0 for the text of showMessageBalloon().
// An installed maker gets it unchanged, while the default layout treats 2 like 0.
graphics::TextLayoutBase* NotificationBalloon::makeLayout(std::int32_t mode) {
    if (gLayoutMaker != nullptr) return gLayoutMaker(mode);
    return new graphics::TextLayout(mode == 1 ? 1 : 0);
}

std::int32_t NotificationBalloon::titleWidthFor(std::int32_t screenWidth, std::int32_t logPixel,
                                                std::int32_t iconWidth) {
    // Multiplied before the division, so that rounding happens once. A screen of 320 with unit 1
    // and an icon of 24 leaves 240 - 10 - 24 = 206 for the title.
    return screenWidth * 3 / 4 - 10 * logPixel - iconWidth;
}

std::int32_t NotificationBalloon::textWrapWidthFor(std::int32_t screenWidth, std::int32_t logPixel) {
    // A screen of 320 leaves 312 at unit 1 and 304 at unit 2.
    return screenWidth - 8 * logPixel;
}

// Fills rows 0 to 2 of the root grid. The captions are only stored here; addButtons() has to be
// called for the balloon to get its buttons.
NotificationBalloon::NotificationBalloon(ui::Widget* parent, const os::String& title, const os::String& text,
                                         const os::String& leftCaption, const os::String& rightCaption,
                                         const graphics::ImageSpec& icon, std::int32_t titleFont,
                                         std::int32_t textFont)
    : ui::Widget(parent, 0),
      rootGrid_(new ui::GridLayout(this, 0, 0, 0)),
      leftCaption_(leftCaption),
      rightCaption_(rightCaption) {
    const std::int32_t unit = notices::logPixel();
    const std::int32_t screen = notices::screenWidth();
    const graphics::Color colour = notices::bodyTextColour();

    // Row 0: the icon, the title and the header's action image.  Each row's
    // grid is filled before its frame takes it, so that the frame wraps it.
    auto* header = new ui::GridLayout(nullptr, 0, 0, 0);
    auto* iconBox = new ui::ImageBox(nullptr, icon);
    // Laid out right away because the title's width below depends on the icon's. A box without an
    // image is not added to the grid, so nothing else would delete it.
    iconBox->layout();
    const bool hasIcon = !isNoImage(icon);
    if (hasIcon)
        header->addWidget(iconBox, 0, 0);
    else
        delete iconBox;
    const std::int32_t iconWidth = hasIcon ? iconBox->width() : 0;
    titleLabel_ = new ui::TextLabel(nullptr, title, notices::lineHeight(titleFont), kAlignLeft, titleFont,
                                    colour, true, makeLayout(1));
    titleLabel_->setSize({titleWidthFor(screen, unit, iconWidth), notices::lineHeight(titleFont)});
    titleLabel_->autoWidth = 1;
    titleLabel_->autoHeight = 1;
    titleLabel_->layout();
    header->addWidget(titleLabel_, 1, 0);
    header->addWidget(nullptr, 2, 0);
    // Put in its cell even though hidden, so that showHeaderAction() only has to swap the image
    // and handleEvent() has a widget to compare with from the start. The body's action works the
    // same way.
    headerAction_ = new ui::ClickableImage(nullptr, img::kPmMessageBalloonCall, &img::kPmMessageBalloonCallP);
    headerAction_->setFlags(kActionFlags);
    headerAction_->setHidden(true);
    header->addWidget(headerAction_, 3, 0, 1, 1, 1);
    header->layout();
    headerFrame_ = new ui::ImageWidget(nullptr, img::kNpBalloonText, 1, 1);
    headerFrame_->addChild(header);
    // Wrapped at its natural size, the row now spans the balloon.
    header->setFlags(kRowGrid);
    rootGrid_->addWidget(headerFrame_, 0, 0, 1, 1, 1);

    // Row 1: a dark line over a light one, as wide as the balloon.
    auto* bars = new ui::GridLayout(nullptr, 0, 0, kBarGrid);
    bars->addWidget(new ColourBar(nullptr, kDarkBar, kFillWidth, {screen, 1}), 0, 0);
    bars->addWidget(new ColourBar(nullptr, kLightBar, kFillWidth, {screen, 1}), 0, 1);
    bars->layout();
    // The padding grows with the unit, 2 and 4 at unit 2, while the bars inside stay one pixel
    // high.
    separator_ = new ui::PaddingBox(nullptr, unit, 2 * unit, bars);
    rootGrid_->addWidget(separator_, 0, 1, 1, 1, 1);

    // Row 2: the text and the body's action image.
    auto* body = new ui::GridLayout(nullptr, 0, 0, 0);
    textLabel_ = new ui::TextLabel(nullptr, text, notices::lineHeight(textFont), kAlignLeft, textFont, colour,
                                   false, makeLayout(2));
    // Its natural width is that of one line; a longer text wraps at the
    // screen's width.  Measured in that width, the text is as wide as it
    // needs up to there.
    const std::int32_t wrap = textWrapWidthFor(screen, unit);
    textLabel_->autoHeight = 1;
    fitLabel(textLabel_, wrap);
    body->addWidget(textLabel_, 0, 0);
    body->addWidget(nullptr, 1, 0);
    bodyAction_ =
        new ui::ClickableImage(nullptr, img::kPmMessageBalloonGotoCoords, &img::kPmMessageBalloonGotoCoordsP);
    bodyAction_->setFlags(kActionFlags);
    bodyAction_->setHidden(true);
    body->addWidget(bodyAction_, 2, 0, 1, 1, 1);
    body->layout();
    bodyFrame_ = new ui::ImageWidget(nullptr, img::kNpBalloonText, 1, 1);
    bodyFrame_->addChild(body);
    body->setFlags(kRowGrid);
    rootGrid_->addWidget(bodyFrame_, 0, 2, 1, 1, 1);

    // Without a title there is nothing to set apart from the body, so the separator goes with the
    // header. showHeaderAction() brings both back.
    if (title.isEmpty()) {
        headerFrame_->setHidden(true);
        separator_->setHidden(true);
    }
    // Hidden until showBodyAction() gives the row something to show.
    if (text.isEmpty()) bodyFrame_->setHidden(true);
}

NotificationBalloon::~NotificationBalloon() = default;

// The grid has the last word: the balloon takes the size the grid ended up with, which may differ
// from the one asked for. The look tests ask for {0, 0} and rely on this.
void NotificationBalloon::setSize(const ui::Size& size) {
    rootGrid_->setSize(size);
    ui::Widget::setSize(rootGrid_->size());
}

void NotificationBalloon::layout() {
    ui::Widget::layout();
    // Read anew at each layout, so that a colour changed by another skin reaches labels that were
    // built before.
    const graphics::Color colour = notices::bodyTextColour();
    for (ui::TextLabel* label : {titleLabel_, textLabel_}) label->setColors(ui::TextColors{colour, 0, 0});
}

void NotificationBalloon::handleEvent(ui::UIEvent& event) {
    // The base class goes first, so that the child under the finger can turn the event into a
    // click command, which is then looked for on top of the commands. The check for an empty list
    // keeps size() - 1 from wrapping around.
    ui::Widget::handleEvent(event);
    if (event.commands.isEmpty()) return;
    const ui::Command* top = event.commands[event.commands.size() - 1];
    if (top->id != ui::ClickableImage::kClickCommand) return;
    // Only a click command carries a widget's address in its value, hence the check of the id
    // before the cast.
    auto* pressed = reinterpret_cast<ui::Widget*>(top->value);
    if (pressed == nullptr) return;
    if (pressed != leftButton_ && pressed != rightButton_ && pressed != headerAction_ &&
        pressed != bodyAction_)
        return;
    // Marked before the call because onPressed() may close the balloon; nothing after it should
    // touch the balloon's members.
    event.handled = 1;
    onPressed(pressed);
}

ui::CompoundButton* NotificationBalloon::makeButton(
    const os::String& caption, const graphics::ImageSpec& face, const graphics::ImageSpec& pressedFace,
    const graphics::ImageSpec& icon, const graphics::ImageSpec& pressedIcon, std::int32_t font) {
    return new ui::CompoundButton(nullptr, caption, &face, &pressedFace, icon, &pressedIcon, font);
}

void NotificationBalloon::addButtons() {
    auto* row = new ui::GridLayout(nullptr, 0, 0, kRowGrid);
    ui::CompoundButton* left = makeButton(leftCaption_, img::kNpBalloonButtonLeft, img::kNpBalloonButtonLeftP,
                                          img::kPmOkPopup, img::kPmOkPopupP, NoticeFont::kPopupButtons);
    ui::CompoundButton* right =
        makeButton(rightCaption_, img::kNpBalloonButtonRight, img::kNpBalloonButtonRightP,
                   img::kPmCloseMenuPopup, img::kPmCloseMenuPopupP, NoticeFont::kPopupButtons);
    row->addWidget(left, 0, 0);
    row->addWidget(right, 1, 0);
    leftButton_ = left;
    rightButton_ = right;
    // rows() is the number of rows, and so the index of the first free one: 3 after the
    // constructor's rows 0 to 2.
    rootGrid_->addWidget(row, 0, rootGrid_->rows());
    // Comes after both members are set, since it goes through them.
    dropButtonsFocus();
}

void NotificationBalloon::dropButtonsFocus() {
    // The balloon's buttons are for the finger: the keys move through the
    // map's controls, not through them.
    for (ui::Widget* button : {leftButton_, rightButton_}) {
        removeFromFocusChain(button);
        // A CompoundButton has a button of its own inside, which would otherwise keep its place in
        // the chain. For another kind of widget the cast gives null and removing the widget itself
        // is enough.
        if (auto* item = dynamic_cast<ui::CompoundButton*>(button)) removeFromFocusChain(item->button());
    }
}

void NotificationBalloon::showHeaderAction(const graphics::ImageSpec& image,
                                           const graphics::ImageSpec& pressed) {
    headerAction_->setImage(image, &pressed);
    headerAction_->setHidden(false);
    // Measured after the image is set and shown, so that the row has room for it. The frame and
    // the separator are then revealed too, as an empty title had hidden them.
    refit(headerFrame_);
    headerFrame_->setHidden(false);
    separator_->setHidden(false);
}

void NotificationBalloon::showBodyAction(const graphics::ImageSpec& image,
                                         const graphics::ImageSpec& pressed) {
    bodyAction_->setImage(image, &pressed);
    bodyAction_->setHidden(false);
    bodyFrame_->setHidden(false);
    if (textLabel_->text().isEmpty()) {
        textLabel_->setText(os::tr(u"(Point)"));
        fitLabel(textLabel_, textWrapWidthFor(notices::screenWidth(), notices::logPixel()));
    }
    // Last, because both the image and a new caption change the row's size.
    refit(bodyFrame_);
}

// Measures the label at the full width and shrinks it to its text if that takes one line. With a
// line height of 16 and a width of 312, a text 100 wide ends up 100 by 16, while one 32 high keeps
// the 312. The constructor switches autoHeight on beforehand, so that the height can grow from 0.
void NotificationBalloon::fitLabel(ui::TextLabel* label, std::int32_t width) {
    label->setSize({width, 0});
    label->layout();
    // Wrapped text keeps the whole width: measured again in the width of its
    // longest line it could break differently.
    if (label->height() > notices::lineHeight(label->fontIndex())) return;
    label->setSize({label->textRect().width(), label->height()});
    label->layout();
}

// Expects the row's grid as the frame's first child, as the constructor sets it up. The grid is
// laid out first; then the frame is told of it as if it had just been added, which makes it wrap
// the new size.
void NotificationBalloon::refit(ui::ImageWidget* frame) {
    ui::Widget* grid = frame->childAt(0);
    grid->layout();
    frame->onChildAdded(grid);
}

// Goes through the window that shows the popup and does nothing without one. The balloon may be
// gone on return, so callers should not use it afterwards.
void NotificationBalloon::close() {
    if (ui::BaseDlg* window = window_) window->closePopup(true, true);
}

// --- The map screen's remark --------------------------------------------------------------------

void showMessageBalloon(NoticeAnchor& anchor, const ui::Size& screenSize, const os::String& title,
                        const os::String& text, std::int32_t seconds) {
    // With a title alone a plain hint will do; it is shown with 0 and not with the caller's
    // seconds.
    if (text.isEmpty()) {
        anchor.showHint(title, 0);
        return;
    }
    const std::int32_t unit = notices::logPixel();
    const graphics::Color colour = notices::bodyTextColour();
    // Has no parent until the anchor takes it at the end; the grid is its child from the start.
    auto* box = new ui::PaddingBox(nullptr, 4 * unit);
    auto* grid = new ui::GridLayout(box, 2 * unit, 2 * unit, 0);

    // The title.
    const std::int32_t boldHeight = notices::lineHeight(NoticeFont::kBold);
    auto* titleLabel = new ui::TextLabel(nullptr, title, boldHeight, ui::Widget::kAlignLeft,
                                         NoticeFont::kBold, colour, true);
    titleLabel->autoWidth = 1;
    titleLabel->autoHeight = 1;
    titleLabel->layout();
    if (titleLabel->width() >= 12 * unit) {
        // A title wider than the window gets smaller, a step at a time, down
        // to the text font's size at most.
        const std::int32_t bold = notices::fontSize(NoticeFont::kBold);
        const std::int32_t plain = notices::fontSize(NoticeFont::kFont);
        // Bold 20 over plain 16 allows 4 steps. If the plain font is not the smaller one, or both
        // sizes are unknown and 0, it is 2. The result is positive either way, so the cast to
        // unsigned can't wrap.
        const std::int32_t steps = plain < bold ? bold - plain : 2;
        titleLabel->fitToWidth(screenSize.width - 12 * unit, static_cast<std::uint32_t>(steps));
        titleLabel->layout();
    }
    grid->addWidget(titleLabel, 0, 0);

    // The text under it, measured in the room the window leaves.
    auto* textLabel =
        new ui::TextLabel(nullptr, text, notices::lineHeight(NoticeFont::kFont), ui::Widget::kAlignLeft,
                          NoticeFont::kFont, colour, false, NotificationBalloon::makeLayout(0));
    // Room to measure in, at least as wide as the title: a window of 320 at unit 1 gives 308, or
    // the title's width if that is more.
    textLabel->setSize({std::max(screenSize.width - 12 * unit, titleLabel->width()),
                        std::max(screenSize.height, titleLabel->height())});
    ui::Rect measured{0, 0, 0, 0};
    textLabel->measure(measured, true);
    // Cut down to what the text really takes, so that a short remark doesn't get a popup as large
    // as the window.
    textLabel->setSize({measured.width(), measured.height()});
    textLabel->autoHeight = 1;
    textLabel->layout();
    grid->addWidget(textLabel, 0, 1);
    grid->layout();
    // The box takes the grid's size, so the grid must have been laid out with both labels in it by
    // now.
    box->setSize(grid->size());
    anchor.showPopup(box, seconds);
}

}  // namespace screens
