#include "services/friends/chat/ChatKey.h"

#include "tracks/messages/MessageLocation.h"

namespace services {

void ChatKey::setUser(std::int32_t userId) {
    phone = os::String();
    kind = kUser;
    id = userId;
}

void ChatKey::setGroup(std::int32_t groupId) {
    phone = os::String();
    kind = kGroup;
    id = groupId;
}

void ChatKey::setPhone(const os::String& number) {
    phone = os::String();
    kind = kSms;
    id = 0;
    phone = number;
}

ChatKey ChatKey::user(std::int32_t userId) {
    ChatKey key;
    key.setUser(userId);
    return key;
}

ChatKey ChatKey::group(std::int32_t groupId) {
    ChatKey key;
    key.setGroup(groupId);
    return key;
}

ChatKey ChatKey::sms(const os::String& number) {
    ChatKey key;
    key.setPhone(number);
    return key;
}

bool operator==(const ChatKey& a, const ChatKey& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case ChatKey::kSms:
        return tracks::comparePhoneNumbers(a.phone, b.phone) == 0;
    case ChatKey::kUser:
    case ChatKey::kGroup:
        return a.id == b.id;
    default:
        return false;
    }
}

namespace {

// The prefix rule alone orders "+7916" before "380" and "380" before
// "8916" although the first and the last are one number, and a search by
// halves then misses conversations.  Writing "+7" as "8" first gives an
// order with the same equal numbers that the search can trust.
os::String orderedNumber(const os::String& phone) {
    if (!phone.startsWith(os::String(u"+7"))) return phone;
    os::String number(u"8");
    number.append(phone.substr(2));
    return number;
}

}  // namespace

bool operator<(const ChatKey& a, const ChatKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.kind == ChatKey::kSms)
        return tracks::comparePhoneNumbers(orderedNumber(a.phone), orderedNumber(b.phone)) < 0;
    return a.id < b.id;
}

}  // namespace services
