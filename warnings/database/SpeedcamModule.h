// The application's owner of the speed-camera data: the file set of the
// "Speedcams" folders, and the dispatcher on which the rest of the warnings
// hears that the speed-camera warnings or the warning types changed.  It is
// the engine's first source.
#pragma once

#include <memory>

#include "base/threads/EventHandlers.h"
#include "warnings/database/SpeedcamRecords.h"
#include "warnings/engine/WarningSource.h"

namespace warnings {

class SpeedcamModule final : public WarningSource {
public:
    // Takes the file set and relays its SpeedcamFilesChangedEvent as
    // WarningsSourceChangedEvent of kind 0 on events().
    explicit SpeedcamModule(std::unique_ptr<SpeedcamRecords> files);
    ~SpeedcamModule() override;

    std::int32_t kind() const override { return kSpeedcamSource; }
    // A SpeedcamQuery over the file set.
    std::unique_ptr<WarningQuery> createQuery(const os::RefPtr<PathContext>& context) override;

    SpeedcamRecords& files() { return *files_; }

private:
    void relayFilesChanged(SpeedcamFilesChangedEvent&);

    std::unique_ptr<SpeedcamRecords> files_;
    std::unique_ptr<os::EventConnections> connections_;
};

}  // namespace warnings
