// Road event packets from the server, from any bytes: the first byte is the
// packet type, the second its version, the rest the body.  A packet must end
// in a list applied to the store or in the talk connection's own exceptions;
// an applied list must leave every event it added (and did not remove) in
// the store, no position it removed, and only types 1 to 25.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <utility>

#include "base/files/SystemName.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/roadevents/RoadEventsReceiver.h"
#include "services/traffic/roadevents/RoadEventsService.h"
#include "services/traffic/roadevents/RoadEventsStore.h"
#include "services/transport/TalkExceptions.h"
#include "services/transport/TalkProtocol.h"

namespace {

class Host final : public services::traffic::RoadEventsHost {
public:
    os::Point updatePosition() override { return {}; }
    void redrawMap() override {}
    app::TrafficSource* tmcSource() override { return nullptr; }
};

class Positions final : public app::TrafficEventSink {
public:
    void add(const os::Point& position, const app::StatusText& description) override {
        if (description.kind < 1 || description.kind > 25 || description.readOnly != 0) __builtin_trap();
        if (!seen.insert({position.x, position.y}).second) __builtin_trap();
    }
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("roadeventpacket_fuzz");
    static Host host;
    // Never destroyed: it would outlive the file block cache at exit.
    static services::traffic::RoadEventsStore* store = nullptr;
    static int uses = 0;
    if (size < 2) return 0;
    // A store lives for some inputs, so that lists meet stored events.
    if (!store || ++uses > 32) {
        delete store;
        store = nullptr;
        std::filesystem::remove_all(scratch.root() / "cache");
        std::filesystem::create_directories(scratch.root() / "cache");
        services::traffic::SessionStore::resetFolderCounter();
        store = new services::traffic::RoadEventsStore(
            os::Path(os::fromSystemName((scratch.root() / "cache").c_str())), false);
        uses = 0;
    }
    const std::uint8_t type = data[0];
    const std::uint8_t version = data[1];
    const std::uint8_t* body = data + 2;
    const auto length = static_cast<std::uint32_t>(size - 2);

    services::traffic::RoadEventList list;
    bool parsed = false;
    if (type == services::traffic::RoadEventsReceiver::kEventList && version == 1 && length != 0) {
        services::TalkPacketStream packet(body, length);
        try {
            list = services::traffic::RoadEventsReceiver::parseEventList(packet);
            parsed = true;
        } catch (const services::PacketParsingException&) {
        }
        if (parsed && list.added.size() + list.removed.size() > length / 8) __builtin_trap();
    }

    Positions before;
    store->current()->forEachInRect(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), before);
    int acknowledged = 0;
    services::traffic::RoadEventsReceiver receiver(*store, host,
                                                   [&](std::uint32_t, std::uint8_t) { ++acknowledged; });
    services::TalkPacketStream packet(body, length);
    try {
        receiver.handlePacket(packet, version, type, static_cast<std::int32_t>(length));
    } catch (const services::PacketParsingException&) {
        if (parsed) __builtin_trap();
    }
    if (store->hasNext()) __builtin_trap();
    Positions after;
    store->current()->forEachInRect(os::Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), after);
    if (!parsed) {
        if (acknowledged != 0 || after.seen != before.seen) __builtin_trap();
        return 0;
    }
    if (acknowledged != 1) __builtin_trap();
    for (const auto& event : list.added)
        if (after.seen.count({event.position.x, event.position.y}) == 0) __builtin_trap();
    for (const os::Point& p : list.removed)
        if (after.seen.count({p.x, p.y}) != 0) __builtin_trap();
    return 0;
}
