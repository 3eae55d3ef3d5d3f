/*
 * Lets the user enter a position as two texts and turns them into degrees, a map point or
 * formatted text. The widget's own keyboard types into one current field; key presses, touches on
 * the other field and the paste button all come back as commands, which handleEvent reads after
 * the base class has passed the event on. The field texts are the only stored value: they may hold
 * anything while being typed, and normalised() brings them into range each time they are read. The
 * dialog adds two buttons that accept or reject, and its text getters format the widget's degrees
 * anew.
 */
#include "screens/dialogs/widgets/CoordinatesWidget.h"

#include <algorithm>
#include <cmath>

#include "base/system/Geo.h"
#include "base/text/NumberParse.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TitleBar.h"
#include "ui/core/Frame.h"
#include "ui/core/UIEvent.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/lists/ListAdapter.h"
#include "ui/richtext/Clipboard.h"

namespace screens {

namespace img = graphics::img;

namespace {

// Title button kinds.
constexpr std::int32_t kCancelButton = 2;
constexpr std::int32_t kOkButton = 2;

// The text as degrees, brought into [-half, half): the remainder of the
// division by the full circle keeps the value's sign.
float normalised(const os::String& text, double full) {
    // An empty field counts as 0 without being parsed.
    if (text.isEmpty()) return 0.0f;
    const double half = full / 2;
    // fmod takes off whole circles and the two steps below move what is left into range. With full
    // 360, 725 leaves 5, and -190 stays -190 and becomes 170. With full 180, 100 becomes -80. The
    // upper end is excluded, so latitude 90 reads as -90.
    float value = static_cast<float>(std::fmod(static_cast<double>(os::parseCoordinateString(text)), full));
    if (value >= half) value -= static_cast<float>(full);
    if (value < -half) value += static_cast<float>(full);
    return value;
}

// A field with room for a line of the caption's font as well as its own, so
// that the caption box beside it shows its text whole.
ui::TextEdit* makeField() {
    // Without a skin, or without either font, line stays 0 and the frame alone sets the height.
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    std::int32_t line = 0;
    for (std::int32_t font : {ui::TitleBar::kCaptionFont, ui::TitleBar::kFieldFont}) {
        if (graphics::Font* f = skin ? skin->font(font) : nullptr) line = std::max(line, f->lineHeight());
    }
    const graphics::Picture frame = ui::loadPicture(img::kNpLabeledEditbox);
    // The larger of the frame's height less 2 and one and a half text lines plus the frame's
    // margins. With a 34 high frame, a line of 20 and margins of 10 that is max(32, 40) = 40.
    const std::int32_t height =
        std::max(frame.naturalHeight - 2, line * 3 / 2 + ui::Frame::verticalMargins(frame, 0));
    // Made without a parent, as the field is handed to the title bar, which gives it back through
    // field().
    return new ui::TextEdit(nullptr, os::String(), ui::TextEdit::kSizePixels, height, false,
                            ui::TitleBar::kFieldFont, false, &img::kNpLabeledEditbox);
}

}  // namespace

// The pair is parsed into locals and the texts are written only after that has succeeded, so a
// refused clipboard never leaves one field changed and the other not. The parser takes longitude
// first, although a plain pair such as "55.75,37.61" is read as latitude, then longitude.
bool pasteCoordinates(os::String& latitude, os::String& longitude) {
    const os::String text = ui::Clipboard::instance().getText();
    if (text.isEmpty()) return false;
    float lon = 0;
    float lat = 0;
    if (!os::parseFloatPair(text.c_str(), lon, lat)) return false;
    os::Units::formatLatitude(latitude, lat);
    os::Units::formatLongitude(longitude, lon);
    return true;
}

// --- CoordinatesWidget ---------------------------------------------------------------------

CoordinatesWidget::CoordinatesWidget(ui::Widget* parent, const os::String& latitude,
                                     const os::String& longitude, bool startInLongitude)
    : ui::Widget(parent, kFillBoth) {
    latitudeTitle_ = new ui::TitleBar(this, os::tr(u"Latitude"), makeField());
    longitudeTitle_ = new ui::TitleBar(this, os::tr(u"Longitude"), makeField());
    pasteButton_ = new ui::ClickableImage(this, img::kDsClipboardPaste, &img::kDsClipboardPasteP);
    keyboard_ = ui::Keyboard::createKind3(this);

    latitudeField_ = latitudeTitle_->field();
    longitudeField_ = longitudeTitle_->field();
    for (ui::TextEdit* field : {latitudeField_, longitudeField_}) field->setMaxLength(kMaxChars);
    // A longer text handed in is cut to what a field holds.
    latitudeField_->setText(
        os::String(latitude.c_str(), std::min<std::uint32_t>(latitude.length(), kMaxChars)));
    longitudeField_->setText(
        os::String(longitude.c_str(), std::min<std::uint32_t>(longitude.length(), kMaxChars)));
    // Both the current field and the keyboard have to exist before switchField() can run, so a
    // start in longitude begins in latitude and switches over.
    currentField_ = latitudeField_;
    currentField_->setShowCaretAlways(true);

    keyboard_->hintsAllowed = 0;
    if (startInLongitude) switchField();
    // The keys start in the mode of the field they type into.
    updateInputMode();
}

ui::TextEdit* CoordinatesWidget::otherField() const {
    return currentField_ == latitudeField_ ? longitudeField_ : latitudeField_;
}

// Mode 0 applies while the caret or selection begins at the start of the field, mode 1 after that.
// It depends on the caret and not on the text: a filled field with its caret moved to the front is
// back in mode 0.
void CoordinatesWidget::updateInputMode() {
    keyboard_->setInputMode(currentField_->selectionStart() > 0 ? 1 : 0);
}

// Moves the steady caret and the target of the keys to the other field, and drops any selection in
// the field left behind. The input mode is not touched here; the constructor and handleEvent
// update it afterwards.
void CoordinatesWidget::switchField() {
    currentField_->setShowCaretAlways(false);
    currentField_->setCursor(currentField_->selectionEnd());
    currentField_ = otherField();
    inLongitude_ = !inLongitude_;
    // A multi-layout keyboard is told the direction outright; any other keyboard has its confirm
    // keys refreshed instead.
    if (auto* board = dynamic_cast<ui::MultiLayoutKeyboard*>(keyboard_)) {
        board->setAlternateImage(inLongitude_);
    } else {
        keyboard_->refreshKeysOfType(ui::kKeyConfirm);
    }
    currentField_->setShowCaretAlways(true);
}

void CoordinatesWidget::setSize(const ui::Size& size) {
    // Both captions are first set to 0 so that their natural widths can be measured, then both get
    // the wider one, so the two fields line up. It is capped at half the widget: captions of 90
    // and 110 both become 110 at width 480, but 100 at width 200.
    latitudeTitle_->setCaptionWidth(0);
    longitudeTitle_->setCaptionWidth(0);
    const std::int32_t natural = std::max(latitudeTitle_->captionWidth(), longitudeTitle_->captionWidth());
    const std::int32_t w = std::min(natural, size.width / 2);
    latitudeTitle_->setCaptionWidth(w);
    longitudeTitle_->setCaptionWidth(w);
    ui::Widget::setSize(size);
}

void CoordinatesWidget::layout() {
    const std::int32_t w = width();
    const std::int32_t h = height();
    keyboard_->setSize({w, h});
    // The keyboard is offered the whole area and its resulting height is read back, limited to the
    // widget's height.
    const std::int32_t keyboardHeight = std::min(keyboard_->height(), h);
    keyboard_->setPosition({x(), y() + h - keyboardHeight});
    keyboard_->layout();

    // The two title bars one over the other with the paste button beside
    // them, in the middle of the room above the keyboard.
    const std::int32_t pasteWidth = pasteButton_->width();
    const std::int32_t barWidth = std::max(0, w - pasteWidth);
    std::int32_t barsHeight = 0;
    // The bars get their width and are laid out before their heights are added up, as the vertical
    // centring below needs the sum.
    for (ui::TitleBar* bar : {latitudeTitle_, longitudeTitle_}) {
        bar->setSize({barWidth, bar->height()});
        bar->layout();
        barsHeight += bar->height();
    }
    const std::int32_t room = std::max(0, h - keyboardHeight);
    // With 272 in height, a keyboard of 150, two bars of 40 and a paste button of 20, room is 122
    // and top lies 21 down; the second bar starts at 61 and the button at 51. When the room is too
    // small the offset is 0, so the bars start at the widget's top edge.
    const std::int32_t top = y() + std::max(0, (room - std::max(barsHeight, pasteButton_->height())) / 2);
    latitudeTitle_->setPosition({x(), top});
    latitudeTitle_->layout();
    longitudeTitle_->setPosition({x(), top + latitudeTitle_->height()});
    longitudeTitle_->layout();
    pasteButton_->setPosition({x() + barWidth, top + std::max(0, (barsHeight - pasteButton_->height()) / 2)});
}

// The base class goes first, so that the children have left their commands on the event by the
// time these are read. Only the last command is looked at.
void CoordinatesWidget::handleEvent(ui::UIEvent& event) {
    ui::Widget::handleEvent(event);
    if (event.type == ui::UIEvent::kBlink) {
        // The keyboard holds the focus; the caret blinks in the field it types into.
        currentField_->setActive(event.phase != 0);
        currentField_->markDirty();
        event.handled = 1;
        return;
    }
    if (!event.handled || event.commands.size() == 0) return;
    const ui::Command& last = *event.commands[event.commands.size() - 1];
    // The command's value carries the address of the widget that sent it and is only compared,
    // never followed.
    const auto* sender = reinterpret_cast<const ui::Widget*>(last.value);
    if (last.id == ui::ClickableImage::kClickCommand && sender == pasteButton_) {
        os::String latitude = latitudeField_->text();
        os::String longitude = longitudeField_->text();
        // The copies go back into the fields only after a successful paste, so a refused one keeps
        // what was typed.
        if (pasteCoordinates(latitude, longitude)) {
            latitudeField_->setText(latitude);
            longitudeField_->setText(longitude);
        }
    } else if (last.id == ui::TextEdit::kClickedCommand && sender == otherField()) {
        // Only the other field switches; a touch on the current one merely moves on to the mode
        // update below.
        switchField();
        event.postCommand(new ui::Command(ui::UIEvent::kFocusEnteredCommand, this));
    } else if (last.id == ui::KeyDelegate::kId && sender == keyboard_) {
        const auto& key = static_cast<const ui::KeyDelegate&>(last);
        switch (key.type) {
        case ui::kKeyChar:
            // One character is taken per key press, the first of the key's text.
            if (!key.text.isEmpty()) currentField_->insertChar(key.text.c_str()[0]);
            break;
        case ui::kKeyBackspace:
            currentField_->backspace();
            break;
        case ui::kKeyLeft:
            // Left steps from the start of a selection and stops at 0, while right steps from its
            // end.
            currentField_->setCursor(std::max(0, currentField_->selectionStart() - 1));
            break;
        case ui::kKeyRight:
            currentField_->setCursor(currentField_->selectionEnd() + 1);
            break;
        case ui::kKeyConfirm:
            switchField();
            event.postCommand(new ui::Command(ui::UIEvent::kFocusEnteredCommand, this));
            break;
        default:
            break;
        }
    }
    // Reached after every handled command, since typing, deleting, pasting, moving the caret or
    // switching fields can each change whether the caret is at the start.
    updateInputMode();
}

float CoordinatesWidget::latitudeDegrees() const { return normalised(latitudeField_->text(), 180.0); }

float CoordinatesWidget::longitudeDegrees() const { return normalised(longitudeField_->text(), 360.0); }

void CoordinatesWidget::position(os::Point& point, os::String& text) const {
    const float latitude = latitudeDegrees();
    const float longitude = longitudeDegrees();
    // x comes from the longitude and y from the latitude, and the text is made from the same two
    // values, so point and text agree.
    point.x = os::geo::degreesToUnits(longitude);
    point.y = os::geo::degreesToUnits(latitude);
    os::Units::formatLatLon(text, longitude, latitude, os::Units::positionFormat);
}

void CoordinatesWidget::setPosition(std::int32_t mapX, std::int32_t mapY) {
    os::String text;
    os::Units::formatLongitude(text, static_cast<float>(os::geo::unitsToDegrees(mapX)));
    longitudeField_->setText(text);
    os::Units::formatLatitude(text, static_cast<float>(os::geo::unitsToDegrees(mapY)));
    latitudeField_->setText(text);
    // The new texts may have moved the caret of the current field.
    updateInputMode();
}

// --- CoordinatesDlg ------------------------------------------------------------------------

CoordinatesDlg::CoordinatesDlg(const os::TrText& caption, const os::String& latitude,
                               const os::String& longitude, bool startInLongitude)
    : ui::StdDlg(caption, caption.text && caption.text[0] != 0, true, false, false) {
    // A null caption text and an empty one both mean no title. The widget is created first,
    // because the focus order and the focus below refer to it.
    widget_ = new CoordinatesWidget(contentWidget(), latitude, longitude, startInLongitude);
    setButtonBar(false, false);
    leftButton_ = addLeftButton(kCancelButton, os::String());
    rightButton_ = addRightButton(kOkButton, os::String());
    setFocusOrder(widget_, 0);
    setFocusOrder(leftButton_, 1);
    setFocusOrder(rightButton_, 2);
    // The keyboard holds the focus, not a text field; the widget passes the caret's blink on to
    // the current field itself.
    setFocus(widget_->keyboard());
}

void CoordinatesDlg::setScreenSize(std::int32_t width, std::int32_t height) {
    // The keyboard learns the screen size before the base class acts on it, so any layout done
    // there finds the keyboard up to date.
    widget_->keyboard()->setScreenSize(width, height);
    ui::StdDlg::setScreenSize(width, height);
}

void CoordinatesDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    ui::StdDlg::onWidgetCommand(widget, command);
    // Other commands, and clicks without a sender, are left to the base class.
    if (command.id != ui::ClickableImage::kClickCommand || !widget) return;
    if (widget == rightButton_) {
        accept();
    } else if (widget == leftButton_) {
        reject();
    }
}

// Shows the value in range and not the text as typed: "100" comes back as "-80.00000" in format 0,
// and an empty field as zero degrees.
os::String CoordinatesDlg::latitudeText() const {
    os::String text;
    os::Units::formatLatitude(text, widget_->latitudeDegrees());
    return text;
}

os::String CoordinatesDlg::longitudeText() const {
    os::String text;
    os::Units::formatLongitude(text, widget_->longitudeDegrees());
    return text;
}

}  // namespace screens
