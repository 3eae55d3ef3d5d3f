// What a route calculation answers when it was asked for alternatives: the
// main route and the alternatives it found, handed out one by one.  The
// routing engine builds it; the calculation service takes it apart without
// knowing the engine.
#pragma once

#include <cstddef>
#include <memory>

#include "app/route/RouteResult.h"

namespace guidance {

class Route;

class RouteChoices : public app::RouteObject {
public:
    // 1 + the number of alternatives.
    virtual std::size_t size() const = 0;
    // Hands route i (0 the main route) over to the caller; its slot keeps
    // null, so a second take of it gives null.
    virtual std::unique_ptr<Route> take(std::size_t i) = 0;
};

}  // namespace guidance
