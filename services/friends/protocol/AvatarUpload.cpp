/*
 * Encodes an avatar upload by writing a short header and then copying the picture file into the
 * packet piece by piece. The observer hears the progress and is asked before each piece whether to
 * stop. Once the file is open, each ending handled here closes it, deletes it if asked, and only
 * then tells the observer and returns the packet type or throws. The size goes out before the
 * data, so a copy that stops short has to throw rather than return a type.
 */
#include "services/friends/protocol/AvatarUpload.h"

#include <utility>

#include "base/files/File.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/text/Translate.h"
#include "services/transport/TalkExceptions.h"

namespace services {

AvatarUploadPacket::AvatarUploadPacket(bool group, std::uint32_t groupId, const os::String& path,
                                       bool deleteAfter, AvatarUploadObserver* observer, Opener opener)
    : group_(group),
      groupId_(groupId),
      path_(path),
      deleteAfter_(deleteAfter),
      observer_(observer),
      opener_(std::move(opener)) {}

void AvatarUploadPacket::deleteIfAsked() {
    if (deleteAfter_ && !path_.isEmpty()) os::File::remove(os::Path(path_), false);
}

void AvatarUploadPacket::fail(const os::String& message) {
    if (observer_ != nullptr) observer_->onUploadFailed(requestId(), message);
}

std::uint8_t AvatarUploadPacket::write(os::OutputStream& stream, std::uint8_t& version) {
    version = 1;
    const std::uint32_t id = requestId();
    if (observer_ != nullptr) observer_->onUploadProgress(id, 0);

    std::unique_ptr<os::AbstractFileReader> file;
    std::uint64_t size = 0;
    if (!path_.isEmpty()) {
        try {
            file = opener_ ? opener_(path_) : std::make_unique<os::FileReader>(path_);
        } catch (const os::IOException& error) {
            deleteIfAsked();
            fail(error.message());
            throw;
        }
        size = file->size();
        // The size field has 32 bits; refused before a byte is written.
        if (size >= kSizeLimit) {
            file->close();
            deleteIfAsked();
            fail(os::tr(u"The avatar file is too large."));
            throw PacketEncodeException(u"avatar file too large.");
        }
    }

    os::DataWriter writer(stream);
    writer.writeU32(id);
    if (group_) writer.writeU32(groupId_);
    // The limit check above makes this cast lossless; without a file the size is 0 and no data
    // follows.
    writer.writeU32(static_cast<std::uint32_t>(size));

    std::uint64_t remaining = size;
    bool endedEarly = false;
    if (file) {
        try {
            while (remaining != 0) {
                if (observer_ != nullptr && observer_->isUploadCanceled(id)) break;
                // A fresh piece each time bounds what one copy holds.
                const auto piece = std::make_unique<std::uint8_t[]>(kPieceSize);
                // A file of 10000 bytes is read as 4096, 4096 and 1808.
                const std::uint32_t wanted =
                    remaining < kPieceSize ? static_cast<std::uint32_t>(remaining) : kPieceSize;
                const std::uint32_t got = file->read(piece.get(), wanted);
                if (got == 0) {
                    // The file is shorter than it said: reading again would
                    // never end.
                    endedEarly = true;
                    break;
                }
                writer.writeBytes(piece.get(), got);
                remaining -= got;
                // For 10000 bytes, 5904 remain after the first piece: 59 percent rounded down, so
                // 41 is reported. The size can't be 0 inside this loop.
                if (observer_ != nullptr)
                    observer_->onUploadProgress(id,
                                                static_cast<std::uint32_t>(100 - (remaining * 100) / size));
            }
        } catch (const os::IOException& error) {
            file->close();
            deleteIfAsked();
            fail(error.message());
            throw;
        }
        file->close();
    }
    deleteIfAsked();
    // Must be tested before the cancel check: a file that ended early also leaves bytes remaining
    // and would be reported as canceled by the user.
    if (endedEarly) {
        fail(os::tr(u"Couldn't read the avatar file."));
        throw PacketEncodeException(u"avatar file ended early.");
    }
    // Only a cancel gets here with bytes left. One that comes after the last piece is no longer
    // asked about, and the upload counts as done.
    if (remaining != 0) {
        fail(os::tr(u"Avatar setup canceled by user."));
        throw PacketEncodeException(u"avatar upload canceled by user.");
    }
    if (observer_ != nullptr) observer_->onUploadDone(id);
    return group_ ? kGroupType : kOwnType;
}

}  // namespace services
