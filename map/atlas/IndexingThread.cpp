/*
 * Runs one indexing job at a time on a worker and reports its outcome on the main thread.
 * startIndexing() sets up the job's state before the worker starts; run() then calls job(), which
 * wraps build() so that a standard exception becomes a code and a message. The outcome is copied
 * into the callback, whose ownership passes to the queue. Back on the main thread the callback
 * tells its target and then closes the status entry, matched by job number.
 */
#include "map/atlas/IndexingThread.h"

#include <exception>
#include <utility>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/Translate.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/IndexingMessages.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"

namespace map {

namespace {

// Runs on the main thread: the splash goes once indexing has begun, as the
// status entry stands in for it.
class HideSplash final : public os::Functor {
public:
    explicit HideSplash(IndexingHost& host) : host_(host) {}
    void invoke(std::int32_t, std::intptr_t) override { host_.hideSplash(); }

private:
    IndexingHost& host_;
};

// The hold for the time of one job, released on every way out.
class AwakeForTheJob {
public:
    // A null hold is allowed and means that nothing keeps the device awake.
    explicit AwakeForTheJob(KeepAwakeHold* hold) : hold_(hold) {
        if (hold_) hold_->hold();
    }
    ~AwakeForTheJob() {
        if (hold_) hold_->release();
    }
    AwakeForTheJob(const AwakeForTheJob&) = delete;
    AwakeForTheJob& operator=(const AwakeForTheJob&) = delete;

private:
    KeepAwakeHold* hold_;
};

// A file that is already gone is fine, and a failed removal is not reported: the caller has set
// its outcome by then.
void removeIfThere(const os::String& path) {
    const os::Path file(path);
    if (os::File::exists(file)) os::File::remove(file, false);
}

}  // namespace

IndexingHost& IndexingServices::hostOrDefault() {
    static IndexingHost none;
    return host ? *host : none;
}

// --- IndexingCallback ----------------------------------------------------------

void IndexingCallback::invoke(std::int32_t, std::intptr_t) {
    // The target is told first and may start the next job from here. closeProgress() then gets the
    // old number, say 1 while the thread is at 2, and leaves the new entry alone.
    target_.indexingDone(code_, message_, cancelled_, path_, result_);
    if (thread_) thread_->closeProgress(job_);
}

// --- IndexingThread ------------------------------------------------------------

IndexingThread::IndexingThread(IndexingServices& services)
    : services_(services), queue_(std::make_unique<os::MainThreadQueue>()), flags_(os::StatusFlags::make()) {}

// The cancel comes first so that the builder can end early, as stop() waits for it. The progress
// goes last because the worker uses it until it has stopped.
IndexingThread::~IndexingThread() {
    flags_->cancel();
    flags_->markClosed();
    stop();
    progress_.reset();
}

void IndexingThread::cancel() { flags_->cancel(); }

void IndexingThread::closeProgress(std::uint32_t job) {
    if (job == job_) progress_.reset();
}

bool IndexingThread::startIndexing(std::unique_ptr<AtlasContent> context,
                                   std::unique_ptr<IndexingCallback> callback, bool keepFiles,
                                   bool deleteConflicting, bool showProgress,
                                   std::vector<os::String> deletions) {
    if (isRunning()) return false;
    context_ = std::move(context);
    callback_ = std::move(callback);
    ++job_;
    if (callback_) {
        callback_->thread_ = this;
        callback_->job_ = job_;
    }
    // Fresh flags, or a cancel of the previous job would end this one at once. The progress below
    // shares them, which is how its Cancel reaches the worker.
    flags_ = os::StatusFlags::make();
    code_ = 0;
    result_ = 0;
    keepFiles_ = keepFiles;
    deleteConflicting_ = deleteConflicting;
    deletions_ = std::move(deletions);

    // The open atlas belongs to the main thread: it lets go of an index that
    // is about to be rebuilt here, before the worker touches the file.
    const AtlasLocation& location = context_->location();
    if (!location.singleFile && os::File::exists(os::Path(location.indexPath)))
        services_.hostOrDefault().closeAtlasOpenedFrom(location.indexPath);

    // The old entry is closed before the new one is made; the assignment alone would do it the
    // other way round. Without a status entry a Progress still exists, as build() dereferences it.
    progress_.reset();
    progress_ = showProgress ? std::make_unique<os::Progress>(os::tr(u"Atlas creation"),
                                                              os::tr(u"Indexing maps..."), 0, 100, flags_)
                             : std::make_unique<os::Progress>(os::String(), os::String(), 0, 100, flags_);
    // The target hears nothing of a thread that did not start; the false result is the only sign.
    if (!start()) {
        progress_.reset();
        callback_.reset();
        return false;
    }
    return true;
}

void IndexingThread::run() {
    message_ = os::String();
    result_ = job();
    const bool cancelled = flags_->cancelled();
    lastCancelled_.store(cancelled, std::memory_order_release);
    if (!callback_) return;
    // All fields are filled in before the post, since the main thread may run and delete the
    // callback right after it.
    callback_->code_ = code_;
    callback_->message_ = message_;
    callback_->cancelled_ = cancelled;
    callback_->result_ = result_;
    callback_->path_ = context_->location().path;
    queue_->post(callback_.release());
}

std::int32_t IndexingThread::job() {
    code_ = kIndexingOk;
    AwakeForTheJob awake(services_.keepAwake);
    queue_->post(new HideSplash(services_.hostOrDefault()));
    std::int32_t result = 0;
    try {
        // A single-file atlas is its own index: nothing to remove first.
        result = build(!context_->location().singleFile);
    } catch (const std::exception& e) {
        // Nothing leaves the worker: what the builder's own exceptions do not
        // cover (memory running out) ends as an input/output error.
        code_ = kIndexingIOError;
        message_ = os::fromUtf8(e.what(), std::char_traits<char>::length(e.what()));
        result = 0;
    }
    // Cancelling overrides whatever build() reported, such as the "no maps" code for a builder
    // that returned 0 on cancel. The result is kept: a cancel that comes after 12 maps were
    // indexed gives the cancelled code with 12.
    if (flags_->cancelled()) {
        code_ = kIndexingCancelled;
        message_ = os::tr(u"Cancelled.");
    }
    return result;
}

std::int32_t IndexingThread::build(bool deleteIndex) {
    const AtlasLocation& location = context_->location();
    const os::String& indexPath = location.indexPath;
    if (deleteIndex && os::File::exists(os::Path(indexPath)) &&
        !os::File::remove(os::Path(indexPath), false)) {
        code_ = kIndexingFileNotDeleted;
        message_ = indexPath;
        return 0;
    }

    std::int32_t result = 0;
    // Handlers are tried from top to bottom, so the narrow types stand above the broad ones.
    try {
        result =
            services_.build ? services_.build(*context_, *progress_) : CreateAtlas(*context_, *progress_);
    } catch (const os::OutOfFreeSpaceIOException&) {
        code_ = kIndexingNoSpace;
        result = -1;
    } catch (const TooManyRoutingMapsException& e) {
        code_ = kIndexingTooManyRoutingMaps;
        message_ = e.messageText();
        result = -1;
    } catch (const CreateAtlasException&) {
        code_ = kIndexingNoIndex;
        message_ = indexPath;
        result = -1;
    } catch (const os::IOException& e) {
        code_ = kIndexingIOError;
        message_ = e.messageText();
        result = -1;
    } catch (const os::Exception& e) {
        code_ = kIndexingNoIndex;
        message_ = e.messageText();
        result = -1;
    }

    if (result < 0) {
        // A builder that gave up without saying why still failed: the
        // outcome must not read as success.
        if (code_ == kIndexingOk) {
            code_ = kIndexingNoIndex;
            message_ = indexPath;
        }
        // Removes what a failed build left behind. For a single-file atlas the index is the atlas
        // itself, so it must stay.
        if (deleteIndex) removeIfThere(indexPath);
        return 0;
    }
    if (result == 0) {
        code_ = kIndexingNoMaps;
        // The folder the user named; the index may lie in the content root.
        message_ = location.path;
        if (deleteIndex) removeIfThere(indexPath);
        return 0;
    }
    // Reached only with at least one map indexed. Files that could not be deleted change the
    // message but not the code or the result.
    if (!keepFiles_ && deleteConflicting_) deleteFiles(deletions_, message_);
    return result;
}

// A missing file counts as deleted. If a goes but b and c stay, the list in the message is "b, c".
void IndexingThread::deleteFiles(const std::vector<os::String>& files, os::String& message) {
    os::String failed;
    for (const os::String& file : files) {
        const os::Path path(file);
        if (!os::File::exists(path) || os::File::remove(path, false)) continue;
        if (!failed.isEmpty()) failed.appendChars(u", ");
        failed.append(file);
    }
    if (!failed.isEmpty())
        message = os::String::format(os::tr(u"Unable to delete files %ls").c_str(), failed);
}

}  // namespace map
