#include "tracks/messages/ReceivedMessages.h"

namespace tracks {

bool ReceivedMessageBatch::append(const os::String& address, const os::String& name,
                                  const MessageRecord& message) {
    if (!entries_.pushBack()) return false;
    Entry& entry = entries_[entries_.size() - 1];
    entry.address = address;
    entry.name = name;
    entry.message = message;
    return true;
}

void ReceivedMessageBatch::deliverTo(ReceivedMessageSink& sink) const {
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        sink.onMessageReceived(entry.address, entry.name, entry.message);
    }
}

}  // namespace tracks
