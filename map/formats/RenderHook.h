// What the drawing attaches to a classic vector map; the map owns it.
#pragma once

namespace map {

class RenderHook {
public:
    virtual ~RenderHook() = default;
};

}  // namespace map
