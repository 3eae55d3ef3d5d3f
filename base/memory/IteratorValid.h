// Whether a pointer holder (a smart or plain pointer to an iterator) holds an
// iterator that can still be read.  Walks over data that may be gone (a route
// that was replaced, a file that was closed) hand out such holders and an
// empty one means "nothing to walk".
#pragma once

namespace os {

// False for an empty holder, otherwise the iterator's own isValid().
template <class Holder>
bool iteratorValid(const Holder& holder) {
    return holder ? static_cast<bool>(holder->isValid()) : false;
}

}  // namespace os
