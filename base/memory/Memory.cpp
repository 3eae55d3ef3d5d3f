#include "base/memory/Memory.h"

#include <cstdlib>

namespace os {

void* Memory::allocate(std::size_t size, bool /*single*/) {
    if (size == 0) return nullptr;
    return std::malloc(size);
}

void Memory::free(void* p) {
    std::free(p);
}

void* Memory::reallocate(void* p, std::size_t size, bool /*noHandler*/) {
    if (size == 0) {
        std::free(p);
        return nullptr;
    }
    return std::realloc(p, size);
}

}  // namespace os
