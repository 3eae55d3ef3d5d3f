// Takes incoming text messages that carry a position from the external
// request listener, turns each into a MessageRecord and hands it over to the
// chat service on the application thread.  At start-up it also takes over
// the messages of the old message stores.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/system/RequestListener.h"
#include "base/text/String.h"

namespace os {
class BoolSetting;
class MainThreadQueue;
}  // namespace os

namespace tracks {

class ContactNames;
class ReceivedMessageBatch;
class ReceivedMessageSink;
struct MessageRecord;

class TextMessageReceiver final : public os::RequestHandler {
public:
    // The application message posted for each message taken.
    static constexpr std::int32_t kMessageArrived = 1;

    // Built on the application thread.  Registers with the request listener,
    // installs the sink and, when there is one, hands it the old store found
    // in contentRoot.  enabled is "OrvalisMessageEnabled"; contacts (may be
    // null) names senders the listener leaves unnamed.  Nothing is owned.
    TextMessageReceiver(const os::String& contentRoot, os::BoolSetting& enabled, ReceivedMessageSink* sink,
                        ContactNames* contacts);
    // Unregisters; batches not yet delivered are deleted.
    ~TextMessageReceiver() override;
    TextMessageReceiver(const TextMessageReceiver&) = delete;
    TextMessageReceiver& operator=(const TextMessageReceiver&) = delete;

    // Application thread.  Null: later batches are deleted at once, and those
    // already posted are deleted on arrival.
    void setSink(ReceivedMessageSink* sink);

    // The listener's callback, on its thread; true when the text held one of
    // the location markers (it is then on its way to the sink).
    bool handleRequest(const os::String& address, const os::String& name, const os::String& text);
    bool handle(const os::String& originator, const os::String& name, const os::String& text) override {
        return handleRequest(originator, name, text);
    }

    // Wraps the message in a batch of its own and posts it.  Any thread.
    void deliver(const os::String& address, const os::String& name, const MessageRecord& message);

    // Moves the first old store of the content root into the sink: read
    // whole, posted as one batch, then deleted.  A store that does not read
    // is left in place, and so is every store while no sink is installed.
    void importOldStore();

    // The queue the batches travel on to the application thread.
    os::MainThreadQueue& mainThread() { return *queue_; }

private:
    class Delivery;

    // Owns the batch; deletes it at once while no sink is installed.
    void post(ReceivedMessageBatch* batch, bool lookUpNames);
    void run(ReceivedMessageBatch& batch, bool lookUpNames);

    os::String contentRoot_;
    os::BoolSetting& enabled_;
    std::atomic<ReceivedMessageSink*> sink_;
    ContactNames* contacts_;
    std::unique_ptr<os::MainThreadQueue> queue_;
    bool registered_ = false;
};

}  // namespace tracks
