// Building an atlas index on a worker thread while the screen shows a status
// entry with Cancel.  The outcome (an IndexingCode, its text and the number
// of maps indexed) comes back to the main thread through the thread's own
// queue, as a callback that calls the completion target there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/system/Functor.h"
#include "base/text/String.h"
#include "base/threads/MainThreadQueue.h"
#include "base/threads/Progress.h"
#include "base/threads/StatusFlags.h"
#include "base/threads/Thread.h"

namespace os {
class ProgressBase;
}

namespace map {

class AtlasContent;
class AtlasLocation;

// Keeps the device awake while held; the program hands in the power
// monitor's.  Both calls come from the indexing thread.
class KeepAwakeHold {
public:
    virtual ~KeepAwakeHold() = default;
    virtual void hold() = 0;
    virtual void release() = 0;
};

// What indexing needs of the program around it.  Main thread only.  The
// defaults stand for a program without a map window.
class IndexingHost {
public:
    virtual ~IndexingHost() = default;
    virtual void hideSplash() {}
    virtual bool isMapOpen() { return false; }
    // Closes the open atlas, and redraws the map, when it was opened from
    // the index file at indexPath.
    virtual void closeAtlasOpenedFrom(const os::String& indexPath) { static_cast<void>(indexPath); }
    // Closes whatever atlas is open.
    virtual void closeAtlas() {}
    virtual void openMapsAt(const os::String& path) { static_cast<void>(path); }
    // Posts an application command.
    virtual void postCommand(std::int32_t command) { static_cast<void>(command); }
};

// What builds the index: CreateAtlas unless a test brings its own.  Returns
// the number of maps indexed, 0 when none was found or it was cancelled,
// below 0 when it failed; may throw what CreateAtlas throws.
using AtlasBuilder = std::function<std::int32_t(const AtlasContent&, os::ProgressBase&)>;

// The collaborators of one indexing service; empty members take the
// program's defaults (no host, no keep-awake, CreateAtlas).
struct IndexingServices {
    IndexingHost* host = nullptr;
    KeepAwakeHold* keepAwake = nullptr;
    AtlasBuilder build;
    // Describes the maps of the folder; AtlasContent over the location with
    // the chosen and skipped parts unless a test brings its own.
    std::function<std::unique_ptr<AtlasContent>(const AtlasLocation&, const std::vector<os::String>& chosen,
                                                const std::vector<os::String>& skipped)>
        makeContent;
    // Asked on the main thread, with the conflict report, before maps are
    // deleted; without one, or on No, they stay.
    std::function<bool(const os::String& report)> askDelete;

    IndexingHost& hostOrDefault();
};

// The receiver of an indexing outcome, on the main thread.
class IndexingCompletion {
public:
    virtual ~IndexingCompletion() = default;
    virtual void indexingDone(std::int32_t code, const os::String& message, bool cancelled,
                              const os::String& path, std::int32_t result) = 0;
};

class IndexingThread;

// Carries the outcome from the thread to the target; run on the main thread
// by the thread's queue, which then deletes it.
class IndexingCallback final : public os::Functor {
public:
    explicit IndexingCallback(IndexingCompletion& target) : target_(target) {}
    void invoke(std::int32_t messageId, std::intptr_t flag) override;

private:
    friend class IndexingThread;
    IndexingCompletion& target_;
    IndexingThread* thread_ = nullptr;
    // The job it reports on: a late callback must not close the status
    // entry of a job started after it.
    std::uint32_t job_ = 0;
    std::int32_t code_ = 0;
    os::String message_;
    bool cancelled_ = false;
    std::int32_t result_ = 0;
    os::String path_;
};

class IndexingThread final : public os::Thread {
public:
    explicit IndexingThread(IndexingServices& services);
    // Cancels a running job, closes its status entry and waits for it
    // without limit.
    ~IndexingThread() override;

    // Main thread.  False, with the context dropped, while a job runs or
    // when the thread does not start.  keepFiles: no map file is deleted
    // after the build; deleteConflicting: the files named in deletions go
    // once the build succeeded.  showProgress: a status entry "Indexing
    // maps..." with Cancel.
    bool startIndexing(std::unique_ptr<AtlasContent> context, std::unique_ptr<IndexingCallback> callback,
                       bool keepFiles, bool deleteConflicting, bool showProgress,
                       std::vector<os::String> deletions = {});
    bool isRunning() { return isRunActive(); }
    // Asks the builder to stop (the status entry's Cancel does the same).
    void cancel();
    // Whether the last job of any thread ended cancelled.
    static bool lastIndexingCancelled() { return lastCancelled_.load(std::memory_order_acquire); }

    // Valid once the job has ended.
    std::int32_t code() const { return code_; }
    const os::String& message() const { return message_; }
    std::int32_t result() const { return result_; }

    // Removes the files; the names of those that stay, ", " between them,
    // in the message "Unable to delete files %ls" (untouched when all went).
    static void deleteFiles(const std::vector<os::String>& files, os::String& message);

    // Ends the status entry of the job (the callback does, on the main
    // thread) unless another job has started since.
    void closeProgress(std::uint32_t job);

protected:
    void run() override;

private:
    std::int32_t job();
    std::int32_t build(bool deleteIndex);

    IndexingServices& services_;
    std::unique_ptr<os::MainThreadQueue> queue_;
    std::unique_ptr<IndexingCallback> callback_;
    std::unique_ptr<AtlasContent> context_;
    std::unique_ptr<os::Progress> progress_;
    os::StatusFlagsRef flags_;
    std::vector<os::String> deletions_;
    std::int32_t code_ = 0;
    std::int32_t result_ = 0;
    os::String message_;
    bool keepFiles_ = false;
    bool deleteConflicting_ = false;
    std::uint32_t job_ = 0;

    static inline std::atomic<bool> lastCancelled_{false};
};

}  // namespace map
