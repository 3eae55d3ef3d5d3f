#include "base/threads/Mutex.h"

namespace os {

Mutex::Mutex() { create(); }

Mutex::~Mutex() { destroy(); }

void Mutex::create() {
    if (!section_) section_ = new CriticalSection;
}

void Mutex::destroy() {
    delete section_;
    section_ = nullptr;
}

bool Mutex::tryLock() { return tryTake(*section_); }

void Mutex::waitFor(CriticalSection& section) {
    // Most locks are held for a few instructions: a short spin often finds
    // the lock free without putting the thread to sleep.
    for (int spin = 0; spin < 100; ++spin) {
        std::uint32_t state = section.state.load(std::memory_order_relaxed);
        if (state == 0 && section.state.compare_exchange_weak(state, 1, std::memory_order_acquire,
                                                              std::memory_order_relaxed))
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    // Marked as slept on before sleeping, so that the holder's release wakes
    // a sleeper; whoever takes it this way keeps the mark, since others may
    // still sleep on it.
    while (section.state.exchange(2, std::memory_order_acquire) != 0)
        section.state.wait(2, std::memory_order_relaxed);
}

void Mutex::wakeOne(CriticalSection& section) { section.state.notify_one(); }

}  // namespace os
