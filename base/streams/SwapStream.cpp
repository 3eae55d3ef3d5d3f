/*
 * Collects written bytes in memory and moves them to a file once a write would pass the threshold.
 * The pointer that is set tells where the data is: memory_ at first, file_ after the spill, and
 * source_ once a spilled stream is being read. The other methods choose their branch by these
 * pointers, and after close all three are null.
 */
#include "base/streams/SwapStream.h"

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "platform/FileSystem.h"

namespace os {

SwapOutputStream::SwapOutputStream(const Path& folder, std::uint32_t threshold)
    : finished_(false),
      threshold_(threshold),
      memory_(new CBufferOutputStream(threshold)),
      path_(folder.join(String::format(u"swap%p.tmp", static_cast<const void*>(this)))),
      file_(nullptr),
      source_(nullptr),
      created_(false) {}

SwapOutputStream::~SwapOutputStream() { close(); }

void SwapOutputStream::spill() {
    // The name is predictable: the file must be a new one of ours, not
    // whatever was put there under that name.
    FileOutputStream* out = nullptr;
    try {
        out = new FileOutputStream(path_, true, true);
    } catch (const IOException& e) {
        // Only a name already in use is worth a second attempt. Any other failure, such as a
        // missing folder, goes to the caller while memory_ still holds the data.
        if (e.errorCode() != static_cast<std::int32_t>(platform::kErrorAlreadyExists) &&
            e.errorCode() != static_cast<std::int32_t>(platform::kErrorFileExists))
            throw;
        // No two live streams share an address, so this is left from an
        // earlier run; a link is removed itself, never followed.
        File::remove(path_, false);
        out = new FileOutputStream(path_, true, true);
    }
    // Set only after the file was created here, so close never removes a file this stream failed
    // to create.
    created_ = true;
    file_ = new BufferedOutputStream(out, threshold_);
    const Vector<std::uint8_t>& bytes = memory_->bytes();
    if (bytes.size() > 0) OutputStream::writeAll(*file_, bytes.begin(), bytes.size());
    delete memory_;
    memory_ = nullptr;
}

std::uint32_t SwapOutputStream::write(const void* buffer, std::uint32_t count) {
    if (memory_) {
        // The sum is 64-bit so that a large count cannot wrap. With threshold 1000 and 600 bytes
        // held, a write of 400 stays in memory; one of 401 spills first and then goes to the file
        // whole.
        if (static_cast<std::uint64_t>(memory_->tell()) + count <= threshold_)
            return memory_->write(buffer, count);
        spill();
    }
    // With neither holder left, after close or once a spilled stream is being read, 0 is returned,
    // which writeAll turns into an exception.
    return file_ ? file_->write(buffer, count) : 0;
}

void SwapOutputStream::writeByte(std::uint8_t byte) { OutputStream::writeAll(*this, &byte, 1); }

void SwapOutputStream::flush() {
    if (memory_) memory_->flush();
    if (file_) file_->flush();
}

std::int64_t SwapOutputStream::tell() {
    if (memory_) return memory_->tell();
    if (file_) return file_->tell();
    // The writer is gone by now, so the size of the finished file stands in for the position.
    if (source_) return static_cast<std::int64_t>(File::size(path_));
    return 0;
}

void SwapOutputStream::seek(std::int64_t offset, std::int32_t origin) {
    if (memory_)
        memory_->seek(offset, origin);
    else if (file_)
        file_->seek(offset, origin);
    else
        throw IOException(String::format(u"File seek exception, file: %ls", name()), -1);
}

const String& SwapOutputStream::name() const {
    if (memory_) return memory_->name();
    if (file_) return file_->name();
    return path_;
}

InputStream* SwapOutputStream::toInputStream() {
    if (!finished_) {
        flush();
        finished_ = true;
    }
    if (memory_)
        return new CMemoryInputStream(memory_->bytes().begin(), static_cast<std::uint32_t>(memory_->tell()));
    if (!file_ && !source_) return nullptr;
    if (!source_) {
        // Closed before the source is made, so that the buffered bytes are in the file when its
        // size is taken. A failure to write them out is thrown from here.
        file_->close();
        delete file_;
        file_ = nullptr;
        source_ = new FileStreamSource(path_);
    }
    // Offset 0 and length 0 ask for the whole file. Each call gives another stream over the same
    // source.
    return source_->openStream(0, 0);
}

void SwapOutputStream::close() {
    delete memory_;
    memory_ = nullptr;
    delete file_;
    file_ = nullptr;
    // Drops the one reference held since the source was created, which deletes it.
    if (source_) RefPtr<FileStreamSource>::adopt(source_).release();
    source_ = nullptr;
    // The file goes after its writer and its source. Clearing created_ lets the destructor call
    // close again without effect.
    if (created_) File::remove(path_, false);
    created_ = false;
}

}  // namespace os
