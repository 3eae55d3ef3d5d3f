// One run of the atlas index creation over a maps location, on a worker
// thread of its own, behind a status entry ("Indexing maps...") whose Cancel
// stops it.  The index is written under a temporary name beside its place
// and takes that place only when it is complete: a cancelled or failed run
// leaves whatever index was there before, untouched, and nothing half-written.
#pragma once

#include <atomic>
#include <vector>

#include "base/text/String.h"
#include "base/threads/StatusFlags.h"
#include "base/threads/Thread.h"
#include "map/atlas/indexwriter/AtlasCreation.h"

namespace map {
class AtlasContent;
}

namespace program {

class AtlasIndexBuild final : public os::Thread {
public:
    enum class Outcome {
        // Not started, or still running.
        Running,
        // The index is in its place.
        Built,
        // The location holds no map that could be indexed.
        NoMaps,
        Cancelled,
        // message() tells why.
        Failed,
    };

    // location: a maps folder or atlas file as the map opening names it.
    // flags: what the status entry's Cancel sets.
    AtlasIndexBuild(const os::String& location, os::StatusFlagsRef flags);
    // Cancels a run that is still going and waits for it.
    ~AtlasIndexBuild() override;

    // Valid once the run has finished (waitFor).
    Outcome outcome() const { return outcome_.load(std::memory_order_acquire); }
    const os::String& message() const { return message_; }
    // Where the index lies when it was built.
    const os::String& indexPath() const { return indexPath_; }
    // The files of the location that did not become maps of the atlas, and
    // why (valid once the run has finished).
    const std::vector<map::LeftOutMap>& leftOut() const { return leftOut_; }
    const os::StatusFlagsRef& flags() const { return flags_; }

protected:
    void run() override;

private:
    Outcome build();
    void noteUnreadable(const map::AtlasContent& content);

    os::String location_;
    os::StatusFlagsRef flags_;
    os::String message_;
    os::String indexPath_;
    std::vector<map::LeftOutMap> leftOut_;
    std::atomic<Outcome> outcome_{Outcome::Running};
};

}  // namespace program
