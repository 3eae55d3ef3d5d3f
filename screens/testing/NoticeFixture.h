// What the tests of the map screen's notices share: the page fixture with
// the balloon pictures at known sizes, fonts for the notices' font ids, text
// layouts of fixed metrics (8 pixels a character, 10 a line), a map window
// stand-in whose popups queue as the real one's do, and recording fakes of
// the services behind the balloons and of the updater.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Application.h"
#include "base/text/String.h"
#include "graphics/skin/NamedImages.h"
#include "graphics/testing/FakeFont.h"
#include "screens/mapscreen/balloons/NoticeObserver.h"
#include "screens/mapscreen/balloons/NotificationBalloon.h"
#include "screens/mapscreen/balloons/ServiceNotices.h"
#include "screens/mapscreen/services/UpdateScreens.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/BaseDlg.h"
#include "ui/testing/FixedTextLayout.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens::testing {

// Keeps the low byte of each unit, which is faithful for ASCII only: U+0141 would come out as 'A'
// (0x41). Expected strings in tests should stay within ASCII.
inline std::string narrow(const os::String& text) {
    std::string out;
    const char16_t* units = text.c_str();
    for (std::uint32_t i = 0; i < text.length(); ++i) out.push_back(static_cast<char>(units[i]));
    return out;
}

// The map window as far as popups go.
class NoticeWindow final : public ui::BaseDlg {
public:
    // The window has its own 800 by 480 size, apart from the 320 by 240 screen the fixture gives
    // the host.
    NoticeWindow() : ui::BaseDlg(u"", u"", false, false, false, false) { setScreenSize(800, 480); }
};

// The on-map button's side: popups go to the window, text hints are kept.
class FakeAnchor final : public NoticeAnchor {
public:
    // The window is borrowed, may be null, and must outlive the anchor.
    explicit FakeAnchor(ui::BaseDlg* window) : window_(window) {}
    // The caller gives the widget up in either case: it goes to the window, or is deleted here
    // when there is none. The seconds are recorded both ways, so a test can check the duration
    // without a window.
    void showPopup(ui::Widget* widget, std::int32_t seconds) override {
        popupSeconds.push_back(seconds);
        if (window_ != nullptr)
            window_->showPopup(widget, seconds);
        else
            delete widget;
    }
    void showHint(const os::String& text, std::int32_t seconds) override {
        hints.push_back(narrow(text));
        hintSeconds.push_back(seconds);
    }
    ui::BaseDlg* window() override { return window_; }

    std::vector<std::int32_t> popupSeconds;
    std::vector<std::string> hints;
    std::vector<std::int32_t> hintSeconds;

private:
    ui::BaseDlg* window_;
};

// Answers questions from public fields the test sets, and logs actions as text lines in calls, in
// the order they happen. Questions themselves leave no line, so a test comparing the whole log
// sees only actions.
class FakeNoticeServices final : public NoticeServices {
public:
    // Hands out the same message on each call; forgetUnreadMessages() only logs and does not clear
    // it, so a test that wants it gone resets newest itself.
    os::RefPtr<ChatMessage> newestUnreadMessage() override { return newest; }
    void forgetUnreadMessages() override { calls.push_back("forget"); }
    void talkWith(const os::String& name, const ChatMessage&) override {
        calls.push_back("talk " + narrow(name));
    }
    bool friendPosition(std::int32_t userId, FriendDevicePosition& out) override {
        // Just one user has a position; for others out is left untouched.
        if (userId != positionOf) return false;
        out = position;
        return true;
    }
    // Takes events from the front, one per call: with two queued, two calls return true and the
    // third false.
    bool nextFriendshipEvent(FriendshipEvent& out) override {
        if (friendships.empty()) return false;
        out = friendships.front();
        friendships.erase(friendships.begin());
        return true;
    }
    // Logs only; events still in friendships remain and would be handed out by a later call.
    void dropFriendshipNotices() override { calls.push_back("drop friendships"); }
    std::unique_ptr<GroupEvent> nextGroupEvent() override {
        if (groups.empty()) return nullptr;
        // Copied before the erase, which destroys the front element.
        auto event = std::make_unique<GroupEvent>(groups.front());
        groups.erase(groups.begin());
        return event;
    }
    void dropGroupNotices() override { calls.push_back("drop groups"); }
    os::String knownUserNick(std::int32_t userId) override {
        // Any other id gets an empty nick.
        return userId == knownUser ? knownNick : os::String();
    }
    void showUserInfo(const os::String& nick, std::int32_t userId) override {
        calls.push_back("user " + narrow(nick) + " " + std::to_string(userId));
    }
    void showGroupInfo(std::int32_t groupId) override { calls.push_back("group " + std::to_string(groupId)); }
    void showNewsList() override { calls.push_back("news list"); }
    void showNewsMessage(const NewsMessageId& id) override {
        // The three words joined by dots, so 1, 2 and 3 log "news 1.2.3".
        calls.push_back("news " + std::to_string(id.words[0]) + "." + std::to_string(id.words[1]) + "." +
                        std::to_string(id.words[2]));
    }
    void showPointWithMessage(std::int32_t x, std::int32_t y, const os::String& name, std::int32_t info1,
                              std::int32_t info2) override {
        // Logs for example "point 5,7 Home 1,2": coordinates, name, then the two info values.
        calls.push_back("point " + std::to_string(x) + "," + std::to_string(y) + " " + narrow(name) + " " +
                        std::to_string(info1) + "," + std::to_string(info2));
    }
    // The date is not logged, so a test on calls cannot tell two messages apart by time.
    void showReceivedMessage(const os::String& name, const os::String& text, std::int32_t x, std::int32_t y,
                             const os::DateTime&, std::int32_t flags) override {
        calls.push_back("received " + narrow(name) + ": " + narrow(text) + " at " + std::to_string(x) + "," +
                        std::to_string(y) + " flags " + std::to_string(flags));
    }
    std::int32_t phoneSupportLevel() override { return phoneLevel; }
    void prepareCall(const os::String& number) override { calls.push_back("call " + narrow(number)); }

    os::RefPtr<ChatMessage> newest;
    std::int32_t positionOf = -1;
    FriendDevicePosition position;
    std::vector<FriendshipEvent> friendships;
    std::vector<GroupEvent> groups;
    std::int32_t knownUser = -1;
    os::String knownNick;
    std::int32_t phoneLevel = 2;
    std::vector<std::string> calls;
};

// Keeps its own log, separate from the one in FakeNoticeServices, so the order between calls to
// the two cannot be read from them. The purchase flag stays as the test set it, even after
// purchaseNoticeHandled().
class FakeUpdater final : public UpdateScreens {
public:
    bool hasCompletedPurchase() override { return purchase; }
    void loadPurchasedMaps() override { calls.push_back("load"); }
    void purchaseNoticeHandled() override { calls.push_back("handled"); }
    bool purchase = false;
    std::vector<std::string> calls;
};

// Counts both events separately, so a notice shown twice and gone once reads 2 and 1 rather than a
// balance of 1.
class CountingObserver final : public NoticeObserver {
public:
    void noticeShown() override { ++shown; }
    void noticeGone() override { ++gone; }
    std::int32_t shown = 0;
    std::int32_t gone = 0;
};

// Ignores its argument, so each request gets the same metrics, in a new layout object per call.
inline graphics::TextLayoutBase* fixedNoticeLayout(std::int32_t) {
    return new ui::testing::FixedTextLayout();
}

// Sizes of the fixture's pictures.
inline constexpr std::int32_t kNoticeIconSide = 16;
inline constexpr std::int32_t kNoticeScreenWidth = 320;
// Painted into the top left corner of the body picture below; tests can compare against this
// constant instead of repeating the value.
inline constexpr graphics::Color kNoticeTextColour = 0xFF00FF00u;

// Puts the fakes in place for one test and takes them out again. The members are complete before
// the constructor body installs their addresses, and the destructor body uninstalls them before
// they are destroyed, so the installed pointers do not outlive the fakes.
class NoticeFixture : public PageFixture {
protected:
    NoticeFixture() {
        app_.host().setScreenSize({kNoticeScreenWidth, 240}, true);
        skin_.skin().setLogPixel(2);
        // All six ids share one font, so text measures the same whichever of them a notice asks
        // for.
        for (std::int32_t id : {NoticeFont::kFont, NoticeFont::kBold, NoticeFont::kPopupButtons,
                                NoticeFont::kNewsHeader, NoticeFont::kNewsBody, NoticeFont::kNewsButtons})
            skin_.skin().setFont(id, &font_);
        namespace img = graphics::img;
        using ui::testing::NinePatchBuilder;
        // Built apart from the other frames because it alone carries the coloured corner.
        ui::testing::NinePatchBuilder body(20, 10);
        body.stretchColumns(1, 18).stretchRows(1, 8);
        body.corner(NinePatchBuilder::Corner::TopLeft, kNoticeTextColour);
        cache_.add(img::kNpBalloonBody.named.id, body.build());
        // The text frame and the button frames get the body's size and stretch areas, without the
        // corner.
        for (const graphics::ImageSpec* frame :
             {&img::kNpBalloonText, &img::kNpBalloonButtonLeft, &img::kNpBalloonButtonLeftP,
              &img::kNpBalloonButtonRight, &img::kNpBalloonButtonRightP})
            cache_.add(frame->named.id,
                       NinePatchBuilder(20, 10).stretchColumns(1, 18).stretchRows(1, 8).build());
        // Every icon is the same 16 pixel square, so positions worked out from kNoticeIconSide
        // hold for each of them.
        for (const graphics::ImageSpec* icon :
             {&img::kSmsUnread, &img::kMbFriendsOn, &img::kPmOkPopup, &img::kPmOkPopupP,
              &img::kPmCloseMenuPopup, &img::kPmCloseMenuPopupP, &img::kPmMessageBalloonCall,
              &img::kPmMessageBalloonCallP, &img::kPmMessageBalloonGotoUser, &img::kPmMessageBalloonGotoUserP,
              &img::kPmMessageBalloonGotoCoords, &img::kPmMessageBalloonGotoCoordsP, &img::kNpNewsRead,
              &img::kNpNewsDoNotShow})
            cache_.add(icon->named.id, NinePatchBuilder(kNoticeIconSide, kNoticeIconSide).build());
        // This and the two installs below are static settings that last beyond the fixture unless
        // the destructor resets them.
        NotificationBalloon::setLayoutMaker(fixedNoticeLayout);
        NoticeServices::install(&services_);
        UpdateScreens::install(&updater_);
        // Settings are shared by the whole process; the value is kept here so that a test may
        // change it freely and the destructor can put it back.
        hideMenuTime_ = settings::Settings::instance().HideMenuTime.get();
    }
    // Undoes the constructor's steps in reverse order, starting with the saved setting.
    ~NoticeFixture() override {
        settings::Settings::instance().HideMenuTime.set(hideMenuTime_);
        UpdateScreens::install(nullptr);
        NoticeServices::install(nullptr);
        NotificationBalloon::setLayoutMaker(nullptr);
    }

    // The balloon shown now, as a notification balloon; null when none is.
    NotificationBalloon* shownBalloon() { return dynamic_cast<NotificationBalloon*>(window_.popup()); }
    // A tap on one of the balloon's widgets as its event handling sees it.
    static void press(NotificationBalloon* balloon, ui::Widget* widget) {
        ui::UIEvent event(ui::UIEvent::kClick);
        // The widget travels as the command's argument; nothing here checks that it belongs to the
        // balloon.
        event.postCommand(new ui::Command(ui::ClickableImage::kClickCommand, widget));
        // Called directly on the balloon, so no screen coordinates or window dispatch are involved
        // in the tap.
        balloon->handleEvent(event);
    }

    graphics::testing::FakeFont font_;
    FakeNoticeServices services_;
    FakeUpdater updater_;
    // Declared after the font and the fakes, and so destroyed before them: they still exist while
    // the window and what it holds go away.
    NoticeWindow window_;
    // Must follow window_, whose address it keeps.
    FakeAnchor anchor_{&window_};
    std::int32_t hideMenuTime_ = 0;
};

}  // namespace screens::testing
