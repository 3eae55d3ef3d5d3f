// The download and installation of one voice pack: the archive the list
// names is fetched into "<name>.zip" in the download folder, copied as
// "voices.zip" into "<name>.tmp", and that folder then becomes "<name>".
// An installed copy is moved aside first and deleted only once the new one
// stands; a failure puts it back.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/files/Path.h"
#include "base/text/String.h"
#include "base/threads/Event.h"
#include "base/threads/Mutex.h"
#include "net/requests/DownloadConnectionFactory.h"
#include "net/requests/WebServiceRequest.h"

namespace voice {

class VoicePackList;
class VoicePackRegistry;

struct VoicePackProgress {
    // 1 connecting, 2 receiving, 3 installing.
    std::int32_t state = 1;
    std::uint32_t done = 0;
    std::uint32_t total = 0;
};

class VoicePackInstaller : public net::UserAgentServiceRequest {
public:
    static constexpr std::int32_t kConnecting = 1;
    static constexpr std::int32_t kReceiving = 2;
    static constexpr std::int32_t kInstalling = 3;
    // The longest pack name taken from a URL.
    static constexpr std::uint32_t kMaxPackNameLength = 128;

    // Starts the download of registry entry packIndex; messageId is posted
    // to the application with the result code when the worker ends.  Null
    // when the entry has no line in the list, its URL is unusable, its pack
    // name is no plain file name, or there is no download folder.
    static std::unique_ptr<VoicePackInstaller> create(VoicePackRegistry& registry, const VoicePackList& list,
                                                      std::int32_t packIndex, std::int32_t messageId);

    // url: the archive's whole URL.  voicesFolder: where the pack goes.
    // oldFolder: the installed copy the new one replaces (empty for none or
    // a built-in one).  expectedSize: the archive's size from the list.
    VoicePackInstaller(const os::String& url, const os::Path& voicesFolder, const os::String& oldFolder,
                       std::uint32_t expectedSize);
    // Stops a running download and waits for its worker.
    ~VoicePackInstaller() override;

    // The last component of the URL's path without its extension; empty
    // when that is no safe folder name.
    static os::String packNameOf(const os::String& url);
    // A name from outside that may become one path component.
    static bool isSafeName(const os::String& name);

    VoicePackProgress progress() const;
    // True once the run ended without success (refused, stopped, failed).
    bool hasFailed() const;
    bool hasError() const { return !errorText().isEmpty(); }
    // Why it failed; empty for a stop.
    os::String errorText() const;
    // The installed pack's folder name (what the registry's setInstalled
    // takes); empty until the installation succeeded.
    os::String result() const;
    const os::String& packName() const { return packName_; }
    const os::Path& voicesFolder() const { return voicesFolder_; }
    std::int32_t packIndex() const { return packIndex_; }
    // Whether the run has ended (its message is then on its way).
    bool hasEnded() const { return ended_.load(); }

    std::int32_t execute(os::Event* cancel) override;
    bool prepareRequest(net::HttpRequest& request) override;
    bool handleResponse(net::HttpResponse& response) override;
    net::ConnectionFactory& connectionFactory() override { return factory_; }

    // Turns the archive into the pack folder; throws os::IOException with
    // the step that failed.
    bool install(const os::Path& archive);

protected:
    // The one move that puts a folder in place; tests make it fail.
    virtual bool moveFolder(const os::Path& from, const os::Path& to);

private:
    void setProgress(std::int32_t state, std::uint32_t done, std::uint32_t total);
    void fail(const os::String& text);

    net::DownloadConnectionFactory factory_;
    os::Event stop_;
    os::Path voicesFolder_;
    os::String oldFolder_;
    os::String packName_;
    std::uint32_t expectedSize_;
    std::int32_t packIndex_ = -1;
    mutable os::Mutex lock_;
    VoicePackProgress progress_;
    os::String failure_;
    os::String installed_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> succeeded_{false};
};

}  // namespace voice
