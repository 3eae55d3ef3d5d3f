/*
 * Builds the panel's widgets once and places them afresh on each layout. The frame is the anchor:
 * its height comes from the Cancel box and the bar, and the header, bar and Cancel box are then
 * placed from its bounds. A cancel travels only through the shared StatusFlags; nothing here
 * closes the panel. The panel's own event handlers do no more than mark the event handled.
 */
#include "ui/dialogs/StatusPanel.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ProgressBar.h"
#include "ui/core/Frame.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kSizeFont = 4;  // "Font"

// The pixel size of a skin font; 0 without a skin or that font.
std::int32_t fontSize(std::int32_t index) {
    // Held in a local so that the skin lives until the size has been read.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(index) : nullptr;
    const graphics::FontDescriptor* descriptor = font ? font->descriptor() : nullptr;
    return descriptor ? static_cast<std::int32_t>(descriptor->pixelSize) : 0;
}

graphics::Point pointOf(const Size& size) { return {size.width, size.height}; }
Size sizeOf(const graphics::Point& p) { return {p.x, p.y}; }

TextColors textColoursOf(const graphics::Picture& picture) {
    TextColors colours;
    colours.text = picture.colours[0];
    colours.outline = picture.colours[1];
    colours.shadow = picture.colours[2];
    return colours;
}

}  // namespace

// --- StatusCancelBox ---------------------------------------------------------------

StatusCancelBox::StatusCancelBox(Widget* parent, const os::StatusFlagsRef& flags)
    : PaddingBox(parent, 0), flags_(flags) {
    // Flags may be reused after a cancelled run, and a mark left over would make the new operation
    // look cancelled before it begins. The closed mark is left as it is.
    if (flags_) flags_->clearCancel();
    button_ = createButton(this, os::tr(u"Cancel "), img::kNpProgressCancel, &img::kNpProgressCancelP,
                           img::kPmCloseMenu, &img::kPmCloseMenuP, kFont);
}

void StatusCancelBox::handleEvent(UIEvent& event) {
    Widget::handleEvent(event);
    // The flags may be null; the button then marks nothing.
    if (flags_ && event.target == button_ &&
        (event.type == UIEvent::kClick || event.type == UIEvent::kActivate)) {
        flags_->cancel();
    }
}

bool StatusCancelBox::canFocus(Widget*) { return false; }

// --- StatusPanel -------------------------------------------------------------------

StatusPanel::StatusPanel(Widget* parent, const os::String& text, const os::String& title,
                         const os::StatusFlagsRef& flags)
    : Widget(parent, 0) {
    background_ = new ImageWidget(this, img::kNpProgressBg, 0, 1);
    if (!title.isEmpty()) {
        header_ = new ImageWidget(this, img::kNpProgressHeader, 0, 1);
        header_->setFlags(kFillWidth | kAlignBottom);
        const graphics::Picture& frame = header_->picture();
        titleLabel_ =
            new TextLabel(header_, title, fontSize(kSizeFont), static_cast<std::int32_t>(Frame::flags(frame)),
                          kTitleFont, frame.colours[0], true);
        titleLabel_->autoHeight = 1;
        titleLabel_->layout();
        titleLabel_->shorten = 1;
    }
    cancelBox_ = new StatusCancelBox(this, flags);
    progressBar_ = new ProgressBar(this);
    progressBar_->text = text;

    // The Cancel button is the panel's only control.  It takes the focus
    // only where buttons can hold it.
    Widget* top = root();
    // Cleared first, because the button may not accept the focus; a control of the dialog beneath
    // would then still hold it and get the keys.
    top->clearFocus();
    top->setFocus(cancelBox_->button());
}

StatusPanel::~StatusPanel() = default;

// The requested size is ignored: asking for 10 by 10 on a 480 by 800 screen gives 480 by 800.
void StatusPanel::setSize(const Size&) {
    Size screen;
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) {
        const app::ScreenSize s = application->screenSize();
        screen = {s.width, s.height};
    }
    Widget::setSize(screen);
}

void StatusPanel::layout() {
    // Multiplied before dividing, since 5 / 6 alone is 0 in integers: 480 gives 2400 / 6 = 400,
    // and 800 gives 4000 / 6 = 666.
    const std::int32_t width = width_ * 5 / 6;
    // Content area 0 of the frame holds the Cancel box and area 1 the bar. The box decides the
    // first height only; the width is fixed, so outer.x is overwritten.
    graphics::Point outer = Frame::outerSize(background_->picture(), pointOf(cancelBox_->size()), 0);
    outer.x = width;
    background_->setSize(sizeOf(outer));

    const Size barSize = sizeOf(Frame::innerSize(background_->picture(), pointOf(background_->size()), 1));
    progressBar_->setSize(barSize);
    if (progressBar_->size() != barSize) {
        // The bar keeps a minimum height: the frame grows around it.
        outer = Frame::outerSize(background_->picture(), pointOf(progressBar_->size()), 1);
        outer.x = width;
        background_->setSize(sizeOf(outer));
    }
    // The frame has its final size only here. It must be placed before the rest, since the panel
    // rectangle below is read from its bounds.
    placeChild(background_, nullptr);

    const Rect panel = background_->bounds();
    if (header_) {
        // The strip from the panel's top edge down to the frame. The header is bottom aligned in
        // it and so stands right on the frame; on a 480 wide screen both span 40 to 440.
        const Rect above(panel.x0, y_, panel.x1, panel.y0);
        placeChild(header_, &above);
        // Repeated on each layout, so the label follows the picture the header has now; the
        // constructor passed only the first colour.
        titleLabel_->setColors(textColoursOf(header_->picture()));
    }
    const Rect barArea = Frame::innerRect(background_->picture(), panel, 1);
    placeChild(progressBar_, &barArea);
    const Rect cancelArea = Frame::innerRect(background_->picture(), panel, 0);
    placeChild(cancelBox_, &cancelArea);
}

void StatusPanel::paint(graphics::Canvas& canvas) { canvas.darkenRect(bounds()); }

void StatusPanel::onClick(UIEvent& event) { event.handled = 1; }
void StatusPanel::onLongTap(UIEvent& event) { event.handled = 1; }
void StatusPanel::onDrag(UIEvent& event) { event.handled = 1; }
void StatusPanel::onKey(UIEvent& event) { event.handled = 1; }
void StatusPanel::onPress(UIEvent& event) { event.handled = 1; }
void StatusPanel::onRelease(UIEvent& event) { event.handled = 1; }
void StatusPanel::onActivate(UIEvent& event) { event.handled = 1; }
void StatusPanel::onType9(UIEvent& event) { event.handled = 1; }
void StatusPanel::onChar(UIEvent& event) { event.handled = 1; }
void StatusPanel::onHold(UIEvent& event) { event.handled = 1; }
void StatusPanel::onFling(UIEvent& event) { event.handled = 1; }

}  // namespace ui
