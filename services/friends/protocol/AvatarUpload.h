// The avatar upload packets (types 82 and 83): unlike every other request
// they do real work while they are written, on the talk connection's thread,
// copying the picture file into the packet in pieces, telling the observer
// how far they got and honouring a cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "base/text/String.h"
#include "services/friends/protocol/TalkPacketSourceBase.h"

namespace os {
class AbstractFileReader;
}

namespace services {

// Follows uploads by their request ids; its calls come on the talk
// connection's thread while the application thread may cancel, so it guards
// its own state.  Each upload ends with exactly one of done and failed.
class AvatarUploadObserver {
public:
    virtual ~AvatarUploadObserver() = default;
    // 0 to 100.
    virtual void onUploadProgress(std::uint32_t requestId, std::uint32_t percent) = 0;
    virtual bool isUploadCanceled(std::uint32_t requestId) = 0;
    virtual void onUploadDone(std::uint32_t requestId) = 0;
    // The message is translated text, or the message of the file error.
    virtual void onUploadFailed(std::uint32_t requestId, const os::String& message) = 0;
};

class AvatarUploadPacket : public OutgoingPacket {
public:
    static constexpr std::uint8_t kOwnType = 82;
    static constexpr std::uint8_t kGroupType = 83;
    static constexpr std::uint32_t kPieceSize = 4096;
    // The size field holds 32 bits: larger files cannot be sent.
    static constexpr std::uint64_t kSizeLimit = 0x100000000ull;

    // Opens the file for reading; throws os::IOException when it cannot.
    using Opener = std::function<std::unique_ptr<os::AbstractFileReader>(const os::String& path)>;

    // An empty path uploads no picture: the server goes back to the standard
    // avatar.  The observer (may be null) is not owned.  Without an opener
    // the file is read from disk.
    AvatarUploadPacket(bool group, std::uint32_t groupId, const os::String& path, bool deleteAfter,
                       AvatarUploadObserver* observer, Opener opener = nullptr);

    // Throws PacketEncodeException when the upload is cancelled, the file is
    // too large or ends before its size; os::IOException when it cannot be
    // opened or read.  The file is deleted when asked, whatever the outcome.
    std::uint8_t write(os::OutputStream& stream, std::uint8_t& version) override;

private:
    void fail(const os::String& message);
    void deleteIfAsked();

    bool group_;
    std::uint32_t groupId_;
    os::String path_;
    bool deleteAfter_;
    AvatarUploadObserver* observer_;
    Opener opener_;
};

}  // namespace services
