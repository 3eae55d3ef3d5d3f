/*
 * Frames data with a CRC-32 on the way out and checks that frame on the way in. The output stream
 * sends its tag through its own write path while it is built, adds to the running CRC what the
 * target accepts, and appends the complemented value on close. The source runs verify once, in its
 * constructor, and keeps the header and trailer sizes found there; size and openStream use them to
 * turn payload offsets into file offsets. open maps IOException and a failed check to null,
 * whereas the constructor lets exceptions out.
 */
#include "base/streams/CrcFile.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/memory/OwnedPointer.h"
#include "base/streams/StreamSource.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"

namespace os {

namespace {

constexpr std::uint8_t kTag[4] = {'C', 'R', 'C', '2'};
constexpr std::uint32_t kTagCrc1 = 0x31435243u;  // "CRC1" read as a little-endian word
constexpr std::uint32_t kTagCrc2 = 0x32435243u;  // "CRC2"

}  // namespace

// --- COutputStreamCRC32 -------------------------------------------------------------

COutputStreamCRC32::COutputStreamCRC32(OutputStream* target)
    : target_(target), crc_(0xFFFFFFFFu), closed_(false) {
    try {
        // Runs through this stream's own write, so crc_ and closed_ must be set before it.
        OutputStream::writeAll(*this, kTag, 4);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the target is deleted
        // here.
        delete target_;
        throw;
    }
}

COutputStreamCRC32::~COutputStreamCRC32() {
    try {
        close();
    } catch (const IOException&) {
    }
    delete target_;
}

void COutputStreamCRC32::writeByte(std::uint8_t byte) {
    if (closed_) return;
    // The target goes first: if it throws, the CRC does not count the byte.
    target_->writeByte(byte);
    crc_ = Crc32::table()[(crc_ ^ byte) & 0xFF] ^ (crc_ >> 8);
}

std::uint32_t COutputStreamCRC32::write(const void* buffer, std::uint32_t count) {
    if (closed_) return 0;
    const std::uint32_t written = target_->write(buffer, count);
    // Only what the target took: writeAll offers the rest again.
    crc_ = crc32Update(crc_, buffer, written < count ? written : count);
    return written;
}

void COutputStreamCRC32::seek(std::int64_t, std::int32_t) {
    throw IOException(String::format(u"%ls is not support seeking.", u"COutputStreamCRC32"), -1);
}

void COutputStreamCRC32::close() {
    if (closed_) return;
    const std::uint32_t value = ~crc_;
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    // Goes straight to the target, because write would add the check value to the CRC.
    OutputStream::writeAll(*target_, bytes, 4);
    target_->flush();
    closed_ = true;
}

// --- CrcFileSource ---------------------------------------------------------------------

CrcFileSource* CrcFileSource::open(const String& path) {
    if (!File::exists(Path(path))) return nullptr;
    CrcFileSource* source;
    try {
        source = new CrcFileSource(path);
    } catch (const IOException&) {
        return nullptr;
    }
    if (!source->isValid()) {
        delete source;
        return nullptr;
    }
    return source;
}

CrcFileSource::CrcFileSource(const String& path)
    : path_(path),
      fileSource_(new FileStreamSource(path)),
      valid_(false),
      headerSize_(0),
      trailerSize_(0),
      fileSize_(0) {
    try {
        OwnedPointer<InputStream> stream(fileSource_->openStream(0, 0));
        std::uint32_t header = 0, trailer = 0;
        if (verify(*stream, true, header, trailer)) {
            const std::uint32_t size = static_cast<std::uint32_t>(stream->size());
            // An empty payload is refused: a bare frame has 8 bytes, and 8 is not greater than 4 +
            // 4.
            if (size > header + trailer) {
                headerSize_ = header;
                trailerSize_ = trailer;
                fileSize_ = size;
                valid_ = true;
            }
        }
    } catch (...) {
        delete fileSource_;
        throw;
    }
}

CrcFileSource::~CrcFileSource() { delete fileSource_; }

std::uint64_t CrcFileSource::size() { return valid_ ? fileSize_ - headerSize_ - trailerSize_ : 0; }

InputStream* CrcFileSource::openStream(std::uint64_t offset, std::uint32_t length) {
    if (!valid_) return nullptr;
    const std::uint64_t payload = size();
    // A window past the payload would show the check value or nothing.
    if (offset >= payload) return nullptr;
    if (length == 0) length = static_cast<std::uint32_t>(payload - offset);
    // With a payload of 3, offset 2 leaves one byte, so length 2 is refused.
    if (length > payload - offset) return nullptr;
    return fileSource_->openStream(headerSize_ + offset, length);
}

StreamSource* CrcFileSource::clone() { return new CrcFileSource(path_); }

bool CrcFileSource::verify(InputStream& stream, bool check, std::uint32_t& headerSize,
                           std::uint32_t& trailerSize) {
    const std::uint32_t size = static_cast<std::uint32_t>(stream.size());
    // Both sizes stay unset on this path.
    if (size < 8) return false;
    std::uint32_t toCheck = size;
    if (check) {
        const std::uint32_t tag = stream.readUInt32();
        if (tag == kTagCrc1) {
            // The tag is already read and not covered: of 11 bytes, 3 are summed.
            toCheck = size - 8;
        } else if (tag == kTagCrc2) {
            // This CRC covers the tag, so reading starts over: of 11 bytes, 7 are summed.
            stream.seek(0, kSeekBegin);
            toCheck = size - 4;
        } else {
            // The four bytes belong to the payload. The loop still reads everything, to prove that
            // it can be read.
            check = false;
            stream.seek(0, kSeekBegin);
        }
    }
    headerSize = trailerSize = check ? 4 : 0;

    Crc32 crc;
    std::uint8_t buffer[4096];
    while (toCheck > 0) {
        const std::uint32_t n = stream.read(buffer, toCheck < sizeof(buffer) ? toCheck : sizeof(buffer));
        if (n == 0) return false;
        if (check) crc.updateBytes(buffer, n);
        toCheck -= n;
    }
    if (!check) return true;
    // The loop stopped right before the last 4 bytes, the stored value.
    return stream.readUInt32() == crc.final();
}

}  // namespace os
