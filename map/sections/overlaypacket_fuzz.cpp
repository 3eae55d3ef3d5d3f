// Overlay packets come from the network: any bytes must give receiver calls
// or the packet format error, never a crash, an endless walk or a huge
// allocation.  The road graph is a small made-up one whose nodes have four
// steps each; steps it lacks are the packet's damage.
//
// Input: the packet bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/sections/OverlayPackets.h"

namespace {

class SmallGraph : public map::OverlayRoadGraph {
public:
    Step step(std::uint32_t node, std::uint32_t s) override {
        if (node >= 64 || s >= 4)
            throw routing::RoutingJamsFormatException(u"Routing jams packet is invalid");
        return {node * 4 + s, (node + s + 1) % 64, static_cast<std::uint8_t>(s),
                static_cast<std::uint8_t>(node)};
    }
};

class Counter : public map::OverlaySource, public map::OverlayReceiver {
public:
    map::OverlayReceiver* overlayReceiver() override { return this; }
    void addGroupElement(std::uint32_t, std::int8_t) override { ++calls; }
    void addElement(std::uint32_t) override { ++calls; }
    void reset() override { ++calls; }
    void setList(const std::vector<std::uint32_t>& ids, std::int32_t) override { calls += ids.size(); }
    void addPath(const map::OverlayPathRecord&, const std::vector<std::uint32_t>& edges) override {
        calls += edges.size();
    }
    void finish() override { ++calls; }
    void setLastValue(std::int32_t) override { ++calls; }
    std::size_t calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    SmallGraph graph;
    Counter counter;
    try {
        map::readOverlayPacket(counter, stream, graph, 0x100);
    } catch (const routing::RoutingJamsFormatException&) {
    }
    return 0;
}
