// The dashboard's fields in the running program: every family's fields are
// made over the navigator's members, the registry is created once at the
// start-up, installed for the screens and told of every published fix; it
// goes, saving what its fields keep, at the shut-down.
#pragma once

#include "screens/gauges/GaugeRegistry.h"

namespace program {

class Navigator;

// The factories of every family the program has, over the members the
// navigator holds when it is called.  Families whose member is missing
// leave their keys empty.
void addProgramGaugeFactories(screens::GaugeFactories& factories, Navigator& navigator);

class ProgramGauges final {
public:
    // Creates the registry, installs it and follows the fixes.
    explicit ProgramGauges(Navigator& navigator);
    // Stops following, uninstalls the registry and destroys its fields,
    // which save their state in one batch of the settings.
    ~ProgramGauges();
    ProgramGauges(const ProgramGauges&) = delete;
    ProgramGauges& operator=(const ProgramGauges&) = delete;

    screens::GaugeRegistry& registry() { return registry_; }

private:
    screens::GaugeRegistry registry_;
};

}  // namespace program
