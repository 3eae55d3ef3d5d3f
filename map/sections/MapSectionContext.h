// What every section of one map shares: the map's text tables and the
// settings the map was opened with.  Counted: the map holds the first
// reference, each section it builds one more; the last release frees it.
#pragma once

#include <cstdint>

#include "base/memory/RefObject.h"
#include "map/formats/decoding/MapStrings.h"
#include "map/sections/RoadGraphData.h"

namespace map {

class MapSectionContext : public os::RefObject {
public:
    // Open flags with bit 0x80 pick the small cache profile 0, others 1.
    static constexpr std::uint32_t kSmallCaches = 0x80;

    // Holds a reference to texts for as long as it lives, also after the
    // map is gone, and to the road graph whose first table decodes them.
    MapSectionContext(MapStrings* texts, std::uint32_t openFlags, RoadGraphDataRef* graph = nullptr)
        : graph_(graph), texts_(texts), cacheProfile_((openFlags & kSmallCaches) != 0 ? 0u : 1u) {
        // A text id is one bit narrower than a string reference, which
        // spends a bit on "absent".
        const std::uint32_t width = texts_ ? texts_->referenceWidth() : 0;
        textIdWidth_ = width > 0 ? width - 1 : 0;
    }

    MapStrings* texts() const { return texts_.get(); }
    // Null for contexts made without a graph.
    RoadGraphDataRef* graph() const { return graph_.get(); }
    std::uint32_t textIdWidth() const { return textIdWidth_; }
    // Selects the cache sizes of the road graph section and how soon its
    // caches give memory back.
    std::uint32_t cacheProfile() const { return cacheProfile_; }
    // The language texts are shown in: the selected one of the text tables,
    // else the main language.
    std::uint16_t currentLanguage() const {
        const MapStringsLanguage* current = texts_ ? texts_->currentLanguage() : nullptr;
        return current != nullptr ? current->languageId : MapStrings::kMainLanguage;
    }

private:
    // Declared first so that it goes last: the texts borrow its table.
    os::RefPtr<RoadGraphDataRef> graph_;
    os::RefPtr<MapStrings> texts_;
    std::uint32_t textIdWidth_ = 0;
    std::uint32_t cacheProfile_ = 1;
};

}  // namespace map
