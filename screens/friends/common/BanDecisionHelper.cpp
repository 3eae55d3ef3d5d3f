#include "screens/friends/common/BanDecisionHelper.h"

#include "app/base/ApplicationBase.h"
#include "base/text/Translate.h"
#include "graphics/skin/NamedImages.h"
#include "screens/friends/people/FriendsUi.h"
#include "services/friends/service/FriendsService.h"
#include "services/friends/service/GroupsManager.h"
#include "ui/menus/MenuGrid.h"

namespace screens {

namespace img = graphics::img;

void BanDecision::onMenuCommand(std::uint16_t commandId, bool& closeMenu) {
    closeMenu = true;
    switch (commandId) {
    case kUnbanEntry:
        remove_ = false;
        break;
    case kBanDayEntry:
        days_ = 1;
        remove_ = false;
        break;
    case kBanWeekEntry:
        days_ = 7;
        remove_ = false;
        break;
    case kBanRemoveEntry:
        days_ = 0;
        remove_ = true;
        break;
    case kProfileEntry:
        days_ = 0;
        remove_ = false;
        break;
    default:
        return;
    }
    action_ = commandId;
    chosen_ = true;
}

void BanDecision::apply(FriendsUi& friends, std::int32_t groupId, std::int32_t userId) const {
    switch (action_) {
    case kUnbanEntry:
        if (services::GroupsManager* groups = friends.service().groups()) groups->unbanUser(groupId, userId);
        break;
    case kBanDayEntry:
    case kBanWeekEntry:
    case kBanRemoveEntry:
        if (services::GroupsManager* groups = friends.service().groups())
            groups->banUser(groupId, userId, static_cast<std::uint16_t>(days_), remove_);
        break;
    case kProfileEntry:
        friends.showUserInfo(caption_, userId);
        break;
    default:
        break;
    }
}

void BanDecisionHelper::addEntries(ui::MenuGrid& menu, const BanDecision& decision) {
    if (decision.showsProfile())
        menu.addItem(os::tr(u"Show profile", kName), img::kPmGroupsMemberInfo, img::kPmGroupsMemberInfo,
                     img::kPmGroupsMemberInfo, BanDecision::kProfileEntry, false);
    if (decision.banned()) {
        menu.addItem(os::tr(u"Unban", kName), img::kPmGroupsMemberUnblock, img::kPmGroupsMemberUnblockP,
                     img::kPmGroupsMemberUnblock, BanDecision::kUnbanEntry, false);
        return;
    }
    menu.addItem(os::tr(u"Ban for 24 hours", kName), img::kPmGroupsMemberBlockDay,
                 img::kPmGroupsMemberBlockDayP, img::kPmGroupsMemberBlockDay, BanDecision::kBanDayEntry,
                 false);
    menu.addItem(os::tr(u"Ban for a week", kName), img::kPmGroupsMemberBlockWeek,
                 img::kPmGroupsMemberBlockWeekP, img::kPmGroupsMemberBlockWeek, BanDecision::kBanWeekEntry,
                 false);
    menu.addItem(os::tr(u"Ban and remove from the group", kName), img::kPmGroupsMemberKick,
                 img::kPmGroupsMemberKickP, img::kPmGroupsMemberKick, BanDecision::kBanRemoveEntry, false);
}

bool BanDecisionHelper::run(BanDecision& decision) {
    // Menu id 0 is also the grid's back command: Cancel picks nothing.
    ui::PopupMenuDlg menu(&decision, {kName, kName}, std::uint16_t{0}, false);
    menu.setCaption(decision.caption());
    addEntries(*menu.menu(), decision);
    if (app::ApplicationBase* application = app::ApplicationBase::instance()) application->runModal(&menu);
    return decision.chosen();
}

}  // namespace screens
