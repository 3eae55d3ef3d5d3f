#include "base/system/StaticInit.h"

#include <atomic>

#include "base/memory/MemoryPressure.h"
#include "base/memory/StringPool.h"
#include "base/text/String.h"

namespace os {

namespace {

// Constant-initialised, so they count correctly from the very first
// initialiser of any unit.
constinit std::atomic<std::uint32_t> gEventClasses{0};
constinit std::atomic<std::uint32_t> gModuleClasses{0};

}  // namespace

void ensureBaseServices() {
    StringPool::ensureInstance();
    MemoryPressure::ensureInstance();
}

std::uint32_t nextEventClassId() { return gEventClasses.fetch_add(1, std::memory_order_acq_rel); }
std::uint32_t nextModuleClassId() { return gModuleClasses.fetch_add(1, std::memory_order_acq_rel); }
std::uint32_t eventClassCount() { return gEventClasses.load(std::memory_order_acquire); }
std::uint32_t moduleClassCount() { return gModuleClasses.load(std::memory_order_acquire); }

const String& gpsSourceKindName(std::uint32_t kind) {
    // The pool is built first, so it outlives the table at exit.
    static const bool servicesReady = (ensureBaseServices(), true);
    static_cast<void>(servicesReady);
    static const String names[GpsSourceKindCount] = {
        String(),
        String(u"COM ports"),
        String(u"Operating system (GPS API)"),
        String(u"Demo track"),
        String(u"Simulation by keyboard"),
        String(u"Remote API"),
        String(u"Simulation by reading a phone GPS log"),
        String(u"Linux COM Ports"),
    };
    return kind < GpsSourceKindCount ? names[kind] : String::emptyString();
}

namespace {

// This unit's own start-up group: the base services come first.
[[maybe_unused]] const bool gBaseServicesReady = (ensureBaseServices(), true);

}  // namespace

}  // namespace os
