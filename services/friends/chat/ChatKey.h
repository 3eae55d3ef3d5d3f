// The name of one conversation: an SMS exchange with a phone number, a talk
// with one user of the friends service or the messages of a group.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace services {

struct ChatKey {
    static constexpr std::uint32_t kSms = 0;
    static constexpr std::uint32_t kNone = 1;
    static constexpr std::uint32_t kUser = 2;
    static constexpr std::uint32_t kGroup = 3;

    // Each setter drops the phone text a key of another kind kept.
    void setUser(std::int32_t userId);
    void setGroup(std::int32_t groupId);
    void setPhone(const os::String& number);

    static ChatKey user(std::int32_t userId);
    static ChatKey group(std::int32_t groupId);
    static ChatKey sms(const os::String& number);

    // Kinds order SMS, user, group; phone numbers under the rule that lets
    // "+7" and "8" name the same number; ids by value.  A key of kind kNone
    // equals nothing, itself included.
    friend bool operator==(const ChatKey& a, const ChatKey& b);
    friend bool operator!=(const ChatKey& a, const ChatKey& b) { return !(a == b); }
    friend bool operator<(const ChatKey& a, const ChatKey& b);

    std::uint32_t kind = kNone;
    std::int32_t id = 0;  // the user or the group; unused by SMS
    os::String phone;     // SMS only
};

}  // namespace services
