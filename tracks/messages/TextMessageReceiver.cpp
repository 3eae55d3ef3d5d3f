#include "tracks/messages/TextMessageReceiver.h"

#include "base/datetime/DateTime.h"
#include "base/files/File.h"
#include "base/settingsfile/Setting.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/threads/MainThreadQueue.h"
#include "tracks/messages/MessageLocation.h"
#include "tracks/messages/MessageRecord.h"
#include "tracks/messages/OldMessageStores.h"
#include "tracks/messages/ReceivedMessages.h"

namespace tracks {

// One batch on its way over the main-thread queue.
class TextMessageReceiver::Delivery final : public os::Functor {
public:
    Delivery(TextMessageReceiver& receiver, ReceivedMessageBatch* batch, bool lookUpNames)
        : receiver_(receiver), batch_(batch), lookUpNames_(lookUpNames) {}
    ~Delivery() override { delete batch_; }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

    void invoke(std::int32_t, std::intptr_t) override { receiver_.run(*batch_, lookUpNames_); }

private:
    TextMessageReceiver& receiver_;
    ReceivedMessageBatch* batch_;
    bool lookUpNames_;
};

TextMessageReceiver::TextMessageReceiver(const os::String& contentRoot, os::BoolSetting& enabled,
                                         ReceivedMessageSink* sink, ContactNames* contacts)
    : contentRoot_(contentRoot),
      enabled_(enabled),
      sink_(sink),
      contacts_(contacts),
      queue_(std::make_unique<os::MainThreadQueue>()) {
    registered_ = os::RequestListener::addHandler(this);
    importOldStore();
}

TextMessageReceiver::~TextMessageReceiver() {
    sink_.store(nullptr);
    if (registered_) os::RequestListener::removeHandler(this);
    // The queue goes with the batches still on it.
    queue_.reset();
}

void TextMessageReceiver::setSink(ReceivedMessageSink* sink) { sink_.store(sink); }

bool TextMessageReceiver::handleRequest(const os::String& address, const os::String& name,
                                        const os::String& text) {
    if (!enabled_.get()) return false;
    if (os::ApplicationBaseSeam* application = os::ApplicationBaseSeam::instance())
        application->postMessage(kMessageArrived, 0);
    MessageRecord message(MessageRecord::kIncoming | MessageRecord::kUnread);
    message.time = os::DateTime(true);
    if (!MessageLocation::parse(text, message)) return false;
    auto* batch = new ReceivedMessageBatch;
    if (!batch->append(address, name, message)) {
        delete batch;
        return true;
    }
    // The contacts belong to the application thread: the name is looked up
    // there, once the batch has arrived.
    post(batch, name.isEmpty());
    return true;
}

void TextMessageReceiver::deliver(const os::String& address, const os::String& name,
                                  const MessageRecord& message) {
    auto* batch = new ReceivedMessageBatch;
    if (!batch->append(address, name, message)) {
        delete batch;
        return;
    }
    post(batch, false);
}

void TextMessageReceiver::post(ReceivedMessageBatch* batch, bool lookUpNames) {
    if (sink_.load() == nullptr) {
        delete batch;
        return;
    }
    queue_->post(new Delivery(*this, batch, lookUpNames));
}

void TextMessageReceiver::run(ReceivedMessageBatch& batch, bool lookUpNames) {
    ReceivedMessageSink* sink = sink_.load();
    if (sink == nullptr) return;
    if (lookUpNames && contacts_ != nullptr) {
        for (std::uint32_t i = 0; i < batch.size(); ++i) {
            if (batch[i].name.isEmpty()) batch[i].name = contacts_->findByPhone(batch[i].address);
        }
    }
    batch.deliverTo(*sink);
}

void TextMessageReceiver::importOldStore() {
    // Without a sink the messages would be lost with the file.
    if (sink_.load() == nullptr) return;
    const os::String path = OldMessageStores::find(contentRoot_);
    if (path.isEmpty()) return;
    auto* batch = new ReceivedMessageBatch;
    bool read = false;
    try {
        read = OldMessageStores::readFile(path, *batch);
    } catch (const os::Exception&) {
        read = false;
    }
    if (!read) {
        delete batch;
        return;
    }
    post(batch, false);
    os::File::remove(os::Path(path), false);
}

}  // namespace tracks
