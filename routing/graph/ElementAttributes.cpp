/*
 * Finds an attribute by scanning the groups in order, and copies out the text stored under the
 * transition key.
 */
#include "routing/graph/ElementAttributes.h"

namespace routing {

// The result points into the caller's list, so it is good only while that list lives unchanged.
const ElementAttribute* ElementAttributes::findAttribute(const ElementAttributeList& attributes,
                                                         std::uint16_t key) {
    for (const ElementAttributeGroup& group : attributes)
        for (const ElementAttribute& attribute : group)
            if (attribute.key == key) return &attribute;
    return nullptr;
}

bool ElementAttributes::attributeText(const ElementAttributeList& attributes, os::String& out) {
    const ElementAttribute* found = findAttribute(attributes, kTransitionTextKey);
    if (found == nullptr) return false;
    out = found->text;
    return true;
}

}  // namespace routing
