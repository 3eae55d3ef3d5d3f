#include "screens/friends/account/ProfileDlg.h"

#include <algorithm>
#include <climits>

#include "app/base/ApplicationBase.h"
#include "base/datetime/DateFormat.h"
#include "base/datetime/DateTime.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/Font.h"
#include "graphics/text/TextLayout.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/OwnAccountManager.h"
#include "ui/controls/ChoiceButton.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/TitleBar.h"
#include "ui/core/Frame.h"
#include "ui/core/PictureTools.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/WrappingTextLayout.h"
#include "ui/dialogs/MessageBoxDlg.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace {

namespace img = graphics::img;

constexpr std::int32_t kCaptionFont = ui::TitleBar::kCaptionFont;
constexpr std::int32_t kButtonFont = ui::TitleBar::kFieldFont;
constexpr graphics::Color kCaptionColour = 0xFF000000u;
constexpr std::int32_t kMeasuringWidth = 1 << 20;
constexpr std::int64_t kSecondsPerDay = 86400;

// The fields the page owns: cleared before the rows are read back.  Nick
// (0), avatar (3) and e-mail (4) are not among them.
constexpr std::uint32_t kEditedFields[] = {5,  18, 1,  2,  6,  7,  10, 8,  9,  11,
                                           12, 13, 14, 15, 16, 17, 19, 20, 21, 22};

struct TextField {
    const char16_t* caption;
    std::uint32_t field;
    std::int32_t entryKind;
};

// The text rows after "Birthdate", in display order.
constexpr TextField kLaterRows[] = {
    {u"Country", 1, 0},    {u"City", 2, 0},         {u"Occupation", 6, 0}, {u"Education", 7, 0},
    {u"Phone", 10, 3},     {u"ICQ", 8, 2},          {u"Skype", 9, 0},      {u"Www", 11, 0},
    {u"Twitter", 12, 0},   {u"BlogSite", 13, 0},    {u"Journal", 14, 0},   {u"SocialNet", 15, 0},
    {u"SchoolNet", 16, 0}, {u"Facebook", 17, 0},    {u"Google", 19, 0},    {u"MailPortal", 20, 0},
    {u"Portal", 21, 0},    {u"WindowsLive", 22, 0},
};

std::int32_t fontLineHeight(std::int32_t fontIndex) {
    const os::RefPtr<graphics::SkinServices> skin = graphics::SkinServices::current();
    graphics::Font* font = skin ? skin->font(fontIndex) : nullptr;
    return font ? font->lineHeight() : 0;
}

// The text rows' caption box, so that every row looks alike.
graphics::Picture captionFrame() {
    graphics::Picture picture(1, 1);
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        ui::setPictureImage(*cache, picture, img::kNpLabelEditbox);
    return picture;
}

// Days since 1970-01-01 of a civil date and back, for any year: a birth
// date before 1970 is a negative number of seconds.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, std::int32_t& year, std::int32_t& month, std::int32_t& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<std::int32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

os::String textOf(ui::TitleBar* row) { return row->field()->text(); }

}  // namespace

// --- DateButton ------------------------------------------------------------------------------

DateButton::DateButton(ui::Widget* parent, const os::String& title)
    : ImageButton(parent, os::String(), img::kNpCombobox, &img::kNpComboboxP, kButtonFont), title_(title) {
    setFlags(kFillWidth);
}

void DateButton::onClick(ui::UIEvent& event) {
    event.handled = 1;
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    ui::DatePickerDlg picker(title_, day_, month_, year_, false);
    application->runModal(&picker);
    if (picker.answer != ui::StdDlg::kAccepted) return;
    setDate(picker.day(), picker.month(), picker.year());
    event.postCommand(new ui::Command(kChangedCommand, this));
}

void DateButton::setDate(std::uint8_t day, std::uint8_t month, std::int32_t year) {
    day_ = day;
    month_ = month;
    year_ = year;
    const os::DateTime date = os::DateTime::fromFields(year, month, day, 0, 0, 0, 0, false);
    setText(os::Locale::instance().formatDate(date, os::DateFormat::ShortDate));
    markDirty();
}

// --- ProfileControlRow -----------------------------------------------------------------------

ProfileControlRow::ProfileControlRow(ui::Widget* parent, const os::String& caption, ui::Widget* control)
    : Widget(parent, kFillWidth), control_(control) {
    caption_ = new ui::TextLabel(nullptr, caption, fontLineHeight(kCaptionFont), kAlignLeft, kCaptionFont,
                                 kCaptionColour, false, nullptr, false);
    addChild(caption_);
    addChild(control_);
    setCaptionWidth(0);
}

void ProfileControlRow::setCaptionWidth(std::int32_t w) {
    if (w > 0) {
        captionWidth_ = w;
        caption_->setTextLayout(new ui::WrappingTextLayout());
        return;
    }
    caption_->setTextLayout(new graphics::TextLayoutBase());
    const ui::Size kept = caption_->size();
    caption_->setSize({kMeasuringWidth, kept.height});
    ui::Rect measured;
    caption_->measure(measured, false);
    caption_->setSize(kept);
    captionWidth_ = measured.width() + ui::Frame::horizontalMargins(captionFrame(), 0);
}

void ProfileControlRow::layout() {
    const graphics::Picture frame = captionFrame();
    const ui::Rect b = bounds();
    const std::int32_t contentWidth = std::max(0, captionWidth_ - ui::Frame::horizontalMargins(frame, 0));

    control_->setPosition({b.x0 + captionWidth_, b.y0});
    control_->setSize({std::max(0, b.width() - captionWidth_), control_->height()});
    control_->layout();
    const std::int32_t rowHeight =
        std::max(control_->height(), fontLineHeight(kCaptionFont) + ui::Frame::verticalMargins(frame, 0));

    captionRect_ = ui::Rect(b.x0, b.y0, b.x0 + captionWidth_, b.y0 + rowHeight);
    const ui::Rect content = ui::Frame::innerRect(frame, captionRect_, 0);
    caption_->setPosition({content.x0, content.y0});
    caption_->setSize({std::min(contentWidth, content.width()), content.height()});
    height_ = rowHeight;
    width_ = std::max(b.width(), captionWidth_ + control_->width());
}

void ProfileControlRow::paint(graphics::Canvas& canvas) {
    if (graphics::ImageCache* cache = ui::Toolkit::imageCache())
        ui::Frame::drawBox(*cache, canvas, captionRect_, img::kNpLabelEditbox);
}

// --- ProfileDlg ------------------------------------------------------------------------------

ProfileDlg::ProfileDlg(services::FriendsService& service)
    : OkCancelDlg(os::TrText{u"Profile", kName}, true, true, true), service_(service) {
    if (services::OwnAccountManager* own = service_.ownAccount()) own->getProfile(profile_);

    auto* grid = new ui::GridLayout(contentWidget(), 0, 0, ui::Widget::kFillBoth);
    auto* scroll = new ui::ScrollView(nullptr, false, false);
    scroll->setFlags(ui::Widget::kFillBoth);
    auto* page = new ui::GridLayout(nullptr, 0, 0, ui::Widget::kFillWidth);
    scroll->setContent(page);
    grid->addWidget(scroll, 0, 0);
    buildRows(page);
    fill();
}

ProfileDlg::~ProfileDlg() = default;

void ProfileDlg::buildRows(ui::Widget* page) {
    auto* grid = static_cast<ui::GridLayout*>(page);
    const auto addRow = [&](ui::Widget* row) {
        grid->addWidget(row, 0, static_cast<std::uint32_t>(rows_.size()));
        rows_.push_back(row);
    };
    const auto addText = [&](const TextField& text) {
        auto* bar = new ui::TitleBar(nullptr, os::TrText{text.caption, kName}, 1, text.entryKind);
        textRows_.push_back({text.field, bar});
        addRow(bar);
    };

    addText({u"Nick", services::kNicknameField, 0});

    sex_ = new ui::ChoiceButton(nullptr, os::TrText{u"Sex", kName}, false);
    sex_->setFlags(ui::Widget::kFillWidth);
    sex_->addChoiceWithDetail(os::tr(u"Unknown", kName), os::String(), kSexUnknown);
    sex_->addChoiceWithDetail(os::tr(u"Male", kName), os::String(), kSexMale);
    sex_->addChoiceWithDetail(os::tr(u"Female", kName), os::String(), kSexFemale);
    addRow(new ProfileControlRow(nullptr, os::tr(u"Sex", kName), sex_));

    const os::String birthdate = os::tr(u"Birthdate", kName);
    birthdate_ = new DateButton(nullptr, birthdate);
    addRow(new ProfileControlRow(nullptr, birthdate, birthdate_));

    for (const TextField& text : kLaterRows) addText(text);

    std::int32_t position = 0;
    for (const TextRow& row : textRows_) {
        setFocusOrder(row.bar->field(), position++);
        if (row.field == services::kNicknameField) {
            setFocusOrder(sex_, position++);
            setFocusOrder(birthdate_, position++);
        }
    }
    addButtonsToFocusOrder(position);
}

ui::TitleBar* ProfileDlg::textRow(std::uint32_t field) const {
    for (const TextRow& row : textRows_)
        if (row.field == field) return row.bar;
    return nullptr;
}

void ProfileDlg::fill() {
    for (const TextRow& row : textRows_) {
        if (!profile_.hasField(row.field)) continue;
        const services::ProfileField& value = profile_.field(row.field);
        if (row.field == services::kNumberField)
            row.bar->field()->setText(os::String::format(u"%d", value.intValue));
        else
            row.bar->field()->setText(value.text);
    }
    if (!profile_.hasField(services::kYesNoField))
        sex_->selectValue(kSexUnknown);
    else
        sex_->selectValue(profile_.byteOf(services::kYesNoField) != 0 ? kSexMale : kSexFemale);
    if (profile_.hasField(services::kTimeField)) {
        std::int32_t year = 0, month = 0, day = 0;
        civilFromDays(floorDiv(profile_.intOf(services::kTimeField), kSecondsPerDay), year, month, day);
        birthdate_->setDate(static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month), year);
    }
}

std::int32_t ProfileDlg::captionWidthOf(ui::Widget* row) {
    if (auto* bar = dynamic_cast<ui::TitleBar*>(row)) return bar->captionWidth();
    if (auto* other = dynamic_cast<ProfileControlRow*>(row)) return other->captionWidth();
    return 0;
}

void ProfileDlg::setCaptionWidthOf(ui::Widget* row, std::int32_t w) {
    if (auto* bar = dynamic_cast<ui::TitleBar*>(row)) {
        bar->setCaptionWidth(0);
        const bool fits = bar->captionWidth() <= w;
        bar->setCaptionWidth(w);
        // A caption that fits keeps the one-line layout: the wrapping one
        // sets its line from the top of a box that is lower than a line
        // when the field is, and cuts the caption off.
        if (fits) bar->caption()->setTextLayout(new graphics::TextLayoutBase());
    }
    if (auto* other = dynamic_cast<ProfileControlRow*>(row)) {
        other->setCaptionWidth(0);
        const bool fits = other->captionWidth() <= w;
        other->setCaptionWidth(w);
        if (fits) other->caption()->setTextLayout(new graphics::TextLayoutBase());
    }
}

void ProfileDlg::show() {
    OkCancelDlg::show();
    // Widths first measured on one line; the widest of them, but no caption
    // takes more than half the screen.
    std::int32_t widest = 0;
    for (ui::Widget* row : rows_) {
        setCaptionWidthOf(row, 0);
        widest = std::max(widest, captionWidthOf(row));
    }
    ui::Size screen{0, 0};
    clientSize(screen);
    const ui::Widget* nick = rows_.front();
    const std::int32_t limit = screen.width / 2 - nick->position().x;
    const std::int32_t width = std::max(0, std::min(widest, limit));
    for (ui::Widget* row : rows_) setCaptionWidthOf(row, width);
    contentWidget()->layout();
}

void ProfileDlg::accept() {
    const os::String nick = textOf(textRow(services::kNicknameField));
    if (nick.isEmpty()) {
        ui::showError(os::tr(u"Enter your nick name.", kName));
        return;
    }
    const os::String icqText = textOf(textRow(services::kNumberField));
    std::int64_t icq = 0;
    if (!icqText.isEmpty()) {
        // Read wide, so that a number past 32 bits is refused rather than
        // cut to one that passes.
        if (icqText.scan(u"%lld", &icq) != 1 || icq > kMaxIcq || icq < INT32_MIN) {
            ui::showError(os::tr(u"Incorrect ICQ number.", kName));
            return;
        }
    }

    for (std::uint32_t field : kEditedFields) profile_.clearField(field);
    profile_.setText(services::kNicknameField, nick);
    const std::int32_t sex = sex_->currentValue();
    if (sex != kSexUnknown) profile_.setByte(services::kYesNoField, sex == kSexMale ? 1 : 0);
    if (!birthdate_->text().isEmpty()) {
        const std::int64_t days = daysFromCivil(birthdate_->year(), birthdate_->month(), birthdate_->day());
        profile_.setInt(services::kTimeField, static_cast<std::int32_t>(days * kSecondsPerDay));
    }
    if (!icqText.isEmpty()) profile_.setInt(services::kNumberField, static_cast<std::int32_t>(icq));
    for (const TextRow& row : textRows_) {
        if (row.field == services::kNicknameField || row.field == services::kNumberField) continue;
        const os::String text = textOf(row.bar);
        if (!text.isEmpty()) profile_.setText(row.field, text);
    }
    if (services::OwnAccountManager* own = service_.ownAccount()) own->saveProfile(profile_);
    OkCancelDlg::accept();
}

bool ProfileDlg::run(services::FriendsService& service) {
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return false;
    ProfileDlg dialog(service);
    application->runModal(&dialog);
    return dialog.answer == kAccepted;
}

}  // namespace screens
