// The way between the groups screens for tests: every screen that the test
// does not look at is recorded ("info 7", "members 7 Riders owner", ...)
// and ends as the test wants; the list, info and search screens can be run
// for real by setting the matching flag.  Also a short text of each request
// the screens queue, for comparing with what a test expects.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/text/Encoding.h"
#include "screens/friends/groups/GroupInfoDlg.h"
#include "screens/friends/groups/GroupSearchDlg.h"
#include "screens/friends/groups/GroupsDlg.h"
#include "screens/friends/groups/GroupsUi.h"
#include "services/friends/testing/FriendsPacketDecoder.h"

namespace screens::testing {

class RecordingGroupsUi final : public GroupsUi {
public:
    using GroupsUi::GroupsUi;

    FriendsClose showGroups() override { return GroupsDlg::showGroups(*this); }
    bool selectGroup(os::String& name, std::int32_t& groupId) override {
        return GroupsDlg::selectGroup(*this, name, groupId);
    }
    FriendsClose showGroupInfo(std::int32_t groupId) override {
        visits.push_back("info " + std::to_string(groupId));
        return runInfo ? GroupInfoDlg::showGroupInfo(*this, groupId) : childClose;
    }
    FriendsClose showGroupSearch() override {
        visits.push_back("search");
        return runSearch ? GroupSearchDlg::showGroupSearch(*this) : childClose;
    }
    FriendsClose createGroupScreen() override {
        visits.push_back("create");
        return childClose;
    }
    FriendsClose editGroupScreen(std::int32_t groupId) override {
        visits.push_back("edit " + std::to_string(groupId));
        return childClose;
    }
    FriendsClose showGroupmates(std::int32_t groupId, const os::String& groupName, bool ownerMode) override {
        visits.push_back("members " + std::to_string(groupId) + " " + os::toUtf8String(groupName) +
                         (ownerMode ? " owner" : ""));
        return childClose;
    }
    FriendsClose showBannedUsers(std::int32_t groupId, const os::String& groupName) override {
        visits.push_back("bans " + std::to_string(groupId) + " " + os::toUtf8String(groupName));
        return childClose;
    }
    void uploadGroupAvatar(std::int32_t groupId) override {
        visits.push_back("upload " + std::to_string(groupId));
    }

    std::vector<std::string> visits;
    // How the recorded screens end.
    FriendsClose childClose{0, 0};
    bool runInfo = false;
    bool runSearch = false;
};

// "join 7", "leave 7", "delete 7", "find 1 'query' 20 0", "privacy 7=3",
// "invite 7 501 502", "notice 7 1"; other requests by their type.
inline std::string describeGroupRequest(const services::testing::FriendsRequest& request) {
    namespace t = services::testing;
    if (const auto* id = std::get_if<t::IdRequest>(&request.body)) {
        const char* what = request.type == 45   ? "join"
                           : request.type == 46 ? "leave"
                           : request.type == 61 ? "delete"
                                                : "id";
        return std::string(what) + " " + std::to_string(id->id);
    }
    if (const auto* find = std::get_if<t::FindRequest>(&request.body))
        return "find " + std::to_string(find->searchMode) + " '" + find->query + "' " +
               std::to_string(find->first) + " " + std::to_string(find->second);
    if (const auto* privacy = std::get_if<t::PrivacyRequest>(&request.body)) {
        std::string out = "privacy";
        for (const auto& entry : privacy->entries)
            out += " " + std::to_string(entry.id) + "=" + std::to_string(entry.privacy);
        return out;
    }
    if (const auto* invite = std::get_if<t::InviteToGroupRequest>(&request.body)) {
        std::string out = "invite " + std::to_string(invite->groupId);
        for (std::uint32_t user : invite->userIds) out += " " + std::to_string(user);
        return out;
    }
    if (const auto* notice = std::get_if<t::GroupNoticeRequest>(&request.body))
        return "notice " + std::to_string(notice->groupId) + " " + std::to_string(notice->notice);
    return "type " + std::to_string(request.type);
}

}  // namespace screens::testing
