/*
 * Keeps the throw of List::splice() out of the template header.
 */
#include "base/collections/List.h"

#include "base/system/Exception.h"

namespace os::detail {

void throwInvalidAllocatorType() { throw Exception(u"Invalid allocator type"); }

}  // namespace os::detail
