/*
 * Replaces store files as a whole and reads them under the same lock. A writer fills a temporary
 * file, and commit flushes and closes it before renaming it over the target; a writer destroyed
 * without a commit leaves the target as it was. A reader holds the lock from open to close, which
 * keeps a writer with the same lock from renaming in between. Two helpers work on the plain files
 * of a folder and pass over its subfolders.
 */
#include "services/traffic/StoreFile.h"

#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/streams/BufferedStreams.h"
#include "base/streams/CachedFileStreams.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "base/threads/Mutex.h"

namespace services::traffic {

SafeFileWriter::SafeFileWriter(const os::Path& target, os::Mutex* lock, const os::String& failure)
    : target_(target), lock_(lock), failure_(failure) {
    // Owner-only from its creation: some of these files hold the session
    // id that resumes the user's server session, and a rename keeps the mode.
    temporary_ = os::File::privateTempFileName(target_.parent(), target_.fileName());
    if (temporary_.isEmpty()) throw os::IOException(failure_);
    try {
        stream_ =
            std::make_unique<os::BufferedOutputStream>(new os::FileOutputStream(temporary_.text(), true),
                                                       kBufferSize);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the temporary
        // file has to be deleted here.
        os::File::remove(temporary_, false);
        throw;
    }
    writer_ = std::make_unique<os::DataWriter>(*stream_);
}

// Errors from the last flush are swallowed, because an exception must not leave a destructor.
// After a successful commit the temporary name no longer exists, so only an abandoned file is
// deleted.
SafeFileWriter::~SafeFileWriter() {
    try {
        closeStream();
    } catch (const os::Exception&) {
    }
    if (!temporary_.isEmpty() && os::File::exists(temporary_)) os::File::remove(temporary_, false);
}

os::DataWriter& SafeFileWriter::writer() {
    // Null once closeStream has run, so writing after commit throws instead of reaching a closed
    // file.
    if (!writer_) throw os::IOException(failure_);
    return *writer_;
}

os::OutputStream& SafeFileWriter::stream() {
    if (!stream_) throw os::IOException(failure_);
    return *stream_;
}

void SafeFileWriter::closeStream() {
    if (!stream_) return;
    writer_.reset();
    // Moved out before the flush: if that throws, stream_ is already null and the destructor does
    // not try the same flush again. The writer goes first because it refers to the stream.
    std::unique_ptr<os::BufferedOutputStream> stream = std::move(stream_);
    os::OutputStream* file = stream->target();
    stream->flush();
    if (file) file->close();
}

void SafeFileWriter::commit() {
    // Done before the lock is taken, so readers are held up only for the rename and not for the
    // last write.
    closeStream();
    bool replaced;
    if (lock_) {
        os::MutexLock held(*lock_);
        replaced = os::File::replace(temporary_, target_);
    } else {
        replaced = os::File::replace(temporary_, target_);
    }
    if (!replaced) throw os::IOException(failure_);
}

LockedFileReader::LockedFileReader(const os::Path& path, os::Mutex* lock, bool fileSource)
    : path_(path), lock_(lock), fileSource_(fileSource) {}

LockedFileReader::~LockedFileReader() { close(); }

os::InputStream& LockedFileReader::open() {
    // Lets go of a lock held from an earlier open, so that opening twice does not take it twice.
    close();
    if (lock_) held_ = std::make_unique<os::MutexLock>(*lock_);
    try {
        os::InputStream* file =
            fileSource_ ? static_cast<os::InputStream*>(new os::FileSourceInputStream(path_.text()))
                        : static_cast<os::InputStream*>(new os::FileInputStream(path_.text()));
        stream_ = std::make_unique<os::BufferedInputStream>(file, kBufferSize);
    } catch (...) {
        held_.reset();
        throw;
    }
    reader_ = std::make_unique<os::DataReader>(*stream_);
    return *stream_;
}

void LockedFileReader::close() {
    // The order matters: the reader uses the stream, and the lock goes last so that the file is
    // closed before a writer can replace it.
    reader_.reset();
    stream_.reset();
    held_.reset();
}

os::DataReader& LockedFileReader::reader() {
    if (!reader_) throw os::IOException(u"IO Exception");
    return *reader_;
}

std::uint64_t LockedFileReader::size() { return stream_ ? stream_->size() : 0; }

void removeFilesMatching(const os::Path& folder, const os::String& pattern) {
    os::RefPtr<os::DirectoryIterator> entries = os::DirectoryIterator::openIn(folder, pattern, false);
    // An empty path marks the end of the listing.
    for (os::Path p = entries->next(); !p.isEmpty(); p = entries->next()) {
        // A link to a file goes itself; what it points to stays.
        if (!entries->isDirectory()) os::File::remove(p, false);
    }
}

bool copyMissingFiles(const os::Path& destination, const os::Path& source) {
    if (!os::File::isDirectory(source)) return false;
    os::RefPtr<os::DirectoryIterator> entries =
        os::DirectoryIterator::openIn(source, os::String(u"*"), false);
    if (entries->failed()) return false;
    for (os::Path p = entries->next(); !p.isEmpty(); p = entries->next()) {
        if (entries->isDirectory()) continue;
        const os::Path target = destination.join(p.fileName());
        if (os::File::exists(target)) continue;
        // Stops at the first copy that fails. Files copied before it stay, and a later call passes
        // over them.
        if (!os::File::copyEx(p, target, nullptr, nullptr)) return false;
    }
    return true;
}

}  // namespace services::traffic
