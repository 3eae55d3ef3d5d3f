// The friends settings page over the quiet friends service with the
// program's managers: the option lists store their coded values, the
// interval track bar stores its step and tells the service, the manual
// position asks the (fake) map picker only when no point is stored, the
// buttons follow the service's state and the remembered password, the
// page runs modally as the program runs it, and the online services page's
// button opens it once its tap is over.
#include "screens/friends/account/FriendsSettingsDlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/text/Encoding.h"
#include "base/threads/Thread.h"
#include "screens/friends/account/FriendsSwitchRow.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "services/account/AccountSession.h"
#include "services/friends/protocol/PresenceConnection.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/testing/FriendsPacketDecoder.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/controls/RadioGroup.h"
#include "ui/controls/TrackBar.h"
#include "ui/controls/ValueSelector.h"
#include "ui/core/UIEvent.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

std::string utf8(const os::String& text) { return os::toUtf8String(text); }

class FakeAccount final : public services::AccountSession {
public:
    void requestCredentials(services::AccountSessionClient*, std::int32_t) override {}
    void rejectCredentials(const services::AccountCredentials&) override {}
    void removeClient(services::AccountSessionClient*) override {}
    bool hasRememberedCredentials() override { return remembered; }
    bool hasRememberedPassword() override { return remembered; }
    void storeSecret(const os::String&, std::int32_t) override {}
    void forget() override {
        ++forgets;
        remembered = false;
    }

    bool remembered = false;
    std::int32_t forgets = 0;
};

// Records the screens the page opens instead of running them.
class RecordingFriendsUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    FriendsClose showUserDetails(std::int32_t userId) override {
        calls.push_back("details " + std::to_string(userId));
        return {};
    }
    FriendsClose showOwnDevices() override {
        calls.push_back("own devices");
        return {};
    }
    std::vector<std::string> calls;
};

// The answer the action prompt gets, and what it asked.
std::int32_t gPromptAnswer = 0;
std::vector<std::string> gPrompts;

std::int32_t answerPrompt(const ui::UnseenQuestion& question) {
    gPrompts.push_back(utf8(question.text) + " / " + utf8(question.yes));
    return gPromptAnswer;
}

std::string at(const os::Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// The friends screens' fixture, but with the settings opened once the
// application exists, so that the rows and the service hear of changes.
class FriendsSettingsDlgTest : public ::testing::Test {
protected:
    FriendsSettingsDlgTest() : frames_(cache_) {
        os::Thread::isMainThread();
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        app_.host().start();
        gPrompts.clear();
        ui::setUnseenQuestions(&answerPrompt);
    }
    ~FriendsSettingsDlgTest() override {
        ui::setUnseenQuestions(nullptr);
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Delivers the settings' notices and what the managers posted.
    void pump() { app::testing::pumpAll(app_.host().pump()); }

    settings::Settings& s() { return settings::Settings::instance(); }

    // A picker that records where it started and answers as told.
    MapPositionPicker picker() {
        return [this](os::Point& point) {
            picks_.push_back(at(point));
            if (!confirm_) return false;
            point = chosen_;
            return true;
        };
    }

    static void click(ui::BaseDlg& page, ui::Widget* widget) {
        ui::Command command(ui::ClickableImage::kClickCommand, widget);
        page.onWidgetCommand(widget, command);
    }

    // The position intervals the service queued for the server.
    std::vector<std::uint32_t> sentIntervals() {
        std::vector<std::uint32_t> out;
        services::PresenceConnection& presence = service_->presence();
        for (;;) {
            os::CBufferOutputStream stream(16);
            std::uint8_t version = 0;
            std::uint8_t type = 0;
            if (!presence.writeNext(stream, version, type)) return out;
            const services::testing::PresenceRequest record =
                services::testing::decodePresence(type, version,
                                                  std::string(stream.bytes().begin(), stream.bytes().end()));
            if (record.interval) out.push_back(*record.interval);
        }
    }

    struct Settled {
        Settled() { app::testing::freshSettings(); }
        ~Settled() { app::testing::freshSettings(); }
    };

    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    ui::testing::FakeDialogTimers dialogTimers_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    testing::ScriptedApplication app_;
    Settled settled_;
    testing::FriendsServiceRig rig_;
    services::FriendsService* const service_ = &rig_.service();
    FakeAccount account_;
    RecordingFriendsUi friends_{*service_, nullptr};
    std::vector<std::string> picks_;
    bool confirm_ = true;
    os::Point chosen_{123, -45};
};

TEST_F(FriendsSettingsDlgTest, TheOptionListsShowAndStoreTheirCodedValues) {
    using List = ui::OptionItem* (FriendsSettingsDlg::*)() const;
    const struct Case {
        const char* what;
        List list;
        os::EnumSetting settings::Settings::*setting;
        std::int32_t stored;
        std::int32_t shown;
        std::int32_t chosen;
        std::int32_t written;
    } cases[] = {
        {"offline: show all", &FriendsSettingsDlg::offlineUsersList, &settings::Settings::FriendsHideOffline,
         0, 2, 0, 1},
        {"offline: hide irrelevant", &FriendsSettingsDlg::offlineUsersList,
         &settings::Settings::FriendsHideOffline, 2, 1, 2, 0},
        {"offline: unknown", &FriendsSettingsDlg::offlineUsersList, &settings::Settings::FriendsHideOffline,
         5, 2, 1, 2},
        {"privacy: exact", &FriendsSettingsDlg::newFriendsPrivacyList,
         &settings::Settings::FriendsNewFriendsPrivacy, 1, 0, 1, 3},
        {"privacy: unknown 7", &FriendsSettingsDlg::newFriendsPrivacyList,
         &settings::Settings::FriendsNewFriendsPrivacy, 7, 0, 3, 2},
        {"privacy: not shared", &FriendsSettingsDlg::newFriendsPrivacyList,
         &settings::Settings::FriendsNewFriendsPrivacy, 0, 2, 0, 1},
        {"privacy: individually", &FriendsSettingsDlg::newFriendsPrivacyList,
         &settings::Settings::FriendsNewFriendsPrivacy, 2, 3, 2, 0},
        {"privacy: rough", &FriendsSettingsDlg::newFriendsPrivacyList,
         &settings::Settings::FriendsNewFriendsPrivacy, 3, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::EnumSetting& setting = s().*c.setting;
        setting.set(c.stored);
        FriendsSettingsDlg page(friends_, account_, picker());
        ui::OptionItem& list = *(page.*c.list)();
        EXPECT_EQ(list.currentIndex(), c.shown);
        list.setChecked(c.chosen, true);
        EXPECT_EQ(setting.get(), c.written);
        EXPECT_EQ(list.currentIndex(), c.chosen);
    }
}

TEST_F(FriendsSettingsDlgTest, TheRowsCarryTheirTextsInPageOrder) {
    FriendsSettingsDlg page(friends_, account_, picker());
    EXPECT_EQ(utf8(page.caption()), "Orvalis.Friends");
    const auto options = [](const ui::OptionItem* list) {
        std::vector<std::string> out{utf8(list->captionLabel()->text())};
        for (std::uint32_t i = 0; i < list->optionCount(); ++i) {
            const auto* item =
                dynamic_cast<const ui::RadioItem*>(list->optionAt(static_cast<std::int32_t>(i)));
            out.push_back(item ? utf8(item->label()->text()) : "<not a choice>");
        }
        return out;
    };
    EXPECT_EQ(options(page.offlineUsersList()),
              (std::vector<std::string>{"Offline users on map", "Hide all", "Hide irrelevant", "Show all"}));
    EXPECT_EQ(options(page.newFriendsPrivacyList()),
              (std::vector<std::string>{"For new friends/groups", "Share exact device location",
                                        "Share rough device location", "Do not share device location",
                                        "Define privacy individually"}));
    EXPECT_EQ(options(page.positionSourceList()),
              (std::vector<std::string>{"Your position in Orvalis.Friends", "Use GPS data",
                                        "Specify position manually"}));
    EXPECT_EQ(utf8(page.intervalRow()->selector()->lowLabel()->text()), "One second");
    EXPECT_EQ(utf8(page.intervalRow()->selector()->highLabel()->text()), "One minute");

    // The focus goes down the page as the rows stand, the buttons last.
    std::vector<const ui::Widget*> order = {page.serviceSwitch(), page.profileButton(), page.devicesButton(),
                                            page.forgetPasswordButton(), page.hideOwnDevicesSwitch()};
    for (const ui::OptionItem* list : {page.offlineUsersList()}) order.push_back(list->optionAt(0));
    for (std::int32_t i = 1; i < 3; ++i) order.push_back(page.offlineUsersList()->optionAt(i));
    order.push_back(page.intervalRow()->trackBar());
    for (std::int32_t i = 0; i < 4; ++i) order.push_back(page.newFriendsPrivacyList()->optionAt(i));
    for (std::int32_t i = 0; i < 2; ++i) order.push_back(page.positionSourceList()->optionAt(i));
    order.push_back(page.positionButton());
    order.push_back(page.leftButton);
    order.push_back(page.rightButton);
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.root()->focusListAt(static_cast<std::int32_t>(i)), order[i]);
    }
}

TEST_F(FriendsSettingsDlgTest, TheSwitchesStoreTheirFlagsAndFollowChangesMadeElsewhere) {
    using Row = ui::SwitchRow* (FriendsSettingsDlg::*)() const;
    const struct Case {
        const char* text;
        Row row;  // null: the row the online services page shows
        os::BoolSetting settings::Settings::*setting;
    } cases[] = {
        {"Turn on Orvalis.Friends", &FriendsSettingsDlg::serviceSwitch,
         &settings::Settings::FriendsServiceEnabled},
        {"Turn on Orvalis.Friends", nullptr, &settings::Settings::FriendsServiceEnabled},
        {"Hide own devices on map", &FriendsSettingsDlg::hideOwnDevicesSwitch,
         &settings::Settings::FriendsHideOwnDevices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.row ? " on the page" : " alone"));
        os::BoolSetting& setting = s().*c.setting;
        setting.set(false);
        FriendsSettingsDlg page(friends_, account_, picker());
        ui::Widget column(nullptr, ui::Widget::kFillWidth);
        ui::SwitchRow* row = c.row ? (page.*c.row)() : createFriendsSwitchRow(&column);
        if (!c.row) {
            EXPECT_EQ(row->parent(), &column);
        }
        EXPECT_EQ(utf8(row->text()), c.text);
        EXPECT_FALSE(row->isChecked());
        row->setChecked(1);
        EXPECT_TRUE(setting.get());
        setting.set(false);
        pump();
        EXPECT_FALSE(row->isChecked()) << "follows the change made elsewhere";
    }
}

TEST_F(FriendsSettingsDlgTest, TheIntervalShowsItsStepAndAMoveStoresItAndTellsTheService) {
    s().PositionsExchangeFrequency.set(7);
    FriendsSettingsDlg page(friends_, account_, picker());
    UpdateIntervalRow& row = *page.intervalRow();
    ui::TrackBar& bar = *row.trackBar();
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 9);
    EXPECT_EQ(bar.lowValue(), 4) << "7 is no step: the bar stands at 10 seconds";
    EXPECT_EQ(utf8(row.captionLabel()->text()), "Update position (10 sec)");
    EXPECT_EQ(s().PositionsExchangeFrequency.get(), 7u) << "kept until the user moves the bar";
    EXPECT_TRUE(sentIntervals().empty());

    const std::int32_t before = bar.lowValue();
    bar.setValue(9, 0);
    bar.valueChanged(0, before);
    EXPECT_EQ(s().PositionsExchangeFrequency.get(), 60u);
    EXPECT_EQ(sentIntervals(), std::vector<std::uint32_t>{60}) << "the page told the service itself";
    EXPECT_EQ(utf8(row.captionLabel()->text()), "Update position (60 sec)");

    // Every step reads back where it was written; past the steps is 10.
    for (std::int32_t position = 0; position < UpdateIntervalRow::kStepCount; ++position)
        EXPECT_EQ(UpdateIntervalRow::positionOf(UpdateIntervalRow::secondsAt(position)), position);
    EXPECT_EQ(UpdateIntervalRow::secondsAt(10), 10);
    EXPECT_EQ(UpdateIntervalRow::secondsAt(-1), 10);
    EXPECT_EQ(UpdateIntervalRow::positionOf(0), 4);
}

TEST_F(FriendsSettingsDlgTest, TheManualPositionAsksThePickerOnlyWithoutAStoredPoint) {
    const struct Case {
        const char* what;
        std::int32_t storedX;
        std::int32_t storedY;
        bool confirm;
        std::vector<std::string> picks;
        bool manual;
        std::int32_t x;
        std::int32_t y;
    } cases[] = {
        {"no point, confirmed", 0, 0, true, {"0,0"}, true, 246, -90},
        {"no point, cancelled", 0, 0, false, {"0,0"}, false, 0, 0},
        {"a point stored", 0, 2, true, {}, true, 0, 2},
        {"a negative point stored", -8, 0, false, {}, true, -8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        picks_.clear();
        confirm_ = c.confirm;
        s().FriendsUseFakePosition.set(false);
        s().FriendsFakePositionX.set(c.storedX);
        s().FriendsFakePositionY.set(c.storedY);
        FriendsSettingsDlg page(friends_, account_, picker());
        ui::OptionItem& list = *page.positionSourceList();
        EXPECT_EQ(list.currentIndex(), 0);
        EXPECT_TRUE(page.positionButton()->isDisabled());

        list.setChecked(1, true);
        EXPECT_EQ(picks_, c.picks);
        EXPECT_EQ(s().FriendsUseFakePosition.get(), c.manual);
        EXPECT_EQ(list.currentIndex(), c.manual ? 1 : 0) << "a cancelled pick falls back to GPS";
        EXPECT_EQ(s().FriendsFakePositionX.get(), c.x);
        EXPECT_EQ(s().FriendsFakePositionY.get(), c.y);
        pump();
        EXPECT_EQ(page.positionButton()->isDisabled(), !c.manual);

        // Back to GPS at once, without the picker; the point stays.
        picks_.clear();
        list.setChecked(0, true);
        EXPECT_FALSE(s().FriendsUseFakePosition.get());
        EXPECT_TRUE(picks_.empty());
        EXPECT_EQ(s().FriendsFakePositionX.get(), c.x);
        pump();
        EXPECT_TRUE(page.positionButton()->isDisabled());
    }
}

TEST_F(FriendsSettingsDlgTest, SpecifyCurrentPositionAlwaysOpensThePickerOnTheStoredPoint) {
    s().FriendsUseFakePosition.set(true);
    s().FriendsFakePositionX.set(20);
    s().FriendsFakePositionY.set(-6);
    FriendsSettingsDlg page(friends_, account_, picker());
    ASSERT_FALSE(page.positionButton()->isDisabled());

    confirm_ = false;
    click(page, page.positionButton());
    EXPECT_EQ(picks_, std::vector<std::string>{"10,-3"});
    EXPECT_EQ(s().FriendsFakePositionX.get(), 20) << "a cancelled pick changes nothing";
    EXPECT_EQ(s().FriendsFakePositionY.get(), -6);

    confirm_ = true;
    chosen_ = {-1000, 77};
    click(page, page.positionButton());
    EXPECT_EQ(picks_, (std::vector<std::string>{"10,-3", "10,-3"}));
    EXPECT_EQ(s().FriendsFakePositionX.get(), -2000);
    EXPECT_EQ(s().FriendsFakePositionY.get(), 154);
    EXPECT_TRUE(s().FriendsUseFakePosition.get());

    // While the position comes from GPS the button does nothing.
    s().FriendsUseFakePosition.set(false);
    pump();
    ASSERT_TRUE(page.positionButton()->isDisabled());
    click(page, page.positionButton());
    EXPECT_EQ(picks_.size(), 2u);

    // Without a picker nothing can be chosen.
    FriendsSettingsDlg blind(friends_, account_, MapPositionPicker());
    s().FriendsFakePositionX.set(0);
    s().FriendsFakePositionY.set(0);
    blind.positionSourceList()->setChecked(1, true);
    EXPECT_FALSE(s().FriendsUseFakePosition.get());
}

TEST_F(FriendsSettingsDlgTest, ProfileAndDevicesFollowTheServiceStateLive) {
    FriendsSettingsDlg page(friends_, account_, picker());
    ASSERT_EQ(service_->state(), services::FriendsService::kTurnedOff);
    EXPECT_TRUE(page.profileButton()->isDisabled());
    EXPECT_TRUE(page.devicesButton()->isDisabled());
    click(page, page.profileButton());
    click(page, page.devicesButton());
    EXPECT_TRUE(friends_.calls.empty());

    page.onStateChanged(services::FriendsService::kAuthorized);
    EXPECT_FALSE(page.profileButton()->isDisabled());
    EXPECT_FALSE(page.devicesButton()->isDisabled());
    click(page, page.profileButton());
    click(page, page.devicesButton());
    const std::string own = "details " + std::to_string(service_->ownAccount()->ownUserId());
    EXPECT_EQ(friends_.calls, (std::vector<std::string>{own, "own devices"}));

    // The service's own event reaches the page while it is open.
    service_->turnOn();
    pump();
    EXPECT_TRUE(page.profileButton()->isDisabled()) << "starting";
    EXPECT_TRUE(page.devicesButton()->isDisabled());
    service_->turnOff();
}

TEST_F(FriendsSettingsDlgTest, ForgetPasswordAsksAndThenStaysDisabled) {
    const struct Case {
        const char* what;
        bool remembered;
        std::int32_t answer;
        std::size_t prompts;
        std::int32_t forgets;
        bool disabledAfter;
    } cases[] = {
        {"nothing remembered", false, 1, 0, 0, true},
        {"kept", true, 0, 1, 0, false},
        {"forgotten", true, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPrompts.clear();
        gPromptAnswer = c.answer;
        account_.remembered = c.remembered;
        account_.forgets = 0;
        FriendsSettingsDlg page(friends_, account_, picker());
        EXPECT_EQ(page.forgetPasswordButton()->isDisabled(), !c.remembered);
        click(page, page.forgetPasswordButton());
        ASSERT_EQ(gPrompts.size(), c.prompts);
        if (c.prompts > 0) {
            EXPECT_EQ(gPrompts.front(), "You will need to enter password on next login. / Forget password");
        }
        EXPECT_EQ(account_.forgets, c.forgets);
        EXPECT_EQ(page.forgetPasswordButton()->isDisabled(), c.disabledAfter);
        page.onStateChanged(services::FriendsService::kAuthorized);
        EXPECT_EQ(page.forgetPasswordButton()->isDisabled(), c.disabledAfter) << "after a state event";
    }
}

TEST_F(FriendsSettingsDlgTest, RunShowsThePageModallyAndMapClosesItForTheMap) {
    std::int32_t answer = -1;
    app_.script = [&](app::Window& window) {
        auto& page = dynamic_cast<FriendsSettingsDlg&>(window);
        click(page, page.rightButton);
        answer = page.answer;
    };
    FriendsSettingsDlg::run(friends_, account_, picker());
    EXPECT_EQ(app_.runs, std::vector<std::string>{"Orvalis.Friends"});
    EXPECT_EQ(answer, 2);
}

TEST_F(FriendsSettingsDlgTest, TheOnlineServicesButtonOpensThePageAfterItsTap) {
    ui::Widget column(nullptr, ui::Widget::kFillWidth);
    std::int32_t opened = 0;
    ui::ImageButton* button = makeFriendsSettingsButton(column, [&] { ++opened; });
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(utf8(button->text()), "Orvalis.Friends Settings");
    EXPECT_EQ(button->parent(), &column);
    ui::UIEvent click(ui::UIEvent::kClick);
    button->onClick(click);
    ASSERT_EQ(click.commands.size(), 1u) << "the page still hears of the click";
    EXPECT_EQ(opened, 0) << "nothing opens inside the tap";
    pump();
    EXPECT_EQ(opened, 1);

    button->setDisabled(true);
    ui::UIEvent ignored(ui::UIEvent::kClick);
    button->onClick(ignored);
    pump();
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace screens
