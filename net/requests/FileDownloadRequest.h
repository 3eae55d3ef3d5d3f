// The download of one file into a folder.  The body is written to
// "<name>.tmp" beside the target and renamed over the target only once all
// of it has arrived, so a broken transfer, a full disk or a cancel leaves
// the file that was there before, and no ".tmp".  The file's name is the
// last component of the source; a name that is no plain file name (empty,
// "." or "..", control characters) is refused before anything is written.
#pragma once

#include <cstdint>

#include "base/files/Path.h"
#include "net/requests/DownloadConnectionFactory.h"
#include "net/requests/WebServiceRequest.h"

namespace net {

class FileDownloadRequest final : public UserAgentServiceRequest {
public:
    // The most bytes one downloaded file may have.
    static constexpr std::uint64_t kBodyLimit = 1ull << 30;

    // source: the file's whole URL (its scheme, host and port come from the
    // service's endpoint), which is also the request target.  delayMs: how
    // long the worker waits before it sends the request.
    FileDownloadRequest(const os::Path& folder, const os::String& source, std::uint32_t delayMs,
                        os::Event* stopEvent = nullptr);
    ~FileDownloadRequest() override;

    // Waits the delay in steps of at most 100 ms, stopping early when cancel
    // is set, then runs the request.
    std::int32_t execute(os::Event* cancel) override;
    // Asks every cache on the way for a fresh copy.
    bool prepareRequest(HttpRequest& request) override;
    bool handleResponse(HttpResponse& response) override;
    ConnectionFactory& connectionFactory() override { return factory_; }

    // The last component of source, "/" and "\" both separating; empty when
    // that is no plain file name.
    static os::String fileNameOf(const os::String& source);
    const os::Path& folder() const { return folder_; }
    const os::String& source() const { return source_; }

private:
    DownloadConnectionFactory factory_;
    os::Path folder_;
    os::String source_;
    std::uint32_t delayMs_;
};

}  // namespace net
