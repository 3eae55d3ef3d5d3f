#include "screens/mapscreen/UpcomingWarnings.h"

namespace screens {

namespace {

// What the map screen sees while the warnings subsystem installed nothing:
// no warnings, and no list ever published.
class NoUpcomingWarnings final : public UpcomingWarnings {
public:
    std::span<const os::RefPtr<UpcomingWarning>> warnings() const override { return {}; }
    void addListener(UpcomingWarningsListener*) override {}
    void removeListener(UpcomingWarningsListener*) override {}
};

std::unique_ptr<UpcomingWarnings> makeNoUpcomingWarnings() { return std::make_unique<NoUpcomingWarnings>(); }

UpcomingWarnings::Factory gFactory = &makeNoUpcomingWarnings;

}  // namespace

void UpcomingWarnings::install(Factory factory) { gFactory = factory ? factory : &makeNoUpcomingWarnings; }

std::unique_ptr<UpcomingWarnings> UpcomingWarnings::make() { return gFactory(); }

UpcomingWarnings::Factory UpcomingWarnings::installed() {
    return gFactory == &makeNoUpcomingWarnings ? nullptr : gFactory;
}

}  // namespace screens
