// Single owner of a plain heap object, deleted when the owner ends.
#pragma once

#include <memory>

namespace os {

template <class T>
using OwnedPointer = std::unique_ptr<T>;

}  // namespace os
