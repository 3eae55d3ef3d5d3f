// A sort of raw elements whose comparison needs a context of the caller's.
#pragma once

#include <cstddef>

namespace os {

// Negative, zero or positive as a orders before, with or after b.
using ContextCompare = int (*)(void* context, const void* a, const void* b);

// Sorts count elements of size bytes at base (not stable).  Every
// comparison receives the context first.  Re-entrant: a sort started from a
// comparison, or on another thread at the same time, keeps its own context.
void sortWithContext(void* base, std::size_t count, std::size_t size, void* context, ContextCompare compare);

}  // namespace os
