/*
 * Lets the user pick one of several choices. A tap or an activation of the button ends in
 * openFromEvent, which runs a ChoiceListDlg modally; its adapter reads the rows live from the
 * button, and accepting writes the selected row back through setCurrent. The choices and the
 * current index are therefore kept in the button alone, which must outlive the dialog. Only after
 * the list has closed does the button compare indices and post its command. The labelled variant
 * adds a title and a frame and sends taps on them to the button inside.
 */
#include "ui/controls/ChoiceButton.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/text/Locale.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextLayout.h"
#include "ui/core/Frame.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListView.h"

namespace ui {

namespace img = graphics::img;

namespace {

// Title button kinds: Cancel and Ok for a modal list, Back and Map otherwise.
constexpr std::int32_t kModalKind = 2;
// The title buttons get empty captions, so the kind alone decides what they show.
constexpr std::int32_t kPageKind = 1;

// Colours lie in groups of three: record 0 takes entries 0 to 2 and record 1 entries 3 to 5. The
// record is not checked against the picture.
TextColors coloursOf(const graphics::Picture& picture, std::int32_t record) {
    return {picture.colours[record * 3], picture.colours[record * 3 + 1], picture.colours[record * 3 + 2]};
}

// Null when no skin is current, so callers have to test the result before measuring or drawing.
graphics::Font* skinFont(std::int32_t index) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    return skin ? skin->font(index) : nullptr;
}

}  // namespace

// --- ChoiceButton ------------------------------------------------------------------------------

ChoiceButton::ChoiceButton(Widget* parent, const os::TrText& title, bool embedFace,
                           const graphics::ImageSpec* image, const graphics::ImageSpec* pressedImage,
                           graphics::TextLayoutBase* textLayout)
    : Widget(parent, kFillWidth),
      image_(image ? *image : img::kNpCombobox),
      pressedImage_(pressedImage ? *pressedImage : img::kNpComboboxP),
      embedFace_(embedFace ? 1 : 0),
      title_(title) {
    // The widgets nest as button, optional panel, face, value label. Without the panel the face
    // hangs directly under the button.
    Widget* faceParent = this;
    if (embedFace_) {
        titlePanel_ = new ImageWidget(this, img::kNpComboboxPanel, 0, 0);
        titlePanel_->setFlags(kFillBoth);
        faceParent = titlePanel_;
    }
    face_ = new ImageWidget(faceParent, image_, 1, 0);
    face_->setFlags(kFillBoth);
    valueLabel_ =
        new TextLabel(face_, os::String(), 0, kFillBoth | kAlignLeft, kValueFont, 0, true, textLayout);
    // Needs both the face and the label, so it comes last.
    applyFaceStyle();
}

ChoiceButton::~ChoiceButton() = default;

// Colours and alignment come from the picture the face holds at this moment, so this has to run
// again whenever that picture may have changed. kFillBoth is added because setFlags replaces the
// flags, and without it the label would no longer be asked to fill the face.
void ChoiceButton::applyFaceStyle() {
    const graphics::Picture& picture = face_->picture();
    valueLabel_->setColors(coloursOf(picture, 0));
    valueLabel_->setFlags(static_cast<std::int32_t>(Frame::flags(picture)) | kFillBoth);
}

// The outermost child gets the button's own position and not (0, 0), as both use the same
// coordinates. Its size is read back only after its layout, when the face has settled it.
void ChoiceButton::layout() {
    Widget* outer = titlePanel_ ? static_cast<Widget*>(titlePanel_) : face_;
    outer->setPosition(position());
    outer->setSize(size());
    outer->layout();
    // The frame decides: a face that does not stretch keeps its own size.
    width_ = outer->width();
    height_ = outer->height();
    applyFaceStyle();
}

bool ChoiceButton::canFocus(Widget* candidate) {
    if (candidate == this) return !isDisabled() && !isHidden();
    return Widget::canFocus(candidate);
}

void ChoiceButton::onPress(UIEvent& event) {
    // Only notes the state. The pressed picture is put in place by the next paint, which
    // isAnimated asks for.
    pressed_ = 1;
    event.handled = 1;
}

void ChoiceButton::onRelease(UIEvent& event) {
    pressed_ = 0;
    event.handled = 1;
}

void ChoiceButton::onClick(UIEvent& event) { openFromEvent(event); }

void ChoiceButton::onActivate(UIEvent& event) { openFromEvent(event); }

void ChoiceButton::openFromEvent(UIEvent& event) {
    event.handled = 1;
    // The click sounds when the tap is handled, not after the list closes.
    if (event.clickDone == 0) {
        event.clickDone = 1;
        Toolkit::playKeyClick();
    }
    // The list runs modally, so current_ is final when openChoiceList returns. Picking the same
    // row again, cancelling, or having no application posts nothing. Indices are compared and not
    // values, so moving between two choices of equal value still counts as a change. Calls to
    // setCurrent from code post no command.
    const std::int32_t before = current_;
    openChoiceList();
    if (current_ != before) event.postCommand(new Command(kChangedCommand, this));
}

// True from the moment the wanted look differs from the drawn one until paint brings them
// together. The condition must stay the same as in paint; otherwise the button would ask for
// repaints without end or miss a change.
bool ChoiceButton::isAnimated() {
    const std::uint8_t look = (pressed_ || (isFocused() && isActive())) ? 1 : 0;
    return look != pressedLook_;
}

void ChoiceButton::paint(graphics::Canvas& canvas) {
    const std::uint8_t look = (pressed_ || (isFocused() && isActive())) ? 1 : 0;
    if (look != pressedLook_) {
        pressedLook_ = look;
        // The picture is swapped before the base paint runs, and the label is restyled at once
        // because the pressed picture has its own colours.
        face_->setImage(look ? pressedImage_ : image_);
        applyFaceStyle();
    }
    Widget::paint(canvas);
}

// An index out of range is stored as it is: with three choices, setCurrent(7) shows an empty label
// and currentValue() gives 0. If refreshOnAdd is set, the next added choice then moves the index
// to 0.
void ChoiceButton::setCurrent(std::int32_t index) {
    current_ = index;
    valueLabel_->setText(isValid(index) ? choices_[static_cast<std::uint32_t>(index)]->text : os::String());
    markDirty();
}

// With duplicate values the lowest index wins. Without a match the current choice stays, so
// callers that need to know must compare currentValue() afterwards.
void ChoiceButton::selectValue(std::int32_t value) {
    for (std::uint32_t i = 0; i < choices_.count(); ++i) {
        if (choices_[i]->value == value) {
            setCurrent(static_cast<std::int32_t>(i));
            return;
        }
    }
}

void ChoiceButton::openChoiceList() {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (!application) return;
    // The dialog lives on the stack, which works because runModal returns only once it is closed.
    ChoiceListDlg list(this, true);
    application->runModal(&list);
}

void ChoiceButton::addChoice(const os::String& text, std::int32_t value) {
    addChoiceWithDetail(text, os::String(), value);
}

void ChoiceButton::addChoiceWithDetail(const os::String& text, const os::String& detail, std::int32_t value) {
    Choice* choice = new Choice{text, detail, value};
    // A failed append leaves the new choice with this method, which deletes it; the list and the
    // current index stay as they were.
    if (!choices_.append(choice)) {
        delete choice;
        return;
    }
    // Selects the first choice, not the one just added. If three were added with refreshOnAdd off
    // and it is then switched on, a fourth makes index 0 current.
    if (refreshOnAdd && !isValid(current_)) setCurrent(0);
}

void ChoiceButton::clear() {
    choices_.clear();
    // Comes after the list is emptied and also blanks the label. From -1 the next added choice can
    // become current again.
    setCurrent(-1);
}

// A choice may itself have the value 0, so use currentIndex() to tell it from no choice.
std::int32_t ChoiceButton::currentValue() const {
    return isValid(current_) ? choices_[static_cast<std::uint32_t>(current_)]->value : 0;
}

// The reference leads into the stored choice; copy the text before calling clear().
const os::String& ChoiceButton::currentText() const {
    return isValid(current_) ? choices_[static_cast<std::uint32_t>(current_)]->text
                             : os::String::emptyString();
}

// --- ChoiceListAdapter -------------------------------------------------------------------------

ChoiceListAdapter::ChoiceListAdapter(ChoiceButton* button, graphics::TextLayoutBase* textLayout)
    : ListAdapter(false),
      button_(button),
      ownLayout_(textLayout ? nullptr : new graphics::TextLayoutBase()),
      layout_(textLayout ? textLayout : ownLayout_.get()) {
    // Starting at the current index means that accepting without moving writes the same index back
    // and reports no change.
    setSelectedRow(button_->currentIndex());
}

ChoiceListAdapter::~ChoiceListAdapter() = default;

std::int32_t ChoiceListAdapter::count() { return static_cast<std::int32_t>(button_->choiceCount()); }

// Serves two passes that must agree. Measuring only sets rect.y1, and drawing places the same text
// sizes inside the rectangle it is given.
void ChoiceListAdapter::drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) {
    // A row outside the choices still gets the minimum height and draws nothing.
    if (currentRow_ < 0 || currentRow_ >= count()) {
        rect.y1 = rect.y0 + minContentHeight();
        return;
    }
    const Choice& choice = button_->choiceAt(static_cast<std::uint32_t>(currentRow_));
    graphics::Font* labelFont = skinFont(kLabelFont);
    graphics::Font* detailFont = skinFont(kDescriptionFont);
    // A missing detail font turns the row into a plain one-line row, so the label is centred and
    // no space is kept for the detail.
    const bool withDetail = !choice.detail.isEmpty() && detailFont;
    graphics::TextSize labelSize, detailSize;
    if (labelFont && !choice.text.isEmpty())
        layout_->measureString(choice.text, *labelFont, labelSize, graphics::kTextSingleLine);
    if (withDetail) layout_->measureString(choice.detail, *detailFont, detailSize, graphics::kTextSingleLine);
    const std::int32_t textHeight = labelSize.height + detailSize.height;
    if (measureOnly || !canvas) {
        // With a label of 20, a detail of 14 and a minimum of 40, the row is 40 high; a detail of
        // 25 would make it 45.
        rect.y1 = rect.y0 + std::max(textHeight, minContentHeight());
        return;
    }
    const std::uint32_t side =
        os::Locale::instance().isRightToLeft() ? std::uint32_t{graphics::kTextRight} : 0u;
    const graphics::Picture& background = currentBackground();
    graphics::TextPen pen = graphics::TextPen::fromCanvas(*canvas);
    if (!withDetail) {
        if (!labelFont) return;
        const TextColors colours = coloursOf(background, 0);
        layout_->drawString(pen, rect, *labelFont, colours.text, colours.shadow, colours.outline, choice.text,
                            graphics::kTextSingleLine | graphics::kTextMiddle | side);
        return;
    }
    // Centres label and detail as one block: in a row of 40 with 34 of text it starts 3 below the
    // top. If the text is taller than the row, the maximum with 0 keeps the start at the top edge
    // instead of above it.
    const std::int32_t top = rect.y0 + std::max(0, (rect.height() - textHeight) / 2);
    if (labelFont) {
        const TextColors colours = coloursOf(background, 0);
        layout_->drawString(pen, graphics::Rect(rect.x0, top, rect.x1, top + labelSize.height), *labelFont,
                            colours.text, colours.shadow, colours.outline, choice.text,
                            graphics::kTextSingleLine | side);
    }
    // The detail uses the second colour record of the row background, the label the first.
    const TextColors colours = coloursOf(background, 1);
    const std::int32_t detailTop = top + labelSize.height;
    layout_->drawString(pen, graphics::Rect(rect.x0, detailTop, rect.x1, detailTop + detailSize.height),
                        *detailFont, colours.text, colours.shadow, colours.outline, choice.detail,
                        graphics::kTextSingleLine | side);
}

// --- ChoiceListDlg -----------------------------------------------------------------------------

ChoiceListDlg::ChoiceListDlg(ChoiceButton* button, bool modal, graphics::TextLayoutBase* rowLayout)
    : StdDlg(button->title(), true, true, false, false),
      modal_(modal ? 1 : 0),
      button_(button),
      adapter_(std::make_unique<ChoiceListAdapter>(button, rowLayout)) {
    auto* grid = new GridLayout(contentWidget(), 0, 0, Widget::kFillBoth);
    // Created without a parent; adding it to the grid below puts it into the dialog's tree.
    list_ = new ListView(nullptr, adapter_.get(), true, true);
    list_->setFlags(Widget::kFillBoth);
    grid->addWidget(list_, 0, 0);

    setButtonBar(false, false);
    const std::int32_t kind = modal_ ? kModalKind : kPageKind;
    leftButton = addLeftButton(kind, os::String());
    rightButton = addRightButton(kind, os::String());
    setFocusOrder(list_, 0);
    setFocusOrder(rightButton, 1);
    setFocusOrder(leftButton, 2);
    // The list may refuse the focus, and then the left button, Cancel or Back, takes it.
    if (!setFocus(list_)) setFocus(leftButton);
}

ChoiceListDlg::~ChoiceListDlg() {
    // The view listens to the adapter, which dies before the dialog's tree.
    delete list_;
    list_ = nullptr;
}

void ChoiceListDlg::show() {
    StdDlg::show();
    list_->ensureVisible();
}

// The base class sees each command first. After that, activating a row of the list accepts whether
// or not the dialog is modal, and clicks count only when they come from one of the two title
// buttons.
void ChoiceListDlg::onWidgetCommand(Widget* widget, Command& command) {
    StdDlg::onWidgetCommand(widget, command);
    if (command.id == ListView::kActivateCommand && widget == list_) {
        accept();
        return;
    }
    if (command.id != ClickableImage::kClickCommand || !widget) return;
    // The button captioned Ok (or Map) accepts; Cancel (or Back) leaves the choice.
    if (widget == rightButton) {
        if (modal_) {
            accept();
        } else {
            // Map ends the dialog like a refusal, without touching the button's choice, and brings
            // the map up once the dialog is marked closed.
            answer = kRejected;
            closed = true;
            result = 0;
            MapWindowHooks::showOnTop();
        }
    } else if (widget == leftButton) {
        reject();
    }
}

// Rows and choice indices are the same numbers, so the selected row goes straight to setCurrent.
// This happens before the dialog is marked closed, so the button already has its new index when
// the modal run returns. The changed command is left to openFromEvent.
void ChoiceListDlg::accept() {
    button_->setCurrent(adapter_->selectedRow());
    answer = kAccepted;
    closed = true;
    result = kAcceptedResult;
}

// --- LabeledChoiceButton -----------------------------------------------------------------------

LabeledChoiceButton::LabeledChoiceButton(Widget* parent, const os::TrText& title,
                                         graphics::TextLayoutBase* titleLayout,
                                         graphics::TextLayoutBase* valueLayout)
    : Widget(parent, kFillWidth), frame_(loadPicture(img::kNpLabelEditbox)) {
    titleLabel_ = new TextLabel(this, os::tr(title), 0, kAlignLeft | kAlignTop | kFillWidth, kTitleFont,
                                coloursOf(frame_, 0).text, true, titleLayout);
    // The button gets the title too, because its list dialog takes its own heading from there.
    button_ = new ChoiceButton(this, title, false, &img::kNpLabeledCombobox, &img::kNpLabeledComboboxP,
                               valueLayout);
    // Has to follow the creation of both children, as setSize runs layout, which uses them. The
    // frame's natural size is the minimum to start with.
    LabeledChoiceButton::setSize(
        Size{std::max(width_, frame_.naturalWidth), std::max(height_, frame_.naturalHeight)});
}

// Negative sizes become 0. The size asked for is only a proposal: layout may replace width_ and
// height_ with what the content needs.
void LabeledChoiceButton::setSize(const Size& size) {
    width_ = std::max(0, size.width);
    height_ = std::max(0, size.height);
    markDirty();
    layout();
}

// The title first gets the whole inner area so that it can be measured, then just its own height,
// and the button gets the rest. With 60 inside and a title of 18, the button is offered 42; if its
// face keeps 36, the frame is closed around 18 + 36 = 54.
void LabeledChoiceButton::layout() {
    const Rect inner = Frame::innerRect(frame_, bounds(), 0);
    Rect measured;
    titleLabel_->setPosition({inner.x0, inner.y0});
    titleLabel_->setSize(Size{inner.width(), inner.height()});
    titleLabel_->measure(measured, true);
    const std::int32_t titleHeight = std::clamp(measured.height(), 0, inner.height());
    titleLabel_->setSize(Size{inner.width(), titleHeight});
    button_->setPosition({inner.x0, inner.y0 + titleHeight});
    button_->setSize(Size{inner.width(), inner.height() - titleHeight});
    // The frame grows or shrinks around what the button took.
    const graphics::Point outer =
        Frame::outerSize(frame_, {inner.width(), titleHeight + button_->height()}, 0);
    width_ = outer.x;
    height_ = outer.y;
}

// Changes the target before the base class handles the event. Only events without a target, or
// aimed at this widget or its title, are redirected; one already aimed elsewhere keeps its target.
// An event with a position must also hit the widget, while one without, such as an activation from
// a key, passes as it is.
bool LabeledChoiceButton::filterEvent(UIEvent& event) {
    const bool tap = event.type == UIEvent::kClick || event.type == UIEvent::kPress ||
                     event.type == UIEvent::kRelease || event.type == UIEvent::kActivate;
    if (tap && (!event.target || event.target == this || event.target == titleLabel_) &&
        (!event.hasPosition || hitTest(event.position())))
        event.target = button_;
    return Widget::filterEvent(event);
}

void LabeledChoiceButton::paint(graphics::Canvas& canvas) {
    drawFrameBox(canvas, bounds(), img::kNpLabelEditbox);
}

}  // namespace ui
