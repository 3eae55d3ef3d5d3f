#include "app/window/InstanceMessage.h"

#include <cstring>
#include <utility>

#include "base/collections/ByteBuffer.h"
#include "base/system/Exception.h"
#include "base/system/SingleInstance.h"
#include "base/text/Utf.h"
#include "base/threads/Thread.h"
#include "platform/InstanceChannel.h"

namespace app {

namespace {

// How long the listener waits before it tries a channel that failed again.
constexpr int kRetryAfterFailureMs = 100;
// The message id in front of the record.
constexpr std::size_t kIdSize = 4;

void putWord(std::string& out, std::uint32_t value) {
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    out.append(bytes, sizeof bytes);
}

std::uint32_t wordAt(const std::uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
}

}  // namespace

std::string encodeInstanceRecord(std::uint32_t command, const void* data, std::uint32_t length) {
    std::string out;
    out.reserve(kIdSize + kInstanceRecordHeader + length);
    putWord(out, kInstanceMessageId);
    putWord(out, kInstanceRecordTag);
    putWord(out, command);
    putWord(out, length);
    if (length > 0) out.append(static_cast<const char*>(data), length);
    return out;
}

bool parseInstanceRecord(const void* bytes, std::size_t size, std::uint32_t& command, os::ByteBuffer& data) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    if (!in || size < kIdSize || wordAt(in) != kInstanceMessageId) return false;
    const std::size_t recordSize = size - kIdSize;
    if (recordSize < kInstanceRecordHeader) return false;
    const std::uint8_t* record = in + kIdSize;
    if (wordAt(record) != kInstanceRecordTag) return false;
    // The length comes from the sender and is not to be trusted: one that
    // runs past the bytes received would have us copy whatever lies behind
    // them.  Taken unsigned, a "negative" length is a huge one and fails
    // here too.
    const std::uint32_t length = wordAt(record + 8);
    if (length > recordSize - kInstanceRecordHeader) return false;
    os::ByteBuffer copy;
    if (length > 0 && !copy.assign(length, record + kInstanceRecordHeader)) return false;
    command = wordAt(record + 4);
    data = std::move(copy);
    return true;
}

std::string instanceChannelPath() {
    // Beside the single-instance lock, under the same name.
    const char16_t* name = os::SingleInstance::MutexName;
    const char16_t* end = name + std::char_traits<char16_t>::length(name);
    std::string utf8(std::size_t(end - name) * 3, '\0');
    char* out = utf8.data();
    os::utf16ToUtf8(name, end, out, utf8.data() + utf8.size(), true);
    utf8.resize(std::size_t(out - utf8.data()));
    return platform::instanceFolder() + "/" + utf8 + ".sock";
}

bool sendInstanceMessage(std::uint32_t command, const void* data, std::uint32_t length, int timeoutMs) {
    if (length > platform::InstanceChannel::MaxMessage) return false;
    // The bound is what keeps a second start from hanging: a negative time
    // would wait without limit.
    if (timeoutMs < 0) timeoutMs = 0;
    return platform::sendToInstance(instanceChannelPath(), encodeInstanceRecord(command, data, length),
                                    timeoutMs);
}

// The thread that waits on the channel.
class InstanceListener::Worker : public os::Thread {
public:
    explicit Worker(InstanceListener& owner) : owner_(owner) {}
    ~Worker() override { stop(); }

    // The thread waits in the channel without a time limit, where the stop
    // event does not reach it: the channel's wait is ended as well.
    void stop() override {
        os::MutexLock lock(stateLock());
        if (!isRunActive()) return;
        stopEvent().set();
        owner_.channel_->interrupt();
        finishedEvent().wait(-1);
    }

private:
    void run() override;

    InstanceListener& owner_;
};

void InstanceListener::Worker::run() {
    std::string message;
    while (!isStopRequested()) {
        owner_.waits_.fetch_add(1, std::memory_order_relaxed);
        const platform::InstanceChannel::Result result = owner_.channel_->receive(message, -1);
        owner_.wakeUps_.fetch_add(1, std::memory_order_relaxed);
        // Only a stop interrupts, and it raised the stop event first.
        if (result == platform::InstanceChannel::Interrupted) return;
        if (result == platform::InstanceChannel::Failed) {
            // Out of descriptors, say: retrying at once would only burn the
            // processor, giving up would end the hand-over for the rest of
            // the run.
            stopEvent().wait(kRetryAfterFailureMs);
            continue;
        }
        if (result != platform::InstanceChannel::Received) continue;
        std::uint32_t command = 0;
        os::ByteBuffer data;
        if (!parseInstanceRecord(message.data(), message.size(), command, data)) continue;
        try {
            owner_.deliver_(command, data);
        } catch (const os::Exception&) {
            // One bad delivery must not end the hand-over for the rest of
            // the run.
        }
    }
}

InstanceListener::InstanceListener(Delivery deliver)
    : deliver_(std::move(deliver)),
      channel_(std::make_unique<platform::InstanceChannel>()),
      worker_(std::make_unique<Worker>(*this)) {}

InstanceListener::~InstanceListener() { stop(); }

bool InstanceListener::start(const std::string& path) {
    stop();
    if (!channel_->listen(path)) return false;
    if (!worker_->start()) {
        channel_->close();
        return false;
    }
    return true;
}

void InstanceListener::stop() {
    // The thread first: it reads the channel until it has ended.
    worker_->stop();
    channel_->close();
}

bool InstanceListener::isListening() const { return channel_->isListening(); }

}  // namespace app
