// Jam data packets come from the network and are read against a map's jam
// link table: whatever either holds, reading must end in the packet error,
// the map format error or a stream error, never in a crash, an endless loop
// or an unbounded allocation; a rejected packet changes nothing in the
// store; and the element lists that a read packet leaves must name items
// the store holds, in the order of the build that made them.
//
// Input: a flag byte (bit 0: memory is short, so the lists go through a swap
// file; bits 1-2: how many jams the store holds before), the link table's
// length (16 bits, little-endian), the link table, then the packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "map/MapExceptions.h"
#include "map/sections/MapJamsReader.h"
#include "map/testing/BorrowedSource.h"
#include "routing/graph/RoutingJamReceiver.h"
#include "routing/graph/RoutingJams.h"

namespace {

constexpr std::size_t kPrefix = 3;

class Store final : public map::RoutingJamsOutput, public routing::RoutingJamReceiver {
public:
    routing::RoutingJamReceiver* routingJamReceiver() override { return this; }
    void step() override {}

    void setHeaderByte(std::uint8_t) override { touched = true; }
    void clearElementMap() override {
        touched = true;
        elements.clear();
    }
    void clearItems() override { items.clear(); }
    void apply(const std::vector<std::uint32_t>& add, const std::vector<std::uint32_t>& remove,
               const routing::JamResolver& resolver) override {
        std::vector<routing::JamItem> kept;
        for (const routing::JamItem& item : items) {
            bool removed = false;
            for (std::uint32_t id : remove) removed = removed || id == item.id;
            if (!removed) kept.push_back(item);
        }
        for (std::uint32_t id : add) kept.push_back(resolver(id));
        items.swap(kept);
    }
    std::uint32_t itemCount() override { return static_cast<std::uint32_t>(items.size()); }
    routing::JamItem item(std::uint32_t index) override {
        if (index >= items.size()) std::abort();
        return items[index];
    }
    std::uint32_t addList(const std::vector<std::uint32_t>& list) override {
        lists.push_back(list);
        return static_cast<std::uint32_t>(lists.size() - 1);
    }
    void setElementList(std::uint32_t, std::uint32_t handle) override { elements.push_back(handle); }

    std::vector<routing::JamItem> items;
    std::vector<std::vector<std::uint32_t>> lists;
    std::vector<std::uint32_t> elements;
    bool touched = false;
};

// The swap files go to a device root of the run's own.
const os::String& jamFolder() {
    static const os::testing::FuzzScratch scratch("jampacket_fuzz");
    static const os::String* folder = [] {
        ::setenv("ORVALIS_ROOT", scratch.root().c_str(), 1);
        return new os::String(u"\\jams");
    }();
    return *folder;
}

class Packet final : public map::JamsPacketSource {
public:
    Packet(const std::uint8_t* data, std::size_t size) : stream_(data, static_cast<std::uint32_t>(size)) {}
    os::InputStream* packetData() override { return &stream_; }
    map::OverlayReceiver* overlayReceiver() override { return nullptr; }

private:
    os::CMemoryInputStream stream_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kPrefix) return 0;
    const bool shortOfMemory = (data[0] & 1) != 0;
    const std::uint32_t held = (data[0] >> 1) & 3;
    const std::size_t tableSize = data[1] | std::size_t{data[2]} << 8;
    if (kPrefix + tableSize > size) return 0;
    const std::uint8_t* table = data + kPrefix;
    Packet packet(table + tableSize, size - kPrefix - tableSize);

    routing::RoutingJams jams([shortOfMemory] { return shortOfMemory ? 0 : std::uint64_t{1} << 40; });
    map::RoutingJams::install(&jams);
    Store store;
    for (std::uint32_t i = 0; i < held; ++i) store.items.push_back({i, 2 * i, 0, 0});
    const std::vector<routing::JamItem> before = store.items;
    map::testing::BorrowedSource source(table, tableSize);
    bool read = false;
    try {
        map::MapJamsReader reader(source, 0, 0, jamFolder());
        reader.invoke(packet, store);
        read = true;
    } catch (const routing::RoutingJamsFormatException&) {
        // A rejected packet reaches nothing of the store.
        if (store.touched || store.items.size() != before.size()) std::abort();
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!(store.items[i] == before[i])) std::abort();
    } catch (const map::MapFormatException&) {
    } catch (const os::IOException&) {
    }
    map::RoutingJams::install(nullptr);
    if (!read) return 0;

    for (std::uint32_t handle : store.elements) {
        if (handle >= store.lists.size()) std::abort();
        const std::vector<std::uint32_t>& list = store.lists[handle];
        if (list.empty()) std::abort();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] >= store.items.size()) std::abort();
            // In memory the items run in store order, from a swap file the
            // latest first.
            if (i > 0 && (shortOfMemory ? list[i] > list[i - 1] : list[i] < list[i - 1])) std::abort();
        }
    }
    // Equal lists are shared in memory only.
    if (shortOfMemory && store.lists.size() != store.elements.size()) std::abort();
    return 0;
}
