// The privacy and ban menus run through a scripted modal run: the test reads
// the menu as it stands and picks an entry (or dismisses it), then checks
// what the choice holds and, for the ban menu, what went to the server.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/common/BanDecisionHelper.h"
#include "screens/friends/common/PrivacySelector.h"
#include "screens/friends/people/FriendsUi.h"
#include "screens/friends/testing/FriendsScreensFixture.h"
#include "ui/menus/MenuDlg.h"
#include "ui/menus/MenuGrid.h"

namespace screens {
namespace {

namespace img = graphics::img;
namespace t = services::testing;

constexpr std::uint16_t kDismiss = 0;
// The unban request; 80 shares its body.
constexpr std::uint8_t kUnbanType = 79;

// Records the entries it is asked to open instead of opening them.
class RecordingFriendsUi final : public FriendsUi {
public:
    using FriendsUi::FriendsUi;
    FriendsClose showUserInfo(const os::String& caption, std::int32_t userId) override {
        shown.push_back(os::toUtf8String(caption) + " " + std::to_string(userId));
        return {};
    }
    std::vector<std::string> shown;
};

class DecisionMenusTest : public testing::FriendsScreensFixture {
protected:
    // Each run records the menu's name, caption and entries ("id text
    // icon/pressed"), then picks the entry.
    void pickOnRun(std::uint16_t entry) {
        app_.script = [this, entry](app::Window& window) {
            auto& menu = dynamic_cast<ui::PopupMenuDlg&>(window);
            caption = os::toUtf8String(menu.caption());
            entries.clear();
            for (std::uint32_t i = 0; i < menu.menu()->itemCount(); ++i) {
                const ui::MenuItem& item = menu.menu()->item(i);
                entries.push_back(std::to_string(item.commandId) + " " + os::toUtf8String(item.caption) +
                                  " " + std::to_string(item.icon.named.id) + "/" +
                                  std::to_string(item.pressedIcon.named.id));
            }
            menu.dispatchCommand(entry);
            EXPECT_TRUE(menu.closed) << "the menu closes after any entry";
        };
    }
    static std::string icons(const graphics::ImageSpec& normal, const graphics::ImageSpec& pressed) {
        return std::to_string(normal.named.id) + "/" + std::to_string(pressed.named.id);
    }

    std::string caption;
    std::vector<std::string> entries;
};

TEST_F(DecisionMenusTest, ThePrivacyMenuStoresTheValueOfThePickedEntryOnly) {
    const struct {
        std::uint16_t entry;
        bool chosen;
        std::int32_t privacy;
    } cases[] = {
        {2, true, services::kLocationExact},      {3, true, services::kLocationRough},
        {4, true, services::kLocationHidden},     {kDismiss, false, services::kLocationUndefined},
        {1, false, services::kLocationUndefined}, {5, false, services::kLocationUndefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        PrivacyChoice choice(u"Anna");
        pickOnRun(c.entry);
        EXPECT_EQ(PrivacySelector::run(choice), c.chosen);
        EXPECT_EQ(choice.chosen(), c.chosen);
        EXPECT_EQ(choice.privacy(), c.privacy);
    }
    EXPECT_EQ(app_.runs.back(), "PrivacySelector");
    EXPECT_EQ(caption, "Anna");
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "2 Share my exact location " +
                               icons(img::kPmFriendsPrivacyOpen, img::kPmFriendsPrivacyOpenP),
                           "3 Share rough location " +
                               icons(img::kPmFriendsPrivacyOpenRough, img::kPmFriendsPrivacyOpenRoughP),
                           "4 Do not share my location " +
                               icons(img::kPmFriendsPrivacyClosed, img::kPmFriendsPrivacyClosedP),
                       }));
}

TEST_F(DecisionMenusTest, TheBanMenuOffersOnlyUnbanToABannedMemberAndTheProfileWhenAskedFor) {
    const std::string profile = "6 Show profile " + icons(img::kPmGroupsMemberInfo, img::kPmGroupsMemberInfo);
    const std::string unban = "2 Unban " + icons(img::kPmGroupsMemberUnblock, img::kPmGroupsMemberUnblockP);
    const std::vector<std::string> bans = {
        "3 Ban for 24 hours " + icons(img::kPmGroupsMemberBlockDay, img::kPmGroupsMemberBlockDayP),
        "4 Ban for a week " + icons(img::kPmGroupsMemberBlockWeek, img::kPmGroupsMemberBlockWeekP),
        "5 Ban and remove from the group " + icons(img::kPmGroupsMemberKick, img::kPmGroupsMemberKickP),
    };
    std::vector<std::string> profileAndBans = {profile};
    profileAndBans.insert(profileAndBans.end(), bans.begin(), bans.end());
    const struct {
        bool banned;
        bool showProfile;
        std::vector<std::string> entries;
    } cases[] = {
        {true, false, {unban}},
        {true, true, {profile, unban}},
        {false, false, bans},
        {false, true, profileAndBans},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.banned) + " " + std::to_string(c.showProfile));
        BanDecision decision(u"Boris", c.banned, c.showProfile);
        pickOnRun(kDismiss);
        EXPECT_FALSE(BanDecisionHelper::run(decision));
        EXPECT_EQ(app_.runs.back(), "BanDecisionHelper");
        EXPECT_EQ(caption, "Boris");
        EXPECT_EQ(entries, c.entries);
    }
}

TEST_F(DecisionMenusTest, ABanDecisionIsCarriedOutThroughTheGroupsOrTheUserDetails) {
    RecordingFriendsUi friends(*service_, nullptr);
    const struct {
        std::uint16_t entry;
        bool banned;
        bool chosen;
        std::int32_t action;
        std::int32_t days;
        bool remove;
        // What apply sends: "ban group user days remove", "unban group
        // user", "details" (the user info opened) or nothing.
        std::string applied;
    } cases[] = {
        {2, true, true, 2, -1, false, "unban 7 40"},   {3, false, true, 3, 1, false, "ban 7 40 1 0"},
        {4, false, true, 4, 7, false, "ban 7 40 7 0"}, {5, false, true, 5, 0, true, "ban 7 40 0 1"},
        {6, false, true, 6, 0, false, "details"},      {kDismiss, false, false, 0, -1, false, ""},
        {9, false, false, 0, -1, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        friends.shown.clear();
        BanDecision decision(u"Boris", c.banned, true);
        pickOnRun(c.entry);
        EXPECT_EQ(BanDecisionHelper::run(decision), c.chosen);
        std::int32_t days = 99;
        EXPECT_EQ(decision.action(days), c.action);
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(decision.removes(), c.remove);

        decision.apply(friends, 7, 40);
        std::string applied;
        for (const t::FriendsRequest& request : sent()) {
            if (const auto* ban = std::get_if<t::BanUserRequest>(&request.body)) {
                applied += "ban " + std::to_string(ban->groupId) + " " + std::to_string(ban->userId) + " " +
                           std::to_string(ban->days) + " " + std::to_string(ban->removeFromGroup);
            } else if (const auto* user = std::get_if<t::GroupUserRequest>(&request.body)) {
                applied += "unban " + std::to_string(user->groupId) + " " + std::to_string(user->userId);
                EXPECT_EQ(request.type, kUnbanType);
            } else {
                applied += "type " + std::to_string(request.type);
            }
        }
        if (!friends.shown.empty()) {
            EXPECT_EQ(friends.shown, std::vector<std::string>{"Boris 40"});
            applied += "details";
        }
        EXPECT_EQ(applied, c.applied);
    }
}

}  // namespace
}  // namespace screens
