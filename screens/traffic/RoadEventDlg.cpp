/*
 * Builds a form from the caller's record, lets the user change it through the widgets, and copies
 * the widgets' state back on acceptance. While the dialog is open the type lives in chosen_ and
 * the lanes live in the selected state of their buttons; the record is only read. Clicks arrive in
 * onWidgetCommand, which leads to chooseType, toggleLane, accept or reject. Type buttons count
 * from 0 but the record's types from 1, so the code adds 1 whenever it goes from a button to a
 * type.
 */
#include "screens/traffic/RoadEventDlg.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/traffic/RoadEventTypes.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/LabeledRow.h"
#include "ui/controls/TextFields.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kBackKind = 1;
constexpr std::int32_t kOkKind = 2;
constexpr std::int32_t kCaptionFont = 4;
constexpr std::int32_t kValueFont = 5;
constexpr std::int32_t kDescriptionLines = 3;

// The segments of the type row: the first, the middle ones, the last.
struct Segment {
    const graphics::ImageSpec* face;
    const graphics::ImageSpec* pressed;
};
// Indexed by type button, so the table and types_ both need at least RoadEventType::kSelectable
// entries.
constexpr Segment kSegments[4] = {{&img::kNpEventLeftPad, &img::kNpEventLeftPadP},
                                  {&img::kNpEventMiddlePad, &img::kNpEventMiddlePadP},
                                  {&img::kNpEventMiddlePad, &img::kNpEventMiddlePadP},
                                  {&img::kNpEventRightPad, &img::kNpEventRightPadP}};

// The caption is kept untranslated and goes through os::tr when the button is built.
struct Lane {
    const char16_t* caption;
    const graphics::ImageSpec* face;
    const graphics::ImageSpec* on;
};
// In the order of kLaneBits, since one lane index reads both tables: entry 0 goes with bit 4,
// entry 1 with bit 2, entry 2 with bit 1.
constexpr Lane kLanes[3] = {{u"Left\nlane", &img::kNpEventLeftLane, &img::kNpEventLeftLaneP},
                            {u"Middle\nlane", &img::kNpEventMiddleLane, &img::kNpEventMiddleLaneP},
                            {u"Right\nlane", &img::kNpEventRightLane, &img::kNpEventRightLaneP}};

// Takes a type number, not a button index: for the third button chooseType passes 2 + 1 = 3.
os::String typeCaption(std::int32_t type) {
    os::String caption = os::tr(u"Type");
    caption.appendChars(u": ");
    caption.append(roadEventTypeName(type));
    return caption;
}

}  // namespace

RoadEventDlg::RoadEventDlg(app::StatusText& description, bool isNew)
    : ui::StdDlg(isNew ? os::TrText{u"New event", nullptr} : os::TrText{u"Edit event", nullptr}, true, true,
                 true, false),
      record_(description) {
    auto* body = new ui::VBox(contentWidget(), 4, ui::Widget::kFillBoth);

    auto* segments = new ui::HBox(nullptr, 0, ui::Widget::kFillWidth);
    for (std::int32_t i = 0; i < RoadEventType::kSelectable; ++i) {
        auto* button = new ui::OverlayButton(nullptr, os::String(), *kSegments[i].face, kSegments[i].pressed,
                                             roadEventTypeImage(i), nullptr, kCaptionFont);
        button->setSelectedImage(kSegments[i].pressed);
        button->setFlags(ui::Widget::kFillWidth);
        segments->addWidget(button, 0);
        types_[i] = button;
    }
    typeRow_ = ui::LabeledRow::LabeledRowWithImages(nullptr, typeCaption(record_.kind), segments,
                                                    img::kNpEventBody, &img::kNpEventHeader, kCaptionFont);
    body->addWidget(typeRow_, 0);

    auto* toggles = new ui::HBox(nullptr, 4, ui::Widget::kFillWidth);
    for (std::int32_t lane = 0; lane < 3; ++lane) {
        auto* button = new ui::ImageButton(nullptr, os::tr(kLanes[lane].caption), *kLanes[lane].face,
                                           kLanes[lane].on, kValueFont);
        button->setSelectedImage(kLanes[lane].on);
        button->setFlags(ui::Widget::kFillWidth);
        // Lanes of 5 is 4 + 1, so the left and right toggles start on and the middle one, bit 2,
        // starts off.
        button->setSelected((record_.lanes & kLaneBits[lane]) != 0 ? 1 : 0);
        toggles->addWidget(button, 0);
        lanes_[lane] = button;
    }
    laneRow_ = ui::LabeledRow::LabeledRowWithImages(nullptr, os::String(), toggles, img::kNpEventBodySwitch,
                                                    nullptr, kCaptionFont);
    body->addWidget(laneRow_, 1);

    description_ =
        new ui::DialogTextEdit(nullptr, record_.text, ui::TextEdit::kSizeLines, kDescriptionLines, kValueFont,
                               &img::kNpCombobox, 0, os::String(u"Description"), os::String());
    description_->setMaxLength(kMaxDescription);
    description_->setFlags(ui::Widget::kFillWidth);
    body->addWidget(ui::LabeledRow::LabeledRowWithImages(nullptr, os::tr(u"Description"), description_,
                                                         img::kNpGroupBoxComboBody,
                                                         &img::kNpGroupBoxComboHeader, kCaptionFont),
                    0);
    body->addWidget(nullptr, 0);

    // Has to follow the building of both rows and their buttons, which it uses without a null
    // check. For a type without lanes it also switches off the toggles set above, while the record
    // keeps its lanes until accept().
    chooseType(roadEventTypeButton(record_.kind));

    setButtonBar(false, false);
    back_ = addLeftButton(kBackKind, os::String());
    ok_ = addRightButton(kOkKind, os::String());
    // The tab order follows the screen: types 0 to 3, lanes 4 to 6, description 7, back 8 and OK
    // 9. The focus still starts on OK.
    std::int32_t position = 0;
    for (ui::ImageButton* button : types_) setFocusOrder(button, position++);
    for (ui::ImageButton* button : lanes_) setFocusOrder(button, position++);
    setFocusOrder(description_, position++);
    setFocusOrder(back_, position++);
    setFocusOrder(ok_, position);
    setFocus(ok_);
}

// Deletes none of the widgets its raw pointers refer to; they were handed to the layouts and the
// button bar.
RoadEventDlg::~RoadEventDlg() = default;

bool RoadEventDlg::run(app::StatusText& description, bool isNew) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    RoadEventDlg dialog(description, isNew);
    // accept() fills the record while the dialog is still running, so by the time the answer is
    // compared the caller's record is already up to date.
    application->runModal(&dialog);
    return dialog.answer == kAccepted;
}

// lane must be 0 to 2, as it indexes the array directly.
bool RoadEventDlg::laneOn(std::int32_t lane) const { return lanes_[lane]->isSelected(); }

void RoadEventDlg::chooseType(std::int32_t index) {
    // An index out of range changes nothing, so chosen_ and the selected button keep their last
    // state.
    if (index < 0 || index >= RoadEventType::kSelectable) return;
    chosen_ = index;
    for (std::int32_t i = 0; i < RoadEventType::kSelectable; ++i) types_[i]->setSelected(i == index ? 1 : 0);
    if (ui::TextLabel* caption = typeRow_->captionLabel()) caption->setText(typeCaption(index + 1));
    const bool onLane = roadEventHasLanes(index + 1);
    // The toggles are cleared, not just hidden, because accept() reads them without looking at the
    // type. Going from a type with lanes to one without and back therefore shows all lanes off.
    if (!onLane)
        for (ui::ImageButton* lane : lanes_) lane->setSelected(0);
    // True when the row is already in the wanted state, for example hidden for a type without
    // lanes. The layout can then stay as it is, but the caption and the buttons have changed and
    // still need the update.
    if (laneRow_->isHidden() == !onLane) {
        ui::DialogServices::requestUpdate();
        return;
    }
    laneRow_->setHidden(!onLane);
    laneRow_->relayoutUp();
    ui::DialogServices::requestUpdate();
}

void RoadEventDlg::toggleLane(std::int32_t lane) {
    // Refusing while the row is hidden keeps the toggles off for a type without lanes, which
    // accept() relies on.
    if (lane < 0 || lane >= 3 || laneRow_->isHidden()) return;
    lanes_[lane]->setSelected(lanes_[lane]->isSelected() ? 0 : 1);
    ui::DialogServices::requestUpdate();
}

void RoadEventDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    StdDlg::onWidgetCommand(widget, command);
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == back_) {
        reject();
        return;
    }
    if (widget == ok_) {
        accept();
        return;
    }
    for (std::int32_t i = 0; i < RoadEventType::kSelectable; ++i)
        if (widget == types_[i]) chooseType(i);
    for (std::int32_t lane = 0; lane < 3; ++lane)
        if (widget == lanes_[lane]) toggleLane(lane);
}

// The lane bits are rebuilt from zero, so a lane switched off loses its bit: with the left and
// middle toggles on, the result is 4 | 2 = 6. The record is written before the base class takes
// over, so it is complete once the dialog counts as accepted.
void RoadEventDlg::accept() {
    record_.kind = chosen_ + 1;
    std::uint8_t lanes = 0;
    for (std::int32_t lane = 0; lane < 3; ++lane)
        if (lanes_[lane]->isSelected()) lanes |= kLaneBits[lane];
    record_.lanes = lanes;
    record_.text = description_->text();
    StdDlg::accept();
}

}  // namespace screens
