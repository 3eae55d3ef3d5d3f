// The application's owner of the speed-camera data: the file set of the
// "Speedcams" folders, and the dispatcher on which the rest of the warnings
// hears that the speed-camera warnings or the warning types changed.  It is
// the engine's first source.
#pragma once

#include <memory>

#include "app/modules/Module.h"
#include "base/threads/EventHandlers.h"
#include "warnings/engine/WarningSource.h"

namespace warnings {

class SpeedcamDatabaseManager;

class SpeedcamModule final : public WarningSource {
public:
    // Takes the manager and relays its file-set changes as
    // WarningsSourceChangedEvent of kind 0.
    explicit SpeedcamModule(std::unique_ptr<SpeedcamDatabaseManager> manager);
    ~SpeedcamModule() override;

    std::int32_t kind() const override { return kSpeedcamSource; }
    std::unique_ptr<WarningQuery> createQuery(const os::RefPtr<PathContext>& context) override;

    SpeedcamDatabaseManager& manager() { return *manager_; }

private:
    std::unique_ptr<SpeedcamDatabaseManager> manager_;
    std::unique_ptr<os::EventConnections> connections_;
};

}  // namespace warnings
