// The attributes of the transition between two consecutive directed road
// elements: groups of attributes, each a key with a text, as the road graph
// section lists them, and the look-ups the engine route makes in them.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "base/text/String.h"

namespace routing {

struct ElementAttribute {
    std::uint16_t word = 0;
    std::uint16_t key = 0;
    os::String text;
};

using ElementAttributeGroup = std::list<ElementAttribute>;
using ElementAttributeList = std::vector<ElementAttributeGroup>;

class ElementAttributes {
public:
    // The attribute whose text a route point shows at the transition.
    static constexpr std::uint16_t kTransitionTextKey = 12294;

    // The first attribute with the key, groups in order and each group from
    // its first attribute; null when none has it.
    static const ElementAttribute* findAttribute(const ElementAttributeList& attributes, std::uint16_t key);
    // The text of the transition text attribute into out; false, leaving out
    // as it was, when there is none.
    static bool attributeText(const ElementAttributeList& attributes, os::String& out);
};

}  // namespace routing
