/*
 * Keeps avatar pictures as PNG files in one folder and fetches the absent ones on a background
 * thread. A URL is registered for a key; asking for the path of that key at a pixel size either
 * gives the file or queues a download. The thread writes the body to a temporary file, checks it,
 * moves it into place and posts the outcome back, which clears the file's mark and asks for a
 * redraw, so that the next query finds the file. Marks stop a second download of a file under way,
 * while the usage table of last-use times drives the retry pause and the weekly cleanup, and is
 * saved when the store is destroyed.
 */
#include "services/friends/avatars/AvatarStore.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/core/Application.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CrcFile.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/threads/Event.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/imagecache/ImageCache.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/NamedImages.h"
#include "net/http/HttpConnection.h"
#include "net/http/HttpResponse.h"
#include "net/requests/DownloadConnectionFactory.h"
#include "net/requests/EndpointTable.h"
#include "net/requests/WebServiceRequest.h"
#include "net/uri/Uri.h"
#include "ui/core/Toolkit.h"

namespace services {

namespace {

constexpr std::uint32_t kPiece = 4096;
// Serves both as the idle poll of the download thread and as its pause after a failure.
constexpr std::int32_t kIdleWaitMs = 1000;
constexpr std::uint8_t kSignature[3] = {0x41, 0x43, 0x31};

// One avatar over HTTP into the temporary file; the body is checked before
// it may take the destination's name.
class AvatarFetch final : public net::UserAgentServiceRequest {
public:
    AvatarFetch(const AvatarDownloadRequest& request, const os::Path& temporary)
        : UserAgentServiceRequest(request.downloadUrl, 0, request.downloadUrl, nullptr, 0),
          destination_(request.path),
          temporary_(temporary) {}

    // The stop event must be stored before execute, since handleResponse reads it through stop_. A
    // stop outranks the result: a file that was moved into place just before it still counts as
    // cancelled, and a later avatarPath call simply finds it.
    std::int32_t run(os::Event& stop) {
        stop_ = &stop;
        const std::int32_t result = execute(&stop);
        if (cancelled_ || stop.isSet()) return kAvatarCancelled;
        return result == kSucceeded ? kAvatarDownloaded : kAvatarFailed;
    }

    bool prepareRequest(net::HttpRequest& request) override {
        // One byte past the limit tells an oversized body from one that fits.
        request.setBodyLimit(kAvatarBodyLimit + 1ull);
        return true;
    }

    // The body goes to the temporary file and to memory at once, so the check can decode it
    // without reading the file back. Every failure after the status check, an exception included,
    // ends at the one test below that removes the temporary file.
    bool handleResponse(net::HttpResponse& response) override {
        if (response.status() != 200) return false;
        std::vector<std::uint8_t> body;
        bool fits = true;
        try {
            auto* file = new os::FileOutputStream(temporary_.text(), true);
            os::BufferedOutputStream out(file, kPiece);
            std::uint8_t piece[kPiece];
            while (!response.atEnd()) {
                // Looked at before each piece of up to 4096 bytes, so a stop doesn't have to wait
                // for the whole body.
                if (stop_->isSet()) {
                    cancelled_ = true;
                    break;
                }
                const std::uint32_t count = response.read(piece, sizeof piece);
                if (count == 0) break;
                // Checked before the piece is added, so the copy in memory never exceeds the
                // limit. A body of exactly 1048576 bytes passes; one byte more ends the loop.
                if (body.size() + count > kAvatarBodyLimit) {
                    fits = false;
                    break;
                }
                body.insert(body.end(), piece, piece + count);
                out.write(piece, count);
            }
            // The buffer has to be flushed before the file under it is closed, and the file closed
            // before it is renamed below.
            out.flush();
            file->close();
        } catch (const os::Exception&) {
            fits = false;
        }
        // The order matters: replace runs only if all the earlier tests pass, so an existing
        // avatar is never overwritten by a partial or undecodable body. An empty body fails the
        // acceptance check.
        if (cancelled_ || !fits || !isAcceptableAvatarBody(body.data(), body.size()) ||
            !os::File::replace(temporary_, destination_)) {
            os::File::remove(temporary_, false);
            return false;
        }
        return true;
    }

    net::ConnectionFactory& connectionFactory() override { return factory_; }

private:
    net::DownloadConnectionFactory factory_;
    os::Path destination_;
    os::Path temporary_;
    os::Event* stop_ = nullptr;
    bool cancelled_ = false;
};

// Carries the end of a download from the download thread to the sink. It owns a copy of the
// request because the thread's own one is gone by the next turn of its loop.
class DownloadEndedEvent final : public ListenerEvent<AvatarDownloadSink> {
public:
    DownloadEndedEvent(AvatarDownloadRequest request, std::int32_t status)
        : request_(std::move(request)), status_(status) {}

protected:
    void deliver(AvatarDownloadSink& sink) override { sink.onDownloadEnded(request_, status_); }

private:
    AvatarDownloadRequest request_;
    std::int32_t status_;
};

// Tells listeners the avatar's registered URL, not the download URL with the size added.
class DownloadedEvent final : public ListenerEvent<AvatarStoreListener> {
public:
    explicit DownloadedEvent(os::String url) : url_(std::move(url)) {}

protected:
    void deliver(AvatarStoreListener& listener) override { listener.onAvatarDownloaded(url_); }

private:
    os::String url_;
};

os::String ascii(const std::string& text) { return os::fromUtf8(text.data(), text.size()); }

std::u16string keyOfPath(const os::Path& path) { return std::u16string(path.c_str(), path.length()); }

// Little-endian, whatever the machine. Each byte is widened before the shift; as a plain int, a
// top byte of 0x80 or more would be shifted into the sign bit.
std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The counterpart of readU32, lowest byte first: 0x01020304 is written as 04 03 02 01.
void writeU32(os::OutputStream& out, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    out.write(bytes, 4);
}

// Gives 0 while there is no image cache, and every pixel size computed from it is then 0 as well.
std::int32_t skinBaseWidth() {
    graphics::ImageCache* cache = ui::Toolkit::imageCache();
    return cache != nullptr ? cache->imageSize(graphics::img::kNpAvatarNoOnline).x : 0;
}

}  // namespace

// --- body and usage file ------------------------------------------------------

bool isAcceptableAvatarBody(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > kAvatarBodyLimit) return false;
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    std::unique_ptr<graphics::Surface> picture(graphics::PngFile::read(stream, nullptr, 1, graphics::Argb32));
    return picture && picture->pixels && picture->width > 0 && picture->height > 0;
}

void readAvatarUsage(const std::uint8_t* payload, std::size_t size, AvatarUsageTable& table) {
    // The size is tested first, so a null payload of size 0 is never read. The header is the 3
    // signature bytes and a 4-byte count, which puts the first entry at offset 7.
    if (size < 3 + 4 || payload[0] != kSignature[0] || payload[1] != kSignature[1] ||
        payload[2] != kSignature[2])
        return;
    const auto count = static_cast<std::int32_t>(readU32(payload + 3));
    std::size_t at = 7;
    // The count is only an upper bound; the size decides what can be read. With a count of 2 and
    // 30 bytes, the entry at 7 is read, but the one at 19 would end at 31 and is left out. A count
    // above the signed range turns negative and reads nothing.
    for (std::int32_t i = 0; i < count && at + 12 <= size; ++i, at += 12) {
        const std::uint64_t key = static_cast<std::uint64_t>(readU32(payload + at)) |
                                  static_cast<std::uint64_t>(readU32(payload + at + 4)) << 32;
        table[key] = readU32(payload + at + 8);
    }
}

// --- download thread ----------------------------------------------------------

AvatarDownloader::AvatarDownloader(AvatarDownloadSink& sink, const os::Path& temporaryPath)
    : temporaryPath_(temporaryPath) {
    notifier_.addListener(&sink);
}

AvatarDownloader::~AvatarDownloader() { stop(); }

// Compares download URLs, which include the pixel size, so one avatar may be queued at two sizes.
// A request already being fetched has left the queue and isn't seen here; the store's mark of 1
// covers that case.
bool AvatarDownloader::enqueue(const AvatarDownloadRequest& request) {
    os::MutexLock lock(lock_);
    for (const AvatarDownloadRequest& queued : queue_)
        if (queued.downloadUrl.equals(request.downloadUrl)) return false;
    queue_.push_back(request);
    return true;
}

// Swapping empties the queue and hands over its contents under a single lock, so no request can be
// both taken here and popped by the thread.
std::deque<AvatarDownloadRequest> AvatarDownloader::takeQueue() {
    os::MutexLock lock(lock_);
    std::deque<AvatarDownloadRequest> taken;
    taken.swap(queue_);
    return taken;
}

std::int32_t AvatarDownloader::fetch(const AvatarDownloadRequest& request) {
    AvatarFetch fetch(request, temporaryPath_);
    return fetch.run(stopEvent());
}

// Takes requests oldest first until a stop is asked for. The lock covers only the pop, never the
// fetch, so enqueue doesn't block the caller for the length of a download.
void AvatarDownloader::run() {
    while (!isStopRequested()) {
        AvatarDownloadRequest request;
        bool have = false;
        {
            os::MutexLock lock(lock_);
            if (!queue_.empty()) {
                request = queue_.front();
                queue_.pop_front();
                have = true;
            }
        }
        if (!have) {
            // Enqueue doesn't wake the thread, so a new request may wait up to a second here.
            // Waiting on the stop event rather than sleeping lets a stop end the pause early.
            stopEvent().wait(kIdleWaitMs);
            continue;
        }
        const std::int32_t status = fetch(request);
        // Posted before the cancelled case leaves the loop: the event is what resets the mark of
        // the request that was under way, which is no longer in the queue for cancelDownloads to
        // find.
        notifier_.post(new DownloadEndedEvent(request, status));
        if (status == kAvatarCancelled) break;
        if (status == kAvatarFailed) stopEvent().wait(kIdleWaitMs);
    }
}

// --- store --------------------------------------------------------------------

AvatarStore::AvatarStore(AvatarStoreParts parts) : parts_(std::move(parts)) {
    if (parts_.folder.isEmpty()) parts_.folder = app::ContentFolders::avatarsFolder();
    if (parts_.endpoints == nullptr) parts_.endpoints = &net::EndpointTable::process();
    if (!parts_.baseWidth) parts_.baseWidth = skinBaseWidth;
    if (!parts_.redrawMap)
        parts_.redrawMap = [] { app::Application::requestUpdateOf(app::Application::instance()); };
    if (!parts_.clock)
        parts_.clock = [] {
            return os::DateTime::fromUnixTime(static_cast<std::uint32_t>(std::time(nullptr)));
        };
    downloader_ =
        std::make_unique<AvatarDownloader>(*this, parts_.folder.join(os::String(u"avatar.unfinished")));
    // Must come before the cleanup, which deletes every avatar file that has no usage entry. With
    // the table still empty it would clear them all.
    loadUsage();
    cleanup(kWeekSeconds);
}

// An I/O failure while saving is swallowed, because an exception leaving a destructor would end
// the program.
AvatarStore::~AvatarStore() {
    try {
        saveUsage();
    } catch (const os::IOException&) {
        // The table is lost; the files are downloaded again when asked for.
    }
    downloader_.reset();
}

std::uint32_t AvatarStore::now() const { return parts_.clock().toUnixTime(); }

// The name doubles as the record of key and size that cleanup parses back: key 0xabc at 64 pixels
// is abc_64.png. The longest name, 8 hex digits and 5 decimal ones, fits the buffer easily.
os::Path AvatarStore::filePath(std::uint32_t key, std::uint16_t pixelSize) const {
    char name[32];
    std::snprintf(name, sizeof name, "%x_%hu.png", key, pixelSize);
    return parts_.folder.join(ascii(name));
}

std::int32_t AvatarStore::markOf(const os::Path& path) const {
    const auto found = marks_.find(keyOfPath(path));
    return found == marks_.end() ? -1 : found->second;
}

// Hosts are compared whole and without regard to case, so neither a subdomain nor a longer name
// that merely contains the avatar host matches. An empty endpoint host allows nothing, and a URL
// that can't be parsed counts as refused.
bool AvatarStore::isAllowedUrl(const os::String& url) const {
    const std::int32_t scheme = net::URI::findScheme(url);
    if (scheme != net::kSchemeHttp && scheme != net::kSchemeHttps) return false;
    const net::Endpoint& avatars = parts_.endpoints->endpoint(net::Service::Avatars);
    try {
        const net::URI target(url);
        std::string host = os::toUtf8String(target.host()), allowed = os::toUtf8String(avatars.host);
        for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : allowed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The port must be the endpoint's, or left to the scheme.
        const bool port = target.port() == avatars.port || target.hasDefaultPort();
        return target.isValid() && !allowed.empty() && host == allowed && port;
    } catch (const os::Exception&) {
        return false;
    }
}

// The key is derived from the URL, so registering the same URL again gives the same key and
// rewrites the same entry. The lock is needed because this is called from another thread than the
// lookup in startDownload.
std::uint32_t AvatarStore::registerAvatarUrl(const os::String& url) {
    const std::uint32_t key = avatarKeyOfUrl(url);
    os::MutexLock held(urlsLock_);
    urls_[key] = url;
    return key;
}

// Two thirds, the whole or four thirds of the base width, in integers: 48 gives 32, 48 and 64, and
// 50 gives 33, 50 and 66. A class other than 0 or 2 counts as normal.
std::uint16_t AvatarStore::avatarPixelSize(std::int32_t sizeClass) {
    const std::int32_t w = parts_.baseWidth();
    if (sizeClass == 0) return static_cast<std::uint16_t>(w * 2 / 3);
    if (sizeClass == 2) return static_cast<std::uint16_t>((w * 4 / 3) & 0xFFFF);
    return static_cast<std::uint16_t>(w);
}

// A query with side effects: it renews the last use of a file that is ready, which keeps it from
// the weekly cleanup, or starts a download. While a download is marked as running, the path is
// withheld even if an older file exists, since that file may be replaced at any moment.
os::String AvatarStore::avatarPath(std::uint32_t key, std::uint16_t pixelSize) {
    const os::Path path = filePath(key, pixelSize);
    const bool exists = os::File::isFile(path);
    const std::int32_t mark = markOf(path);
    if (exists && mark != 1) usage_[avatarUsageKey(key, pixelSize)] = now();
    if (mark == 1) return os::String();
    if (exists) return path.text();
    startDownload(key, pixelSize);
    return os::String();
}

void AvatarStore::startDownload(std::uint32_t key, std::uint16_t pixelSize) {
    os::String source;
    {
        // The URL is copied out so that the lock isn't held during the file and queue work below.
        // A key without a registered URL ends here quietly.
        os::MutexLock held(urlsLock_);
        const auto url = urls_.find(key);
        if (url == urls_.end()) return;
        source = url->second;
    }
    const os::Path path = filePath(key, pixelSize);
    const auto used = usage_.find(avatarUsageKey(key, pixelSize));
    // The pause applies only to a file that was requested in this run and also has a usage entry.
    // Last used 100 seconds ago, it must wait until 300 have passed. The first comparison catches
    // a clock set back, where the unsigned subtraction would wrap to a huge age.
    if (markOf(path) >= 0 && used != usage_.end()) {
        const std::uint32_t at = now();
        if (used->second > at || at - used->second < kRetrySeconds) return;
    }
    // The server's URL decides where the program connects: only the avatar host.
    if (!isAllowedUrl(source)) return;
    char query[40];
    // For 64 pixels this adds &size=64&format=png, which continues a query string rather than
    // opening one. It also makes the download URLs of two sizes differ for the duplicate check in
    // enqueue.
    std::snprintf(query, sizeof query, "&size=%u&format=png", static_cast<unsigned>(pixelSize));
    const AvatarDownloadRequest request{source, source.concat(ascii(query)), path.text()};
    if (!os::File::isDirectory(parts_.folder)) os::File::createDirectory(parts_.folder, true);
    if (!downloader_->enqueue(request)) return;
    // Set only after the request was accepted. The thread can't overtake this line with its
    // result, because the end of a download is delivered on the application thread, which is busy
    // here.
    marks_[keyOfPath(path)] = 1;
    if (!downloader_->running()) downloader_->start();
}

// For a file that turned out not to decode. While a download is running the file is left alone, as
// a new one is on its way. Otherwise it is deleted first, so that avatarPath can't offer it again
// even if startDownload declines to fetch.
void AvatarStore::reportBadAvatar(std::uint32_t key, std::uint16_t pixelSize) {
    const os::Path path = filePath(key, pixelSize);
    if (markOf(path) == 1) return;
    os::File::remove(path, false);
    startDownload(key, pixelSize);
}

void AvatarStore::cancelDownloads() {
    // The thread is stopped before the queue is taken, so it can't pop another request in between.
    downloader_->stop();
    // Dropped requests post nothing: their marks are cleared here, or those
    // avatars would never be fetched again in this run.
    for (const AvatarDownloadRequest& dropped : downloader_->takeQueue())
        marks_[keyOfPath(os::Path(dropped.path))] = 0;
}

// The mark is cleared whatever the outcome, which makes the file available or lets it be requested
// again. Listeners hear only of success, but the redraw is asked for in each case.
void AvatarStore::onDownloadEnded(const AvatarDownloadRequest& request, std::int32_t status) {
    marks_[keyOfPath(os::Path(request.path))] = 0;
    if (status == kAvatarDownloaded) notifier_.post(new DownloadedEvent(request.avatarUrl));
    parts_.redrawMap();
}

void AvatarStore::cleanup(std::uint32_t maxAgeSeconds) {
    std::vector<os::Path> doomed;
    os::RefPtr<os::DirectoryIterator> files =
        os::DirectoryIterator::openIn(parts_.folder, os::String(u"*.png"), false);
    if (!files) return;
    const std::uint32_t at = now();
    for (os::Path entry = files->next(); !entry.isEmpty(); entry = files->next()) {
        // Names that don't parse as key and size are skipped, so other PNG files in the folder are
        // left alone.
        if (!files->isFile()) continue;
        const std::string stem = os::toUtf8String(os::Path(entry.fileName()).withoutExtension());
        unsigned key = 0;
        unsigned short size = 0;
        if (std::sscanf(stem.c_str(), "%x_%hu", &key, &size) != 2) continue;
        const auto used = usage_.find(avatarUsageKey(key, size));
        // A file without an entry has no known last use and goes at once. One with an entry goes
        // when its age reaches the limit, together with the entry; a last use that lies in the
        // future keeps the file.
        if (used == usage_.end()) {
            doomed.push_back(entry);
        } else if (at >= used->second && at - used->second >= maxAgeSeconds) {
            usage_.erase(used);
            doomed.push_back(entry);
        }
    }
    // Deletion waits until the listing is finished and its iterator released, so the folder
    // doesn't change while it is being walked.
    files = nullptr;
    for (const os::Path& path : doomed) os::File::remove(path, false);
}

// Starts from an empty table, and an absent, untagged or short file simply leaves it empty.
void AvatarStore::loadUsage() {
    usage_.clear();
    const os::Path file = parts_.folder.join(os::String(u"UsageStats.bin"));
    std::unique_ptr<os::CrcFileSource> source(os::CrcFileSource::open(file.text()));
    if (!source || !source->hasTag()) return;
    try {
        std::unique_ptr<os::InputStream> in(source->openStream(0, 0));
        if (!in) return;
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(source->size()));
        if (!payload.empty() &&
            in->read(payload.data(), static_cast<std::uint32_t>(payload.size())) != payload.size())
            return;
        readAvatarUsage(payload.data(), payload.size(), usage_);
    } catch (const os::IOException&) {
        // What was read stays.
    }
}

// Writes a complete new file beside the old one and swaps it in, so an interrupted save leaves the
// previous table in place. The layout is the one readAvatarUsage expects, 7 bytes and 12 per
// entry: two entries make a payload of 31 bytes.
void AvatarStore::saveUsage() {
    const os::Path file = parts_.folder.join(os::String(u"UsageStats.bin"));
    const os::Path temporary = parts_.folder.join(os::String(u"UsageStats.tmp"));
    const os::Path backup = parts_.folder.join(os::String(u"UsageStats.bin.tmp"));
    os::File::remove(temporary, false);
    {
        auto* raw = new os::FileOutputStream(temporary.text(), true);
        os::COutputStreamCRC32 out(new os::BufferedOutputStream(raw, kPiece));
        out.write(kSignature, sizeof kSignature);
        writeU32(out, static_cast<std::uint32_t>(usage_.size()));
        for (const auto& [key, seconds] : usage_) {
            // The low half of the key, the pixel size, goes first and then the avatar key, in the
            // order the reader joins them.
            writeU32(out, static_cast<std::uint32_t>(key));
            writeU32(out, static_cast<std::uint32_t>(key >> 32));
            writeU32(out, seconds);
        }
        // The stream must be closed before the file is copied over the old one; until then
        // buffered bytes may not have reached it.
        out.close();
    }
    os::File::remove(backup, false);
    // The backup is taken from the current file before the swap. If the swap fails, the backup is
    // moved back over the file; if it succeeds, the backup is dropped.
    os::File::copyEx(file, backup, nullptr, nullptr);
    if (os::File::replace(temporary, file)) {
        os::File::remove(backup, false);
    } else {
        os::File::remove(temporary, false);
        os::File::replace(backup, file);
    }
}

}  // namespace services
