/*
 * Shows one road event and turns a click into a vote, a return or a switch to the map. The
 * constructor reads the description once and keeps only the position, which is what a vote sends
 * to identify its event. Whether the item is read-only decides which widgets exist: without votes,
 * confirm_ and reject_ stay null, and the focus order and the click handling allow for that.
 */
#include "screens/traffic/RoadEventInfoDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "screens/mapscreen/balloons/BalloonServices.h"
#include "screens/mapscreen/balloons/RoadEventLaneText.h"
#include "screens/traffic/RoadEventTypes.h"
#include "services/traffic/roadevents/RoadEventsService.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ListAdapter.h"

namespace screens {

namespace img = graphics::img;
using services::traffic::RoadEventAction;

namespace {

constexpr std::int32_t kBackKind = 1;
constexpr std::int32_t kMapKind = 1;
constexpr std::int32_t kCaptionFont = 4;
constexpr std::int32_t kValueFont = 5;
constexpr std::int32_t kLabelColour = 2;

// A single line gets one and a half times the font height, so a font 20 high gives 30. Other
// labels start with height 0; the detail label then turns on autoHeight.
ui::TextLabel* makeLabel(const os::String& text, std::int32_t font, bool singleLine) {
    return new ui::TextLabel(nullptr, text, singleLine ? ui::skinFontHeight(font) * 3 / 2 : 0,
                             ui::Widget::kAlignLeft | ui::Widget::kFillWidth, font,
                             ui::skinColour(kLabelColour), singleLine);
}

}  // namespace

os::String RoadEventInfoDlg::ageText(std::uint32_t timeAdded, std::int64_t now) {
    // An event that came without its time would otherwise be as old as 1970.
    if (timeAdded == kNoTime) return os::String();
    // An event stamped later than now counts as age 0 instead of a negative one. The upper limit
    // below keeps the cast to 32 bits from wrapping: an age of 4294967296 + 60 seconds would
    // otherwise read as one minute.
    const std::int64_t age = std::max<std::int64_t>(0, now - static_cast<std::int64_t>(timeAdded));
    os::String words;
    os::Units::formatDurationWords(words, static_cast<std::uint32_t>(std::min<std::int64_t>(age, 0xFFFFFFFF)),
                                   false);
    return os::String::format(os::tr(u"Added %ls ago").c_str(), words);
}

os::String RoadEventInfoDlg::detailText(const app::StatusText& description) {
    os::String text;
    // A read-only item skips the lanes, so its detail is the description alone.
    if (description.readOnly == 0) {
        RoadEventSummary summary;
        summary.lanes = description.lanes;
        text = roadEventLaneText(summary);
    }
    // The space goes in only between two non-empty parts, so a description without lanes does not
    // start with a blank.
    if (!text.isEmpty() && !description.text.isEmpty()) text.appendChars(u" ");
    text.append(description.text);
    return text;
}

RoadEventInfoDlg::RoadEventInfoDlg(services::traffic::RoadEventsControl& events, const os::Point& position,
                                   const app::StatusText& description, std::int64_t now)
    : ui::StdDlg(os::TrText{u"Event info", nullptr}, true, true, true, false),
      events_(events),
      position_(position) {
    auto* body = new ui::VBox(contentWidget(), 8, ui::Widget::kFillBoth);

    auto* typeRow = new ui::HBox(nullptr, 8, ui::Widget::kFillWidth);
    // The image is looked up by button index but the name below by type number, hence the
    // conversion here only.
    icon_ = new ui::ImageWidget(nullptr, roadEventTypeImage(roadEventTypeButton(description.kind)), 1, 1);
    typeRow->addWidget(icon_, 0);
    typeLabel_ = makeLabel(roadEventTypeName(description.kind), kCaptionFont, true);
    typeRow->addWidget(typeLabel_, 0);
    body->addWidget(typeRow, 0);

    const bool votes = description.readOnly == 0;
    // Without a time no label is made at all, so the layout has no empty row and ageLabel()
    // returns null.
    if (votes && description.time != kNoTime) {
        ageLabel_ = makeLabel(ageText(description.time, now), kValueFont, true);
        body->addWidget(ageLabel_, 0);
    }
    const os::String detail = detailText(description);
    detailLabel_ = makeLabel(detail, kValueFont, false);
    detailLabel_->autoHeight = 1;
    // The label exists even with nothing to say, so detailLabel() is not null; it is hidden
    // instead.
    detailLabel_->setHidden(detail.isEmpty());
    body->addWidget(detailLabel_, 1);
    if (votes) {
        auto* buttons = new ui::HBox(nullptr, 8, ui::Widget::kFillWidth);
        confirm_ = new ui::ImageButton(nullptr, os::tr(u"Confirm"), img::kNpEventLeftNew,
                                       &img::kNpEventLeftNewP, kCaptionFont);
        reject_ = new ui::ImageButton(nullptr, os::tr(u"Reject"), img::kNpEventRightNew,
                                      &img::kNpEventRightNewP, kCaptionFont);
        confirm_->setFlags(ui::Widget::kFillWidth);
        reject_->setFlags(ui::Widget::kFillWidth);
        buttons->addWidget(confirm_, 0);
        buttons->addWidget(reject_, 0);
        body->addWidget(buttons, 0);
    }
    body->addWidget(nullptr, 0);

    setButtonBar(false, false);
    back_ = addLeftButton(kBackKind, os::String());
    map_ = addRightButton(kMapKind, os::String());
    // With votes the order is confirm 0, reject 1, back 2, map 3; for a read-only item back is 0
    // and map 1.
    std::int32_t place = 0;
    if (confirm_ != nullptr) setFocusOrder(confirm_, place++);
    if (reject_ != nullptr) setFocusOrder(reject_, place++);
    setFocusOrder(back_, place++);
    setFocusOrder(map_, place);
    setFocus(map_);
}

RoadEventInfoDlg::~RoadEventInfoDlg() = default;

void RoadEventInfoDlg::run(services::traffic::RoadEventsControl& events, const os::Point& position,
                           const app::StatusText& description, std::int64_t now) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    RoadEventInfoDlg dialog(events, position, description, now);
    application->runModal(&dialog);
}

// The vote is submitted before the dialog closes and carries no type, lanes or text, just the
// position and the action.
void RoadEventInfoDlg::confirm() {
    RoadEventAction action;
    action.position = position_;
    action.action = RoadEventAction::kConfirm;
    events_.submitAction(action);
    accept();
}

// Ends with the same reject() as the back button, so the dialog's answer does not tell a vote
// against the event from simply going back; the submitted action is the only difference.
void RoadEventInfoDlg::rejectEvent() {
    RoadEventAction action;
    action.position = position_;
    action.action = RoadEventAction::kReject;
    events_.submitAction(action);
    reject();
}

void RoadEventInfoDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    StdDlg::onWidgetCommand(widget, command);
    // The null test matters beyond the usual: for a read-only item confirm_ is null, so a null
    // widget would match it below and send a vote.
    if (command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == confirm_) {
        confirm();
    } else if (widget == reject_) {
        rejectEvent();
    } else if (widget == back_) {
        reject();
    } else if (widget == map_) {
        // Neither accept() nor reject() is called here. The closing fields are set directly so
        // that the answer is kToMap, and they are set before the map window is brought up.
        answer = kToMap;
        closed = true;
        result = 0;
        ui::MapWindowHooks::showOnTop();
    }
}

}  // namespace screens
