// Replaces the global operator new and delete so that every allocation of the
// program goes through os::Memory and its release-and-retry.  Include this in
// exactly one source file of the executable, and nowhere else: libraries and
// test programs keep the system operators (the sanitizers rely on them).
#pragma once

#include <cstddef>
#include <new>

#include "base/memory/Memory.h"

void* operator new(std::size_t size) { return os::Memory::operatorNew(size); }
void* operator new[](std::size_t size) { return os::Memory::operatorNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return os::Memory::operatorNewNothrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return os::Memory::operatorNewNothrow(size);
}
void operator delete(void* p) noexcept { os::Memory::operatorDelete(p); }
void operator delete[](void* p) noexcept { os::Memory::operatorDelete(p); }
void operator delete(void* p, std::size_t) noexcept { os::Memory::operatorDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { os::Memory::operatorDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { os::Memory::operatorDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { os::Memory::operatorDelete(p); }
