// The conversation dialog's paths over its message list model.
#pragma once

#include "screens/friends/chat/MessageListModel.h"
#include "screens/friends/chat/TalkComposer.h"

namespace screens {

// Implements the interface that the composer and the event handler write through, and forwards
// each call to a single MessageListModel. Because both hold the same list object, a message added
// by a send and the result that later replaces it meet in one model. Return values pass through
// unchanged, so a false from the model reaches the caller.
class TalkModelList final : public TalkMessageList {
public:
    // model outlives the object.
    explicit TalkModelList(MessageListModel& model) : model_(model) {}

    void addMessage(const MessageRecord& message) override { model_.addMessage(message); }
    bool replaceByRequestId(std::int32_t requestId, const MessageRecord& message) override {
        return model_.replaceByRequestId(requestId, message);
    }
    bool removeByRequestId(std::int32_t requestId) override { return model_.removeByRequestId(requestId); }
    void pushEditBackup(const MessageRecord& unedited) override { model_.pushEditBackup(unedited); }
    bool markSending(std::uint64_t id) override { return model_.markSending(id); }
    bool markBeingDeleted(std::uint64_t id) override { return model_.markBeingDeleted(id); }
    void sortByDate() override { model_.sortByDate(); }
    std::int32_t scrollToLast() override { return model_.scrollToLast(); }
    bool removeById(std::uint64_t id) override { return model_.removeById(id); }
    bool clearBeingDeleted(std::uint64_t id) override { return model_.clearBeingDeleted(id); }
    bool markSent(std::uint64_t id) override { return model_.markSent(id); }
    bool markSentEdited(std::uint64_t id) override { return model_.markSentEdited(id); }
    std::optional<MessageRecord> takeEditBackup(std::uint64_t id) override {
        return model_.takeEditBackup(id);
    }
    void removeAll() override { model_.removeAll(); }
    void clearAll(const os::String& text) override { model_.clearAll(text); }
    void markRead(const std::vector<MessageRecord>& messages) override { model_.markRead(messages); }
    // Unlike the other calls, this one goes to the model's history. The reset has to come first,
    // so that fetchMore runs on a history that has already been reset.
    void reloadHistory() override {
        model_.history().reset();
        model_.history().fetchMore();
    }

private:
    // Not owned, so an owner must build the model before this object and destroy it afterwards.
    MessageListModel& model_;
};

}  // namespace screens
