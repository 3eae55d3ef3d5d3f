// The groups screens as the program runs them: each entry point runs its
// real dialog modally, and a group's avatar is uploaded by one uploader
// that lives as long as the screens.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "screens/friends/common/AvatarUploader.h"
#include "screens/friends/groups/GroupsUi.h"

namespace screens {

class GroupsScreens final : public GroupsUi {
public:
    // friends outlives the screens.
    explicit GroupsScreens(FriendsUi& friends);

    FriendsClose showGroups() override;
    bool selectGroup(os::String& name, std::int32_t& groupId) override;
    FriendsClose showGroupInfo(std::int32_t groupId) override;
    FriendsClose showGroupSearch() override;
    FriendsClose createGroupScreen() override;
    FriendsClose editGroupScreen(std::int32_t groupId) override;
    FriendsClose showGroupmates(std::int32_t groupId, const os::String& groupName, bool ownerMode) override;
    FriendsClose showBannedUsers(std::int32_t groupId, const os::String& groupName) override;
    void uploadGroupAvatar(std::int32_t groupId) override;

private:
    AvatarUploader uploader_;
};

}  // namespace screens
