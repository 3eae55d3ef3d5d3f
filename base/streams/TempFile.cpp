/*
 * Switches one scratch file between writing and reading. Each side is created on demand, and
 * opening one closes the other first, so a writer and a source never exist together. References
 * returned for one side end when the other is opened.
 */
#include "base/streams/TempFile.h"

#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/streams/StreamSource.h"

namespace os {

TempFile::TempFile(const Path& folder, const String& prefix)
    : path_(File::tempFileName(folder, prefix)), stream_(nullptr), writer_(nullptr), source_(nullptr) {}

TempFile::TempFile(const Path& folder, const String& prefix, Naming naming)
    : path_(naming == Naming::kPrivate ? File::privateTempFileName(folder, prefix)
                                       : File::tempFileName(folder, prefix)),
      stream_(nullptr),
      writer_(nullptr),
      source_(nullptr) {}

TempFile::~TempFile() {
    // The writer works on the stream, so it goes first; the file is removed after everything that
    // used it.
    delete writer_;
    delete stream_;
    closeSource();
    // The path is empty when no file could be created.
    if (!path_.isEmpty()) File::remove(path_, false);
}

DataWriter& TempFile::openWrite(bool truncate) {
    closeSource();
    if (!writer_) {
        // truncate counts only here, when the file is opened; a call that finds a writer ignores
        // it.
        if (!stream_) stream_ = new BufferedOutputStream(new FileOutputStream(path_, truncate), BufferSize);
        writer_ = new DataWriter(*stream_);
    }
    return *writer_;
}

void TempFile::closeWriter() {
    // Closing before the stream goes reports a write-out that failed; the
    // destructor would swallow it and leave the file short.
    if (stream_) stream_->close();
    delete writer_;
    writer_ = nullptr;
    delete stream_;
    stream_ = nullptr;
}

FileStreamSource& TempFile::openRead() {
    // Comes first so that the source sees the file at its full size.
    closeWriter();
    if (!source_) source_ = new FileStreamSource(path_);
    return *source_;
}

void TempFile::closeSource() {
    if (!source_) return;
    // Gives up the single reference held since creation, which deletes the source.
    RefPtr<FileStreamSource>::adopt(source_).release();
    source_ = nullptr;
}

}  // namespace os
