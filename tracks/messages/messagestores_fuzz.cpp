// Old message store payloads fed with arbitrary bytes: a store either reads
// whole, with no more messages than it has room for, or leaves the batch as
// it was.
#include <cstddef>
#include <cstdint>

#include "base/text/String.h"
#include "tracks/messages/MessageRecord.h"
#include "tracks/messages/OldMessageStores.h"
#include "tracks/messages/ReceivedMessages.h"

namespace {

class CountingSink final : public tracks::ReceivedMessageSink {
public:
    void onMessageReceived(const os::String& address, const os::String& name,
                           const tracks::MessageRecord& message) override {
        units += address.length() + name.length() + message.text.length();
        ++count;
    }
    std::size_t units = 0;
    std::uint32_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tracks::ReceivedMessageBatch batch;
    batch.append(os::String(u"before"), os::String(), tracks::MessageRecord());
    const bool read = tracks::OldMessageStores::read(data, size, batch);
    // Each message takes at least 23 bytes.
    if (!read && batch.size() != 1) __builtin_trap();
    if (read && batch.size() - 1 > size / 23) __builtin_trap();
    CountingSink sink;
    batch.deliverTo(sink);
    if (sink.count != batch.size() || sink.units > size + 6) __builtin_trap();
    return 0;
}
