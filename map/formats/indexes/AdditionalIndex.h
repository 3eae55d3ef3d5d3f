// What other subsystems attach to the address records of one map: the
// map's category names, sorted, and the code lists filed per address record
// by level.  A map builds it on request (Map::getAdditionalIndex); the map
// classes that know their records fill the lists through the map's
// additional-index callback.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/String.h"
#include "map/formats/indexes/CategoryTable.h"

namespace os {
class Functor;
}

namespace map {

class AdditionalIndex {
public:
    // Builds the category table from names (position i + 1 for names[i]),
    // then hands the new index to the callback (invoke(0, the index)).
    AdditionalIndex(std::uint32_t sectionPosition, const std::vector<os::String>& names,
                    os::Functor* callback);
    // Without category names and without the callback.
    explicit AdditionalIndex(std::uint32_t sectionPosition);
    AdditionalIndex(const AdditionalIndex&) = delete;
    AdditionalIndex& operator=(const AdditionalIndex&) = delete;

    // The index the callback's flag stands for.
    static AdditionalIndex* fromFlag(std::intptr_t flag) { return reinterpret_cast<AdditionalIndex*>(flag); }

    // The map's additional information section.
    std::uint32_t sectionPosition() const { return sectionPosition_; }
    CategoryTable& categories() { return categories_; }
    AddressCodeLists& codes() { return codes_; }
    // Whether the table was built from names.
    bool hasNames() const { return hasNames_; }

private:
    std::uint32_t sectionPosition_;
    CategoryTable categories_;
    AddressCodeLists codes_;
    bool hasNames_ = false;
};

}  // namespace map
