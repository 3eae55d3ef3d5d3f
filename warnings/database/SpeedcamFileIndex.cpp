/*
 * Reads an index file in two ways: its 12-byte head alone, or the whole file with its list decoded
 * through protobuf. Loading bounds the size, reads the bytes into memory and passes them to the
 * parser, which checks the head before it touches the list. Each listed path is then reduced to a
 * checked file name. I/O exceptions end here as a false result or an invalid header, and no state
 * is kept between calls.
 */
#include "warnings/database/SpeedcamFileIndex.h"

#include <google/protobuf/io/coded_stream.h>

#include <memory>

#include "base/files/File.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "proto/Common.pb.h"
#include "proto/speedcam/SpeedCam.pb.h"

namespace warnings {

namespace {

// Bounds how deeply messages may nest, so that crafted input cannot exhaust the stack.
constexpr int kIndexRecursionLimit = 16;

// Each byte is widened before its shift, since a plain byte of 0x80 or more shifted by 24 would
// overflow a signed int. Bytes 79 73 69 32 (hex) give 0x32697379.
std::uint32_t littleWord(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

bool isNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'_' || c == u'-';
}

bool isSafeSegment(const os::String& segment) {
    if (segment.isEmpty() || segment.length() > SpeedcamFileIndex::kMaxNameLength) return false;
    // Both consist of allowed characters, so the character test below would let them through.
    if (segment == u"." || segment == u"..") return false;
    for (std::uint32_t i = 0; i < segment.length(); ++i)
        if (!isNameChar(*segment.charAt(i))) return false;
    return true;
}

// The whole file, or false when it cannot be read or is too large to be an
// index.
bool readWhole(const os::Path& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
    try {
        os::FileInputStream in(path.text());
        const std::uint64_t size = in.size();
        // Checked before the resize, so the file's size cannot force a large allocation.
        if (size > limit) return false;
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::uint32_t n =
                in.read(bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
            // The file ended before the size it reported; a partial buffer is not passed on as
            // whole.
            if (n == 0) return false;
            done += n;
        }
        return true;
    } catch (const os::IOException&) {
        return false;
    }
}

}  // namespace

SpeedcamIndexHeader SpeedcamIndexHeader::read(const std::uint8_t* data, std::size_t size,
                                              std::uint64_t fileSize) {
    SpeedcamIndexHeader header;
    if (size < kSize) return header;
    header.magic = littleWord(data);
    header.version = littleWord(data + 4);
    header.length = static_cast<std::int32_t>(littleWord(data + 8));
    // The sign is tested before the cast, which would turn a negative length into a huge unsigned
    // one. Magic, version and length stay filled in even when the header is invalid.
    header.valid =
        header.magic == kMagic && header.length >= 0 && static_cast<std::uint64_t>(header.length) == fileSize;
    return header;
}

SpeedcamIndexHeader SpeedcamFileIndex::readHeader(const os::Path& path) {
    try {
        os::FileInputStream in(path.text());
        std::uint8_t head[SpeedcamIndexHeader::kSize];
        std::size_t done = 0;
        while (done < sizeof head) {
            const std::uint32_t n = in.read(head + done, static_cast<std::uint32_t>(sizeof head - done));
            if (n == 0) break;
            done += n;
        }
        // A file shorter than the head gives done < 12, which yields a default, invalid header.
        return SpeedcamIndexHeader::read(head, done, in.size());
    } catch (const os::IOException&) {
        return SpeedcamIndexHeader();
    }
}

bool SpeedcamFileIndex::parse(const std::uint8_t* data, std::size_t size, SpeedcamIndexHeader& header,
                              std::vector<ListedSpeedcamFile>& files) {
    files.clear();
    header = SpeedcamIndexHeader::read(data, size, size);
    // After a failure here or below, files is empty, but header keeps what was read and may still
    // be valid, so callers need the return value.
    if (!header.valid || size > kMaxFileBytes) return false;
    const std::size_t bodySize = size - SpeedcamIndexHeader::kSize;
    google::protobuf::io::CodedInputStream input(data + SpeedcamIndexHeader::kSize,
                                                 static_cast<int>(bodySize));
    // The message readers measure every length against the total limit.
    input.SetTotalBytesLimit(static_cast<int>(kMaxFileBytes));
    input.SetRecursionLimit(kIndexRecursionLimit);
    // Required fields a listing lacks leave their defaults: a file without a
    // path is refused by its name below, one without a date counts as oldest.
    proto::speedcam::WarnsFiles list;
    // The second test rejects a list whose parsing stopped before the end of the input. An empty
    // body passes and gives no files.
    if (!list.MergePartialFromCodedStream(&input) || !input.ConsumedEntireMessage()) return false;
    files.reserve(static_cast<std::size_t>(list.files_size()));
    for (const proto::speedcam::WarnsFile& listed : list.files()) {
        ListedSpeedcamFile file;
        file.path = listed.path();
        // A refused path leaves the name empty, yet the entry stays in the list and parse still
        // succeeds; path keeps the server's raw text.
        file.name = fileNameOfServerPath(file.path);
        file.mapCode = listed.map_code();
        file.mapNumber1 = listed.map_number_1();
        file.mapNumber2 = listed.map_number_2();
        file.date = listed.created().seconds();
        files.push_back(std::move(file));
    }
    return true;
}

bool SpeedcamFileIndex::load(const os::Path& path, SpeedcamIndexHeader& header,
                             std::vector<ListedSpeedcamFile>& files) {
    files.clear();
    header = SpeedcamIndexHeader();
    std::vector<std::uint8_t> bytes;
    if (!readWhole(path, kMaxFileBytes, bytes)) return false;
    return parse(bytes.data(), bytes.size(), header, files);
}

bool SpeedcamFileIndex::isSafeFileName(const os::String& name) {
    static const os::String kExtension(u".ysc");
    // The length test refuses a bare ".ysc".
    if (!isSafeSegment(name) || name.length() <= kExtension.length()) return false;
    return name.endsWith(kExtension);
}

os::String SpeedcamFileIndex::fileNameOfServerPath(const os::String& path) {
    // A path may start at the server's root: "/DE/cams.ysc".
    const bool rooted = !path.isEmpty() && (*path.charAt(0) == u'/' || *path.charAt(0) == u'\\');
    std::uint32_t start = rooted ? 1 : 0;
    // Runs to i == length so that the last segment is handled too. For "/DE/cams.ysc", start is 1,
    // the separator at 3 closes "DE", start becomes 4, and i = 12 closes "cams.ysc". An empty
    // path, "/" or a trailing separator ends in an empty segment and is refused.
    for (std::uint32_t i = start; i <= path.length(); ++i) {
        const bool end = i == path.length();
        if (!end && *path.charAt(i) != u'/' && *path.charAt(i) != u'\\') continue;
        const os::String segment = path.substr(start, i - start);
        if (end) return isSafeFileName(segment) ? segment : os::String();
        if (!isSafeSegment(segment)) return os::String();
        start = i + 1;
    }
    return os::String();
}

}  // namespace warnings
