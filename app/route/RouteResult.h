// What the map's route building hands back: an owned route object.
#pragma once

namespace app {

// Every route the application core holds without knowing its kind.
class RouteObject {
public:
    virtual ~RouteObject() = default;
};

}  // namespace app
