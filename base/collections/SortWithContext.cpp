#include "base/collections/SortWithContext.h"

#include <cstdlib>

namespace os {

namespace {

// The context and the comparison travel with the call, never through
// process-wide variables, so nested and concurrent sorts cannot mix them up.
struct SortCall {
    void* context;
    ContextCompare compare;
};

int compareWithCall(const void* a, const void* b, void* call) {
    const SortCall* c = static_cast<const SortCall*>(call);
    return c->compare(c->context, a, b);
}

}  // namespace

void sortWithContext(void* base, std::size_t count, std::size_t size, void* context, ContextCompare compare) {
    if (base == nullptr || count < 2 || size == 0 || compare == nullptr) return;
    SortCall call{context, compare};
    ::qsort_r(base, count, size, compareWithCall, &call);
}

}  // namespace os
