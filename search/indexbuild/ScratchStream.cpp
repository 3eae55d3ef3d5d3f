/*
 * Writes a temporary file through a chain of temp file, file stream, buffer and bit writer, then
 * hands out streams to read it back. Writing and reading are two phases with one step between
 * them: finishWriting, which read, size and copyTo call themselves. After it, out and position
 * throw.
 */
#include "search/indexbuild/ScratchStream.h"

#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/streams/StreamSource.h"
#include "base/streams/TempFile.h"
#include "base/system/Exception.h"

namespace search {
ScratchStream::ScratchStream(const os::Path& folder, const os::String& prefix)
    : file_(std::make_unique<os::TempFile>(folder, prefix, os::TempFile::Naming::kPrivate)) {
    if (file_->path().isEmpty()) throw os::IOException(u"IO Exception");
    raw_ = std::make_unique<os::FileOutputStream>(file_->path(), true);
    buffered_ = std::make_unique<os::BufferedOutputStream>(raw_.get(), os::TempFile::BufferSize);
    // raw_ already owns the file stream, so the buffer must not own it as well.
    buffered_->disownTarget();
    bits_ = std::make_unique<os::BitWriter>(*buffered_);
}

ScratchStream::~ScratchStream() {
    // The buffer must not write into a file that is already closed.
    bits_.reset();
    buffered_.reset();
    raw_.reset();
}

os::OutputStream& ScratchStream::out() {
    if (!writing_) throw os::IOException(u"IO Exception");
    return *buffered_;
}

std::uint32_t ScratchStream::position() { return static_cast<std::uint32_t>(out().tell()); }

void ScratchStream::finishWriting() {
    if (!writing_) return;
    writing_ = false;
    // Closing the buffer first lets its last bytes reach the file while raw_ is still open.
    buffered_->close();
    raw_->close();
}

std::unique_ptr<os::InputStream> ScratchStream::read(std::uint64_t offset, std::uint32_t length) {
    finishWriting();
    os::FileStreamSource& source = file_->openRead();
    std::unique_ptr<os::InputStream> in(source.openStream(offset, length));
    if (!in) throw os::IOException(u"IO Exception");
    return in;
}

std::uint64_t ScratchStream::size() {
    finishWriting();
    return file_->openRead().size();
}

void ScratchStream::copyTo(os::OutputStream& target) {
    const std::uint64_t bytes = size();
    // An empty file has nothing to copy. Below, length 0 asks read for everything to the end.
    if (bytes == 0) return;
    std::unique_ptr<os::InputStream> in = read(0, 0);
    os::copyStream(target, *in, bytes, kScratchCopyChunk);
}

const os::Path& ScratchStream::path() const { return file_->path(); }

}  // namespace search
