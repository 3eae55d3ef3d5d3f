#include "services/friends/service/FriendsUsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/Checksums.h"

namespace services {
namespace {

ProfileChange setTo(std::int32_t index, const char16_t* text) { return {index, {text, 0, -1}, 1}; }
ProfileChange cleared(std::int32_t index) { return {index, {}, 0}; }

TEST(UserProfileTest, NumbersAbove22ReadTheDefaultAndWriteNothing) {
    UserProfile profile;
    profile.setText(23, u"lost");
    profile.setByte(40, 1);
    profile.setInt(255, 7);
    profile.setField(1000, ProfileValue{u"x", 1, 1});
    for (std::uint32_t index : {23u, 40u, 255u, 1000u}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(&profile.field(index), &defaultProfileField());
        EXPECT_EQ(profile.hasField(index), 0);
        EXPECT_EQ(profile.byteOf(index), 0);
        EXPECT_EQ(profile.intOf(index), -1);
    }
    EXPECT_TRUE(defaultProfileField().text.isEmpty());
    EXPECT_TRUE(profilesEqual(profile, UserProfile()));
}

TEST(UserProfileTest, WritersFillTheSlotAndMarkItPresent) {
    struct Case {
        const char* what;
        void (*write)(UserProfile&);
        std::uint32_t index;
        const char16_t* text;
        std::uint8_t byteValue;
        std::int32_t intValue;
        std::uint8_t present;
    };
    const Case cases[] = {
        {"text", [](UserProfile& p) { p.setText(0, u"Ann"); }, 0, u"Ann", 0, -1, 1},
        {"byte", [](UserProfile& p) { p.setByte(5, 1); }, 5, u"", 1, -1, 1},
        {"int", [](UserProfile& p) { p.setInt(18, 1700000000); }, 18, u"", 0, 1700000000, 1},
        {"a whole value",
         [](UserProfile& p) {
             p.setField(22, ProfileValue{u"v", 3, 4});
         },
         22, u"v", 3, 4, 1},
        {"text over an int", [](UserProfile& p) { p.setInt(8, 5), p.setText(8, u"t"); }, 8, u"t", 0, -1, 1},
        {"cleared", [](UserProfile& p) { p.setText(3, u"http://a"), p.clearField(3); }, 3, u"", 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserProfile profile;
        c.write(profile);
        const ProfileField& slot = profile.field(c.index);
        EXPECT_EQ(slot.text, os::String(c.text));
        EXPECT_EQ(slot.byteValue, c.byteValue);
        EXPECT_EQ(slot.intValue, c.intValue);
        EXPECT_EQ(slot.present, c.present);
        EXPECT_EQ(profile.hasField(c.index), c.present);
    }
}

TEST(UserProfileTest, EqualityLooksAtPresenceThenValues) {
    ProfileField a;
    ProfileField b;
    EXPECT_TRUE(fieldsEqual(a, b));
    b.present = 1;
    EXPECT_FALSE(fieldsEqual(a, b));
    EXPECT_TRUE(valuesEqual(a, b));
    a.present = 1;
    a.intValue = 0;
    EXPECT_FALSE(valuesEqual(a, b));
    EXPECT_FALSE(fieldsEqual(a, b));

    UserProfile one;
    UserProfile two;
    one.setText(7, u"x");
    EXPECT_FALSE(profilesEqual(one, two));
    two.setText(7, u"x");
    EXPECT_TRUE(profilesEqual(one, two));
    two.setText(7, u"X");
    EXPECT_FALSE(profilesEqual(one, two));
}

std::uint32_t crcOfUtf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return os::crc32(bytes.data(), bytes.size());
}

class RecordingAvatars : public AvatarUrlRegistry {
public:
    std::uint32_t registerAvatarUrl(const os::String& url) override {
        urls.push_back(url);
        return 0x1234;
    }
    std::vector<os::String> urls;
};

TEST(UserTest, ApplyChangesSetsClearsReplacesAndRefreshesTheAvatar) {
    User user(9);
    user.applyChanges(false, {setTo(0, u"nick"), setTo(3, u"http://a/b.png"), setTo(7, u"seven")});
    EXPECT_EQ(user.profile().field(0).text, os::String(u"nick"));
    EXPECT_EQ(user.avatarKey(), crcOfUtf16(u"http://a/b.png"));
    EXPECT_EQ(avatarKeyOfUrl(u"http://a/b.png"), crcOfUtf16(u"http://a/b.png"));

    // In place: only the named fields change; a cleared entry removes one.
    user.applyChanges(false, {cleared(7), setTo(1, u"one"), setTo(23, u"ignored"), setTo(-1, u"ignored")});
    EXPECT_EQ(user.profile().hasField(7), 0);
    EXPECT_EQ(user.profile().field(1).text, os::String(u"one"));
    EXPECT_EQ(user.profile().field(0).text, os::String(u"nick"));

    RecordingAvatars avatars;
    user.applyChanges(false, {setTo(3, u"http://c")}, &avatars);
    ASSERT_EQ(avatars.urls.size(), 1u);
    EXPECT_EQ(avatars.urls[0], os::String(u"http://c"));
    EXPECT_EQ(user.avatarKey(), 0x1234u);

    // Replace without changes: nothing stays, and the avatar key is 0.
    user.applyChanges(true, {}, &avatars);
    for (std::uint32_t i = 0; i < kProfileFieldCount; ++i) EXPECT_EQ(user.profile().hasField(i), 0) << i;
    EXPECT_EQ(user.avatarKey(), 0u);
    EXPECT_EQ(avatars.urls.size(), 1u);
}

TEST(DevicePositionTest, SetAndClear) {
    DevicePosition position;
    position.setPosition({100, -200}, 1700000000, true, true, 12);
    EXPECT_EQ(position.point, (os::Point{100, -200}));
    EXPECT_EQ(position.time.toUnixTime(), 1700000000u);
    EXPECT_TRUE(position.time.utc);
    EXPECT_EQ(position.kind, kFlaggedPosition);
    EXPECT_EQ(position.hasSpeed, 1);
    EXPECT_EQ(position.speed, 12);
    position.setPosition({1, 2}, 5, false, false, -1);
    EXPECT_EQ(position.kind, kPlainPosition);
    EXPECT_EQ(position.hasSpeed, 0);

    position.deviceId = 77;
    position.clear();
    EXPECT_EQ(position.deviceId, 77u);
    EXPECT_EQ(position.hasSpeed, 0);
    EXPECT_EQ(position.speed, -1);
    EXPECT_EQ(position.point, os::Point());
    EXPECT_FALSE(position.time.isValid());
    EXPECT_EQ(position.kind, kNoPosition);
}

TEST(DevicePositionTest, MovingNeedsASpeedAbove9ReportedAtMost90SecondsAgo) {
    const std::uint32_t now = 1700000000;
    struct Case {
        bool hasSpeed;
        std::int16_t speed;
        std::int64_t age;  // seconds before now
        bool moving;
    };
    const Case cases[] = {
        {true, 10, 90, true},  {true, 10, 91, false}, {true, 9, 0, false},
        {true, 9, -30, false}, {false, 50, 0, false}, {true, 10, -600, true},
        {true, 10, 0, true},   {true, -1, 0, false},  {true, 32767, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.speed << " km/h " << c.age << " s ago");
        DevicePosition position;
        position.setPosition({}, static_cast<std::uint32_t>(now - c.age), false, c.hasSpeed, c.speed);
        EXPECT_EQ(position.isMoving(os::DateTime::fromUnixTime(now)), c.moving);
    }
    // Without a report nothing moves.
    EXPECT_FALSE(DevicePosition().isMoving(os::DateTime::fromUnixTime(now)));
}

TEST(DeviceTest, NamesOnlineAndUpdatesByPresentMarks) {
    User owner(1);
    DeviceRecord record;
    record.id = 0x1122334455667788ULL;
    record.hasServerName = 1;
    record.serverName = u"Phone";
    record.customName = u"not carried";
    record.listed = 5;
    Device device(&owner, record);
    EXPECT_EQ(device.id(), record.id);
    EXPECT_EQ(device.idLow(), 0x55667788u);
    EXPECT_EQ(device.idHigh(), 0x11223344u);
    EXPECT_EQ(device.position().deviceId, record.id);
    EXPECT_EQ(device.owner(), &owner);
    EXPECT_EQ(device.online(), 0);
    EXPECT_EQ(device.listed(), 0);
    EXPECT_TRUE(device.customName().isEmpty());
    EXPECT_EQ(device.displayName(), os::String(u"Phone"));

    device.setCustomName(u"Mine");
    EXPECT_EQ(device.displayName(), os::String(u"Mine"));
    device.setCustomName(u"");
    EXPECT_EQ(device.displayName(), os::String(u"Phone"));
    device.setOnline(true);
    EXPECT_EQ(device.online(), 1);

    DeviceRecord change;
    change.hasListed = 1;
    change.listed = 1;
    change.hasCustomName = 1;
    change.customName = u"Car";
    change.serverName = u"not carried";
    device.update(change);
    EXPECT_EQ(device.listed(), 1);
    EXPECT_EQ(device.serverName(), os::String(u"Phone"));
    EXPECT_EQ(device.displayName(), os::String(u"Car"));

    AnonymousDevice around(42);
    around.update(change);
    around.setOnline(true);
    EXPECT_TRUE(around.displayName().isEmpty());
    EXPECT_EQ(around.online(), 0);
    EXPECT_EQ(around.owner(), nullptr);
}

TEST(UserTest, NewestPositionDeviceFollowsTheDeviceList) {
    Device none(1);
    Device older(2);
    Device newer(3);
    Device tie(4);
    older.position().setPosition({}, 1000, false, false, -1);
    newer.position().setPosition({}, 2000, false, false, -1);
    tie.position().setPosition({}, 2000, true, false, -1);
    struct Case {
        const char* what;
        std::vector<Device*> devices;
        std::uint64_t newest;
    };
    const Case cases[] = {
        {"no devices", {}, kNoDevice},
        {"no valid time", {&none}, kNoDevice},
        {"the later one", {&older, &newer}, 3},
        {"order does not matter for different times", {&newer, &none, &older}, 3},
        {"equal times: the first", {&newer, &tie}, 3},
        {"equal times the other way", {&tie, &newer}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        User user(1);
        for (Device* device : c.devices) user.addDevice(device);
        EXPECT_EQ(user.newestPositionDevice(), c.newest);
        EXPECT_EQ(user.newestDevice(), c.newest);
    }

    User user(1);
    user.addDevice(&older);
    user.addDevice(&newer);
    EXPECT_EQ(user.newestDevice(), 3u);
    user.removeDevice(&tie);  // not in the list: nothing changes
    EXPECT_EQ(user.devices().size(), 2u);
    user.removeDevice(&newer);
    EXPECT_EQ(user.newestDevice(), 2u);
    // A position set later is seen once recomputed.
    user.addDevice(&none);
    none.position().setPosition({}, 5000, false, false, -1);
    EXPECT_EQ(user.newestDevice(), 2u);
    user.recomputeNewestDevice();
    EXPECT_EQ(user.newestDevice(), 1u);
    user.clearDevices();
    EXPECT_TRUE(user.devices().empty());
    EXPECT_EQ(user.newestDevice(), kNoDevice);
    none.position().clear();
}

TEST(UserTest, DisplayNamesOfPlainAndFriendUsers) {
    User plain(5);
    plain.profile().setText(kNicknameField, u"nick");
    EXPECT_EQ(plain.displayName(), os::String(u"nick"));
    EXPECT_EQ(plain.online(), 0);
    EXPECT_EQ(plain.newFriendFlag(), 0);
    EXPECT_EQ(plain.privacy(), 0);

    FriendUser buddy(6);
    EXPECT_EQ(buddy.privacy(), kLocationUndefined);
    EXPECT_EQ(buddy.newFriendFlag(), 0);
    EXPECT_TRUE(buddy.displayName().isEmpty());
    buddy.profile().setText(kNicknameField, u"nick");
    EXPECT_EQ(buddy.displayName(), os::String(u"nick"));
    buddy.setAlias(u"Bob");
    EXPECT_EQ(buddy.displayName(), os::String(u"Bob"));
    buddy.setAlias(u"");
    EXPECT_EQ(buddy.displayName(), os::String(u"nick"));
}

TEST(FriendUserTest, BuildAndUpdateTakeOnlyWhatTheRecordCarries) {
    UserRecord record;
    record.id = -5;  // ids are 32-bit words whatever their sign
    record.alias = u"not carried";
    record.privacy = 1;
    record.hasPrivacy = 1;
    record.hasProfile = 1;
    record.replaceProfile = 1;  // building never replaces: nothing is there
    record.profile = {setTo(0, u"nick"), setTo(3, u"http://x")};
    FriendUser buddy(record);
    EXPECT_EQ(buddy.id(), 0xFFFFFFFBu);
    EXPECT_TRUE(buddy.alias().isEmpty());
    EXPECT_EQ(buddy.privacy(), 1);
    EXPECT_EQ(buddy.newFriendFlag(), 0);
    EXPECT_EQ(buddy.online(), 0);
    EXPECT_EQ(buddy.displayName(), os::String(u"nick"));
    EXPECT_EQ(buddy.avatarKey(), avatarKeyOfUrl(u"http://x"));

    struct Case {
        const char* what;
        UserRecord record;
        const char16_t* alias;
        std::int32_t privacy;
        const char16_t* nickname;
        std::uint8_t hasAvatarUrl;
    };
    UserRecord nothing;
    nothing.alias = u"ignored";
    nothing.privacy = 0;
    nothing.profile = {setTo(0, u"ignored")};
    UserRecord aliasOnly;
    aliasOnly.hasAlias = 1;
    aliasOnly.alias = u"Al";
    UserRecord inPlace;
    inPlace.hasProfile = 1;
    inPlace.profile = {setTo(0, u"renamed")};
    UserRecord replaced = inPlace;
    replaced.replaceProfile = 1;
    UserRecord privacyZero;
    privacyZero.hasPrivacy = 1;
    privacyZero.privacy = 0;
    const Case cases[] = {
        {"nothing carried", nothing, u"", 1, u"nick", 1},
        {"alias", aliasOnly, u"Al", 1, u"nick", 1},
        {"profile in place", inPlace, u"", 1, u"renamed", 1},
        {"profile replaced", replaced, u"", 1, u"renamed", 0},
        {"privacy", privacyZero, u"", 0, u"nick", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FriendUser target(record);
        target.update(c.record);
        EXPECT_EQ(target.alias(), os::String(c.alias));
        EXPECT_EQ(target.privacy(), c.privacy);
        EXPECT_EQ(target.profile().field(0).text, os::String(c.nickname));
        EXPECT_EQ(target.profile().hasField(kAvatarUrlField), c.hasAvatarUrl);
        EXPECT_EQ(target.avatarKey() != 0, c.hasAvatarUrl != 0);
    }
}

}  // namespace
}  // namespace services
