// A TMC store file of arbitrary bytes.  Reading it must not fail in any way
// but the store's own; a file that stays is one the store accepted whole, and
// what the store holds must read back the same once written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/files/File.h"
#include "base/testing/FuzzScratch.h"
#include "platform/FileSystem.h"
#include "services/traffic/tmc/TmcStore.h"

namespace {

std::uint64_t fixedNow() { return 1'800'000'000; }

// The messages in the order the store keeps them: those that touch traffic
// by key, then those that inform (one key may be in both).
std::vector<services::traffic::TmcMessage> messagesOf(const services::traffic::TmcStore& store) {
    std::vector<services::traffic::TmcMessage> out;
    store.forEach([&out](const services::traffic::TmcMessage& m) { out.push_back(m); });
    return out;
}

bool same(const services::traffic::TmcStore& a, const services::traffic::TmcStore& b) {
    if (a.trafficCount() != b.trafficCount() || a.informationCount() != b.informationCount()) return false;
    const std::vector<services::traffic::TmcMessage> x = messagesOf(a);
    const std::vector<services::traffic::TmcMessage> y = messagesOf(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].location != y[i].location || x[i].eventWord != y[i].eventWord || x[i].flags != y[i].flags ||
            (x[i].hasLength() && x[i].length != y[i].length) ||
            (x[i].hasQuantity() && x[i].quantity != y[i].quantity))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("tmcstore_fuzz");
    // The scratch folder is the device root: the store's paths are the
    // program's own.
    static const bool rooted = (platform::setDeviceRoot(scratch.root().c_str()), true);
    (void)rooted;
    services::traffic::setTmcClock(&fixedNow);
    const std::filesystem::path file = scratch.root() / "1234567";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const os::Path path(u"\\1234567");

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
