#include "platform/GpsApiLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/GpsApi.h"

namespace platform {

namespace {

std::atomic<void*> gHandle{nullptr};
std::atomic<std::uint32_t> gCalls{0};
// Load and unload among themselves; loaded() reads the handle alone.
std::mutex gLoading;

}  // namespace

bool GpsApiLibrary::load(const char* name) {
    std::lock_guard<std::mutex> lock(gLoading);
    if (gHandle.load() != nullptr) return true;
    // A name with a separator would be opened as a path; the library is
    // looked for by name only.
    if (name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr) return false;
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return false;
    const struct {
        const char* symbol;
        std::uint32_t bit;
    } calls[] = {
        {"GPSOpenDevice", kGpsCallOpenDevice},
        {"GPSCloseDevice", kGpsCallCloseDevice},
        {"GPSGetPosition", kGpsCallGetPosition},
        {"GPSGetDeviceState", kGpsCallGetDeviceState},
    };
    std::uint32_t found = 0;
    for (const auto& call : calls) {
        if (dlsym(handle, call.symbol) != nullptr) found |= call.bit;
    }
    gCalls.store(found);
    gHandle.store(handle);
    return true;
}

void GpsApiLibrary::unload() {
    std::lock_guard<std::mutex> lock(gLoading);
    void* handle = gHandle.exchange(nullptr);
    gCalls.store(0);
    if (handle != nullptr) dlclose(handle);
}

bool GpsApiLibrary::loaded() { return gHandle.load(std::memory_order_relaxed) != nullptr; }

std::uint32_t GpsApiLibrary::calls() { return gHandle.load() != nullptr ? gCalls.load() : 0; }

}  // namespace platform
