/*
 * Keeps one small protobuf record on disk. Loading checks the size, reads the bytes block by block
 * and hands them to the decoding rule, which leaves the record empty for whatever it refuses.
 * Saving encodes first, writes the bytes to a second path in the same folder and then moves that
 * file into place.
 */
#include "services/cloud/CommitIdFile.h"

#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/files/File.h"
#include "base/streams/FileStreams.h"
#include "base/streams/ProtobufStreams.h"
#include "base/system/Exception.h"
#include "proto/cloud/Cloud.pb.h"

namespace services {

CommitIdFile::CommitIdFile(const os::Path& folder)
    : path_(folder.join(kFileName)), temporary_(folder.join(u"cloud0.cid.tmp")) {}

void CommitIdFile::parse(const std::uint8_t* data, std::size_t size, proto::cloud::CommitId& ids) {
    // A failed parse can leave fields already read in the record, so it is cleared: callers get a
    // whole record or an empty one.
    if (size > kMaximumSize || !os::protobuf::parseFromData(ids, data, size)) ids.Clear();
}

void CommitIdFile::load(proto::cloud::CommitId& ids) const {
    // Each early return below leaves ids as it stands, so it has to be empty from here on.
    ids.Clear();
    if (!os::File::isFile(path_) || os::File::size(path_) > kMaximumSize) return;
    std::vector<std::uint8_t> bytes;
    try {
        os::FileInputStream in(path_.text());
        std::uint8_t block[512];
        for (;;) {
            const std::uint32_t got = in.read(block, sizeof block);
            if (got == 0) break;
            bytes.insert(bytes.end(), block, block + got);
            // The file may have grown since its size was looked at.
            if (bytes.size() > kMaximumSize) return;
        }
    } catch (const os::Exception&) {
        return;
    }
    parse(bytes.data(), bytes.size(), ids);
}

bool CommitIdFile::save(const proto::cloud::CommitId& ids) const {
    os::ByteBuffer encoded;
    if (!os::protobuf::serializeToBuffer(ids, encoded)) return false;
    os::File::remove(temporary_, false);
    try {
        os::FileOutputStream out(temporary_.text(), true);
        std::uint32_t written = 0;
        // One write may take fewer bytes than offered; the loop goes on from there, and a write
        // that takes none ends the save instead of looping for ever.
        while (written < encoded.size()) {
            const std::uint32_t put = out.write(encoded.data() + written, encoded.size() - written);
            if (put == 0) throw os::IOException(u"Write failed");
            written += put;
        }
        // Closed inside the try, so an exception on closing also fails the save before path_ is
        // touched.
        out.close();
    } catch (const os::Exception&) {
        os::File::remove(temporary_, false);
        return false;
    }
    if (os::File::replace(temporary_, path_)) return true;
    os::File::remove(temporary_, false);
    return false;
}

}  // namespace services
