/*
 * Fetches one voice pack archive and turns it into a folder under the download folder. The factory
 * checks the registry entry against its list line before starting a worker; on that worker the
 * response is written to a zip file, its size compared with the list's, and the folder put in
 * place by renames. Progress, error text and result pass between the worker and its callers under
 * one mutex, while two atomics tell how the run ended. A stop is looked for while the body arrives
 * and just before installation, not during the renames.
 */
#include "voice/packs/VoicePackInstaller.h"

#include <algorithm>

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/Mutex.h"
#include "net/http/HttpConnection.h"
#include "net/http/HttpResponse.h"
#include "net/uri/Uri.h"
#include "voice/packs/VoicePackIdentity.h"
#include "voice/packs/VoicePackList.h"
#include "voice/packs/VoicePackRegistry.h"

namespace voice {

namespace {

constexpr std::uint32_t kArchiveFileBlock = 4096;
// Also the step in which progress moves and a stop is noticed: sixteen of these fill one file
// block.
constexpr std::uint32_t kArchiveCopyBlock = 256;

// Where a folder waits, beside its place, while its replacement is moved in.
os::Path asideOf(const os::Path& folder) { return os::Path(folder.text().concat(os::String(u".old"))); }

// A folder moved aside that goes back unless the installation succeeded.
struct AsideFolder {
    os::Path original;
    os::Path aside;
};

// Undoes the moves last first, so each folder returns to a place that later moves have already
// left.
void putBack(const std::vector<AsideFolder>& moved) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) os::File::replace(it->aside, it->original);
}

}  // namespace

std::unique_ptr<VoicePackInstaller> VoicePackInstaller::create(VoicePackRegistry& registry,
                                                               const VoicePackList& list,
                                                               std::int32_t packIndex,
                                                               std::int32_t messageId) {
    const VoicePackEntry* entry = registry.entry(packIndex);
    if (entry == nullptr || registry.downloadFolder().isEmpty()) return nullptr;
    // An unknown voice id gives index -1, for which the list's entry() returns null, so the one
    // check below covers it.
    const VoicePackListEntry* line = list.entry(list.findByVoiceId(entry->identity));
    if (line == nullptr) return nullptr;
    try {
        // A malformed URL may show itself as an exception or as an invalid object; both end in
        // null.
        if (!net::URI(line->url).isValid()) return nullptr;
    } catch (const os::Exception&) {
        return nullptr;
    }
    // The constructor accepts an unusable name, so it is refused here, before anything is
    // downloaded.
    if (packNameOf(line->url).isEmpty()) return nullptr;
    // A built-in pack is never removed; an entry that is not installed has
    // no folder to replace.
    const os::String old = entry->builtIn || !entry->installed ? os::String() : entry->folder;
    auto installer =
        std::make_unique<VoicePackInstaller>(line->url, registry.downloadFolder(), old, line->size);
    // Set before start(), while no worker exists yet that could read it.
    installer->packIndex_ = packIndex;
    if (!installer->start(messageId)) return nullptr;
    return installer;
}

// The base receives the address of stop_ before that member is constructed, so it may keep the
// pointer but not use it during construction.
VoicePackInstaller::VoicePackInstaller(const os::String& url, const os::Path& voicesFolder,
                                       const os::String& oldFolder, std::uint32_t expectedSize)
    : UserAgentServiceRequest(url, 0, url, &stop_, 0),
      stop_(true, false),
      voicesFolder_(voicesFolder),
      oldFolder_(oldFolder),
      packName_(packNameOf(url)),
      expectedSize_(expectedSize) {}

// The worker runs this object's overrides: it ends before they go.
VoicePackInstaller::~VoicePackInstaller() { stopWorker(); }

bool VoicePackInstaller::isSafeName(const os::String& name) {
    // Brackets too: some patterns read them as wildcards.
    return os::Path::isPlainName(name, kMaxPackNameLength) && name.findAnyOf(os::String(u"[]")) < 0;
}

// Cuts the query, then the folders, then the last extension: "/packs/a.b.zip?key=1" becomes
// "/packs/a.b.zip", "a.b.zip" and at last "a.b". What remains still has to pass isSafeName(), so
// "...zip", which leaves "..", gives an empty string.
os::String VoicePackInstaller::packNameOf(const os::String& url) {
    os::String path;
    try {
        path = net::URI(url).path();
    } catch (const os::Exception&) {
        return os::String();
    }
    const int query = path.findAnyOf(os::String(u"?#"));
    if (query >= 0) path = path.substr(0, static_cast<std::uint32_t>(query));
    // Without any slash both searches give -1, and the name then starts at 0. Backslashes count as
    // separators too, so "a\..\b.zip" yields "b".
    const int slash = std::max(path.findLast(u'/'), path.findLast(u'\\'));
    os::String name = path.substr(static_cast<std::uint32_t>(slash + 1));
    const int dot = name.findLast(u'.');
    if (dot >= 0) name = name.substr(0, static_cast<std::uint32_t>(dot));
    return isSafeName(name) ? name : os::String();
}

// Copied under the lock, so that state, done and total belong to the same update.
VoicePackProgress VoicePackInstaller::progress() const {
    os::MutexLock lock(lock_);
    return progress_;
}

bool VoicePackInstaller::hasFailed() const { return ended_.load() && !succeeded_.load(); }

os::String VoicePackInstaller::errorText() const {
    os::MutexLock lock(lock_);
    return failure_;
}

os::String VoicePackInstaller::result() const {
    os::MutexLock lock(lock_);
    return installed_;
}

void VoicePackInstaller::setProgress(std::int32_t state, std::uint32_t done, std::uint32_t total) {
    os::MutexLock lock(lock_);
    progress_.state = state;
    progress_.done = done;
    progress_.total = total;
}

void VoicePackInstaller::fail(const os::String& text) {
    os::MutexLock lock(lock_);
    failure_ = text;
}

// Keeps the text fail() stored, such as that of a 404, and takes the base class's only when there
// is none. After a stop the text is left empty, which is how callers tell a stop from a failure.
std::int32_t VoicePackInstaller::execute(os::Event* cancel) {
    const std::int32_t result = WebServiceRequest::execute(cancel);
    if (result != kSucceeded && errorText().isEmpty() && !stop_.isSet()) fail(WebServiceRequest::errorText());
    // Stored before ended_: hasFailed() reads ended_ first, and in the other order a successful
    // run could briefly look failed.
    succeeded_.store(result == kSucceeded);
    ended_.store(true);
    return result;
}

bool VoicePackInstaller::prepareRequest(net::HttpRequest& request) {
    // More than the list promised is refused while it arrives.
    request.setBodyLimit(expectedSize_);
    return true;
}

bool VoicePackInstaller::handleResponse(net::HttpResponse& response) {
    if (response.status() != 200) {
        fail(net::HttpResponse::getErrorText(response));
        return false;
    }
    const std::uint64_t bodySize = response.size();
    // Clamped to the list's size, which also keeps the 64-bit value within 32 bits. With 100
    // expected, a reported 99 stays 99 and 101 becomes 100.
    const std::uint32_t total =
        bodySize <= expectedSize_ ? static_cast<std::uint32_t>(bodySize) : expectedSize_;
    setProgress(kReceiving, 0, total);
    if (stop_.isSet()) return false;

    const os::Path archive = voicesFolder_.join(packName_.concat(os::String(u".zip")));
    // Declared outside the try block, so the stream is gone before the zip is removed. It goes
    // after a success too, since install() works on a copy.
    ScopedPathRemover archiveRemover(archive.text());
    std::uint32_t received = 0;
    try {
        auto* file = new os::FileOutputStream(archive.text(), true);
        os::BufferedOutputStream out(file, kArchiveFileBlock);
        std::uint8_t block[kArchiveCopyBlock];
        while (!response.atEnd()) {
            const std::uint32_t count = response.read(block, sizeof block);
            // Tested before the count, so that a read cut short by a stop is not taken for the end
            // of the body.
            if (stop_.isSet()) return false;
            if (count == 0) break;
            if (out.write(block, count) != count) throw os::IOException(u"Write error");
            received += count;
            setProgress(kReceiving, received, total);
        }
        out.flush();
        file->close();
    } catch (const os::Exception& e) {
        if (!stop_.isSet()) fail(e.messageText());
        return false;
    }
    // The last look at stop_: once install() begins, it runs to its end or throws.
    if (stop_.isSet()) return false;
    // Catches a body that ended early, for example 99 bytes where the list gives 100.
    if (received != expectedSize_) {
        fail(os::tr(u"The voice pack does not have the size the list gives"));
        return false;
    }
    setProgress(kInstalling, received, total);
    try {
        install(archive);
    } catch (const os::IOException& e) {
        fail(e.messageText());
        return false;
    }
    os::MutexLock lock(lock_);
    installed_ = packName_;
    return true;
}

// Every move stays inside one folder, so it is a rename.
bool VoicePackInstaller::moveFolder(const os::Path& from, const os::Path& to) {
    return os::File::replace(from, to);
}

bool VoicePackInstaller::install(const os::Path& archive) {
    const os::Path target = voicesFolder_.join(packName_);
    const os::Path temporary = voicesFolder_.join(packName_.concat(os::String(u".tmp")));
    // Comes before any folder is created or removed, because a usable name is not guaranteed by
    // the constructor. The target must be a direct child of voicesFolder_.
    if (!isSafeName(packName_) || !target.parent().equals(voicesFolder_))
        throw os::IOException(u"Could not create temp directory");

    if (os::File::exists(temporary)) os::File::remove(temporary, true);
    if (!os::File::createDirectory(temporary, true))
        throw os::IOException(u"Could not create temp directory");
    // Removes the temporary folder on every exit until keep() is called after the final move.
    ScopedPathRemover temporaryRemover(temporary.text());

    if (!os::File::copyEx(archive, temporary.join(os::String(u"voices.zip")), nullptr, nullptr))
        throw os::IOException(u"Could not copy voice pack to temp dir");

    // The copies that the new one replaces wait beside their place until it
    // stands, and go back when it cannot be put there.
    std::vector<AsideFolder> moved;
    // Records a folder only after it has moved. When a move fails, that folder is still in its
    // place and putBack() returns just the earlier ones.
    auto moveAside = [&](const os::Path& folder) {
        const os::Path aside = asideOf(folder);
        if (os::File::exists(aside)) os::File::remove(aside, true);
        if (!os::File::replace(folder, aside)) {
            putBack(moved);
            throw os::IOException(u"Could not rename temp dir to target dir");
        }
        moved.push_back({folder, aside});
    };
    const os::Path old(oldFolder_);
    // When the old copy is the target itself, the next line alone handles it, so it is not moved
    // twice.
    if (!old.isEmpty() && !old.equals(target) && os::File::isDirectory(old)) moveAside(old);
    if (os::File::exists(target)) moveAside(target);

    if (!moveFolder(temporary, target)) {
        putBack(moved);
        throw os::IOException(u"Could not rename temp dir to target dir");
    }
    temporaryRemover.keep();
    // Deleted last, because until the new folder stands these are what a failure puts back.
    for (const AsideFolder& folder : moved) os::File::remove(folder.aside, true);
    return true;
}

}  // namespace voice
