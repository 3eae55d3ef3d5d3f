// A TMC store file of arbitrary bytes.  Reading it must not fail in any way
// but the store's own; a file that stays is one the store accepted whole, and
// what the store holds must read back the same once written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "base/files/File.h"
#include "base/files/SystemName.h"
#include "base/testing/FuzzScratch.h"
#include "services/traffic/tmc/TmcStore.h"

namespace {

std::uint64_t fixedNow() { return 1'800'000'000; }

bool same(const services::traffic::TmcStore& a, const services::traffic::TmcStore& b) {
    if (a.trafficCount() != b.trafficCount() || a.informationCount() != b.informationCount()) return false;
    bool equal = true;
    a.forEach([&](const services::traffic::TmcMessage& m) {
        const services::traffic::TmcMessage* other = b.find(m.location, m.direction());
        if (other == nullptr || other->eventWord != m.eventWord || other->flags != m.flags ||
            (m.hasLength() && other->length != m.length) ||
            (m.hasQuantity() && other->quantity != m.quantity))
            equal = false;
    });
    return equal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("tmcstore_fuzz");
    services::traffic::setTmcClock(&fixedNow);
    const std::filesystem::path file = scratch.root() / "1234567";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const os::Path path(os::fromSystemName(file.c_str()));

    services::traffic::TmcStore closures(path, true);
    services::traffic::TmcStore store(path, false);
    if (store.key() != 1234567) __builtin_trap();
    if (closures.trafficCount() > store.trafficCount()) __builtin_trap();
    if (store.trafficCount() + store.informationCount() == 0) {
        if (std::filesystem::exists(file)) __builtin_trap();
        return 0;
    }
    store.save();
    const services::traffic::TmcStore again(path, false);
    if (!same(store, again) || again.changeCount() != 1) __builtin_trap();
    os::File::remove(path, false);
    return 0;
}
