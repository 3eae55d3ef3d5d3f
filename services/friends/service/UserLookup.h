// One read-only view over everyone the friends service knows, asked in a
// fixed order: the friends list, then the devices around, then the own
// account.  Each source is read through a cursor that holds the source's
// lock from its creation until it is destroyed, so a lookup keeps all three
// sources still while it lives; whoever builds it takes the locks in the
// service's lock order and shares it (std::shared_ptr) with its readers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace services {

class Device;
class User;

class UserSourceCursor {
public:
    // Releases the source's lock.
    virtual ~UserSourceCursor() = default;
    // The source's next device; null after the last.
    virtual Device* nextDevice() = 0;
    virtual Device* findDevice(std::uint32_t idLow, std::uint32_t idHigh) = 0;
    virtual User* findUser(std::uint32_t userId) = 0;
};

class UserLookup {
public:
    static constexpr std::int32_t kFriendsSource = 0;
    static constexpr std::int32_t kAroundSource = 1;
    static constexpr std::int32_t kOwnSource = 2;

    // Any cursor may be null: that source then knows nothing.
    UserLookup(std::unique_ptr<UserSourceCursor> friends, std::unique_ptr<UserSourceCursor> around,
               std::unique_ptr<UserSourceCursor> own);
    ~UserLookup();
    UserLookup(const UserLookup&) = delete;
    UserLookup& operator=(const UserLookup&) = delete;

    // The devices of source 0, then 1, then 2; null at the end.  source,
    // when given, receives the index of the source that answered.
    Device* nextDevice(std::int32_t* source = nullptr);
    // The first source that knows the id answers.
    Device* findDevice(std::uint32_t idLow, std::uint32_t idHigh, std::int32_t* source = nullptr);
    User* findUser(std::uint32_t userId, std::int32_t* source = nullptr);

private:
    std::array<std::unique_ptr<UserSourceCursor>, 3> cursors_;
    std::int32_t current_ = 0;
};

}  // namespace services
