/*
 * Sets up an index in one of two ways: with names it fills the categories and then announces
 * itself to an optional callback, otherwise it only stores the position.
 */
#include "map/formats/indexes/AdditionalIndex.h"

#include "base/system/Functor.h"

namespace map {

AdditionalIndex::AdditionalIndex(std::uint32_t sectionPosition, const std::vector<os::String>& names,
                                 os::Functor* callback)
    : sectionPosition_(sectionPosition), hasNames_(true) {
    categories_.build(names);
    if (callback) callback->invoke(0, reinterpret_cast<std::intptr_t>(this));
}

AdditionalIndex::AdditionalIndex(std::uint32_t sectionPosition) : sectionPosition_(sectionPosition) {}

}  // namespace map
