// The one allocation layer of the program.  When the heap refuses a request
// the registered memory holders are asked to give memory back in growing
// amounts before an out-of-memory handler decides what happens.
#pragma once

#include <cstddef>

namespace os {

class Memory {
public:
    // Null for size 0.  With single set: one heap attempt, null on failure,
    // no holders and no handler.  Otherwise never null for a non-zero size.
    static void* allocate(std::size_t size, bool single = false);
    // Null is ignored.
    static void free(void* p);
    // Size 0 frees p and returns null.  With noHandler set the result may be
    // null (after the holders were asked); the caller then keeps p.
    static void* reallocate(void* p, std::size_t size, bool noHandler);
};

}  // namespace os
