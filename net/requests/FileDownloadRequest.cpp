#include "net/requests/FileDownloadRequest.h"

#include <algorithm>
#include <memory>

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/Event.h"
#include "net/http/HttpConnection.h"
#include "net/http/HttpResponse.h"

namespace net {

namespace {

constexpr std::uint32_t kDelayStepMs = 100;
constexpr std::uint32_t kCopyBlock = 256;
constexpr std::uint32_t kFileBuffer = 4096;

}  // namespace

FileDownloadRequest::FileDownloadRequest(const os::Path& folder, const os::String& source,
                                         std::uint32_t delayMs, os::Event* stopEvent)
    : UserAgentServiceRequest(source, 0, source, stopEvent, 0),
      folder_(folder),
      source_(source),
      delayMs_(delayMs) {}

// The worker's run calls this object's overrides: it ends before they go.
FileDownloadRequest::~FileDownloadRequest() { stopWorker(); }

os::String FileDownloadRequest::fileNameOf(const os::String& source) {
    const int slash = std::max(source.findLast(u'/'), source.findLast(u'\\'));
    const os::String name = source.substr(static_cast<std::uint32_t>(slash + 1));
    if (name.isEmpty() || name.equals(os::String(u".")) || name.equals(os::String(u"..")))
        return os::String();
    for (std::uint32_t i = 0; i < name.length(); ++i)
        if (*name.charAt(i) < 0x20 || *name.charAt(i) == 0x7F) return os::String();
    return name;
}

std::int32_t FileDownloadRequest::execute(os::Event* cancel) {
    for (std::uint32_t waited = 0; waited < delayMs_;) {
        const std::uint32_t step = std::min(kDelayStepMs, delayMs_ - waited);
        if (cancel) {
            if (cancel->wait(static_cast<std::int32_t>(step))) break;
        } else {
            os::sleep(step);
        }
        waited += step;
    }
    return WebServiceRequest::execute(cancel);
}

bool FileDownloadRequest::prepareRequest(HttpRequest& request) {
    request.headers().set(os::String(u"Cache-Control"), os::String(u"no-cache, no-store, must-revalidate"));
    request.setBodyLimit(kBodyLimit);
    return true;
}

bool FileDownloadRequest::handleResponse(HttpResponse& response) {
    if (response.status() != 200) {
        setErrorText(HttpResponse::getErrorText(response));
        return false;
    }
    const os::String name = fileNameOf(source_);
    if (name.isEmpty()) {
        setErrorText(os::tr(u"The file to download has no valid name"));
        return false;
    }
    const os::Path target = folder_.join(name);
    const os::Path temporary = folder_.join(name.concat(os::String(u".tmp")));
    try {
        auto* file = new os::FileOutputStream(temporary.text(), true);
        os::BufferedOutputStream out(file, kFileBuffer);
        std::uint8_t block[kCopyBlock];
        while (!response.atEnd()) {
            const std::uint32_t count = response.read(block, sizeof block);
            if (count == 0) break;
            out.write(block, count);
        }
        // Closed here, not by the wrapper, so that a failing close is heard.
        out.flush();
        file->close();
    } catch (const os::IOException& e) {
        os::File::remove(temporary, false);
        setErrorText(e.messageText());
        return false;
    }
    if (!os::File::replace(temporary, target)) {
        os::File::remove(temporary, false);
        setErrorText(os::tr(u"The downloaded file could not replace the one before"));
        return false;
    }
    return true;
}

}  // namespace net
