/*
 * Keeps the list of downloadable voice packs for one format, read from a tab-separated text file
 * in the voices folder. Construction loads the file already there; a fetch lets a worker download
 * a new one, rename it over the old and post a message, upon which the file is read again and the
 * application is told. The worker touches only files, while the entries change in the constructor
 * and the message handler. Parsing fills a separate vector that is swapped in at the end, so a bad
 * file leaves the earlier entries as they were.
 */
#include "voice/packs/VoicePackList.h"

#include <utility>

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataReader.h"
#include "base/streams/FileStreams.h"
#include "base/system/ApplicationBaseSeam.h"
#include "base/text/Translate.h"
#include "net/http/HttpConnection.h"
#include "net/http/HttpResponse.h"
#include "net/requests/DownloadConnectionFactory.h"
#include "net/requests/EndpointTable.h"
#include "net/requests/WebServiceRequest.h"
#include "net/uri/Uri.h"

namespace voice {

namespace {

// Serves both the writing of the download and the reading of the stored list.
constexpr std::uint32_t kListFileBlock = 4096;
constexpr std::uint32_t kListCopyBlock = 256;
// In order: name, URL, format, size, version and voice id.
constexpr std::uint32_t kColumnCount = 6;
constexpr std::uint32_t kMaxNameLength = 256;
// A list far larger than any real one is refused before it reaches the disk.
constexpr std::uint64_t kListBodyLimit = 4u << 20;

const char16_t* const kListFile = u"vplist.txt";
const char16_t* const kNewListFile = u"vplist-new.txt";

bool isTabOrSpace(char16_t c) { return c == u'\t' || c == u' '; }

// A column runs to the next TAB; the TABs and spaces after it are one
// separator, and those after the last column belong to none.
void splitColumns(const os::String& line, std::vector<os::String>& columns) {
    const std::uint32_t n = line.length();
    std::uint32_t position = 0;
    while (position < n) {
        // Two TABs in a row count as one separator: "a\t\tb" gives "a" and "b". An empty column
        // therefore cannot be written; it shows up as a wrong column count. Spaces inside a column
        // stay, as only a TAB ends it.
        const int tab = line.find(u'\t', position);
        const std::uint32_t end = tab < 0 ? n : static_cast<std::uint32_t>(tab);
        columns.push_back(line.substr(position, end - position).trim());
        if (tab < 0) break;
        position = end + 1;
        while (position < n && isTabOrSpace(*line.charAt(position))) ++position;
    }
}

bool hasForbiddenNameCharacter(const os::String& name) {
    static const os::String kForbidden(u":/\\|#?");
    return name.findAnyOf(kForbidden) >= 0;
}

// Constructing the URI is the whole test: text it cannot parse makes it throw.
bool parsesAsUrl(const os::String& text) {
    // A column of control characters alone trims to nothing, which is no URL.
    if (text.isEmpty()) return false;
    try {
        net::URI uri(text);
        return true;
    } catch (const os::Exception&) {
        return false;
    }
}

bool scanUnsigned(const os::String& text, std::uint32_t& value) { return text.scan(u"%u", &value) == 1; }

// Never returns, so callers need no return after it and a half-filled entry is dropped with the
// exception.
[[noreturn]] void badLine(const os::String& message, std::int32_t line) {
    throw RVPLFormatException(message, line);
}

}  // namespace

// The download of the list: into "vplist-new.txt", which then replaces
// "vplist.txt" in one rename, so that a failed fetch leaves the old list.
class VoicePackListRequest final : public net::UserAgentServiceRequest {
public:
    VoicePackListRequest(const os::String& base, const os::Path& folder)
        : UserAgentServiceRequest(base, 0,
                                  os::String::format(u"/voices/v%d/vplist.txt",
                                                     VoicePackList::kServerVersion),
                                  nullptr, 0),
          folder_(folder) {}
    // Ends the worker while this class's overrides and its factory_ and folder_ still exist.
    ~VoicePackListRequest() override { stopWorker(); }

    bool prepareRequest(net::HttpRequest& request) override {
        // The limit works out to 4,194,304 bytes.
        request.setBodyLimit(kListBodyLimit);
        return true;
    }
    net::ConnectionFactory& connectionFactory() override { return factory_; }

    // Writes the new file completely before the old one is touched. It leaves the parsed entries
    // alone; they are reloaded in onMessage(), after the worker's result has arrived.
    bool handleResponse(net::HttpResponse& response) override {
        if (response.status() != 200) {
            setErrorText(net::HttpResponse::getErrorText(response));
            return false;
        }
        const os::Path fresh = folder_.join(os::String(kNewListFile));
        try {
            auto* file = new os::FileOutputStream(fresh.text(), true);
            os::BufferedOutputStream out(file, kListFileBlock);
            std::uint8_t block[kListCopyBlock];
            while (!response.atEnd()) {
                const std::uint32_t count = response.read(block, sizeof block);
                // An empty read also ends the copy, even when atEnd() has not turned true.
                if (count == 0) break;
                if (out.write(block, count) != count) throw os::IOException(u"Write error");
            }
            // Closed here rather than by the wrapper, so that a failing close
            // is heard.
            out.flush();
            file->close();
        } catch (const os::IOException& e) {
            // The stream was destroyed on leaving the try block, so the partial file is no longer
            // held open when it is removed.
            os::File::remove(fresh, false);
            setErrorText(e.messageText());
            return false;
        }
        if (!os::File::replace(fresh, folder_.join(os::String(kListFile)))) {
            os::File::remove(fresh, false);
            setErrorText(os::tr(u"Update error"));
            return false;
        }
        return true;
    }

private:
    net::DownloadConnectionFactory factory_;
    os::Path folder_;
};

VoicePackList::VoicePackList(const os::Path& voicesFolder, bool wavMode)
    : folder_(voicesFolder), wavMode_(wavMode), application_(os::ApplicationBaseSeam::instance()) {
    // Without an application no id is registered, and the list then serves only what is on the
    // disk.
    if (application_ != nullptr) messageId_ = application_->registerMessage(&handler_);
    // A missing or malformed file is a normal start and leaves the list empty. Other exceptions
    // leave the constructor.
    try {
        load();
    } catch (const os::FileNotFoundException&) {
    } catch (const RVPLFormatException&) {
    }
}

VoicePackList::~VoicePackList() {
    // The worker posts to the message id: it ends before the id goes.
    request_.reset();
    // The id belongs to the application that issued it, so it is given back only while that one is
    // still the current instance.
    if (application_ != nullptr && application_ == os::ApplicationBaseSeam::instance())
        application_->unregisterMessage(messageId_);
}

// Checks the lines of both formats but keeps only the wanted one. The first bad line throws, and
// out is then unchanged.
void VoicePackList::read(os::InputStream& stream, bool wavMode, std::vector<VoicePackListEntry>& out) {
    os::DataReader reader(stream);
    reader.setStringMode(os::DataReader::kUtf8);
    const os::String wanted(wavMode ? u"wav" : u"spx");
    std::vector<VoicePackListEntry> entries;
    std::vector<os::String> columns;
    std::int32_t lineNumber = 0;
    while (!stream.atEnd()) {
        os::String text;
        reader.readLine(text);
        // Counts blank and comment lines as well, so the number in an error is the line in the
        // file: after one comment and one blank line, a bad third line is reported as 3.
        ++lineNumber;
        const os::String line = text.trim();
        if (line.isEmpty() || *line.charAt(0) == u'#') continue;
        columns.clear();
        splitColumns(line, columns);
        if (columns.size() != kColumnCount)
            badLine(os::String::format(u"Line contains %d columns, 6 expected",
                                       static_cast<std::int32_t>(columns.size())),
                    lineNumber);
        if (hasForbiddenNameCharacter(columns[0]) || columns[0].length() > kMaxNameLength)
            badLine(os::String(u"Voice pack name contains invalid symbols"), lineNumber);
        if (!parsesAsUrl(columns[1]))
            badLine(os::String::format(u"Invalid voice pack URL: %ls", columns[1]), lineNumber);
        // Compared in lower case, so "WAV" and "wav" are the same format.
        const os::String format = columns[2].lowerCopy();
        if (!format.equals(os::String(u"spx")) && !format.equals(os::String(u"wav")))
            badLine(os::String(u"Voice pack format should be WAV or SPX"), lineNumber);
        VoicePackListEntry entry;
        if (!scanUnsigned(columns[3], entry.size))
            badLine(os::String(u"File size has invalid format"), lineNumber);
        if (!scanUnsigned(columns[4], entry.version))
            badLine(os::String(u"Version field has invalid format"), lineNumber);
        // Skipped only after the checks above, so a malformed WAV line also rejects the list when
        // SPX is wanted.
        if (!format.equals(wanted)) continue;
        entry.identityText = columns[0];
        entry.url = columns[1];
        entry.voiceId = columns[5];
        entries.push_back(std::move(entry));
    }
    out.swap(entries);
}

void VoicePackList::load() {
    const os::Path path = folder_.join(os::String(kListFile));
    if (!os::File::isFile(path)) throw os::FileNotFoundException(path.text());
    os::BufferedInputStream stream(new os::FileInputStream(path.text()), kListFileBlock);
    std::vector<VoicePackListEntry> entries;
    read(stream, wavMode_, entries);
    // Reached only after the whole file has parsed. Pointers obtained from entry() before this
    // refer to the old vector and must not be used afterwards.
    entries_.swap(entries);
}

bool VoicePackList::fetch() {
    const net::Endpoint& server = net::EndpointTable::process().endpoint(net::Service::VoiceList);
    const os::String base = os::String::format(u"%ls://%ls:%u/", server.scheme, server.host,
                                               static_cast<std::uint32_t>(server.port));
    // A new request stops and replaces the one before.
    request_.reset();
    request_ = std::make_unique<VoicePackListRequest>(base, folder_);
    return request_->start(messageId_);
}

// A failed fetch skips the reload but still posts kListChangedMessage, so that its receiver can
// ask errorText() for the reason.
void VoicePackList::onMessage(std::int32_t id, std::intptr_t result) {
    if (id != messageId_) return;
    if (result == net::WebServiceRequest::kSucceeded) {
        try {
            load();
        } catch (const os::Exception&) {
            // A list that cannot be read leaves the one before.
            return;
        }
    }
    if (application_ != nullptr) application_->postMessage(kListChangedMessage, 0);
}

// Speaks of the latest request alone; it is empty before the first fetch, and a new fetch discards
// the earlier text.
os::String VoicePackList::errorText() const { return request_ ? request_->errorText() : os::String(); }

// Any index out of range gives null, including the -1 of findByVoiceId(), so the two can be
// chained without a check between them. The pointer lasts until the next load.
const VoicePackListEntry* VoicePackList::entry(std::int32_t index) const {
    return index >= 0 && index < size() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

VoicePackIdentity VoicePackList::identityOf(std::int32_t index) const {
    VoicePackIdentity identity;
    const VoicePackListEntry* line = entry(index);
    if (line == nullptr) return identity;
    os::String display;
    // Has to come before the two assignments below, so that the list's own format and voice id
    // prevail over whatever the name yields.
    VoicePackIdentity::fromFolderName(line->identityText, identity, display);
    identity.kind = wavMode_ ? kPackKindWav : kPackKindSpx;
    identity.voiceId = line->voiceId;
    return identity;
}

// Compares the voice id and nothing else; when two lines share an id, the first in the file wins.
std::int32_t VoicePackList::findByVoiceId(const VoicePackIdentity& identity) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].voiceId.equals(identity.voiceId)) return static_cast<std::int32_t>(i);
    return -1;
}

// Returns 0 for a pack that is not listed, which a listed version of 0 cannot be told apart from.
std::uint32_t VoicePackList::versionOf(const VoicePackIdentity& identity) const {
    const VoicePackListEntry* line = entry(findByVoiceId(identity));
    return line ? line->version : 0;
}

// As with the version, 0 stands for a pack without a line in the list.
std::uint32_t VoicePackList::downloadSize(const VoicePackIdentity& pack) const {
    const VoicePackListEntry* line = entry(findByVoiceId(pack));
    return line ? line->size : 0;
}

}  // namespace voice
