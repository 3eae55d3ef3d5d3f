#include "base/threads/Mutex.h"

#include <mutex>

namespace os {

struct CriticalSection {
    std::recursive_mutex mutex;
};

Mutex::Mutex() { create(); }

Mutex::~Mutex() { destroy(); }

void Mutex::create() {
    if (!section_) section_ = new CriticalSection;
}

void Mutex::destroy() {
    delete section_;
    section_ = nullptr;
}

void Mutex::lock() { section_->mutex.lock(); }

bool Mutex::tryLock() { return section_->mutex.try_lock(); }

void Mutex::unlock() { section_->mutex.unlock(); }

}  // namespace os
