// The voice packs that can be downloaded: "vplist.txt" in the voices
// folder, one pack a line in six TAB-separated columns (identity text, URL,
// format, size, version, voice id), fetched from the voice pack server and
// replaced as a whole.  Only the packs in this build's sound format are
// kept.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/system/Functor.h"
#include "base/text/String.h"
#include "voice/packs/VoicePackIdentity.h"

namespace os {
class ApplicationBaseSeam;
class InputStream;
}  // namespace os

namespace voice {

class VoicePackListRequest;

// A bad line of the list throws RVPLFormatException (base/system/Exception.h)
// whose value is the line number, counted from 1 with skipped lines.

struct VoicePackListEntry {
    os::String identityText;
    os::String url;
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    os::String voiceId;
};

class VoicePackList {
public:
    // The application message posted once a fetched list has been read.
    static constexpr std::int32_t kListChangedMessage = 57;
    static constexpr std::int32_t kServerVersion = 5;

    // Reads the folder's list at once; a missing or bad file leaves it
    // empty.  wavMode keeps only "wav" lines, else only "spx" lines.
    explicit VoicePackList(const os::Path& voicesFolder, bool wavMode = false);
    ~VoicePackList();
    VoicePackList(const VoicePackList&) = delete;
    VoicePackList& operator=(const VoicePackList&) = delete;

    // Reads "vplist.txt" again and replaces the entries once it was read
    // whole.  Throws RVPLFormatException at the first bad line and the file
    // layer's exceptions (os::FileNotFoundException for a missing file),
    // keeping the entries it had.
    void load();
    // The reading itself, of any stream (throws as load does).
    static void read(os::InputStream& stream, bool wavMode, std::vector<VoicePackListEntry>& out);

    // Starts the download of the list on a worker; its end arrives as the
    // list's own application message.  False when it could not start.
    bool fetch();
    // The voice page's name for fetch.
    bool refreshList() { return fetch(); }
    // The list's own message: after a successful fetch the file is read
    // again and kListChangedMessage posted.
    void onMessage(std::int32_t id, std::intptr_t result);
    // Why the last fetch failed (empty after a success).
    os::String errorText() const;
    std::int32_t messageId() const { return messageId_; }

    const os::Path& voicesFolder() const { return folder_; }
    std::int32_t size() const { return static_cast<std::int32_t>(entries_.size()); }
    // Null out of range.
    const VoicePackListEntry* entry(std::int32_t index) const;
    // Column 1 parsed as a folder name, with this build's kind and the
    // line's voice id.
    VoicePackIdentity identityOf(std::int32_t index) const;
    // The first line with the identity's voice id, or -1.
    std::int32_t findByVoiceId(const VoicePackIdentity& identity) const;
    // That line's version; 0 when none.
    std::uint32_t versionOf(const VoicePackIdentity& identity) const;
    // The bytes of the pack's download; 0 when the list has no line for it.
    std::uint32_t downloadSize(const VoicePackIdentity& pack) const;

private:
    class Handler final : public os::Functor {
    public:
        explicit Handler(VoicePackList& list) : list_(list) {}
        void invoke(std::int32_t messageId, std::intptr_t flag) override { list_.onMessage(messageId, flag); }

    private:
        VoicePackList& list_;
    };

    os::Path folder_;
    bool wavMode_;
    std::unique_ptr<VoicePackListRequest> request_;
    std::vector<VoicePackListEntry> entries_;
    Handler handler_{*this};
    os::ApplicationBaseSeam* application_ = nullptr;
    std::int32_t messageId_ = 0;
};

}  // namespace voice
