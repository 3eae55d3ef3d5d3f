// A store folder's generation files from any bytes: two 16-bit lengths, then
// the table file, the data file and the rest as the record file of
// generation "event0.".  Opening must give a database whose events read
// whole (or none), and a list applied to it must commit and read back.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "base/files/SystemName.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/SessionStore.h"
#include "services/traffic/roadevents/RoadEventsStore.h"

namespace {

class Count final : public app::TrafficEventSink {
public:
    void add(const os::Point& position, const app::StatusText& description) override {
        if (description.readOnly != 0) __builtin_trap();
        positions.insert({position.x, position.y});
        ++calls;
    }
    std::set<std::pair<std::int32_t, std::int32_t>> positions;
    std::size_t calls = 0;
};

void put(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("roadeventstore_fuzz");
    if (size < 4) return 0;
    const std::size_t tableBytes = data[0] | (data[1] << 8);
    const std::size_t dataBytes = data[2] | (data[3] << 8);
    if (4 + tableBytes + dataBytes > size) return 0;

    const std::filesystem::path cache = scratch.root() / "cache";
    std::filesystem::remove_all(cache);
    std::filesystem::create_directories(cache / "store_event_0");
    {
        std::ofstream index(cache / "event.index", std::ios::binary);
        index << "store_event_0\r\n";
    }
    const std::filesystem::path folder = cache / "store_event_0";
    put(folder / "event0.t", data + 4, tableBytes);
    put(folder / "event0.d", data + 4 + tableBytes, dataBytes);
    put(folder / "event0.r", data + 4 + tableBytes + dataBytes, size - 4 - tableBytes - dataBytes);

    services::traffic::SessionStore::resetFolderCounter();
    services::traffic::RoadEventsStore store(os::Path(os::fromSystemName(cache.c_str())), false);
    const os::Rect everywhere(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    Count opened;
    store.current()->forEachInRect(everywhere, opened);
    // An opened generation names a whole record for each entry.
    std::size_t entries = 0;
    store.current()->table().forEachEntry([&](std::uint64_t, std::uint32_t) { ++entries; });
    if (opened.calls != entries) __builtin_trap();

    app::StatusText description;
    description.kind = 3;
    description.text = os::String(u"added");
    const os::Point added{123456, -654321};
    services::traffic::RoadEventWriter& next = store.next();
    next.addEvent(added, description);
    next.markChanged();
    store.commit();
    Count committed;
    store.current()->forEachInRect(everywhere, committed);
    std::set<std::pair<std::int32_t, std::int32_t>> expected = opened.positions;
    expected.insert({added.x, added.y});
    if (committed.positions != expected) __builtin_trap();
    return 0;
}
