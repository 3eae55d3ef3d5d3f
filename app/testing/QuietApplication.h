// An application object for tests that need one live (its fix dispatcher,
// its services, its window stack) and none of a run's operations: every
// operation of the run does nothing, translations load as they are.
#pragma once

#include <cstdint>

#include "app/core/Application.h"

namespace app::testing {

class QuietApplication : public Application {
public:
    explicit QuietApplication(const ApplicationFactories& factories = {}) : Application(factories) {}

    os::TrText productName() override { return {u"Orvalis", nullptr}; }
    void reportOutOfMemory(std::int64_t, std::size_t) override {}
    void checkInstallation() override {}
    void terminate(std::int32_t) override {}
    void initialize() override {}
    void shutdown() override {}
    void handleCommand(std::int32_t, std::intptr_t) override {}
    void reportException(const os::Exception&) override {}
    void showException(const os::Exception&) override {}
    bool loadTranslations(bool) override { return true; }
    void refreshHotelTypeFilter() override {}
    void redrawMap() override {}
};

}  // namespace app::testing
