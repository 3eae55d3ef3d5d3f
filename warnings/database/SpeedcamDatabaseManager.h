// The speed-camera files of the "Speedcams" folders and their updates.  At
// start every "*.ysc" file is opened, keeping only the newest copy of each
// name, and the newest valid "index.ind" is chosen.  Asked to, the manager
// fetches the index from the server, compares the files it lists for the
// maps of the open atlas with those it holds, downloads the newer ones one
// at a time with growing pauses after failures, installs them, and deletes
// the files that no longer belong to the atlas.  Warning queries run over
// every loaded database.
//
// Everything but the downloads runs on the application thread: the
// requests post their end to the application, whose message loop hands it
// back to onMessage.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "warnings/database/SpeedcamRecords.h"

namespace net {
class FileDownloadRequest;
}

namespace warnings {

class SpeedcamDatabase;
struct CoveragePolygon;

// The identification of a map that its speed-camera files carry.
struct SpeedcamMapKey {
    os::String code;
    std::uint32_t number1 = 0;
    std::uint32_t number2 = 0;
};

// What the manager asks of the program around it: the maps of the open
// atlas, and where a download runs.
class SpeedcamHost {
public:
    virtual ~SpeedcamHost() = default;
    // The maps of the open atlas; false when no atlas is open.
    virtual bool atlasMaps(std::vector<SpeedcamMapKey>& maps) = 0;
    // A download of url into folder that waits delayMs before it asks; the
    // caller starts it.
    virtual std::unique_ptr<net::FileDownloadRequest> createDownload(const os::Path& folder,
                                                                     const os::String& url,
                                                                     std::uint32_t delayMs);
};

class SpeedcamDatabaseManager final : public SpeedcamRecords {
public:
    static constexpr std::uint32_t kRetryStepMs = 5000;
    static constexpr std::uint32_t kMaxRetryDelayMs = 300000;

    // Registers its two messages with the application and scans the
    // folders.  The host stays the caller's.
    explicit SpeedcamDatabaseManager(SpeedcamHost& host);
    // Stops a running download first.
    ~SpeedcamDatabaseManager() override;
    SpeedcamDatabaseManager(const SpeedcamDatabaseManager&) = delete;
    SpeedcamDatabaseManager& operator=(const SpeedcamDatabaseManager&) = delete;

    // Every record of every loaded database whose coverage meets rect.
    void queryRect(const os::Rect& rect, std::vector<WarnRecord>& out) override;
    // The newest date among the loaded databases; 0 without one.
    std::uint32_t newestDataDate() const override;
    // requestIndex.
    void checkUpdates() override { requestIndex(); }

    // Queues the server's index when "UpdateSpeedcams" is on.
    void requestIndex();
    // The ends of the downloads; other ids are ignored.
    void onMessage(std::int32_t id);
    // The open atlas changed: rescans, unless an index download is pending
    // (whose end rescans).
    void onAtlasChanged();
    // Reloads the folders and applies the chosen index.
    void rescan();

    // The download base: the "speedcams" server's "/speedcams/v5/".
    static os::String baseAddress();
    // Whether rect meets a database of these bounds (inclusive) and coverage
    // areas: with no areas, any overlap of the bounds does; otherwise rect
    // must reach into an area's outer ring without lying wholly inside one
    // of its inner rings.
    static bool coverageMeets(const os::Rect& bounds, const std::vector<CoveragePolygon>& areas,
                              const os::Rect& rect);

    // --- What the program and the tests look at ----------------------------

    // The loaded files in load order.
    std::vector<os::Path> loadedFiles() const;
    // Empty when none is chosen.
    const os::Path& indexPath() const { return indexPath_; }
    // The queued file names, the running one first.
    std::vector<os::String> queuedNames() const;
    bool isDownloading() const { return download_ != nullptr; }
    std::uint32_t retryDelay() const { return retryDelayMs_; }
    std::int32_t fileMessage() const { return fileMessage_; }
    std::int32_t indexMessage() const { return indexMessage_; }

private:
    struct FileEntry {
        os::Path path;
        std::unique_ptr<SpeedcamDatabase> database;
    };
    struct DownloadItem {
        os::String url;
        os::String name;
        std::int32_t message = 0;
    };
    class MessageHandler final : public os::Functor {
    public:
        explicit MessageHandler(SpeedcamDatabaseManager& owner) : owner_(owner) {}
        void invoke(std::int32_t messageId, std::intptr_t) override { owner_.onMessage(messageId); }

    private:
        SpeedcamDatabaseManager& owner_;
    };

    void removeObsoleteFiles();
    void unloadAll();
    void applyIndex();
    void pruneFiles(const std::vector<os::String>& keep);
    void enqueueDownload(const os::String& url, const os::String& name);
    void scheduleNext(bool retry);
    void stopDownload();
    void onFileDownloaded();
    void onIndexDownloaded();
    bool install(const os::Path& downloaded, const os::String& name);
    os::Path chooseTargetFolder(std::uint64_t size) const;
    FileEntry* loadedNamed(const os::String& name);
    void unload(const FileEntry* entry, bool deleteFile);
    void announce();

    SpeedcamHost& host_;
    MessageHandler handler_;
    std::vector<std::unique_ptr<FileEntry>> files_;
    os::Path indexPath_;
    std::deque<DownloadItem> queue_;
    std::int32_t fileMessage_ = 0;
    std::int32_t indexMessage_ = 0;
    std::unique_ptr<net::FileDownloadRequest> download_;
    // Where the running download writes.
    os::Path downloadFolder_;
    std::uint32_t retryDelayMs_ = 0;
    // Requests dropped before their end was handled: their messages still
    // arrive, ahead of any later request's, and are passed over.
    std::uint32_t abandoned_ = 0;
};

}  // namespace warnings
