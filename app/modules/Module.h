// The long-lived parts of the application that start-up builds and the rest
// of the program looks up by class.  Every module class has a small id of its
// own, taken from one process-wide counter while the program starts, and the
// application keeps one table slot per id.
#pragma once

#include <cstdint>
#include <memory>

#include "base/system/StaticInit.h"

namespace app {

class Module {
public:
    virtual ~Module() = default;
    // The id of the module's class: its slot in the module table.
    virtual std::uint32_t typeId() const = 0;
};

// Base of a module class: numbers Derived during start-up, so that its id is
// fixed before the application sizes its table.
//   class RouteModule : public app::ModuleOf<RouteModule> { ... };
template <class Derived>
class ModuleOf : public Module {
public:
    static std::uint32_t moduleId() { return os::ModuleClassId<Derived>::value(); }
    std::uint32_t typeId() const override { return moduleId(); }
};

// How start-up gets a module of a subsystem that the application core cannot
// name: the subsystem installs a factory, and the factory may build nothing
// (the module's slot then stays empty).
class ModuleFactory {
public:
    virtual ~ModuleFactory() = default;
    virtual std::unique_ptr<Module> create() = 0;
};

}  // namespace app
