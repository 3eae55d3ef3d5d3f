/*
 * Shows one user with the profile rows and buttons that fit the relation to them, and runs the
 * actions behind those buttons. start() builds the widgets once; from then on refresh() copies the
 * user and their friendship request out of the services, turns the copies into texts and
 * visibility, and attaches to the conversation. What is shown follows from relation_ and
 * requestState(), so an action changes the services first and refreshes afterwards. The managers,
 * the conversation and a timer point back to the dialog, and the destructor has to detach it from
 * them.
 */
#include "screens/friends/people/UserDetailsDlg.h"

#include <algorithm>

#include "app/base/ApplicationBase.h"
#include "base/datetime/DateTime.h"
#include "base/text/Locale.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "graphics/text/TextLayout.h"
#include "screens/friends/account/ProfileDlg.h"
#include "screens/friends/chat/TalkWithDlg.h"
#include "screens/friends/common/AvatarUploader.h"
#include "screens/friends/common/FriendsTexts.h"
#include "screens/friends/common/FriendsWidgets.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/chat/ChatKey.h"
#include "services/friends/chat/ChatService.h"
#include "services/friends/service/DevicePlaceNames.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/UserDirectory.h"
#include "services/friends/service/UserLookup.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/SkinMetrics.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/KeyboardEntryDlg.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"
#include "ui/lists/ScrollView.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr std::int32_t kBackButtonKind = 1;
constexpr std::int32_t kMapButtonKind = 1;
constexpr std::int32_t kOkButtonKind = 2;
constexpr std::int32_t kHeaderFont = 2;
constexpr std::int32_t kNameFont = 5;
constexpr std::int32_t kProfileFont = 2;
// The avatar store's large pictures.
constexpr std::int32_t kAvatarSizeClass = 2;
// One button a row: the rows of hidden buttons take no room.
constexpr std::int32_t kDetailColumns = 1;
constexpr std::int32_t kButtonFont = 10;
// The skin colour of the texts on the dialog's ground ("TextColor").
constexpr std::int32_t kTextColour = 2;

const char16_t* const kRequestText =
    u"Please accept me as your Orvalis friend so we can exchange our locations and chat online.";

// Asked for on each call and not kept, so that styleLabels() gets the colour of the skin now in
// use.
graphics::Color textColour() { return ui::skinColour(kTextColour); }

// A label as high as its text; as wide as it too unless it fills the width.
ui::TextLabel* plainLabel(const os::String& text, std::int32_t font, std::int32_t flags,
                          bool singleLine = false) {
    auto* label = new ui::TextLabel(nullptr, text, 0, flags, font, textColour(), singleLine);
    label->setFlags(flags);
    label->autoHeight = 1;
    label->autoWidth = (flags & ui::Widget::kFillWidth) != 0 ? 0 : 1;
    return label;
}

// The avatar picture, which a tap shows or hides the profile rows with.
class TappableAvatar final : public AvatarWidget {
public:
    using AvatarWidget::AvatarWidget;
    // Turns the tap into the same command a button sends, so onWidgetCommand() can treat the
    // avatar and the expand button alike.
    void onClick(ui::UIEvent& event) override {
        event.postCommand(new ui::Command(ui::ClickableImage::kClickCommand, this));
        event.handled = 1;
    }
    void onPress(ui::UIEvent& event) override { event.handled = 1; }
};

// A translated text with the user's name in its %ls.
os::String withName(const char16_t* text, const os::String& name) {
    // The translated string is a temporary, but it lives until the end of the whole expression, so
    // its c_str() is good during format().
    return os::String::format(os::tr(text).c_str(), name);
}

// Accepts null, so a caller need not know whether the widget was built.
void setShown(ui::Widget* widget, bool shown) {
    if (widget != nullptr) widget->setHidden(!shown);
}

// A birth date is signed seconds since 1970 (UTC), so most of them are
// negative, which DateTime's unsigned count cannot hold: the calendar day
// is worked out from the day number here.
os::DateTime dateOfSeconds(std::int64_t seconds) {
    constexpr std::int64_t kDay = 86400;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest. Moving one day
    // back makes it a time of day again: -1 gives day 0 and rest -1, which becomes day -1 and
    // 86399, or 23:59:59 on 31 December 1969.
    std::int64_t days = seconds / kDay;
    std::int64_t rest = seconds % kDay;
    if (rest < 0) {
        rest += kDay;
        --days;
    }
    // Days since 1970-01-01 to the proleptic Gregorian date, counted in
    // 400-year eras that start on 1 March.
    const std::int64_t z = days + 719468;
    // An era has 146097 days. For a negative z the subtraction makes the division round down, so
    // that dayOfEra stays between 0 and 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // The three corrections take out the leap days before dividing by 365. For 1 January 1970 z is
    // 719468, which gives era 4, dayOfEra 135080 and yearOfEra 369.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Subtracts the days of the full years, leap days included: for dayOfEra 135080 and year 369
    // it leaves 306, counted from 1 March.
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months in a row from March have 153 days, so this finds the month without a table: day
    // 306 gives 1532 / 153 = 10, where 0 is March.
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    // Month 10 after March is January, so 10 and 11 wrap to 1 and 2. These two belong to the next
    // calendar year, hence the 1 added below: 369 + 1600 + 1 is 1970.
    const std::int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return os::DateTime::fromFields(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                                    static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60),
                                    static_cast<int>(rest % 60), 0, true);
}

}  // namespace

// The order here is the order of the rows on screen and is independent of the field numbers. The
// captions are stored untranslated and go through tr() when build() makes the labels. The list is
// made on first use and then shared by all dialogs.
const std::vector<ProfileRowEntry>& profileRowEntries() {
    static const std::vector<ProfileRowEntry> rows = {
        {u"Nickname", 0},   {u"Sex", 5},          {u"Birthdate", 18}, {u"Email", 4},     {u"City", 2},
        {u"Country", 1},    {u"Occupation", 6},   {u"Education", 7},  {u"Phone", 10},    {u"Icq", 8},
        {u"Skype", 9},      {u"Www", 11},         {u"Twitter", 12},   {u"BlogSite", 13}, {u"Journal", 14},
        {u"SocialNet", 15}, {u"SchoolNet", 16},   {u"Facebook", 17},  {u"Google", 19},   {u"MailPortal", 20},
        {u"Portal", 21},    {u"WindowsLive", 22},
    };
    return rows;
}

// Turns the relation and the request into what can be done: 0 send a request, 1 cancel one's own,
// 2 one's own was rejected, 3 answer the user's, 4 nothing. A rejected request sent to the user
// gives 2, while one that came from the user and was rejected gives 0, so a request can then go
// the other way.
std::int32_t friendshipRequestState(std::int32_t relation, const services::FriendshipRequest* request) {
    // The relation goes first: a friend's old request record may still exist, but it must not
    // bring the request buttons back.
    if (relation == UserDetailsDlg::kFriend || relation == UserDetailsDlg::kOwnUser) return 4;
    if (request == nullptr) return 0;
    switch (request->status) {
    case 0:
        return request->direction == 1 ? 1 : 3;
    case 2:
        // A rejected request to the user offers a new one.
        return request->direction == 1 ? 2 : 0;
    default:
        return 4;
    }
}

// The field decides which part of the stored value is read: a byte for the yes/no field, an
// integer for numbers and dates, and the text for all others. Callers check hasField() first,
// since a missing byte field could not be told from a real answer here.
os::String profileValueText(const services::UserProfile& profile, std::uint32_t field) {
    switch (field) {
    case services::kYesNoField:
        return profile.byteOf(field) == 0 ? os::tr(u"Female") : os::tr(u"Male");
    case services::kNumberField:
        return os::String::format(u"%d", profile.intOf(field));
    case services::kTimeField: {
        return os::Locale::instance().formatDate(dateOfSeconds(profile.intOf(field)), 2);
    }
    default:
        return profile.field(field).text;
    }
}

// --- Construction ------------------------------------------------------------------------------

UserDetailsDlg::UserDetailsDlg(FriendsUi& friends, std::int32_t userId, bool goToMap)
    : FriendsDlg(friends.service(), os::TrText{kName, nullptr}),
      friends_(friends),
      userId_(userId),
      goToMap_(goToMap) {
    start();
}

UserDetailsDlg::UserDetailsDlg(FriendsUi& friends, std::int32_t userId, bool goToMap,
                               const services::UserProfile& profile)
    : FriendsDlg(friends.service(), os::TrText{kName, nullptr}),
      friends_(friends),
      userId_(userId),
      name_(profile.field(services::kNicknameField).text),
      profile_(profile),
      goToMap_(goToMap) {
    start();
}

UserDetailsDlg::~UserDetailsDlg() {
    // The timer goes first, so that no tick can reach a dialog that is being taken apart.
    ui::Toolkit::killTimer(timerId_);
    // The chat may have deleted the conversation in the meantime, so the pointer is only compared
    // until the chat confirms that it is still the current one.
    if (conversation_ != nullptr && conversation_ == liveConversation()) conversation_->removeListener(this);
    services::FriendsService& service = friends_.service();
    // Set at the end of start(), once the dialog has been added to the managers. They are asked
    // for again here, so the service has to outlive the dialog.
    if (listening_) {
        if (services::OwnAccountManager* own = service.ownAccount()) own->removeListener(this);
        if (friends_.avatars() != nullptr) friends_.avatars()->removeListener(this);
        if (services::FriendshipRequestsManager* requests = service.requests())
            requests->removeListener(this);
        if (services::FriendsListManager* list = service.friendsList()) list->removeListener(this);
    }
    uploader_.reset();
}

void UserDetailsDlg::start() {
    uploader_ = std::make_unique<AvatarUploader>(friends_.service());
    // This comes before build() so that the avatar widget is made with the picture already chosen;
    // requestAvatar() allows for the widget not existing yet.
    if (profile_.hasField(services::kAvatarUrlField) != 0) {
        avatarId_ = profile_.field(services::kAvatarUrlField).text;
        requestAvatar();
    }
    build();
    refresh();
    // Depends on relation_, which is known only after refresh(): a friend opens with the profile
    // folded, anyone else with it open. The rows were already laid out once, so they are updated
    // and laid out again.
    collapsed_ = relation_ == kFriend;
    updateRows();
    relayout();
    services::FriendsService& service = friends_.service();
    // The dialog starts to listen only when every widget exists, because the events lead to code
    // that uses them.
    if (services::FriendsListManager* list = service.friendsList()) list->addListener(this);
    if (services::FriendshipRequestsManager* requests = service.requests()) requests->addListener(this);
    if (friends_.avatars() != nullptr) friends_.avatars()->addListener(this);
    if (services::OwnAccountManager* own = service.ownAccount()) own->addListener(this);
    listening_ = true;
    timerId_ = ui::Toolkit::startTimer(kRefreshMs, &refreshTimer_);
}

// Makes every widget for every relation at once; rebuild() later only hides, shows and fills them.
// It runs once and must come before anything that touches a widget.
void UserDetailsDlg::build() {
    ui::Widget* body = contentWidget();
    body->setFlags(ui::Widget::kFillBoth);
    auto* frame = new ui::GridLayout(body, 0, 0, ui::Widget::kFillBoth);
    scroll_ = new ui::ScrollView(nullptr, false, false);
    scroll_->setFlags(ui::Widget::kFillBoth);
    frame->addWidget(scroll_, 0, 0);
    auto* content = new ui::ScrollContent(scroll_, true);

    // The header: the avatar between its two texts, beside it the name and
    // its rename button.
    auto* header = new ui::GridLayout(content, 8, 2, ui::Widget::kFillWidth);
    unknownLabel_ = plainLabel(os::tr(u"unknown"), kHeaderFont, ui::Widget::kAlignLeft, true);
    header->addWidget(unknownLabel_, 0, 0, 1, 1, 1);
    avatar_ = new TappableAvatar(nullptr, avatarPicture_, 0);
    header->addWidget(avatar_, 0, 1);
    statusLabel_ = plainLabel(os::String(), kHeaderFont, ui::Widget::kAlignLeft, true);
    header->addWidget(statusLabel_, 0, 2, 1, 1, 1);
    nameLabel_ = plainLabel(name_, kNameFont, ui::Widget::kAlignLeft | ui::Widget::kFillWidth);
    header->addWidget(nameLabel_, 1, 0, 1, 3);
    renameButton_ = new ui::ImageButton(nullptr, os::tr(u"Edit"), img::kNpFriendsEdit, &img::kNpFriendsEditP,
                                        kButtonFont);
    header->addWidget(renameButton_, 2, 0, 1, 3, 1);

    // The profile rows and the button that shows or hides them; hidden
    // rows take no room.
    rowsGrid_ = new ui::GridLayout(content, 8, 2, ui::Widget::kFillWidth);
    std::uint32_t line = 0;
    // Each profile field gets a caption and a value label on a line of its own, also when the user
    // lacks the field. rows_ keeps plain pointers to them, through which updateRows() finds them
    // again.
    for (const ProfileRowEntry& entry : profileRowEntries()) {
        ProfileRow row{entry.field, plainLabel(os::tr(entry.caption), kProfileFont, ui::Widget::kAlignLeft),
                       plainLabel(os::String(), kProfileFont,
                                  ui::Widget::kAlignLeft | ui::Widget::kFillWidth)};
        rowsGrid_->addWidget(row.caption, 0, line, 1, 1, 1);
        rowsGrid_->addWidget(row.value, 1, line, 1, 1, 1);
        rows_.push_back(row);
        ++line;
    }
    expandButton_ = new ui::ClickableImage(nullptr, img::kNpFriendsDetailsOpen, &img::kNpFriendsDetailsOpenP);
    expandButton_->setFlags(ui::Widget::kFillWidth);
    // After the loop, line is the first free one, so the button sits below the last profile row
    // and spans both columns.
    rowsGrid_->addWidget(expandButton_, 0, line, 2, 1, 1);

    // The detail buttons, then the plain ones.
    auto* buttons = new ui::GridLayout(content, 4, 4, ui::Widget::kFillWidth);
    locationButton_ = new CaptionedImageButton(nullptr, os::tr(u"Location"), img::kPmFriendsLocation,
                                               img::kPmFriendsLocationP, img::kPmFriendsLocationD);
    messagesButton_ = new CaptionedImageButton(nullptr, os::tr(u"Messages"), img::kPmFriendsNotSms,
                                               img::kPmFriendsNotSmsP, img::kPmFriendsSmsD,
                                               img::kPmFriendsSms, img::kPmFriendsSmsP, img::kPmFriendsSmsD);
    devicesButton_ =
        new CaptionedImageButton(nullptr, os::tr(u"Devices"), img::kPmFriendsNotDevices,
                                 img::kPmFriendsNotDevicesP, img::kPmFriendsDevicesD, img::kPmFriendsDevices,
                                 img::kPmFriendsDevicesP, img::kPmFriendsDevicesD);
    privacyButton_ = new CaptionedImageButton(nullptr, os::tr(u"Privacy"), img::kPmFriendsPrivacyClosed,
                                              img::kPmFriendsPrivacyClosedP, img::kPmFriendsPrivacyClosedD);
    breakButton_ =
        new CaptionedImageButton(nullptr, os::tr(u"Break friendship"), img::kPmFriendsBreakFriendship,
                                 img::kPmFriendsBreakFriendshipP, img::kPmFriendsBreakFriendshipD);
    editProfileButton_ =
        new CaptionedImageButton(nullptr, os::tr(u"Edit profile"), img::kPmFriendsEditProfile,
                                 img::kPmFriendsEditProfileP, img::kPmFriendsEditProfile);
    uploadButton_ = new CaptionedImageButton(nullptr, os::tr(u"Upload avatar"), img::kPmFriendsUploadAvatar,
                                             img::kPmFriendsUploadAvatarP, img::kPmFriendsUploadAvatar);
    CaptionedImageButton* const all[] = {locationButton_, messagesButton_,    devicesButton_, privacyButton_,
                                         breakButton_,    editProfileButton_, uploadButton_};
    std::uint32_t index = 0;
    for (CaptionedImageButton* button : all) {
        button->setFlags(ui::Widget::kFillWidth);
        // With one column the button at index 2 goes to column 0, row 2; with two columns it would
        // go to column 0, row 1.
        buttons->addWidget(button, index % kDetailColumns, index / kDetailColumns, 1, 1, 1);
        ++index;
    }

    // The request button sits in the body, above the button bar.
    requestButton_ =
        new ui::ImageButton(content, os::tr(u"Send request"), img::kBmFriendsSendRequest,
                            &img::kBmFriendsSendRequestP, &img::kBmFriendsSendRequestD, kButtonFont);

    setButtonBar(false, false);
    leftButton_ = addLeftButton(kBackButtonKind, os::tr(u"Back"));
    // The caption has to agree with pressRight(), which reads the same flag to choose the close
    // code.
    rightButton_ = goToMap_ ? addRightButton(kMapButtonKind, os::tr(u"Map"))
                            : addRightButton(kOkButtonKind, os::tr(u"Ok"));
    // Both answer buttons exist from the start, and rebuild() shows them only while the user's
    // request waits for an answer.
    acceptButton_ = addDialogButton(os::tr(u"Accept"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                    &img::kSmDialogButtonD, -1);
    rejectButton_ = addDialogButton(os::tr(u"Reject"), img::kSmDialogButton, &img::kSmDialogButtonP,
                                    &img::kSmDialogButtonD, -1);
    setFocusOrder(leftButton_, 0);
    setFocusOrder(rightButton_, 1);
    setFocus(rightButton_);
}

// --- Reading the user ----------------------------------------------------------------------------

void UserDetailsDlg::refresh() {
    loadUser();
    rebuild();
    listenToConversation();
}

// Copies all that the screen needs into members, so nothing points into the services once the
// locks are gone. Position and place are cleared first, or a user who no longer shares one would
// keep the old. Name, profile and devices stay as they were if the user is not found.
void UserDetailsDlg::loadUser() {
    position_ = services::DevicePosition();
    placeText_ = os::String();
    services::FriendsService& service = friends_.service();
    bool found = false;
    if (services::UserDirectory* directory = service.userDirectory()) {
        // The lookup holds the sources' locks: it goes before anything runs.
        const std::shared_ptr<services::UserLookup> lookup = directory->createLookup();
        std::int32_t source = -1;
        if (services::User* user = lookup->findUser(static_cast<std::uint32_t>(userId_), &source)) {
            found = true;
            // Where the user was found decides the relation, and with it most of what the screen
            // offers.
            switch (source) {
            case services::UserLookup::kFriendsSource:
                relation_ = kFriend;
                break;
            case services::UserLookup::kAroundSource:
                relation_ = kKnownUser;
                break;
            case services::UserLookup::kOwnSource:
                relation_ = kOwnUser;
                break;
            default:
                relation_ = kNotKnownYet;
                break;
            }
            name_ = user->displayName();
            online_ = user->online();
            privacy_ = user->privacy();
            deviceNames_.clear();
            for (const services::Device* device : user->devices())
                deviceNames_.push_back(device->displayName());
            profile_ = user->profile();
            if (profile_.hasField(services::kAvatarUrlField) != 0) {
                avatarId_ = profile_.field(services::kAvatarUrlField).text;
                requestAvatar();
            }
            // Only one device gives the position shown; the names of all of them were collected
            // above.
            if (const services::Device* device = primaryDevice(*user)) {
                position_ = device->position();
                // A place is looked up only for a real position; otherwise the text stays empty.
                if (services::DevicePlaceNames* places = service.placeNames())
                    if (position_.kind != services::kNoPosition) placeText_ = places->placeName(*device);
            }
        }
    }
    // A friend or known user who has vanished is marked as no longer found. The own user and one
    // not known yet keep their relation, as for them a failed lookup is no change.
    if (!found && (relation_ == kFriend || relation_ == kKnownUser)) relation_ = kNoLongerFound;
    // Cleared on each load, so that a request which the manager has dropped stops affecting the
    // buttons.
    hasRequest_ = false;
    if (services::FriendshipRequestsManager* requests = service.requests()) {
        std::unique_ptr<services::FriendshipRequestIterator> iterator = requests->createIterator();
        if (const services::FriendshipRequest* record = iterator->find(userId_)) {
            hasRequest_ = true;
            request_ = *record;
        }
    }
}

// Does nothing without an avatar store or an avatar id. Otherwise it updates avatarPicture_ and,
// once the widget exists, passes it on together with the widget's current value, so that the
// online mark does not change.
void UserDetailsDlg::requestAvatar() {
    if (friends_.avatars() == nullptr || avatarId_.isEmpty()) return;
    services::requestAvatarImage(avatarPicture_, services::avatarKeyOfUrl(avatarId_), kAvatarSizeClass,
                                 *friends_.avatars());
    if (avatar_ != nullptr) avatar_->setPicture(avatarPicture_, avatar_->value());
}

// Asks the chat each time, so the answer is null when there is no chat or no conversation with
// this user. Comparing it with conversation_ tells whether that older pointer may still be used.
services::Conversation* UserDetailsDlg::liveConversation() const {
    services::ChatService* chat = friends_.chat();
    return chat != nullptr ? chat->find(services::ChatKey::user(userId_)) : nullptr;
}

void UserDetailsDlg::listenToConversation() {
    services::Conversation* conversation = liveConversation();
    // The chat can delete the conversation while the screen is open; one
    // key has one conversation, so the old one is alive only when it is
    // still the one found.
    if (conversation_ != nullptr && conversation_ == conversation) conversation_->removeListener(this);
    conversation_ = conversation;
    // An unchanged conversation was removed just above and is added again here, so repeated
    // refreshes do not register the dialog twice.
    if (conversation_ != nullptr) conversation_->addListener(this);
}

// Worked out from the loaded members on each call, so it is as fresh as the last loadUser().
std::int32_t UserDetailsDlg::requestState() const {
    return friendshipRequestState(relation_, hasRequest_ ? &request_ : nullptr);
}

// --- Rebuilding ----------------------------------------------------------------------------------

void UserDetailsDlg::rebuild() {
    // Taken once, so that the answer buttons and the request button are set from the same state.
    const std::int32_t state = requestState();
    setCaption(name_);
    const bool answering = state == 3;
    // Has to be read before the buttons are shown or hidden below, since their visibility is the
    // only record of the former state.
    const bool wasAnswering = !acceptButton_->isHidden();
    setShown(acceptButton_, answering);
    setShown(rejectButton_, answering);
    // The bar is laid out again only when the pair of answer buttons appears or goes.
    if (answering != wasAnswering && buttonBar() != nullptr) buttonBar()->layout();
    updateRequestButton(state);

    nameLabel_->setText(name_);
    // The own user counts as online whatever the record says; someone who is not a friend is never
    // marked online.
    const bool online = (relation_ == kFriend && online_ != 0) || relation_ == kOwnUser;
    avatar_->setPicture(avatarPicture_, online ? 1 : 0);
    const bool status = relation_ == kFriend || relation_ == kOwnUser;
    if (relation_ == kFriend) {
        statusLabel_->setText(online_ != 0 ? os::tr(u"online", u"Friends") : os::tr(u"offline", u"Friends"));
    } else if (relation_ == kOwnUser) {
        statusLabel_->setText(os::tr(u"it's you"));
    }
    setShown(statusLabel_, status);
    setShown(unknownLabel_, status);
    setShown(renameButton_, relation_ == kFriend);

    updateRows();
    updatePrivacy();
    updateMessages();
    updateDevices();
    setShown(breakButton_, relation_ == kFriend);
    setShown(editProfileButton_, relation_ == kOwnUser);
    setShown(uploadButton_, relation_ == kOwnUser);
    updateLocation();
    // Comes last, because the steps above hide and show widgets and change texts, all of which can
    // move the others.
    relayout();
}

// State 3 is answered with the accept and reject buttons and state 4 offers nothing, so both hide
// this one. State 2 keeps it visible but disabled, as a notice. The disabled flag is set on every
// call, so it clears again when the state moves on.
void UserDetailsDlg::updateRequestButton(std::int32_t state) {
    setShown(requestButton_, state != 3 && state != 4);
    requestButton_->setDisabled(state == 2);
    switch (state) {
    case 1:
        requestButton_->setText(os::tr(u"Cancel request"));
        requestButton_->setImages(img::kBmFriendsRequestCancel, &img::kBmFriendsRequestCancelP,
                                  &img::kBmFriendsRequestCancelD);
        break;
    case 2:
        requestButton_->setText(os::tr(u"Your request was rejected"));
        requestButton_->setImages(img::kBmFriendsRequestFailure, &img::kBmFriendsRequestFailureP,
                                  &img::kBmFriendsRequestFailureD);
        break;
    default:
        requestButton_->setText(os::tr(u"Send request"));
        requestButton_->setImages(img::kBmFriendsSendRequest, &img::kBmFriendsSendRequestP,
                                  &img::kBmFriendsSendRequestD);
        break;
    }
}

// Shows the rows for the fields the profile has, unless they are folded away. It only reads
// members, so toggleCollapsed() can call it without loading the user again.
void UserDetailsDlg::updateRows() {
    bool any = false;
    for (const ProfileRow& row : rows_) {
        bool present = profile_.hasField(row.field) != 0;
        // Field 4 is the Email row, which is shown for the own user only, even if another user's
        // profile contains it.
        if (row.field == 4 && relation_ != kOwnUser) present = false;
        // Counts the fields before folding is considered; otherwise a folded profile would hide
        // the very button that opens it.
        any = any || present;
        // An absent field keeps its old text, which does no harm because its row is hidden.
        if (present) row.value->setText(profileValueText(profile_, row.field));
        row.caption->setHidden(collapsed_ || !present);
        row.value->setHidden(collapsed_ || !present);
    }
    expandButton_->setHidden(!any);
    if (collapsed_) {
        expandButton_->setImages(img::kNpFriendsDetailsOpen, &img::kNpFriendsDetailsOpenP, nullptr);
    } else {
        expandButton_->setImages(img::kNpFriendsDetailsClose, &img::kNpFriendsDetailsCloseP, nullptr);
    }
    // The name's layout depends on the folding too, so it is renewed with the rows.
    updateNameLayout();
}

void UserDetailsDlg::updateNameLayout() {
    nameLabel_->setTextLayout(new graphics::TextLayout(collapsed_ ? 1 : 2));
}

void UserDetailsDlg::updatePrivacy() {
    setShown(privacyButton_, relation_ == kFriend);
    switch (privacy_) {
    case services::kLocationHidden:
        privacyButton_->setSecondText(withName(u"Your location is hidden from %ls", name_));
        break;
    case services::kLocationExact:
        privacyButton_->setSecondText(withName(u"Your exact location is visible to %ls", name_));
        break;
    case services::kLocationRough:
        privacyButton_->setSecondText(withName(u"Your rough location is visible to %ls", name_));
        break;
    default:
        privacyButton_->setSecondText(withName(u"You haven't defined privacy mode for %ls yet", name_));
        break;
    }
    // The pictures are chosen apart from the texts, because a hidden location and an undefined
    // mode have different texts but share the closed picture.
    switch (privacy_) {
    case services::kLocationExact:
        privacyButton_->setPictures(img::kPmFriendsPrivacyOpen, img::kPmFriendsPrivacyOpenP,
                                    img::kPmFriendsPrivacyOpenD);
        break;
    case services::kLocationRough:
        privacyButton_->setPictures(img::kPmFriendsPrivacyOpenRough, img::kPmFriendsPrivacyOpenRoughP,
                                    img::kPmFriendsPrivacyOpenRoughD);
        break;
    default:
        privacyButton_->setPictures(img::kPmFriendsPrivacyClosed, img::kPmFriendsPrivacyClosedP,
                                    img::kPmFriendsPrivacyClosedD);
        break;
    }
}

// Without a chat, or without a summary for this user, the button says "No messages" and has no
// badge.
void UserDetailsDlg::updateMessages() {
    setShown(messagesButton_, relation_ == kFriend);
    os::String text = os::tr(u"No messages");
    os::String badge;
    if (services::ChatService* chat = friends_.chat()) {
        os::DateTime time;
        os::String last;
        std::int32_t unread = 0;
        if (chat->getSummary(services::ChatKey::user(userId_), time, last, unread)) {
            // The last message is shown only with a valid time. The unread badge does not depend
            // on it, so a count can appear beside "No messages".
            if (time.isValid()) {
                text = os::tr(u"Last message") + u": " + relativeTimeText(time, false) + u"\n" + last;
            }
            if (unread != 0) badge = os::String::format(u"%d", unread);
        }
    }
    messagesButton_->setSecondText(text);
    messagesButton_->setBadgeText(badge);
}

void UserDetailsDlg::updateDevices() {
    setShown(devicesButton_, relation_ == kFriend || relation_ == kOwnUser);
    // With no devices the badge is cleared as well, or the count from an earlier refresh would
    // stay.
    if (deviceNames_.empty()) {
        devicesButton_->setBadgeText(os::String());
        devicesButton_->setSecondText(withName(u"%ls hasn't shared any devices", name_));
        return;
    }
    devicesButton_->setBadgeText(os::String::format(u"%d", static_cast<std::int32_t>(deviceNames_.size())));
    // The list is numbered from 1, so the device at index 1 is written as "2.". Two devices named
    // Phone and Tablet give "1. Phone" and "2. Tablet" on separate lines and the badge 2.
    os::String text = os::String::format(u"1. %ls", deviceNames_.front());
    for (std::size_t i = 1; i < deviceNames_.size(); ++i)
        text.append(os::String::format(u"\n%d. %ls", static_cast<std::int32_t>(i + 1), deviceNames_[i]));
    devicesButton_->setSecondText(text);
}

void UserDetailsDlg::updateLocation() {
    setShown(locationButton_, relation_ == kFriend || relation_ == kKnownUser);
    if (position_.kind == services::kNoPosition) {
        locationButton_->setSecondText(os::tr(u"Location is unknown"));
        // There is nothing to open without a position; the button is enabled again at the end,
        // once one is known.
        locationButton_->setDisabled(true);
        return;
    }
    // The age is relative to now, so this text goes stale without any event; tick() calls the
    // method again for that reason.
    os::String text = os::tr(u"Location") + u": " + placeText_ + u"\n" + os::tr(u"Updated") + u": " +
                      relativeTimeText(position_.time, online_ != 0);
    if (position_.kind == services::kPlainPosition && relation_ != kOwnUser) {
        const os::String distance = distanceFromHereText(position_.point);
        // An empty distance means that none could be given, and the line is then left out instead
        // of showing a bare caption.
        if (!distance.isEmpty()) text = text + u"\n" + os::tr(u"Distance") + u": " + distance;
        // The speed has its own flag, so a reported speed of 0 is shown while a missing one is
        // not.
        if (position_.hasSpeed != 0) {
            os::String value;
            os::String unit;
            os::Units::formatSpeed(value, unit, static_cast<float>(position_.speed),
                                   os::SettingsUnitPreferences(), false);
            text.append(os::String::format(u"\n%ls: %ls %ls", os::tr(u"Speed"), value, unit));
        }
    }
    locationButton_->setSecondText(text);
    locationButton_->setDisabled(false);
}

// Hidden rows take no room, so a change of visibility needs a new layout and not just a repaint.
void UserDetailsDlg::relayout() {
    if (root() != nullptr) root()->layout();
    if (root() != nullptr) root()->markDirty();
}

// Brings only the location text up to date, from the position already loaded. It does not ask the
// services for the user, so a new position shows up only with the next refresh.
void UserDetailsDlg::tick() {
    updateLocation();
    relayout();
    ui::DialogServices::requestUpdate();
}

// --- Activation ----------------------------------------------------------------------------------

void UserDetailsDlg::resume() {
    loadUser();
    rebuild();
    listenToConversation();
    styleLabels();
    FriendsDlg::resume();
}

// The labels got their colour when they were built and would otherwise keep that of the former
// skin.
void UserDetailsDlg::styleLabels() {
    const graphics::Color colour = textColour();
    for (const ProfileRow& row : rows_) {
        row.caption->setColors({colour, 0, 0});
        row.value->setColors({colour, 0, 0});
    }
    nameLabel_->setColors({colour, 0, 0});
}

void UserDetailsDlg::onStateChanged(std::int32_t state) {
    FriendsDlg::onStateChanged(state);
    // The state can change before build() has made the widgets, and refresh() needs them; the name
    // label serves as the sign that they exist.
    if (nameLabel_ != nullptr) refresh();
}

void UserDetailsDlg::onAvatarDownloaded(const os::String& avatarUrl) {
    // The store reports every finished download, so those for other avatars are passed over. For
    // this one a repaint is enough, as requestAvatar() has already given the widget its picture.
    if (avatarId_.isEmpty() || !avatarUrl.equals(avatarId_)) return;
    avatar_->markDirty();
    ui::DialogServices::requestUpdate();
}

// --- Actions -------------------------------------------------------------------------------------

void UserDetailsDlg::onWidgetCommand(ui::Widget* widget, ui::Command& command) {
    FriendsDlg::onWidgetCommand(widget, command);
    // The base class comes first and may have closed the dialog, in which case no action may
    // start. Beyond this line only clicks count, and the sender's pointer tells which action is
    // meant.
    if (closed || command.id != ui::ClickableImage::kClickCommand || widget == nullptr) return;
    if (widget == leftButton_) {
        reject();
    } else if (widget == rightButton_) {
        pressRight();
    } else if (widget == requestButton_) {
        pressRequest();
    } else if (widget == acceptButton_) {
        answerRequest(true);
    } else if (widget == rejectButton_) {
        answerRequest(false);
    } else if (widget == locationButton_) {
        showLocation();
    } else if (widget == messagesButton_) {
        showMessages();
    } else if (widget == privacyButton_) {
        choosePrivacy();
    } else if (widget == devicesButton_) {
        showDevices();
    } else if (widget == breakButton_) {
        breakFriendship();
    } else if (widget == editProfileButton_) {
        editProfile();
    } else if (widget == uploadButton_) {
        uploadAvatar();
    } else if (widget == renameButton_) {
        rename();
    } else if (widget == avatar_ || widget == expandButton_) {
        toggleCollapsed();
    }
}

// Opened with the way to the map, the button ends the screens below as well; otherwise it closes
// only this one.
void UserDetailsDlg::pressRight() { closeWith(kAccepted, goToMap_ ? kCloseToMap : kCloseOrdinary); }

bool UserDetailsDlg::followed(const FriendsClose& child) { return followChild(child.answer, child.code); }

// Asks for the text in a dialog filled with a ready-made sentence, then sends the request. Nothing
// is sent if the user cancels, if no application is running or if the text does not fit.
void UserDetailsDlg::sendFriendshipRequest() {
    ui::TextEntryDlg entry(os::TrText{u"Friendship request for %ls", nullptr}, os::tr(kRequestText),
                           kMaxRequestText, 0, false, true);
    // Replaces the caption given above, which still has its %ls, with one that names the user.
    entry.setCaption(withName(u"Friendship request for %ls", name_));
    entry.setMinLength(1);
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    application->runModal(&entry);
    if (entry.answer != kAccepted) return;
    const os::String text = entry.text();
    // The length is checked again after the dialog, so a text that is empty or longer than
    // kMaxRequestText never reaches the manager.
    if (text.isEmpty() || text.length() > kMaxRequestText) return;
    services::FriendshipRequestsManager* requests = friends_.service().requests();
    if (requests == nullptr) return;
    requests->sendRequest(userId_, name_, text);
    request_ = services::FriendshipRequest();
    request_.direction = 1;
    request_.status = 0;
    request_.userId = userId_;
    request_.name = name_;
    request_.text = text;
    request_.requestId = -1;
    hasRequest_ = true;
    refresh();
}

void UserDetailsDlg::pressRequest() {
    // The state is taken at the moment of the press, so the action follows the data last loaded.
    // State 0 sends a request, state 1 withdraws one after a question, and any other does nothing.
    const std::int32_t state = requestState();
    if (state == 0) {
        sendFriendshipRequest();
        return;
    }
    if (state != 1) return;
    if (!ui::askYesNo(os::tr(u"Do you really want to cancel your request for a friendship with %ls?").c_str(),
                      name_))
        return;
    if (services::FriendshipRequestsManager* requests = friends_.service().requests())
        requests->withdraw(userId_);
    refresh();
}

// The answer goes out by user id, and the refresh then shows whatever the manager makes of it,
// such as the answer buttons disappearing.
void UserDetailsDlg::answerRequest(bool accept) {
    if (services::FriendshipRequestsManager* requests = friends_.service().requests())
        requests->answer(userId_, accept);
    refresh();
}

void UserDetailsDlg::showLocation() {
    // The position may have gone since the button was last enabled, and the card needs a device
    // and a point.
    if (position_.kind == services::kNoPosition) return;
    friends_.showDeviceCard(position_.deviceId, name_, position_.point);
}

void UserDetailsDlg::showMessages() {
    if (services::ChatService* chat = friends_.chat())
        TalkWithDlg::show(*chat, friends_, services::ChatKey::user(userId_), name_);
    // The dialog can be closed from within the chat screen; refreshing is only of use while it is
    // open. The refresh also attaches to a conversation that has begun there.
    if (!closed) refresh();
}

void UserDetailsDlg::choosePrivacy() {
    PrivacyChoice choice(os::tr(u"Privacy"));
    // Cancelling, or choosing the mode already set, sends nothing to the service.
    if (!PrivacySelector::run(choice) || choice.privacy() == privacy_) return;
    if (services::FriendsListManager* list = friends_.service().friendsList()) {
        services::PrivacyEntry entry;
        entry.id = userId_;
        entry.privacy = static_cast<std::uint8_t>(choice.privacy());
        // The manager takes a list of entries; here it has just the one for this user.
        list->setPrivacy({entry});
    }
    refresh();
}

void UserDetailsDlg::showDevices() {
    const FriendsClose child = friends_.showDevices(userId_, name_, relation_ == kOwnUser);
    // The result is not needed, as nothing follows that would have to be skipped if the dialog
    // closed.
    followed(child);
}

void UserDetailsDlg::breakFriendship() {
    // Nothing is changed unless the user confirms.
    if (!ui::askYesNo(os::tr(u"Are you sure you want to break your friendship with %ls?").c_str(), name_))
        return;
    friends_.service().removeFriend(userId_);
    refresh();
}

void UserDetailsDlg::editProfile() {
    ProfileDlg::run(friends_.service());
    // The own profile may have been edited, so it is read again whatever the dialog's outcome.
    refresh();
}

void UserDetailsDlg::uploadAvatar() { uploader_->uploadOwn(); }

void UserDetailsDlg::rename() {
    ui::TextEntryDlg entry(os::TrText{u"Enter new friend name", nullptr}, name_, kMaxName, 0, false);
    entry.setSubCaption(os::tr(u"Leave the string empty to restore original nickname."));
    // The nickname from the profile shows in the empty field, which tells the user what name an
    // empty entry goes back to.
    entry.setPlaceholder(profile_.field(services::kNicknameField).text);
    app::ApplicationBase* application = app::ApplicationBase::instance();
    if (application == nullptr) return;
    application->runModal(&entry);
    if (entry.answer != kAccepted) return;
    os::String text = entry.text();
    // Too long a name is cut to kMaxName characters, unlike a request text, which is not sent at
    // all. An empty name is passed on, since it is the way to drop the chosen one.
    if (text.length() > kMaxName) text = os::String(text.c_str(), kMaxName);
    if (services::FriendsListManager* list = friends_.service().friendsList())
        list->renameFriend(userId_, text);
    refresh();
}

// Only the view changes, so the rows are updated from the loaded profile and the services are left
// alone.
void UserDetailsDlg::toggleCollapsed() {
    collapsed_ = !collapsed_;
    updateRows();
    relayout();
}

// Null for a field without a row, such as 3, which profileRowEntries() does not list. The label is
// returned even while it is hidden.
ui::TextLabel* UserDetailsDlg::rowCaption(std::uint32_t field) const {
    for (const ProfileRow& row : rows_)
        if (row.field == field) return row.caption;
    return nullptr;
}

ui::TextLabel* UserDetailsDlg::rowValue(std::uint32_t field) const {
    for (const ProfileRow& row : rows_)
        if (row.field == field) return row.value;
    return nullptr;
}

// False for a field without a row and for one that is hidden, so with the profile folded it is
// false even for fields the user has filled in.
bool UserDetailsDlg::rowShown(std::uint32_t field) const {
    const ui::TextLabel* value = rowValue(field);
    return value != nullptr && !value->isHidden();
}

}  // namespace screens
