#include "render/context/RenderCounters.h"

namespace render {

void RenderCounters::resetFrame() {
    for (std::uint32_t i = 0; i < kFrameCounters; ++i) at(static_cast<Counter>(i)) = 0;
}

// The names are the diagnostic counters' own: one table for both.
std::string_view RenderCounters::name(Counter c) {
    return c < kNamedCount ? Home::name(kHomes[c]) : std::string_view();
}

std::uint32_t* RenderCounters::find(std::string_view name) {
    for (std::uint32_t i = 0; i < kNamedCount; ++i)
        if (Home::name(kHomes[i]) == name) return &at(static_cast<Counter>(i));
    return nullptr;
}

}  // namespace render
