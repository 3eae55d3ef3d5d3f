// Received messages on their way to the chat service: a batch of entries
// built on any thread and the sink that takes them on the application thread.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "tracks/messages/MessageRecord.h"

namespace tracks {

// What the chat service installs to receive messages; called on the
// application thread.
class ReceivedMessageSink {
public:
    virtual ~ReceivedMessageSink() = default;
    virtual void onMessageReceived(const os::String& address, const os::String& name,
                                   const MessageRecord& message) = 0;
};

// The display name of a phone contact, looked up on the application thread;
// empty when the number is no known contact's.
class ContactNames {
public:
    virtual ~ContactNames() = default;
    virtual os::String findByPhone(const os::String& address) = 0;
};

class ReceivedMessageBatch {
public:
    struct Entry {
        os::String address;
        os::String name;
        MessageRecord message;
    };

    // False when memory ran out: the entry is not added.
    bool append(const os::String& address, const os::String& name, const MessageRecord& message);

    std::uint32_t size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.size() == 0; }
    Entry& operator[](std::uint32_t i) { return entries_[i]; }
    const Entry& operator[](std::uint32_t i) const { return entries_[i]; }

    // One call per entry, in order.
    void deliverTo(ReceivedMessageSink& sink) const;

private:
    os::Vector<Entry> entries_;
};

}  // namespace tracks
