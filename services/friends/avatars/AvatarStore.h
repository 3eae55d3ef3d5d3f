// The pictures of users and groups: the friends service hands in the avatar
// URL of a profile or group and keeps the key it gets back; image loading
// asks for the file of a key at a pixel size.  Files are PNGs named
// "%x_%hu.png" in the avatars folder, fetched one at a time by a download
// thread, and forgotten a week after their last use ("UsageStats.bin").
//
// Avatar URLs come from the server, so only http and https URLs on the
// avatar host of the endpoint table are fetched; a body is kept only when it
// is at most kBodyLimit bytes and decodes as a PNG.
//
// Threads: every operation runs on the application thread, except
// registerAvatarUrl, which the friends managers call on the talk thread as
// profiles arrive (the URLs have a lock of their own); the download thread
// touches only its queue (under its lock) and the files.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/datetime/DateTime.h"
#include "base/files/Path.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"
#include "services/friends/service/FriendsUsers.h"
#include "services/notify/AsyncNotifier.h"

namespace net {
class EndpointTable;
}

namespace services {

class AvatarStoreListener {
public:
    virtual ~AvatarStoreListener() = default;
    virtual void onAvatarDownloaded(const os::String& avatarUrl) = 0;
};

struct AvatarDownloadRequest {
    os::String avatarUrl;
    os::String downloadUrl;
    os::String path;
};

// How a download ended.
inline constexpr std::int32_t kAvatarDownloaded = 0;
inline constexpr std::int32_t kAvatarFailed = 1;
inline constexpr std::int32_t kAvatarCancelled = 2;

// Who hears the download thread's results, on the application thread.
class AvatarDownloadSink {
public:
    virtual ~AvatarDownloadSink() = default;
    virtual void onDownloadEnded(const AvatarDownloadRequest& request, std::int32_t status) = 0;
};

class AvatarDownloader final : public os::Thread {
public:
    // The body of one download is written to temporaryPath first.
    AvatarDownloader(AvatarDownloadSink& sink, const os::Path& temporaryPath);
    ~AvatarDownloader() override;

    // False when a queued request has the same download URL (nothing queued).
    bool enqueue(const AvatarDownloadRequest& request);
    // Empties the queue and gives what it held.
    std::deque<AvatarDownloadRequest> takeQueue();
    bool running() { return isRunActive(); }
    AsyncNotifier& notifier() { return notifier_; }

    // Fetches one request's download URL into its path; a status above.
    // Also the fuzzers' way into the body check (through acceptBody).
    std::int32_t fetch(const AvatarDownloadRequest& request);

protected:
    void run() override;

private:
    AsyncNotifier notifier_;
    os::Mutex lock_;
    std::deque<AvatarDownloadRequest> queue_;
    os::Path temporaryPath_;
};

// Whether a downloaded body may be kept as an avatar: at most the limit and a
// PNG the bounds-checked reader decodes to a picture with pixels.
inline constexpr std::uint32_t kAvatarBodyLimit = 1024 * 1024;
bool isAcceptableAvatarBody(const std::uint8_t* data, std::size_t size);

// The usage table: {pixel size, avatar key} packed as the file packs them
// (low 32 bits the size, high 32 bits the key) to the last use in seconds
// since 1970 (UTC).
using AvatarUsageTable = std::map<std::uint64_t, std::uint32_t>;
inline std::uint64_t avatarUsageKey(std::uint32_t key, std::uint16_t size) {
    return (static_cast<std::uint64_t>(key) << 32) | size;
}
// The payload of "UsageStats.bin" (inside its CRC frame) into the table;
// what a short or foreign payload leaves is kept.
void readAvatarUsage(const std::uint8_t* payload, std::size_t size, AvatarUsageTable& table);

struct AvatarStoreParts {
    // The "Avatars" folder; empty: the content root's.
    os::Path folder;
    // Where avatar URLs may point; null: the process's table.
    const net::EndpointTable* endpoints = nullptr;
    // The width of the skin image "np_avatar_no_online.png"; empty: the
    // skin image cache's.
    std::function<std::int32_t()> baseWidth;
    // Asks for the map to be drawn again; empty: the application's screen update.
    std::function<void()> redrawMap;
    // UTC now; empty: the system clock.
    std::function<os::DateTime()> clock;
};

class AvatarStore final : public AvatarUrlRegistry, public AvatarDownloadSink {
public:
    static constexpr std::uint32_t kWeekSeconds = 604800;
    static constexpr std::uint32_t kRetrySeconds = 300;

    // Reads the usage file and deletes what was not used for a week.
    explicit AvatarStore(AvatarStoreParts parts = {});
    // Saves the usage file, then stops the download thread.
    ~AvatarStore() override;
    AvatarStore(const AvatarStore&) = delete;
    AvatarStore& operator=(const AvatarStore&) = delete;

    void loadUsage();
    void saveUsage();
    void cleanup(std::uint32_t maxAgeSeconds);
    std::uint32_t registerAvatarUrl(const os::String& url) override;
    // Class 0 small, 1 normal, 2 large.
    std::uint16_t avatarPixelSize(std::int32_t sizeClass);
    // The file when it is ready; else empty, and a download is started when
    // one is due.
    os::String avatarPath(std::uint32_t key, std::uint16_t pixelSize);
    void reportBadAvatar(std::uint32_t key, std::uint16_t pixelSize);
    // Stops the thread and drops the queue; dropped requests may start again.
    void cancelDownloads();
    void addListener(AvatarStoreListener* listener) { notifier_.addListener(listener); }
    void removeListener(AvatarStoreListener* listener) { notifier_.removeListener(listener); }

    // The file of a key at a size, ready or not.
    os::Path filePath(std::uint32_t key, std::uint16_t pixelSize) const;
    // Whether the URL may be fetched: http or https on the avatar endpoint.
    bool isAllowedUrl(const os::String& url) const;
    const AvatarUsageTable& usage() const { return usage_; }
    // 1 queued or running, 0 ended, -1 never requested in this run.
    std::int32_t markOf(const os::Path& path) const;
    AvatarDownloader& downloader() { return *downloader_; }

private:
    void onDownloadEnded(const AvatarDownloadRequest& request, std::int32_t status) override;
    void startDownload(std::uint32_t key, std::uint16_t pixelSize);
    std::uint32_t now() const;

    AvatarStoreParts parts_;
    AsyncNotifier notifier_;
    AvatarUsageTable usage_;
    os::Mutex urlsLock_;
    std::unordered_map<std::uint32_t, os::String> urls_;
    std::map<std::u16string, std::uint8_t> marks_;
    std::unique_ptr<AvatarDownloader> downloader_;
};

}  // namespace services
