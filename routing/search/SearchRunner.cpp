/*
 * Sets the search's flags as nodes settle: direction 1 gets mode_ at once, direction 0 only when
 * its path is longer than threshold_.
 */
#include "routing/search/SearchRunner.h"

namespace routing {

bool HierarchySwitch::onNodeSettled(std::uint32_t direction, std::uint32_t, SearchNodeRecord& record,
                                    std::uint32_t) {
    const std::uint32_t d = direction & 1;
    const std::uint32_t label = record.labels[d];
    std::uint32_t length = 0;
    // Label 0 or one out of range counts as length 0.
    if (label != 0 && label < search_.labelCount(d))
        length = search_.label(d, label).lengthFlags & SearchLabel::kLengthMask;
    search_.setFlags(length > threshold_ || d == 1 ? mode_ : 1);
    return true;
}

}  // namespace routing
