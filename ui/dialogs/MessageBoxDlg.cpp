/*
 * Builds popup boxes from a header picture that carries the message and a body picture that
 * carries what a subclass adds, and builds a date picker on top. The constructor creates the
 * widgets; setScreenSize then has centerBox size and place the box around the children of inner_,
 * so these must be added before that to count. In the date picker, button clicks arrive in
 * onWidgetCommand and end in accept or reject, and the chosen date is read through day, month and
 * year.
 */
#include "ui/dialogs/MessageBoxDlg.h"

#include <algorithm>

#include "base/datetime/DateTime.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "ui/controls/CalendarControl.h"
#include "ui/controls/ImageListItems.h"
#include "ui/core/Frame.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace ui {

namespace {

namespace img = graphics::img;

// Message boxes have no caption of their own.
constexpr os::TrText kNoCaption{u"", nullptr};

// The flags depend on the header's picture, so they have to be worked out again whenever that
// picture changes.
std::int32_t labelFlags(const ImageWidget& header) {
    return static_cast<std::int32_t>(Frame::flags(header.picture())) | Widget::kFillWidth;
}

}  // namespace

// --- MessageBoxDlg ------------------------------------------------------------------------------

MessageBoxDlg::MessageBoxDlg(const os::String& text, std::int32_t kind)
    // Boxes shown while the program starts stand on the dialog background;
    // later ones over the screen they were opened from.
    : StdDlg(kNoCaption, false, !StartupState::isComplete(), false, StartupState::isComplete()),
      text_(text),
      kind_(kind) {
    content_->setFlags(Widget::kFillBoth);
    grid_ = new GridLayout(content_, 0, 0, Widget::kFillBoth);

    // The header comes first because the label takes its height, flags and colour from it.
    header_ = new ImageWidget(nullptr, img::kMbHeader, 1, 1);
    textLabel_ = new TextLabel(nullptr, text_, header_->height(), labelFlags(*header_), kHeaderFont,
                               header_->picture().colours[0], false);
    textLabel_->autoHeight = 1;
    textLabel_->layout();
    header_->addChild(textLabel_);

    body_ = new ImageWidget(nullptr, img::kMbBody, 1, 1);
    // A child of the body, so that what subclasses put into contentWidget stands inside the body's
    // frame.
    inner_ = new Widget(body_, Widget::kFillBoth);

    grid_->addWidget(header_, 0, 0);
    grid_->addWidget(body_, 0, 1);
}

void MessageBoxDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    if (width == 0 || height == 0) return;
    BaseDlg::setScreenSize(width, height);
    centerBox();
}

// Lays the content out for three quarters of the client width, but no less than the body picture's
// natural width, then shrinks the box to what the children take up. With a client width of 480, a
// natural width of 300 and frame sides of 10 each, width is 360 and inner_ gets 340; children that
// span 200 of it give a box 220 wide.
void MessageBoxDlg::centerBox() {
    Size client;
    clientSize(client);
    const graphics::Picture& frame = body_->picture();
    const std::int32_t width = std::max(client.width * 3 / 4, frame.naturalWidth);
    inner_->setSize(Size{width - frame.left - frame.right, 0});

    Rect children(0, 0, 0, 0);
    // Starting from the first child keeps the point 0,0 out of the union: a lone child reaching
    // from 20 to 120 counts as 100 wide, not 120. Without children the rectangle stays empty and
    // the box is just frame and header.
    bool any = false;
    for (std::uint32_t i = 0; i < inner_->childCount(); ++i) {
        const Rect r = inner_->childAt(i)->bounds();
        if (any) {
            children.unionWith(r);
        } else {
            children = r;
            any = true;
        }
    }

    const std::int32_t boxWidth = children.width() + frame.left + frame.right;
    // The body keeps the width its content was laid out for: the grid only
    // places it when the box is laid out below.
    body_->setSize(Size{boxWidth, children.height() + frame.top + frame.bottom});
    // Set before the header's height is read below, so that the height belongs to this width.
    setHeaderWidth(boxWidth);
    const std::int32_t boxHeight =
        children.height() + frame.top + frame.bottom + (header_ ? header_->height() : 0);
    // A box of 360 by 300 in a client area of 480 by 800 lands at 60, 250.
    content_->setPosition(Point{(client.width - boxWidth) / 2, (client.height - boxHeight) / 2});
    content_->setSize(Size{boxWidth, boxHeight});
}

// Flags and colour both come from the header's current picture, so this must run after the picture
// is replaced, not before.
void MessageBoxDlg::restyleText() {
    textLabel_->setFlags(labelFlags(*header_));
    TextColors colours;
    colours.text = header_->picture().colours[0];
    textLabel_->setColors(colours);
}

void MessageBoxDlg::onSkinChanged() {
    BaseDlg::restyle();
    restyleText();
    inner_->layout();
}

void MessageBoxDlg::setHeaderImage(const graphics::ImageSpec& image) {
    header_->setImage(image);
    restyleText();
}

void MessageBoxDlg::setHeaderWidth(std::int32_t width) { header_->setSize(Size{width, 0}); }

void MessageBoxDlg::setTextLayout(graphics::TextLayoutBase* drawer) { textLabel_->setTextLayout(drawer); }

// --- DatePickerDlg ------------------------------------------------------------------------------

DatePickerDlg::DatePickerDlg(const os::String& text, std::int32_t day, std::int32_t month, std::int32_t year,
                             bool notFuture)
    : MessageBoxDlg(text, kKind), checkNotFuture(notFuture ? 1 : 0) {
    // Placed in contentWidget, so centerBox measures this grid like any other content.
    auto* grid = new GridLayout(contentWidget(), 0, 0, 0);

    calendar = new CalendarControl(nullptr);
    if (day >= 1 && day <= calendar->days->daysInMonth)
        calendar->days->selectedDay = static_cast<std::uint8_t>(day);
    calendar->setMonth(month);
    calendar->setYear(year);
    // The calendar and the gap below it span both columns; the two buttons then share the third
    // row, one column each.
    grid->addWidget(calendar, 0, 0, 2, 1);

    auto* gap = new Widget(nullptr, Widget::kFillWidth);
    // The gap grows with the skin's scale: a skinLogPixel of 2 makes it 16 high.
    gap->setSize(Size{0, 8 * skinLogPixel()});
    grid->addWidget(gap, 0, 1, 2, 1);

    okButton =
        new CompoundButton(nullptr, os::tr(u"Ok"), &img::kSmPopupMenuButtonLeft,
                           &img::kSmPopupMenuButtonLeftP, img::kPmOkPopup, &img::kPmOkPopupP, kButtonFont);
    okButton->setFlags(Widget::kFillWidth);
    grid->addWidget(okButton, 0, 2);
    cancelButton = new CompoundButton(nullptr, os::tr(u"Cancel"), &img::kSmPopupMenuButtonRight,
                                      &img::kSmPopupMenuButtonRightP, img::kPmCloseMenuPopup,
                                      &img::kPmCloseMenuPopupP, kButtonFont);
    cancelButton->setFlags(Widget::kFillWidth);
    grid->addWidget(cancelButton, 1, 2);

    setFocusOrder(okButton, 0);
    setFocusOrder(cancelButton, 1);
    setFocus(okButton);
}

// The base class sees each command first; only clicks from one of the two buttons are acted on
// here.
void DatePickerDlg::onWidgetCommand(Widget* widget, Command& command) {
    BaseDlg::onWidgetCommand(widget, command);
    if (command.id != CompoundButton::kClickCommand || !widget) return;
    if (widget == okButton) {
        // May leave the dialog open, since accept can refuse the date.
        accept();
    } else if (widget == cancelButton) {
        reject();
    }
}

void DatePickerDlg::accept() {
    if (checkNotFuture && calendar) {
        // The chosen day is taken at midnight, so today passes and tomorrow does not: at 15:30 on
        // 10 May, 10 May 00:00 is already past, while 11 May 00:00 is still ahead.
        const os::DateTime chosen = os::DateTime::fromFields(year(), month(), day(), 0, 0, 0, 0, false);
        if (os::DateTime::compare(chosen, os::DateTime(false)) > 0) {
            showError(os::String(), os::tr(u"Enter correct date."));
            // Returning before StdDlg::accept keeps the picker open for another choice.
            return;
        }
    }
    StdDlg::accept();
}

std::uint8_t DatePickerDlg::day() const {
    return calendar ? calendar->days->selectedDay : CalendarDays::kNoDay;
}

// Uses the same marker as day, since 255 cannot be a month either.
std::uint8_t DatePickerDlg::month() const {
    return calendar ? static_cast<std::uint8_t>(calendar->days->month) : CalendarDays::kNoDay;
}

std::int32_t DatePickerDlg::year() const { return calendar ? calendar->days->year : -1; }

}  // namespace ui
