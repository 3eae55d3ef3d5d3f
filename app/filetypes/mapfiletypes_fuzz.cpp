// The registry is shared with every other program on the device, so the
// class names, commands and icons that registration reads are anyone's: any
// store must give a registration or a refusal, never a crash, a read past a
// value or a hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/filetypes/MapFileTypes.h"
#include "platform/RegistryStore.h"

namespace {

// The device root of this process: a folder of its own in memory where
// there is one (every registry change is written through at once), else in
// /tmp.
const std::string& deviceRoot() {
    // Never destroyed: the exit handler below still needs it.
    static const std::string& root = *new std::string([] {
        std::string path = access("/dev/shm", W_OK) == 0 ? "/dev/shm/mapfiletypes_fuzz_XXXXXX"
                                                         : "/tmp/mapfiletypes_fuzz_XXXXXX";
        if (!mkdtemp(path.data())) std::abort();
        setenv("ORVALIS_ROOT", path.c_str(), 1);
        return path;
    }());
    return root;
}

void removeDeviceRoot() {
    for (const char* name : {"/registry.dat", "/registry.dat.tmp"})
        std::remove((deviceRoot() + name).c_str());
    rmdir(deviceRoot().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool cleanup = std::atexit(removeDeviceRoot) == 0;
    (void)cleanup;
    const std::string store = deviceRoot() + "/registry.dat";
    std::FILE* f = std::fopen(store.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    platform::regDiscardCache();
    app::registerMapFileTypes(u"\\Program Files\\Orvalis\\orvalis.exe");
    // Again over what the first pass left, as at the next start.
    app::registerMapFileTypes(u"\\Apps\\orvalis.exe");
    return 0;
}
