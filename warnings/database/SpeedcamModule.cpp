/*
 * Owns the speed-camera file set and passes its changes on to the warnings engine. The constructor
 * subscribes to the set's dispatcher, each change goes out again under this source's kind, and
 * queries read the same set.
 */
#include "warnings/database/SpeedcamModule.h"

#include <utility>

#include "warnings/objects/SpeedcamQuery.h"

namespace warnings {

// files_ is declared before connections_, so the set is already in place when the body subscribes
// to it.
SpeedcamModule::SpeedcamModule(std::unique_ptr<SpeedcamRecords> files)
    : files_(std::move(files)), connections_(std::make_unique<os::EventConnections>(this)) {
    connections_->add(files_->events(), &SpeedcamModule::relayFilesChanged);
}

SpeedcamModule::~SpeedcamModule() {
    // The subscriptions go before the file set they listen to.
    connections_.reset();
    files_.reset();
}

std::unique_ptr<WarningQuery> SpeedcamModule::createQuery(const os::RefPtr<PathContext>& context) {
    return std::make_unique<SpeedcamQuery>(context, *files_);
}

void SpeedcamModule::relayFilesChanged(SpeedcamFilesChangedEvent&) {
    WarningsSourceChangedEvent changed;
    changed.kind = kind();
    events_.dispatch(changed);
}

}  // namespace warnings
