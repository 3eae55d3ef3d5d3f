/*
 * Builds the button row of a balloon and appends it below whatever rows the grid already has. The
 * captions and the grid must be set before either add method runs, since the buttons are created
 * from them on the spot. Both methods store the new buttons in first and second, so a later call
 * replaces those pointers and appends another row. Handlers, arguments and kind are passed on to
 * the buttons unchanged.
 */
#include "screens/mapscreen/controls/BalloonButtons.h"

#include <utility>

#include "graphics/skin/NamedImages.h"
#include "graphics/text/TextLayout.h"
#include "ui/controls/ImageButtons.h"
#include "ui/layouts/GridLayout.h"

namespace screens {

namespace img = graphics::img;

namespace {

// The text buttons' captions take at most this many lines.
constexpr std::int32_t kCaptionLines = 2;

// Row indices start at 0, so rows() is the index just past the last row: a grid with one row gets
// the new one at index 1. Without a grid the row is still returned for the caller to fill.
ui::GridLayout* appendRow(ui::GridLayout* balloonGrid) {
    auto* row = new ui::GridLayout(nullptr, 0, 0, ui::Widget::kFillWidth);
    if (balloonGrid != nullptr) balloonGrid->addWidget(row, 0, balloonGrid->rows(), 1, 1, 0);
    return row;
}

}  // namespace

// The right button is created and joins the focus chain before the left one. Their places on
// screen come from the column numbers, 1 and 0, not from this order.
void BalloonButtons::addImageButtons(std::intptr_t leftHandler, std::int32_t leftArgument,
                                     std::intptr_t rightHandler, std::int32_t rightArgument,
                                     std::int32_t kind) {
    ui::GridLayout* row = appendRow(grid);
    second = new ui::OverlayButton(nullptr, secondCaption, img::kNpBalloonButtonRight,
                                   &img::kNpBalloonButtonRightP, rightHandler, rightArgument, kind);
    row->addWidget(second, 1, 0, 1, 1, 0);
    row->joinFocusChain(second);
    first = new ui::OverlayButton(nullptr, firstCaption, img::kNpBalloonButtonLeft,
                                  &img::kNpBalloonButtonLeftP, leftHandler, leftArgument, kind);
    row->addWidget(first, 0, 0, 1, 1, 0);
    row->joinFocusChain(first);
}

void BalloonButtons::addTextButtons(std::intptr_t leftHandler, std::int32_t leftArgument,
                                    std::intptr_t rightHandler, std::int32_t rightArgument,
                                    std::int32_t kind) {
    auto makeButton = [kind](const os::String& caption, const graphics::ImageSpec& image,
                             const graphics::ImageSpec& pressed, std::intptr_t handler,
                             std::int32_t argument) {
        auto* button = new ui::OverlayButton(nullptr, caption, image, &pressed, handler, argument, kind);
        button->setTextLayout(new graphics::TextLayout(kCaptionLines));
        button->setFlags(ui::Widget::kFillWidth);
        // Sizes the button now, with its two-line limit and flags in place, because the heights
        // are compared before the row exists.
        button->layout();
        return button;
    };
    first = makeButton(firstCaption, img::kNpBalloonButtonBgLeft, img::kNpBalloonButtonBgLeftP, leftHandler,
                       leftArgument);
    second = makeButton(secondCaption, img::kNpBalloonButtonBgRight, img::kNpBalloonButtonBgRightP,
                        rightHandler, rightArgument);
    // The lower one stretches to the other's height; the right one when
    // they are equal.
    ui::OverlayButton* lower = first->height() < second->height() ? first : second;
    // Adds to the flags already there, so the button keeps filling its width as well.
    lower->setFlags(lower->getFlags() | ui::Widget::kFillHeight);
    textFirst = first;
    textSecond = second;
    spacer = new ui::Widget(nullptr, 0);
    ui::GridLayout* row = appendRow(grid);
    row->addWidget(first, 0, 0, 3, 1, 0);
    // The buttons take three columns each, 0 to 2 and 3 to 5. The row below splits the same six
    // into three pairs, which puts the spacer in columns 2 and 3, centred under the seam between
    // the buttons.
    row->addWidget(second, 3, 0, 3, 1, 0);
    row->addWidget(nullptr, 0, 1, 2, 1, 0);
    row->addWidget(spacer, 2, 1, 2, 1, 0);
    row->addWidget(nullptr, 4, 1, 2, 1, 0);
}

// Takes the reference by value and moves it into the member, so the label adds one count to the
// object, not two.
BalloonLabel::BalloonLabel(const os::String& text, std::int32_t fontIndex, graphics::Color colour,
                           os::RefPtr<os::RefObject> attached)
    : ui::TextLabel(nullptr, text, 0, ui::Widget::kAlignLeft, fontIndex, colour, false),
      attached_(std::move(attached)) {}

// Releases the attached object, before the base label is destroyed.
BalloonLabel::~BalloonLabel() = default;

}  // namespace screens
