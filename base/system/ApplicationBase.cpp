/*
 * Publishes the most recently constructed application object through one atomic pointer.
 */
#include "base/system/ApplicationBase.h"

#include <atomic>

namespace os {

namespace {

std::atomic<ApplicationBase*> gInstance{nullptr};

}  // namespace

ApplicationBase* ApplicationBase::instance() { return gInstance.load(std::memory_order_acquire); }

ApplicationBase::ApplicationBase() { gInstance.store(this, std::memory_order_release); }

ApplicationBase::~ApplicationBase() {
    ApplicationBase* self = this;
    // Clears the pointer only if it still names this object, so a later instance stays registered.
    gInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

}  // namespace os
