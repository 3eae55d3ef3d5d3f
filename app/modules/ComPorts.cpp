#include "app/modules/ComPorts.h"

#include <atomic>

namespace app {

namespace {

// Read by the GPS search threads, installed from the application thread.
std::atomic<ComPorts*> gComPorts{nullptr};

}  // namespace

void ComPorts::install(ComPorts* ports) { gComPorts.store(ports, std::memory_order_release); }

ComPorts* ComPorts::installed() { return gComPorts.load(std::memory_order_acquire); }

}  // namespace app
