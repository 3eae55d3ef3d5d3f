/*
 * Builds a dialog's widget tree, keeps its title and bottom bar up to date, and draws it. The
 * constructor stacks the title band and the content in one column, and the builder calls then add
 * buttons to both ends of the title or to the bar. A click comes back through onWidgetCommand,
 * which passes the command id to onButtonCommand, while onCommand ends the dialog. Painting draws
 * the tree, then the popup, and asks for another frame while the shared animation count is above
 * 0. setButtonBar has to run before addDialogButton.
 */
#include "ui/dialogs/BaseDlg.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace {

namespace img = graphics::img;

// A picture's placement (1 centre x, 2 right, 4 centre y, 8 bottom) as
// widget alignment flags.
std::int32_t alignmentOf(std::uint32_t placement) {
    // Centring has no flag of its own, so a centred axis adds nothing. Right is tested before
    // centre x and bottom before centre y, so they win when both bits are set. Placement 0 gives
    // left and top; placement 6 (2 + 4) gives right alone.
    std::int32_t flags = 0;
    if (placement & 2u) {
        flags |= Widget::kAlignRight;
    } else if ((placement & 1u) == 0) {
        flags |= Widget::kAlignLeft;
    }
    if (placement & 8u) {
        flags |= Widget::kAlignBottom;
    } else if ((placement & 4u) == 0) {
        flags |= Widget::kAlignTop;
    }
    return flags;
}

// One row per button kind. disabled may be null, and that decides which constructor or setter the
// button gets.
struct KindImages {
    const graphics::ImageSpec* image;
    const graphics::ImageSpec* pressed;
    const graphics::ImageSpec* disabled;
    const char16_t* caption;  // null: the caller's
};

// The row index is the kind number, so reordering rows changes what callers get. Row 0 must stay
// first: it also serves unknown kinds, and it has no caption of its own.
const KindImages kLeftKinds[] = {
    {&img::kTmBoxLeft, &img::kTmBoxLeftP, &img::kTmBoxLeftD, nullptr},
    {&img::kTmBack, &img::kTmBackP, &img::kTmBackD, u"Back"},
    {&img::kTmCancel, &img::kTmCancelP, &img::kTmCancelD, u"Cancel"},
    {&img::kTmExitLeftProgram, &img::kTmExitLeftProgramP, nullptr, u"Exit"},
};

const KindImages kRightKinds[] = {
    {&img::kTmBoxRight, &img::kTmBoxRightP, &img::kTmBoxRightD, nullptr},
    {&img::kTmMap, &img::kTmMapP, &img::kTmMapD, u"Map"},
    {&img::kTmOk, &img::kTmOkP, &img::kTmOkD, u"Ok"},
    {&img::kTmEdit, &img::kTmEditP, &img::kTmEditD, u"Edit"},
    {&img::kTmExitRightProgram, &img::kTmExitRightProgramP, nullptr, u"Exit"},
};

// Without an application the result is a default Size, so a dialog can still be constructed.
Size screenSize() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return {};
    const app::ScreenSize screen = application->screenSize();
    return {screen.width, screen.height};
}

// Subclasses build their screen in it; it has no area of its own.
class ContentWidget final : public Widget {
public:
    explicit ContentWidget(Widget* parent) : Widget(parent, Widget::kFillBoth) { setContainer(true); }
};

// Resolves a kind to its images and caption. With the four left rows, kind 2 and an empty caption
// give the Cancel images and the translated "Cancel"; kind 7 gives row 0's images and no caption.
// A caption from the caller wins over the table's.
template <std::size_t N>
TitleButtonLook lookOf(const KindImages (&kinds)[N], std::int32_t kind, const os::String& caption) {
    const bool known = kind >= 0 && static_cast<std::size_t>(kind) < N;
    const KindImages& k = kinds[known ? kind : 0];
    TitleButtonLook look;
    look.image = k.image;
    look.pressedImage = k.pressed;
    look.disabledImage = k.disabled;
    // Kind 0 takes this branch even with an empty caption, which keeps its null table caption away
    // from os::tr.
    if (!caption.isEmpty() || kind == 0) {
        look.caption = caption;
    } else if (known) {
        look.caption = os::tr(k.caption);
    }
    return look;
}

}  // namespace

// --- The title band's widgets ----------------------------------------------------

TitlePanel::TitlePanel(Widget* parent) : ImageWidget(parent, img::kDlgTitle, 0, 1) {
    layoutFlags_ = Widget::kAlignTop | Widget::kFillWidth;
}

WideTouchButton::WideTouchButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                                 const graphics::ImageSpec* pressedImage, std::int32_t fontIndex)
    : ImageButton(parent, caption, image, pressedImage, fontIndex) {}

WideTouchButton::WideTouchButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                                 const graphics::ImageSpec* pressedImage,
                                 const graphics::ImageSpec* disabledImage, std::int32_t fontIndex)
    : ImageButton(parent, caption, image, pressedImage, disabledImage, fontIndex) {}

bool WideTouchButton::canFocus(Widget*) { return false; }

bool WideTouchButton::getTapArea(Rect& area) {
    // Built from the button's own position: at x 100 with width 50 it spans 70 to 180.
    area = Rect(x_ - kTapMargin, y_ - kTapMargin, x_ + width_ + kTapMargin, y_ + height_ + kTapMargin);
    return true;
}

// Uses the same rectangle as the tap area, so an override of getTapArea changes both. Hidden
// buttons are ruled out first, because the rectangle ignores visibility.
bool WideTouchButton::hitTest(const Point& point) {
    if (isHidden()) return false;
    Rect area;
    getTapArea(area);
    return area.containsPixel(point.x, point.y);
}

DialogBarButton::DialogBarButton(Widget* parent, const os::String& caption, const graphics::ImageSpec& image,
                                 const graphics::ImageSpec* pressedImage,
                                 const graphics::ImageSpec* disabledImage)
    : ImageButton(parent, caption, image, pressedImage, disabledImage, kFont) {}

bool DialogBarButton::canFocus(Widget*) { return false; }

ButtonCommandHandler::~ButtonCommandHandler() = default;

// --- Construction ----------------------------------------------------------------

BaseDlg::BaseDlg(const os::String& caption, const os::String& sourceCaption, bool showTitle,
                 bool withDialogBackground, bool withSideMargins, bool withScreenBackground)
    : caption_(caption), sourceCaption_(sourceCaption) {
    closed = false;
    result = 0;
    root_ = std::make_unique<Widget>(nullptr, Widget::kAlignLeft | Widget::kAlignTop);
    Widget* root = root_.get();
    // The screen background wins when both backgrounds are asked for.
    if (withScreenBackground) {
        new ScreenBackground(root);
    } else if (withDialogBackground) {
        new DialogBackground(root, 0);
    }
    root->setSize(screenSize());

    mainBox_ = new VBox(root, 0, Widget::kFillBoth, false);
    // Panel and label start without a parent and get their place through addWidget below. The
    // label must exist before applyTitleStyle, which reads the panel's picture and writes to the
    // label.
    titlePanel_ = new TitlePanel(nullptr);
    titleLabel_ = new TextLabel(nullptr, caption_, 0, Widget::kFillWidth, kTitleFont, 0, true);
    applyTitleStyle();
    titleLabel_->shorten = 1;
    titleGrid_ = new GridLayout(titlePanel_, 0, 0, Widget::kFillWidth);
    titleLabel_->autoHeight = 1;
    titleLabel_->layout();
    // The title sits in column 1; columns 0 and 2 are left for addLeftButton and addRightButton.
    titleGrid_->addWidget(titleLabel_, 1, 0);
    titleGrid_->addWidget(nullptr, 2, 0);
    titlePanel_->setHidden(!showTitle);
    mainBox_->addWidget(titlePanel_, 1);

    content_ = new ContentWidget(mainBox_);
    // marginBox_ stays null without side margins, and setScreenSize relies on that to skip the
    // margins.
    if (withSideMargins) {
        marginBox_ = new PaddingBox(nullptr, skinHorizontalMargin(), 0);
        // It stands in the main box where the content would: it fills the
        // room as the content does, or it keeps the size of what it holds,
        // which for filling content is nothing.
        marginBox_->setFlags(Widget::kFillBoth);
        marginBox_->addChild(content_);
        mainBox_->addWidget(marginBox_, 0);
    } else {
        mainBox_->addWidget(content_, 0);
    }
    updateTitle();
    root->layout();
}

// Popups go first, as they are held apart from the root. The tree is then reset by hand so that it
// goes before the canvas: canvas_ is declared after root_, so plain member destruction would take
// them the other way round.
BaseDlg::~BaseDlg() {
    BaseDlg::killTimers();
    deletePopups(true);
    root_.reset();
    canvas_.reset();
}

// --- Title ------------------------------------------------------------------------

void BaseDlg::applyTitleStyle() {
    // Alignment and text colour come from the title picture, so this has to run again whenever the
    // panel's image changes, as restyle does.
    const graphics::Picture& frame = titlePanel_->picture();
    titleLabel_->setFlags(alignmentOf(frame.placement) | Widget::kFillWidth);
    TextColors colours;
    colours.text = frame.colours[0];
    titleLabel_->setColors(colours);
}

void BaseDlg::layoutTitle() {
    if (titleGrid_) titleGrid_->layout();
}

void BaseDlg::setCaption(const os::String& text) {
    caption_ = text;
    updateTitle();
    layoutTitle();
}

void BaseDlg::setSubCaption(const os::String& text) {
    subCaption_ = text;
    updateTitle();
    layoutTitle();
}

// With caption "Map" and sub-caption "Edit" the label reads "Map - Edit"; an empty sub-caption
// leaves the caption alone, without the dash.
void BaseDlg::updateTitle() {
    if (titleLabel_) {
        titleLabel_->setText(subCaption_.isEmpty() ? caption_
                                                   : os::String::format(u"%ls - %ls", caption_, subCaption_));
    }
    DialogServices::requestUpdate();
}

void BaseDlg::setTitleTextLayout(graphics::TextLayoutBase* drawer) {
    titleLabel_->setTextLayout(drawer);
    layoutTitle();
}

void BaseDlg::relayoutTitle() { titlePanel_->setSize(titlePanel_->size()); }

// The old panel stays in the main box, hidden, and only the grid with label and buttons moves.
// titlePanel_ then names the new panel, so setTitleHidden and restyle act on that one.
void BaseDlg::overlayTitle() {
    titlePanel_->setHidden(true);
    TitlePanel* panel = new TitlePanel(root_.get());
    panel->addChild(titleGrid_);
    titlePanel_ = panel;
    root_->layout();
}

void BaseDlg::setTitleHidden(bool hidden) {
    titlePanel_->setHidden(hidden);
    root_->layout();
}

TitleButtonLook BaseDlg::leftButtonLook(std::int32_t kind, const os::String& caption) {
    return lookOf(kLeftKinds, kind, caption);
}

TitleButtonLook BaseDlg::rightButtonLook(std::int32_t kind, const os::String& caption) {
    return lookOf(kRightKinds, kind, caption);
}

// look.image can be dereferenced unchecked, because lookOf falls back to row 0 and each row has an
// image.
ImageButton* BaseDlg::addLeftButton(std::int32_t kind, const os::String& caption) {
    const TitleButtonLook look = leftButtonLook(kind, caption);
    ImageButton* button =
        look.disabledImage
            ? new ImageButton(nullptr, look.caption, *look.image, look.pressedImage, look.disabledImage,
                              kTitleButtonFont)
            : new ImageButton(nullptr, look.caption, *look.image, look.pressedImage, kTitleButtonFont);
    titleGrid_->addWidget(button, 0, 0, 1, 1, 1);
    return button;
}

ImageButton* BaseDlg::addRightButton(std::int32_t kind, const os::String& caption) {
    const TitleButtonLook look = rightButtonLook(kind, caption);
    ImageButton* button =
        look.disabledImage
            ? new WideTouchButton(nullptr, look.caption, *look.image, look.pressedImage, look.disabledImage,
                                  kTitleButtonFont)
            : new WideTouchButton(nullptr, look.caption, *look.image, look.pressedImage, kTitleButtonFont);
    titleGrid_->addWidget(button, 2, 0, 1, 1, 1);
    return button;
}

// The number is looked up among the right-hand kinds, which differ from the left ones: 2 is Ok
// here but Cancel there.
void BaseDlg::setButtonKind(ImageButton* button, std::int32_t rightKind, const os::String& caption) {
    if (!button) return;
    const TitleButtonLook look = rightButtonLook(rightKind, caption);
    if (look.disabledImage) {
        button->setImages(*look.image, look.pressedImage, look.disabledImage);
    } else {
        button->setImage(*look.image, look.pressedImage);
    }
    button->setText(look.caption);
}

// --- Bottom bar -----------------------------------------------------------------------

void BaseDlg::setButtonBar(bool inMainBox, bool spread) {
    // The outer box is made once and kept; the bar inside it is replaced on each call.
    if (!barBox_) {
        barBox_ = new PaddingBox(nullptr, 0);
        // A padding box is centred at the width it was built with, which is
        // 0 here: the bar's box spans the screen as the bar inside it does.
        barBox_->setFlags(Widget::kFillWidth | Widget::kAlignBottom);
    }
    delete buttonBar_;
    buttonBar_ = new HBox(nullptr, 0, Widget::kFillWidth | Widget::kAlignBottom, false);
    barBox_->addChild(buttonBar_);
    // A later call may ask for the other place: the bar moves there.
    if (inMainBox && barBox_->parent() != mainBox_) {
        mainBox_->addWidget(barBox_, 1);
    } else if (!inMainBox && barBox_->parent() != content_) {
        content_->addChild(barBox_);
    }
    // Without spread, empty cells share the free width: one before the first button and one after
    // each, so two buttons make gap, button, gap, button, gap.
    if (!spread) buttonBar_->addWidget(nullptr, 1);
    barSpread_ = spread ? 1 : 0;
    // The list holds plain pointers to buttons of the bar just replaced, so it is emptied with it.
    dialogButtons_.resize(0);
}

ImageButton* BaseDlg::addDialogButton(const os::String& caption, const graphics::ImageSpec& image,
                                      const graphics::ImageSpec* pressedImage,
                                      const graphics::ImageSpec* disabledImage, std::int32_t commandId) {
    if (!buttonBar_) return nullptr;
    DialogBarButton* button =
        new DialogBarButton(nullptr, caption, image, pressedImage, disabledImage ? disabledImage : &image);
    button->setTextLayout(new graphics::TextLayout(2));
    // The button keeps 16 bits of the id, and that stored id is what onButtonCommand receives, so
    // ids must fit in 0 to 65535. The -1 test below uses the full parameter, not the stored value.
    button->setCommandId(static_cast<std::uint16_t>(commandId));
    button->setFlags(barSpread_ ? (Widget::kFillWidth | Widget::kAlignBottom) : Widget::kAlignBottom);
    buttonBar_->addWidget(button, 1);
    if (!barSpread_) buttonBar_->addWidget(nullptr, 1);
    if (commandId != -1) dialogButtons_.pushBack(button);
    return button;
}

// --- Window operations --------------------------------------------------------------

bool BaseDlg::onCommand(std::int32_t id, std::intptr_t value) {
    if (id != kCloseCommand) return false;
    closed = true;
    result = static_cast<std::int32_t>(value);
    return true;
}

// Only buttons listed in dialogButtons_ are reported. Clicks of other widgets, title buttons
// included, pass without effect here and are for overrides to handle.
void BaseDlg::onWidgetCommand(Widget* widget, Command& command) {
    if (command.id == ClickableImage::kClickCommand) {
        for (ImageButton* button : dialogButtons_) {
            if (button != widget) continue;
            bool handled = false;
            onButtonCommand(button->commandId(), handled, button->commandId());
            break;
        }
    } else if (command.id == UIEvent::kFocusEnteredCommand) {
        restartBlink();
    }
}

// The popup is asked separately because it is drawn apart from the root. A running animation
// forces a repaint whatever the rectangle.
bool BaseDlg::needsRepaint(const os::Rect& rect) {
    if (root_ && root_->isDirtyIn(rect)) return true;
    if (popup_ && popup_->isDirtyIn(rect)) return true;
    return animations != 0;
}

void BaseDlg::dimColor(std::uint32_t& colour, std::int32_t level) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    colour = skin ? skin->colour(kDialogColour) : 0;
    for (std::int32_t i = 0; i < level; ++i) {
        // One shift halves all three channels; the mask drops the bit each channel would pass to
        // its neighbour, and the top byte is kept. 0xFF804020 becomes 0xFF402010, then 0xFF201008
        // at level 2.
        colour = (colour & 0xFF000000u) | ((colour >> 1) & 0x7F7F7Fu);
    }
}

// Margins are set before the root is resized. All popups go, the waiting ones too, and none is
// brought up in their place.
void BaseDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    if (marginBox_) {
        marginBox_->setMargins(skinHorizontalMargin(), 0, bottomMargin ? skinBottomMargin() : 0);
    }
    deletePopups(true);
    root_->setSize({width, height});
}

void BaseDlg::clientSize(Size& out) { out = root_ ? root_->size() : screenSize(); }

void BaseDlg::restyle() {
    // Saved focus, popups, press and capture are dropped before anything is restyled.
    savedFocus_ = -1;
    closePopup(false, true);
    pressInside_ = 0;
    if (Widget* content = contentWidget()) content->root()->setCapture(nullptr);
    if (titleLabel_) {
        // The new image has to be set first, since applyTitleStyle reads placement and colours
        // from it.
        titlePanel_->setImage(img::kDlgTitle);
        applyTitleStyle();
    }
    if (content_) content_->layout();
}

// --- Drawing and animations ------------------------------------------------------------

void BaseDlg::paint(graphics::Painter& painter) {
    if (!canvas_) canvas_ = std::make_unique<graphics::PainterCanvas>(nullptr);
    // The painter is the caller's and is attached for this one paint only; canvas_ is kept for the
    // next, so leaving it attached would hold on to a painter from an earlier call.
    canvas_->attach(&painter);
    renderTo(*canvas_);
    canvas_->detach();
}

void BaseDlg::renderTo(graphics::Canvas& canvas) {
    if (root_->width() > 0 && root_->height() > 0) {
        root_->render(canvas);
        if (popup_) popup_->render(canvas);
    }
    // Only an idle frame publishes pendingFrame_. When repaintAll is set, the value already there
    // is left alone and decides below whether another frame follows.
    if (animations == 0 && repaintAll == 0) DialogServices::setImagePendingFrame(pendingFrame_);
    const bool continuous = animations > 0 || (repaintAll != 0 && DialogServices::imagePendingFrame() != 0);
    if (continuous) DialogServices::requestUpdate(true);
    // repaintAll counts for one frame, so it is cleared after both tests have read it.
    repaintAll = 0;
}

void BaseDlg::beginAnimation() {
    ++animations;
    DialogServices::requestUpdate();
}

void BaseDlg::endAnimation() {
    // Stopping at 0 matters: after one end too many, any other value would make needsRepaint
    // answer true from then on.
    if (animations > 0) --animations;
    DialogServices::requestUpdate();
}

// Counts on whichever window is on top at the time of the call, so a begin and its end balance
// when the same window is on top for both.
void BaseDlg::beginTopAnimation() {
    if (app::Window* top = Toolkit::topWindow()) ++top->animations;
    DialogServices::requestUpdate();
}

void BaseDlg::endTopAnimation() {
    app::Window* top = Toolkit::topWindow();
    if (top && top->animations > 0) --top->animations;
    DialogServices::requestUpdate();
}

void BaseDlg::markTopDirty() {
    // repaintAll belongs to BaseDlg, unlike the animation count, hence the cast. No top window, or
    // one of another type, gives null and nothing is marked.
    if (BaseDlg* top = dynamic_cast<BaseDlg*>(Toolkit::topWindow())) top->repaintAll = 1;
}

void BaseDlg::stopAnimations() {
    if (root_) root_->stopAnimationsBelow();
    DialogServices::requestUpdate();
}

// --- Builders' helpers -------------------------------------------------------------------

PaddingBox* BaseDlg::paddedBox(Widget* parent) {
    // The gap scales with the skin: a log pixel of 2 gives 8.
    const std::int32_t unit = 4 * skinLogPixel();
    return new PaddingBox(parent, unit, unit);
}

GridLayout* BaseDlg::spacedGrid(Widget* parent) {
    const std::int32_t unit = 4 * skinLogPixel();
    return new GridLayout(parent, unit, unit, Widget::kAlignTop | Widget::kFillWidth);
}

}  // namespace ui
