#include "app/modules/ComPorts.h"

#include <mutex>
#include <utility>

namespace app {

namespace {

// Read by the GPS search threads, installed from the application thread.
std::mutex gComPortsLock;
std::shared_ptr<ComPorts> gComPorts;

}  // namespace

void ComPorts::install(std::shared_ptr<ComPorts> ports) {
    std::shared_ptr<ComPorts> previous;
    {
        std::lock_guard<std::mutex> lock(gComPortsLock);
        previous = std::exchange(gComPorts, std::move(ports));
    }
    // The last reference may go here: its destructor runs outside the lock.
}

std::shared_ptr<ComPorts> ComPorts::installed() {
    std::lock_guard<std::mutex> lock(gComPortsLock);
    return gComPorts;
}

}  // namespace app
