// The payload of "OrvalisTalks.bin" fed with arbitrary bytes.  Whatever
// reads is written again as version 7; that must read back to the same
// conversations, so that writing it once more gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "services/friends/chat/ChatFile.h"
#include "services/friends/chat/Conversation.h"

namespace {

// A friends side without a session: nothing is asked of it while reading.
class NoFriends final : public services::ChatFriends {
public:
    std::int32_t state() override { return 2; }
    bool friendName(std::int32_t, os::String&) override { return false; }
    bool groupFacts(std::int32_t, services::ChatGroupFacts&) override { return false; }
    void setMessageNotice(std::int32_t, bool) override {}
    void requestUsersInfo(const std::vector<std::int32_t>&) override {}
    services::PrivateMessagesChannel* privateMessages() override { return nullptr; }
    services::GroupMessagesChannel* groupMessages() override { return nullptr; }
    void connect(const services::ChatFriendsListeners&) override {}
    void disconnect(const services::ChatFriendsListeners&) override {}
};

std::vector<const services::Conversation*> viewOf(
    const std::vector<std::unique_ptr<services::Conversation>>& all) {
    std::vector<const services::Conversation*> view;
    for (const auto& conversation : all) view.push_back(conversation.get());
    return view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NoFriends friends;
    services::ChatContext context(friends, services::ChatHooks());
    const auto read = services::chatfile::readPayload(data, size, context);
    const std::vector<std::uint8_t> written = services::chatfile::writePayload(viewOf(read));
    const auto again = services::chatfile::readPayload(written.data(), written.size(), context);
    if (again.size() != read.size()) __builtin_trap();
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (!(again[i]->key() == read[i]->key())) __builtin_trap();
        if (again[i]->lastMessageText() != read[i]->lastMessageText()) __builtin_trap();
    }
    if (services::chatfile::writePayload(viewOf(again)) != written) __builtin_trap();
    return 0;
}
