/*
 * Adds a one-record page and returns its bytes, unprepared, or null.
 */
#include "routing/multimap/globalsearch/NodeStores.h"

namespace routing::multimap {

void* RawPageStore::newPage() {
    if (!pages_.add()) return nullptr;
    return pages_[pages_.count() - 1].bytes;
}

}  // namespace routing::multimap
