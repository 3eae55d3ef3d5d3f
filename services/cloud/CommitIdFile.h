// "cloud0.cid" in the content root: the server's last commit number of each
// kind, as one serialised proto.cloud.CommitId and nothing else.  A file that
// is missing or damaged means commit 0 for every kind; a failed write is
// ignored, and the next applied commit writes it again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/files/Path.h"

namespace proto::cloud {
class CommitId;
}  // namespace proto::cloud

namespace services {

class CommitIdFile {
public:
    static constexpr const char16_t* kFileName = u"cloud0.cid";
    // Three numbered fields never come near this; a larger file is no
    // commit-id file and is not read into memory.
    static constexpr std::uint32_t kMaximumSize = 4096;

    explicit CommitIdFile(const os::Path& folder);

    const os::Path& path() const { return path_; }
    // Every field absent when the file does not hold a commit-id record.
    void load(proto::cloud::CommitId& ids) const;
    // Under a temporary name first, then in the file's place, so that a
    // write cut short leaves the former commit numbers.  False on failure.
    bool save(const proto::cloud::CommitId& ids) const;

    // The reading rule on bytes at hand.
    static void parse(const std::uint8_t* data, std::size_t size, proto::cloud::CommitId& ids);

private:
    os::Path path_;
    os::Path temporary_;
};

}  // namespace services
