#include "net/tls/NetStream.h"

#include "app/online/TrafficCounters.h"
#include "base/system/Exception.h"
#include "net/socket/StreamExceptions.h"

namespace net {

namespace {

const os::String kInputName(u"NetInputStream");
const os::String kOutputName(u"NetOutputStream");

[[noreturn]] void refuseSeeking(const os::String& name) {
    throw os::IOException(os::String::format(u"%ls is not support seeking.", name), -1);
}

}  // namespace

NetInputStream::NetInputStream(NetConnection& connection, app::TrafficCounters* counters)
    : counters_(counters), connection_(&connection) {}

const os::String& NetInputStream::name() const { return kInputName; }

std::uint32_t NetInputStream::read(void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t got = 0;
    // A byte given back by peek came over the network once and is counted
    // as traffic once.
    std::uint32_t replayed = 0;
    if (pushedBack_ >= 0) {
        out[got++] = static_cast<std::uint8_t>(pushedBack_);
        pushedBack_ = -1;
        replayed = 1;
    }
    while (got < count) {
        const std::int32_t n = connection_->read(out + got, count - got);
        if (n < 0) {
            if (got > 0) break;
            if (n == -1) throw EStreamReadTimeout();
            throw EStreamException(u"Stream fail");
        }
        if (n == 0) break;
        got += static_cast<std::uint32_t>(n);
    }
    delivered_ += got;
    if (counters_ != nullptr) counters_->add(got - replayed, 0);
    return got;
}

std::int32_t NetInputStream::readByte() {
    std::uint8_t byte = 0;
    return read(&byte, 1) == 1 ? byte : -1;
}

std::int32_t NetInputStream::peek() {
    if (pushedBack_ < 0) {
        const std::int32_t byte = readByte();
        if (byte >= 0) {
            pushedBack_ = byte;
            --delivered_;
        }
    }
    return pushedBack_;
}

void NetInputStream::seek(std::int64_t, std::int32_t) { refuseSeeking(name()); }

NetOutputStream::NetOutputStream(NetConnection& connection, app::TrafficCounters* counters)
    : counters_(counters), connection_(&connection) {}

const os::String& NetOutputStream::name() const { return kOutputName; }

void NetOutputStream::flush() { connection_->flush(); }

void NetOutputStream::writeByte(std::uint8_t byte) { write(&byte, 1); }

std::uint32_t NetOutputStream::write(const void* buffer, std::uint32_t count) {
    // Nothing to send is not a failure of the connection.
    if (count == 0) return 0;
    const std::int32_t n = connection_->write(buffer, count);
    if (n < 1) throw EStreamWriteFailed();
    const auto accepted = static_cast<std::uint32_t>(n);
    written_ += accepted;
    if (counters_ != nullptr) counters_->add(0, accepted);
    return accepted;
}

void NetOutputStream::seek(std::int64_t, std::int32_t) { refuseSeeking(name()); }

NetStream::NetStream(std::unique_ptr<NetConnection> connection, app::TrafficCounters* counters)
    : connection_(std::move(connection)),
      input_(std::make_unique<NetInputStream>(*connection_, counters)),
      output_(std::make_unique<NetOutputStream>(*connection_, counters)) {}

NetStream::~NetStream() {
    input_.reset();
    output_.reset();
    connection_.reset();
}

}  // namespace net
