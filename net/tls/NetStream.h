// A connection with the two streams over it.  The streams count traffic
// (when given counters) and turn transport failures into the stream
// exceptions: a read waits until all bytes asked for arrived, the peer
// closed or a failure came after some bytes; a failure with nothing
// delivered throws.  Neither stream seeks.
#pragma once

#include <cstdint>
#include <memory>

#include "base/streams/Stream.h"
#include "base/text/String.h"
#include "net/tls/NetConnection.h"

namespace app {
class TrafficCounters;
}

namespace net {

class NetInputStream final : public os::InputStream {
public:
    // Neither the counters nor the connection are owned.
    NetInputStream(NetConnection& connection, app::TrafficCounters* counters);

    void close() override {}
    const os::String& name() const override;
    // A network stream has no size: all ones.
    std::uint64_t size() override { return static_cast<std::uint64_t>(-1); }
    bool atEnd() override { return false; }
    // Throws EStreamReadTimeout when the transport failed, closed or timed
    // out before any byte came, EStreamException "Stream fail" on another
    // failure of the library with nothing delivered.
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    // os::IOException "<name> is not support seeking.".
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override { return static_cast<std::int64_t>(delivered_); }
    // The next byte, left to be delivered by the next read; -1 when none
    // came.
    std::int32_t peek();

private:
    app::TrafficCounters* counters_;
    std::int32_t pushedBack_ = -1;
    std::uint64_t delivered_ = 0;
    NetConnection* connection_;
};

class NetOutputStream final : public os::OutputStream {
public:
    NetOutputStream(NetConnection& connection, app::TrafficCounters* counters);

    void close() override {}
    const os::String& name() const override;
    void flush() override;
    void writeByte(std::uint8_t byte) override;
    // One write on the connection: it may take fewer bytes than count (a
    // TLS record at most).  Throws EStreamWriteFailed when it takes none.
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t tell() override { return static_cast<std::int64_t>(written_); }
    void seek(std::int64_t offset, std::int32_t origin) override;

private:
    app::TrafficCounters* counters_;
    std::uint64_t written_ = 0;
    NetConnection* connection_;
};

class NetStream {
public:
    // Takes the connection.
    NetStream(std::unique_ptr<NetConnection> connection, app::TrafficCounters* counters);
    virtual ~NetStream();
    NetStream(const NetStream&) = delete;
    NetStream& operator=(const NetStream&) = delete;

    NetConnection& connection() { return *connection_; }
    NetInputStream& input() { return *input_; }
    NetOutputStream& output() { return *output_; }
    os::String errorText() { return connection_->errorText(); }

private:
    std::unique_ptr<NetConnection> connection_;
    std::unique_ptr<NetInputStream> input_;
    std::unique_ptr<NetOutputStream> output_;
};

}  // namespace net
