/*
 * Counts down a section's references, deletes it at zero and nulls the caller's pointer either
 * way.
 */
#include "routing/graph/SharedGraphSection.h"

namespace routing {

SharedGraphSection::~SharedGraphSection() = default;

void SharedGraphSection::release(SharedGraphSection*& holder) {
    if (holder != nullptr && --holder->refCount_ == 0) delete holder;
    holder = nullptr;
}

}  // namespace routing
