/*
 * Connects the groups interface to its dialogs: a call runs the matching screen and hands its
 * result straight back. Screens that lead on to others receive this object itself, so their
 * navigation comes back through here. The groupmates and banned-users screens are given the
 * friends object instead, and avatar uploads go to the uploader without a dialog.
 */
#include "screens/friends/groups/GroupsScreens.h"

#include "screens/friends/groups/GroupEditDlgs.h"
#include "screens/friends/groups/GroupInfoDlg.h"
#include "screens/friends/groups/GroupSearchDlg.h"
#include "screens/friends/groups/GroupmatesDlg.h"
#include "screens/friends/groups/GroupsDlg.h"

namespace screens {

// No chat service is passed to the base, so chat() answers with the one the friends object holds.
GroupsScreens::GroupsScreens(FriendsUi& friends) : GroupsUi(friends), uploader_(friends.service()) {}

FriendsClose GroupsScreens::showGroups() { return GroupsDlg::showGroups(*this); }

bool GroupsScreens::selectGroup(os::String& name, std::int32_t& groupId) {
    return GroupsDlg::selectGroup(*this, name, groupId);
}

FriendsClose GroupsScreens::showGroupInfo(std::int32_t groupId) {
    return GroupInfoDlg::showGroupInfo(*this, groupId);
}

FriendsClose GroupsScreens::showGroupSearch() { return GroupSearchDlg::showGroupSearch(*this); }

FriendsClose GroupsScreens::createGroupScreen() { return runCreateGroupScreen(*this); }

FriendsClose GroupsScreens::editGroupScreen(std::int32_t groupId) {
    return runEditGroupScreen(*this, groupId);
}

FriendsClose GroupsScreens::showGroupmates(std::int32_t groupId, const os::String& groupName,
                                           bool ownerMode) {
    return runGroupmatesScreen(friends(), groupId, groupName, ownerMode);
}

FriendsClose GroupsScreens::showBannedUsers(std::int32_t groupId, const os::String& groupName) {
    return runBannedUsersScreen(friends(), groupId, groupName);
}

void GroupsScreens::uploadGroupAvatar(std::int32_t groupId) { uploader_.uploadGroup(groupId); }

}  // namespace screens
