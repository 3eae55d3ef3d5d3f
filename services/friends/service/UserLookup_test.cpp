/*
 * Runs UserLookup over three list-backed cursors and checks which source answers for each id, in
 * which order devices are walked, and when the cursors are destroyed. The friends source has
 * number 0, the devices around 1 and the own account 2. World owns the users, the devices and the
 * release counter, while the cursors hold bare pointers to them, so a World has to be declared
 * before the lookups built from it.
 */
#include "services/friends/service/UserLookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "services/friends/service/FriendsUsers.h"

namespace services {
namespace {

// A source over a device list; the friends list hides unlisted devices, the
// own account knows only its own user.  Destruction is counted as the
// lock's release.
class ListCursor : public UserSourceCursor {
public:
    ListCursor(std::vector<Device*> devices, std::vector<User*> users, bool listedOnly, int* released)
        : devices_(std::move(devices)),
          users_(std::move(users)),
          listedOnly_(listedOnly),
          released_(released) {}
    // Each cursor of a lookup adds to the same counter, so the total tells how many have been
    // destroyed.
    ~ListCursor() override { ++*released_; }

    Device* nextDevice() override {
        // The position moves on before the check, so a hidden device is passed once and not seen
        // again. At the end next_ stays at the size, and further calls keep giving null.
        while (next_ < devices_.size()) {
            Device* device = devices_[next_++];
            if (visible(device)) return device;
        }
        return nullptr;
    }
    Device* findDevice(std::uint32_t idLow, std::uint32_t idHigh) override {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. Halves 2 and 1 give 0x100000002.
        const std::uint64_t id = (static_cast<std::uint64_t>(idHigh) << 32) | idLow;
        for (Device* device : devices_)
            if (device->id() == id && visible(device)) return device;
        return nullptr;
    }
    User* findUser(std::uint32_t userId) override {
        for (User* user : users_)
            if (user->id() == userId) return user;
        return nullptr;
    }

private:
    // Both the walk and the search by id go through this check, so a device hidden from one is
    // hidden from the other.
    bool visible(const Device* device) const { return !listedOnly_ || device->listed() != 0; }

    std::vector<Device*> devices_;
    std::vector<User*> users_;
    bool listedOnly_;
    int* released_;
    std::size_t next_ = 0;
};

struct World {
    // Both halves are non-zero and differ, so a lookup that drops or swaps one of them misses this
    // device.
    static constexpr std::uint64_t kShared = 0x100000002ULL;
    FriendUser buddy{10};
    User stranger{20};
    FriendUser own{30};
    Device friendsShared{kShared, &buddy};
    // Keeps its initial unlisted state, so the friends cursor hides it and id 5 has to come from
    // aroundHidden.
    Device friendsHidden{5, &buddy};
    AnonymousDevice aroundShared{kShared};
    AnonymousDevice aroundHidden{5};
    AnonymousDevice aroundOnly{6, &stranger};
    Device ownDevice{7, &own};
    int released = 0;

    // Only friendsShared is marked as listed, which makes it the one device the friends cursor
    // shows.
    World() {
        DeviceRecord listed;
        listed.hasListed = 1;
        listed.listed = 1;
        friendsShared.update(listed);
    }

    // The hidden friend device comes first in its list, so the walk has to step over it to reach
    // the shared one. The buddy is known to sources 0 and 1, which lets the user search prove that
    // the earlier one wins.
    UserLookup lookup() {
        return UserLookup(
            std::make_unique<ListCursor>(std::vector<Device*>{&friendsHidden, &friendsShared},
                                         std::vector<User*>{&buddy}, true, &released),
            std::make_unique<ListCursor>(std::vector<Device*>{&aroundShared, &aroundHidden, &aroundOnly},
                                         std::vector<User*>{&stranger, &buddy}, false, &released),
            std::make_unique<ListCursor>(std::vector<Device*>{&ownDevice}, std::vector<User*>{&own}, false,
                                         &released));
    }
};

TEST(UserLookupTest, TheFirstSourceThatKnowsAnswers) {
    World world;
    UserLookup lookup = world.lookup();
    struct DeviceCase {
        const char* what;
        std::uint64_t id;
        const Device* device;
        std::int32_t source;
    };
    const DeviceCase devices[] = {
        {"known as a friend's and as around", World::kShared, &world.friendsShared, 0},
        {"a friend's unlisted device is asked of the next source", 5, &world.aroundHidden, 1},
        {"around only", 6, &world.aroundOnly, 1},
        {"own", 7, &world.ownDevice, 2},
        {"nobody's", 8, nullptr, -1},
    };
    for (const DeviceCase& c : devices) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so that a number left by the case before cannot show up in the miss
        // for id 8.
        std::int32_t source = -1;
        EXPECT_EQ(lookup.findDevice(static_cast<std::uint32_t>(c.id), static_cast<std::uint32_t>(c.id >> 32),
                                    &source),
                  c.device);
        EXPECT_EQ(source, c.source);
    }
    struct UserCase {
        std::uint32_t id;
        const User* user;
        std::int32_t source;
    };
    const UserCase users[] = {{10, &world.buddy, 0},
                              {20, &world.stranger, 1},
                              {30, &world.own, 2},
                              {40, nullptr, -1}};
    for (const UserCase& c : users) {
        SCOPED_TRACE(c.id);
        std::int32_t source = -1;
        EXPECT_EQ(lookup.findUser(c.id, &source), c.user);
        EXPECT_EQ(source, c.source);
        // The source argument may be left out, and the answer has to be the same.
        EXPECT_EQ(lookup.findUser(c.id), c.user);
    }
}

TEST(UserLookupTest, DevicesComeSourceBySourceAndTheCursorsGoWithTheLookup) {
    World world;
    {
        UserLookup lookup = world.lookup();
        std::vector<std::pair<const Device*, std::int32_t>> seen;
        std::int32_t source = -1;
        while (Device* device = lookup.nextDevice(&source)) seen.emplace_back(device, source);
        // The walk does not merge equal ids: kShared comes once from source 0 and again from
        // source 1. Id 5 comes only from source 1.
        const std::vector<std::pair<const Device*, std::int32_t>> want = {
            {&world.friendsShared, 0}, {&world.aroundShared, 1}, {&world.aroundHidden, 1},
            {&world.aroundOnly, 1},    {&world.ownDevice, 2},
        };
        EXPECT_EQ(seen, want);
        EXPECT_EQ(lookup.nextDevice(), nullptr);
        // Running to the end of a cursor does not release it; that happens when the lookup leaves
        // the inner scope.
        EXPECT_EQ(world.released, 0);
    }
    EXPECT_EQ(world.released, 3);

    // A source that is not there knows nothing.
    UserLookup partial(nullptr, nullptr,
                       std::make_unique<ListCursor>(std::vector<Device*>{&world.ownDevice},
                                                    std::vector<User*>{&world.own}, false, &world.released));
    std::int32_t source = -1;
    EXPECT_EQ(partial.nextDevice(&source), &world.ownDevice);
    // The number is the cursor's place in the constructor, so the own account remains 2 with two
    // empty places before it.
    EXPECT_EQ(source, 2);
    EXPECT_EQ(partial.findUser(10), nullptr);
}

}  // namespace
}  // namespace services
