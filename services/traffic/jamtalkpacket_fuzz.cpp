// Talk service 1's incoming packets into the jam packet handler, as the talk
// connection hands them over: the input is a sequence of packets, each a
// type byte, a version byte, a 16-bit little-endian body length and the
// body (cut at the input's end).  The handler reads request 1 into a set of
// three layers; a closed request is opened again, so that one input can
// run through several transfers.  Packets that cannot be parsed throw as
// the connection expects, and the listener sees each transfer end once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/system/Exception.h"
#include "services/traffic/JamDataSet.h"
#include "services/traffic/JamPacketHandler.h"
#include "services/traffic/JamProtocolListener.h"
#include "services/transport/TalkProtocol.h"

namespace {

class Listener : public services::traffic::JamProtocolListener, public services::traffic::JamRequestOwner {
public:
    void onServerState(std::uint8_t) override {}
    void onTransferDone(std::uint32_t id, std::int32_t code) override {
        if (id != 1 || code < 0 || code > 2) __builtin_trap();
        ++done;
    }
    void onResult(std::int32_t code, std::uint8_t score, std::uint32_t radius) override {
        if (code < 0 || code > 255) __builtin_trap();
        if (code != 0 && code != 5 && code != 6 && (score != 0 || radius != 30000)) __builtin_trap();
    }
    void takeRecords(std::vector<std::uint8_t>& records) override {
        if (records.empty()) __builtin_trap();
        records.clear();
    }
    void requestEnded() override { ++ended; }

    int done = 0;
    int ended = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using services::traffic::JamPacketHandler;
    services::traffic::JamDataSet set(os::Path(), false, false);
    std::vector<std::optional<services::traffic::JamMapDescription>> maps(3);
    for (auto& m : maps) {
        m.emplace();
        m->flag = 1;
    }
    set.rebuildHeaders(maps);
    Listener listener;
    JamPacketHandler handler(&listener);
    handler.setListener(&listener);
    handler.setTarget(&set);
    std::size_t at = 0;
    while (size - at >= 4) {
        const std::uint8_t type = data[at];
        const std::uint8_t version = data[at + 1];
        std::size_t length = data[at + 2] | std::size_t{data[at + 3]} << 8;
        at += 4;
        if (length > size - at) length = size - at;
        if (handler.requestId() == JamPacketHandler::kNoRequest) handler.setRequestId(1);
        const int before = listener.done;
        services::TalkPacketStream body(data + at, static_cast<std::uint32_t>(length));
        try {
            handler.handlePacket(body, version, type, static_cast<std::int32_t>(length));
        } catch (const os::IOException&) {
            // The connection drops the packet and goes on.
        }
        if (listener.done > before + 1) __builtin_trap();
        if (listener.done > before && handler.requestId() != JamPacketHandler::kNoRequest) __builtin_trap();
        at += length;
    }
    if (listener.ended > listener.done) __builtin_trap();
    return 0;
}
