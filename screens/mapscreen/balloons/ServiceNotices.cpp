/*
 * Turns events of the online services into balloons at the on-map buttons. A show function gets
 * its event from the caller or from NoticeServices, works out the text and hands a new balloon to
 * raise; when there is nothing to say it raises nothing. A balloon keeps the ids, names or message
 * its buttons will need, because a press comes after the show function has returned. The press
 * arrives in onPressed, which calls NoticeServices first and closes the balloon last.
 */
#include "screens/mapscreen/balloons/ServiceNotices.h"

#include <algorithm>
#include <utility>

#include "base/text/Translate.h"
#include "device/radio/RadioInterface.h"
#include "graphics/skin/NamedImages.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/ImageListItems.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/TextLabel.h"

namespace screens {

namespace img = graphics::img;

namespace {

constexpr const char16_t* kFriendsTitle = u"Orvalis.Friends";
// The received-message card's flags.
constexpr std::int32_t kReceivedMessageFlags = 0xffff;

NoticeServices& noticeServices() { return NoticeServices::current(); }

// Shows a balloon at the anchor; the balloon closes itself in the anchor's
// window.
void raise(NoticeAnchor& anchor, NotificationBalloon* balloon) {
    balloon->setWindow(anchor.window());
    anchor.showPopup(balloon, 0);
}

}  // namespace

std::int32_t NoticeServices::phoneSupportLevel() { return device::RadioInterface::getPhoneSupportLevel(); }

void NoticeServices::prepareCall(const os::String&) { device::RadioInterface::instance(); }

// --- News -------------------------------------------------------------------------------------------

NewsBalloon::NewsBalloon(ui::Widget* parent, const NewsMessageId& id, const os::String& text,
                         std::int32_t unreadCount)
    : NotificationBalloon(parent, os::tr(u"Orvalis.News"), text,
                          os::tr(u"Read now", u"Orvalis news popup button caption"), os::tr(u"Close"),
                          graphics::ImageSpec::noImage(), NoticeFont::kNewsHeader, NoticeFont::kNewsBody),
      severalUnread_(unreadCount > 1 ? 1 : 0),
      messageId_(id) {
    // Called here because a virtual call from the base constructor would not reach this class's
    // override. The initializer of spacer_ also runs after the base constructor, so a spacer set
    // any earlier would be reset to null.
    addButtons();
}

void NewsBalloon::addButtons() {
    auto* row = new ui::GridLayout(nullptr, 0, 0, kFillWidth);
    auto* left =
        new ui::OverlayButton(nullptr, leftCaption_, img::kNpBalloonButtonLeft, &img::kNpBalloonButtonLeftP,
                              img::kNpNewsRead, &img::kNpNewsRead, NoticeFont::kNewsButtons);
    auto* right = new ui::OverlayButton(nullptr, rightCaption_, img::kNpBalloonButtonRight,
                                        &img::kNpBalloonButtonRightP, img::kNpNewsDoNotShow,
                                        &img::kNpNewsDoNotShow, NoticeFont::kNewsButtons);
    left->setFlags(kFillWidth);
    right->setFlags(kFillWidth);
    row->addWidget(left, 0, 0);
    row->addWidget(right, 1, 0);
    // The spacer under the buttons keeps the row as wide as two of the
    // wider button.
    spacer_ = new ui::Widget(nullptr, 0);
    // Column 0 of the second line, spanning both button columns, so its width bears on the two
    // together.
    row->addWidget(spacer_, 0, 1, 2, 1);
    // onPressed tells the buttons apart by these pointers, and setSize casts them back to
    // ui::OverlayButton, so both must stay of that type.
    leftButton_ = left;
    rightButton_ = right;
    // Using the present row count as the row index puts the buttons below everything the grid
    // already holds.
    rootGrid_->addWidget(row, 0, rootGrid_->rows());
    dropButtonsFocus();
}

void NewsBalloon::setSize(const ui::Size& size) {
    // The buttons' natural widths, whatever the row made of them.
    std::int32_t widest = 0;
    // Captions that need 80 and 110 give a widest of 110 and a spacer 220 wide. The buttons and
    // the spacer must exist by now, so addButtons has to run before the first setSize.
    for (ui::Widget* button : {leftButton_, rightButton_})
        widest = std::max(widest, static_cast<ui::OverlayButton*>(button)->invoke(false, 0).width);
    spacer_->setSize({2 * widest, 0});
    // Comes last, so that the base already works with the new spacer width.
    NotificationBalloon::setSize(size);
}

void NewsBalloon::onPressed(ui::Widget* pressed) {
    if (pressed == leftButton_) {
        // With one unread message the press opens that message; with two or more it opens the
        // list. Any press other than the left button only closes the balloon.
        if (severalUnread_ != 0)
            noticeServices().showNewsList();
        else
            noticeServices().showNewsMessage(messageId_);
    }
    close();
    // Runs after close, which may have deleted the balloon, so nothing from here on may touch a
    // member.
    notices::relayoutButtons();
}

void showNewsNotice(NoticeAnchor& newsButton, const NewsEvent& event, std::int32_t unreadCount) {
    if (!settings::Settings::instance().ShowOrvalisNewsNotifications.get()) return;
    os::String text = event.hasMessage ? event.title : os::String();
    // An event without a message and a message with an empty title both end up with this general
    // text.
    if (text.isEmpty()) text = os::tr(u"Notice");
    raise(newsButton, new NewsBalloon(nullptr, event.id, text, unreadCount));
}

// --- Chat messages ----------------------------------------------------------------------------------

MessageBalloon::MessageBalloon(ui::Widget* parent, os::RefPtr<ChatMessage> message)
    : NotificationBalloon(parent, message->senderName, message->text, os::tr(u"Open"), os::tr(u"Ignore"),
                          img::kSmsUnread, NoticeFont::kBold, NoticeFont::kFont),
      message_(std::move(message)) {
    // The parameter has been moved into message_ and is null from here on, so the body reads the
    // member. The base could still take its texts from the parameter because bases are initialised
    // before members.
    addButtons();
    NoticeServices& services = noticeServices();
    if (message_->senderKind == ChatMessage::kFromPhone) {
        // Level 0 means that calls can be placed; at any other level a message from a phone gets
        // no header action.
        if (services.phoneSupportLevel() == 0)
            showHeaderAction(img::kPmMessageBalloonCall, img::kPmMessageBalloonCallP);
    } else if (message_->senderKind == ChatMessage::kFromFriend) {
        FriendDevicePosition where;
        // The position is asked for once, while the balloon is built. A later press shows this
        // stored point, even if the friend has moved meanwhile.
        if (services.friendPosition(message_->senderId, where) && where.valid) {
            targetX_ = where.x;
            targetY_ = where.y;
            targetInfo1_ = where.info1;
            targetInfo2_ = where.info2;
            showHeaderAction(img::kPmMessageBalloonGotoUser, img::kPmMessageBalloonGotoUserP);
        }
    }
    // Independent of the sender's kind: a message from a friend with a known position that also
    // carries a location gets both the header and the body action.
    if (message_->hasLocation != 0)
        showBodyAction(img::kPmMessageBalloonGotoCoords, img::kPmMessageBalloonGotoCoordsP);
}

void MessageBalloon::onPressed(ui::Widget* pressed) {
    NoticeServices& services = noticeServices();
    // The message stays alive through the close, which deletes the balloon.
    const os::RefPtr<ChatMessage> message = message_;
    if (pressed == leftButton_) {
        services.talkWith(message->senderName, *message);
    } else if (pressed == rightButton_) {
        services.forgetUnreadMessages();
    } else if (pressed == headerAction_) {
        // The header button has one meaning per sender kind, and the kinds here must match those
        // for which the constructor shows it.
        if (message->senderKind == ChatMessage::kFromPhone)
            services.prepareCall(device::normalizePhoneNumber(message->senderPhone));
        else if (message->senderKind == ChatMessage::kFromFriend)
            services.showPointWithMessage(targetX_, targetY_, message->senderName, targetInfo1_,
                                          targetInfo2_);
    } else if (pressed == bodyAction_) {
        services.showReceivedMessage(message->senderName, message->text, message->locationX,
                                     message->locationY, message->received, kReceivedMessageFlags);
    }
    // Reached for every press, including one that matched no button above.
    close();
}

void showMessageNotice(NoticeAnchor& messagesButton) {
    os::RefPtr<ChatMessage> message = noticeServices().newestUnreadMessage();
    if (!message) return;
    raise(messagesButton, new MessageBalloon(nullptr, std::move(message)));
}

// --- Friends ----------------------------------------------------------------------------------------

FriendshipBalloon::FriendshipBalloon(ui::Widget* parent, const os::String& text, std::int32_t userId,
                                     const os::String& nickName)
    : NotificationBalloon(parent, os::tr(kFriendsTitle), text, os::tr(u"View"), os::tr(u"Hide"),
                          img::kMbFriendsOn, NoticeFont::kBold, NoticeFont::kFont),
      userId_(userId),
      nickName_(nickName) {
    addButtons();
}

void FriendshipBalloon::onPressed(ui::Widget* pressed) {
    if (pressed == leftButton_)
        noticeServices().showUserInfo(nickName_, userId_);
    else if (pressed == rightButton_)
        noticeServices().dropFriendshipNotices();
    else
        return;
    close();
}

GroupBalloon::GroupBalloon(ui::Widget* parent, const os::String& text, std::int32_t groupId)
    : NotificationBalloon(parent, os::tr(kFriendsTitle), text, os::tr(u"View"), os::tr(u"Hide"),
                          img::kMbFriendsOn, NoticeFont::kBold, NoticeFont::kFont),
      groupId_(groupId) {
    addButtons();
}

void GroupBalloon::onPressed(ui::Widget* pressed) {
    if (pressed == leftButton_)
        noticeServices().showGroupInfo(groupId_);
    else if (pressed == rightButton_)
        noticeServices().dropGroupNotices();
    else
        return;
    close();
}

os::String friendshipText(const FriendshipEvent& event) {
    // Only three pairs of kind and answer have a text: 0/0, 1/1 and 1/2. Another pair, such as
    // 1/0, leaves the format null and gives an empty string, on which showFriendshipNotice raises
    // nothing.
    const char16_t* format = nullptr;
    if (event.kind == 0 && event.answer == 0)
        format = u"%ls wants to be your friend.";
    else if (event.kind == 1 && event.answer == 1)
        format = u"%ls has agreed to be your friend.";
    else if (event.kind == 1 && event.answer == 2)
        format = u"%ls has disagreed to be your friend.";
    if (format == nullptr) return os::String();
    // The translated string is a temporary that lives until the end of this statement, so its
    // c_str() stays valid while the text is formatted.
    return os::String::format(os::tr(format).c_str(), event.nickName);
}

os::String groupText(const GroupEvent& event, const os::String& inviterNick) {
    if (event.kind == GroupEvent::kInvited) {
        if (inviterNick.isEmpty())
            return os::String::format(os::tr(u"You have been invited to group %ls.").c_str(),
                                      event.groupName);
        // The arguments follow the order of the English text, inviter before group, and a
        // translation has to fit that order.
        return os::String::format(os::tr(u"%ls invites you to group %ls.").c_str(), inviterNick,
                                  event.groupName);
    }
    if (event.kind == GroupEvent::kJoined)
        return os::String::format(os::tr(u"You have joined the group %ls.").c_str(), event.groupName);
    return os::String();
}

bool showFriendshipNotice(NoticeAnchor& friendsButton) {
    FriendshipEvent event;
    if (!noticeServices().nextFriendshipEvent(event)) return false;
    const os::String text = friendshipText(event);
    // The event has already been taken from the service, so one without a text is dropped here.
    // The false result lets showFriendsNotice go on to the group events.
    if (text.isEmpty()) return false;
    raise(friendsButton, new FriendshipBalloon(nullptr, text, event.userId, event.nickName));
    return true;
}

bool showGroupNotice(NoticeAnchor& friendsButton) {
    NoticeServices& services = noticeServices();
    // Owned here and freed on return, so the balloon gets its own text and the group id, not the
    // event.
    const std::unique_ptr<GroupEvent> event = services.nextGroupEvent();
    if (!event) return false;
    os::String inviter;
    // The nick is looked up only for an invitation that has an inviter. If it stays empty,
    // groupText uses the wording that names only the group.
    if (event->kind == GroupEvent::kInvited && event->inviterId != -1)
        inviter = services.knownUserNick(event->inviterId);
    const os::String text = groupText(*event, inviter);
    if (text.isEmpty()) return false;
    raise(friendsButton, new GroupBalloon(nullptr, text, event->groupId));
    return true;
}

void showFriendsNotice(NoticeAnchor& friendsButton) {
    // When a friendship balloon is raised, the group events are not asked for at all, so none is
    // used up without being shown.
    if (!showFriendshipNotice(friendsButton)) showGroupNotice(friendsButton);
}

}  // namespace screens
