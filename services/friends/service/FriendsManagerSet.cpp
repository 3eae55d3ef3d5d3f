/*
 * Builds the friends service's managers, wires them to each other and to the packet dispatcher,
 * and takes them apart again. The factory passes its needs to a new set, whose constructor makes
 * the managers in dependency order, so that one built on others finds them ready. Packets then
 * reach the managers straight from the dispatcher, while the set serves to get at a single manager
 * and to run the operations that touch several at once. Teardown first cuts off the packets, then
 * destroys users before what they use.
 */
#include "services/friends/service/FriendsManagerSet.h"

#include "services/friends/protocol/FriendsPacketDispatcher.h"
#include "services/friends/service/DevicePlaceNames.h"
#include "services/friends/service/DevicesAroundDirectory.h"
#include "services/friends/service/FriendsListManager.h"
#include "services/friends/service/FriendsRecords.h"
#include "services/friends/service/FriendshipRequestsManager.h"
#include "services/friends/service/GroupsManager.h"
#include "services/friends/service/MessageChannels.h"
#include "services/friends/service/OwnAccountManager.h"
#include "services/friends/service/UserDirectory.h"

namespace services {

namespace {

class ManagerSet final : public FriendsManagers {
public:
    // Of its arguments the set itself keeps only the dispatcher, which the destructor needs again;
    // the rest is passed on to the managers.
    ManagerSet(const FriendsManagerNeeds& needs, FriendsPacketSender& sender, PendingRequestTable& pending,
               FriendsPacketDispatcher& dispatcher)
        : dispatcher_(dispatcher) {
        // Each listens right after it is made: packets reach them in this
        // order, and a later one may read what an earlier one stored.
        friendsList_ = std::make_unique<FriendsListManager>(sender, pending, needs.settings, needs.avatars,
                                                            needs.redrawMap);
        dispatcher_.addListener(friendsList_.get());
        privateMessages_ = std::make_unique<PrivateMessagesChannel>(sender, pending);
        dispatcher_.addListener(privateMessages_.get());
        requests_ = std::make_unique<FriendshipRequestsManager>(sender, pending, needs.ui);
        dispatcher_.addListener(requests_.get());
        devicesAround_ = std::make_unique<DevicesAroundDirectory>(sender, pending, *friendsList_,
                                                                  needs.avatars, needs.redrawMap);
        dispatcher_.addListener(devicesAround_.get());
        ownAccount_ = std::make_unique<OwnAccountManager>(sender, pending, needs.avatars, needs.redrawMap);
        dispatcher_.addListener(ownAccount_.get());
        // Takes its three sources by reference, so the friends list, the devices around and the
        // own account must all exist by now.
        userDirectory_ =
            std::make_unique<UserDirectory>(sender, pending, *friendsList_, *devicesAround_, *ownAccount_);
        dispatcher_.addListener(userDirectory_.get());
        groups_ = std::make_unique<GroupsManager>(sender, pending, *ownAccount_, needs.ui, needs.settings,
                                                  needs.avatars);
        dispatcher_.addListener(groups_.get());
        groupMessages_ = std::make_unique<GroupMessagesChannel>(sender, pending);
        dispatcher_.addListener(groupMessages_.get());
        // Never added to the dispatcher, so the destructor has no removal for it. It is built on
        // the friends list and the user directory and therefore comes last.
        placeNames_ = std::make_unique<DevicePlaceNames>(*friendsList_, *userDirectory_, needs.places);
    }

    ~ManagerSet() override {
        // The dispatcher was given raw pointers, so every listener comes off before the first
        // manager is destroyed; otherwise a packet could be sent to one already gone.
        dispatcher_.removeListener(groupMessages_.get());
        dispatcher_.removeListener(groups_.get());
        dispatcher_.removeListener(ownAccount_.get());
        dispatcher_.removeListener(devicesAround_.get());
        dispatcher_.removeListener(friendsList_.get());
        dispatcher_.removeListener(userDirectory_.get());
        dispatcher_.removeListener(privateMessages_.get());
        dispatcher_.removeListener(requests_.get());
        // The directories listen to the friends list and read the own
        // account: they go first.
        placeNames_.reset();
        groupMessages_.reset();
        // Built on the own account, so it has to go before ownAccount_, just as the user directory
        // goes before all three of its sources.
        groups_.reset();
        userDirectory_.reset();
        ownAccount_.reset();
        devicesAround_.reset();
        friendsList_.reset();
        // No other manager was given a reference to the private messages or the requests, so these
        // two can go after the friends list.
        privateMessages_.reset();
        requests_.reset();
    }

    // The pointers returned here are borrowed. No manager is replaced while the set lives, so they
    // stay valid, and not null, until its destructor runs.
    FriendsListManager* friendsList() override { return friendsList_.get(); }
    FriendshipRequestsManager* requests() override { return requests_.get(); }
    PrivateMessagesChannel* privateMessages() override { return privateMessages_.get(); }
    UserDirectory* userDirectory() override { return userDirectory_.get(); }
    DevicesAroundDirectory* devicesAround() override { return devicesAround_.get(); }
    OwnAccountManager* ownAccount() override { return ownAccount_.get(); }
    GroupsManager* groups() override { return groups_.get(); }
    GroupMessagesChannel* groupMessages() override { return groupMessages_.get(); }
    DevicePlaceNames* placeNames() override { return placeNames_.get(); }

    // The managers are emptied, not remade: they stay on the dispatcher and pointers handed out
    // earlier remain good for the next login.
    void resetSession() override {
        friendsList_->reset();
        requests_->reset();
        devicesAround_->reset();
        ownAccount_->reset();
        groups_->reset();
        placeNames_->clear();
    }

    void loginAccepted(const UserRecord& ownUser, std::uint64_t ownDeviceId,
                       const os::String& ownDeviceName) override {
        friendsList_->setOwnDeviceId(ownDeviceId);
        ownAccount_->setOwnUser(ownUser, ownDeviceId, ownDeviceName);
        groups_->setOwnDeviceId(ownDeviceId);
    }

    std::int32_t notificationCount() override {
        // A plain sum of four counts, each asked for separately: 2 new friends, 3 unanswered
        // requests, 1 group to define and no invitations give 6.
        return friendsList_->newFriendsCount() + requests_->unansweredCount() + groups_->groupsToDefine() +
               groups_->invitations();
    }

    void removeFriend(std::int32_t userId) override {
        requests_->forgetUser(userId);
        friendsList_->removeFriend(userId);
    }

private:
    // Borrowed, and must outlive the set, whose destructor still calls it.
    FriendsPacketDispatcher& dispatcher_;
    // The managers are declared in the order they are made, each after the ones it refers to.
    std::unique_ptr<FriendsListManager> friendsList_;
    std::unique_ptr<PrivateMessagesChannel> privateMessages_;
    std::unique_ptr<FriendshipRequestsManager> requests_;
    std::unique_ptr<DevicesAroundDirectory> devicesAround_;
    std::unique_ptr<OwnAccountManager> ownAccount_;
    std::unique_ptr<UserDirectory> userDirectory_;
    std::unique_ptr<GroupsManager> groups_;
    std::unique_ptr<GroupMessagesChannel> groupMessages_;
    std::unique_ptr<DevicePlaceNames> placeNames_;
};

}  // namespace

std::unique_ptr<FriendsManagers> StandardFriendsManagers::makeManagers(FriendsPacketSender& sender,
                                                                       PendingRequestTable& pending,
                                                                       FriendsPacketDispatcher& dispatcher) {
    // Each call makes an independent set from the same needs, which the factory keeps, so it can
    // be called again for another sender and dispatcher.
    return std::make_unique<ManagerSet>(needs_, sender, pending, dispatcher);
}

}  // namespace services
