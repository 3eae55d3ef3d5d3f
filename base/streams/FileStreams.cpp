/*
 * Reads and writes files in layers: the streams pass requests to a reader or writer, which reaches
 * the system through a replaceable table of calls. A failed call returns a failure value and
 * leaves its code in platform::lastFileError, and the reader or writer turns that into an
 * exception with path and code. For this to work the last error is cleared before a call and
 * fetched before another call can overwrite it. The streams own their reader or writer and delete
 * it. The table is shared by the whole process.
 */
#include "base/streams/FileStreams.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "base/files/File.h"
#include "base/files/SystemName.h"
#include "base/streams/BlockCache.h"
#include "base/streams/FileCalls.h"
#include "base/system/Exception.h"
#include "base/text/Translate.h"
#include "base/threads/Event.h"
#include "platform/FileSystem.h"

namespace os {

// --- System calls --------------------------------------------------------------------

namespace {

// Has to run straight after the failed call, while errno still belongs to it.
void setErrorFromErrno() { platform::setLastFileError(platform::win32ErrorFromErrno(errno)); }

int systemOpen(const char* devicePath, int flags, int mode) {
    return platform::openFile(devicePath, flags, mode);
}

// Keeps reading until count bytes are there or the file ends, because read(2) may return fewer. An
// error after some bytes counts as a short read: if 60 of 100 bytes arrived, the result is 60 and
// not -1.
std::int64_t systemRead(int handle, void* buffer, std::uint32_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(handle, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            setErrorFromErrno();
            return done > 0 ? std::int64_t{done} : -1;
        }
        if (n == 0) break;
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::int64_t systemWrite(int handle, const void* buffer, std::uint32_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(handle, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            setErrorFromErrno();
            return done > 0 ? std::int64_t{done} : -1;
        }
        // No progress without an error would repeat this loop forever, so it is reported as a full
        // disk.
        if (n == 0) {
            platform::setLastFileError(platform::kErrorDiskFull);
            return done > 0 ? std::int64_t{done} : -1;
        }
        done += static_cast<std::uint32_t>(n);
    }
    return done;
}

std::int64_t systemSeek(int handle, std::int64_t offset, int whence) {
    const off_t r = ::lseek(handle, static_cast<off_t>(offset), whence);
    if (r < 0) setErrorFromErrno();
    return r;
}

bool systemSize(int handle, std::uint64_t* size) {
    struct stat st;
    if (::fstat(handle, &st) != 0) {
        setErrorFromErrno();
        return false;
    }
    // The device cannot open a folder as a file.
    if (S_ISDIR(st.st_mode)) {
        // open(2) can open a folder for reading, so the refusal is made here, once the type is
        // known.
        platform::setLastFileError(platform::kErrorAccessDenied);
        return false;
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool systemFlush(int handle) {
    if (::fsync(handle) == 0) return true;
    // Pipes and character devices have nothing to make durable.
    if (errno == EINVAL || errno == EROFS) return true;
    setErrorFromErrno();
    return false;
}

bool systemClose(int handle) {
    // On Linux the descriptor is gone even after EINTR. Closing it again could hit a file that
    // another thread has just opened under the same number.
    if (::close(handle) == 0 || errno == EINTR) return true;
    setErrorFromErrno();
    return false;
}

const FileCalls kSystemCalls = {systemOpen, systemRead,  systemWrite, systemSeek,
                                systemSize, systemFlush, systemClose};

std::atomic<const FileCalls*> gCalls{&kSystemCalls};
// Holds a copy, so the table given to setFileCalls need not outlive that call.
FileCalls gInstalled;

void realSleep(std::uint32_t milliseconds) { os::sleep(milliseconds); }
std::atomic<FileWriter::PauseFunction> gOpenFailurePause{realSleep};

// Messages about files reach the user: the format is translated first, then
// the path and the error are inserted.
String fileError(const char16_t* sourceFormat, const String& path, std::uint32_t error) {
    return String::format(tr(sourceFormat).c_str(), path, static_cast<std::int32_t>(error));
}

[[noreturn]] void throwOpenFailure(const String& path, std::uint32_t error) {
    throw IOException(fileError(u"Couldn't open file, file: %ls, errorcode: %d", path, error),
                      static_cast<std::int32_t>(error));
}

[[noreturn]] void throwSeekFailure(const String& path, std::uint32_t error) {
    throw IOException(fileError(u"File seek exception, file: %ls, errorcode: %d", path, error),
                      static_cast<std::int32_t>(error));
}

// Gives a failure a non-zero code even when the call left none. It relies on the caller having
// cleared the last error first.
std::uint32_t lastErrorOr(std::uint32_t fallback) {
    const std::uint32_t e = platform::lastFileError();
    return e != platform::kErrorSuccess ? e : fallback;
}

}  // namespace

const FileCalls& fileCalls() { return *gCalls.load(std::memory_order_acquire); }

const FileCalls& systemFileCalls() { return kSystemCalls; }

FileCalls setFileCalls(const FileCalls* calls) {
    // Taken by value before gInstalled is overwritten; a reference would show the new calls
    // instead of the previous ones.
    const FileCalls previous = fileCalls();
    if (calls) {
        gInstalled = *calls;
        // The release pairs with the acquire in fileCalls, so a thread that sees the new pointer
        // also sees the copied table.
        gCalls.store(&gInstalled, std::memory_order_release);
    } else {
        gCalls.store(&kSystemCalls, std::memory_order_release);
    }
    return previous;
}

// --- FileReader --------------------------------------------------------------------------

AbstractFileReader::~AbstractFileReader() = default;

// Either ends with an open file of known size or throws. The destructor does not run for an object
// whose constructor threw, so the handle stays in a local variable and is closed by hand if the
// size cannot be had.
FileReader::FileReader(const String& path) : AbstractFileReader(path), handle_(-1) {
    const FileCalls& calls = fileCalls();
    // Otherwise a code left by an earlier operation could be reported for this one.
    platform::setLastFileError(platform::kErrorSuccess);
    const int handle = calls.open(SystemName(path_).c_str(), O_RDONLY, 0);
    if (handle < 0) {
        const std::uint32_t error = lastErrorOr(platform::kErrorGenFailure);
        if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound)
            throw FileNotFoundException(path_);
        throwOpenFailure(path_, error);
    }
    std::uint64_t size = 0;
    if (!calls.size(handle, &size)) {
        // Fetched before close, which may leave an error of its own.
        const std::uint32_t error = lastErrorOr(platform::kErrorGenFailure);
        calls.close(handle);
        throwOpenFailure(path_, error);
    }
    handle_ = handle;
    size_ = size;
    // Of the file this handle reads, not of whatever the path names by now.
    struct stat st;
    // Asks the system directly and not through the table. A failure here is not an error:
    // identity_ is left alone and the reader works as usual.
    if (::fstat(handle, &st) == 0) {
        identity_.device = static_cast<std::uint64_t>(st.st_dev);
        identity_.inode = static_cast<std::uint64_t>(st.st_ino);
        identity_.size = static_cast<std::uint64_t>(st.st_size);
        identity_.modifiedSeconds = st.st_mtim.tv_sec;
        identity_.modifiedNanoseconds = st.st_mtim.tv_nsec;
        identity_.changedSeconds = st.st_ctim.tv_sec;
        identity_.changedNanoseconds = st.st_ctim.tv_nsec;
    }
}

FileReader::~FileReader() { close(); }

// May be called again, by the destructor for example: the handle is -1 after the first call, so
// later ones do nothing to the file.
void FileReader::close() {
    if (handle_ >= 0) fileCalls().close(handle_);
    handle_ = -1;
    size_ = 0;
}

std::uint32_t FileReader::read(void* buffer, std::uint32_t count) {
    // A closed reader gives 0, the same result as the end of the file, and does not throw.
    if (handle_ < 0 || count == 0) return 0;
    platform::setLastFileError(platform::kErrorSuccess);
    const std::int64_t n = fileCalls().read(handle_, buffer, count);
    if (n < 0) {
        const std::uint32_t error = lastErrorOr(platform::kErrorGenFailure);
        throw IOException(fileError(u"File read exception, file: %ls, errorcode: %d", path_, error),
                          static_cast<std::int32_t>(error));
    }
    return static_cast<std::uint32_t>(n);
}

void FileReader::seekTo(std::int64_t position) {
    platform::setLastFileError(platform::kErrorSuccess);
    // A closed reader never reaches the seek call and reports 6, the code for an invalid handle.
    if (handle_ < 0 || fileCalls().seek(handle_, position, SEEK_SET) < 0)
        throwSeekFailure(path_, handle_ < 0 ? 6 : lastErrorOr(platform::kErrorGenFailure));
}

std::int64_t FileReader::tell() {
    // Unlike seekTo, this reports a closed reader or a failed call as -1 and does not throw.
    if (handle_ < 0) return -1;
    return fileCalls().seek(handle_, 0, SEEK_CUR);
}

// --- FileWriter --------------------------------------------------------------------------

FileWriter::PauseFunction FileWriter::setOpenFailurePause(PauseFunction pause) {
    // Null brings back the real sleep. The previous function is returned so that a caller can put
    // it back.
    return gOpenFailurePause.exchange(pause ? pause : realSleep);
}

FileWriter::FileWriter(const String& path, bool truncate, bool exclusive, bool ownerOnly)
    : path_(path), handle_(-1) {
    // exclusive takes precedence over truncate: an existing file then makes the open fail. With
    // neither flag the old contents stay and are overwritten in place from offset 0.
    int flags = O_WRONLY | O_CREAT;
    if (exclusive)
        flags |= O_EXCL;
    else if (truncate)
        flags |= O_TRUNC;
    platform::setLastFileError(platform::kErrorSuccess);
    // The permissions count only when the file is created, and the process's umask can narrow them
    // further.
    handle_ = fileCalls().open(SystemName(path_).c_str(), flags, ownerOnly ? 0600 : 0666);
    if (handle_ >= 0) return;
    // Saved before the pause, whose function may change the last error.
    const std::uint32_t error = lastErrorOr(platform::kErrorGenFailure);
    if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound)
        gOpenFailurePause.load()(OpenFailurePause);
    // A writer without a file would lose everything written to it unless a
    // later write failed, so every open failure is reported here.
    throwOpenFailure(path_, error);
}

FileWriter::~FileWriter() {
    // An exception leaving a destructor would end the program, so an IOException is swallowed.
    // Whoever must know that the data was written calls close() first.
    try {
        close();
    } catch (const IOException&) {
    }
}

// Codes that mean there is no room get their own exception type, so callers can tell a full disk
// from other failures. The rest carry the code in an IOException.
void FileWriter::throwWriteFailure(std::uint32_t error) const {
    switch (error) {
    case platform::kErrorNotEnoughMemory:
    case 14:  // out of memory
    case 39:  // handle disk full
    case platform::kErrorDiskFull:
        throw OutOfFreeSpaceIOException(path_);
    default:
        throw IOException(fileError(u"File write exception, file: %ls, errorcode: %d", path_, error),
                          static_cast<std::int32_t>(error));
    }
}

// Flushes and closes even when the flush fails, so the handle is released either way. Each error
// is kept apart because the second call clears the last error, and the flush error is reported
// first. handle_ is reset before anything is thrown, which turns a later close from the destructor
// into a no-op.
void FileWriter::close() {
    if (handle_ < 0) return;
    const FileCalls& calls = fileCalls();
    platform::setLastFileError(platform::kErrorSuccess);
    const bool flushed = calls.flush(handle_);
    const std::uint32_t flushError = flushed ? 0 : lastErrorOr(platform::kErrorGenFailure);
    platform::setLastFileError(platform::kErrorSuccess);
    const bool closed = calls.close(handle_);
    const std::uint32_t closeError = closed ? 0 : lastErrorOr(platform::kErrorGenFailure);
    handle_ = -1;
    if (!flushed) throwWriteFailure(flushError);
    if (!closed) throwWriteFailure(closeError);
}

void FileWriter::flush() {
    platform::setLastFileError(platform::kErrorSuccess);
    if (handle_ < 0) throwWriteFailure(6);  // invalid handle
    if (!fileCalls().flush(handle_)) throwWriteFailure(lastErrorOr(platform::kErrorGenFailure));
}

void FileWriter::writeByte(std::uint8_t byte) {
    if (write(&byte, 1) != 1) throwWriteFailure(platform::kErrorGenFailure);
}

std::uint32_t FileWriter::write(const void* buffer, std::uint32_t count) {
    platform::setLastFileError(platform::kErrorSuccess);
    if (handle_ < 0) throwWriteFailure(6);
    // Comes after the handle check, so even an empty write to a closed writer throws.
    if (count == 0) return 0;
    const std::int64_t n = fileCalls().write(handle_, buffer, count);
    // Zero counts as failure too, as empty requests have already returned. A short write does not
    // throw: with 60 of 100 bytes written the result is 60, and the caller has to compare.
    if (n <= 0) throwWriteFailure(lastErrorOr(platform::kErrorGenFailure));
    return static_cast<std::uint32_t>(n);
}

std::int64_t FileWriter::tell() {
    if (handle_ < 0) return -1;
    const std::int64_t p = fileCalls().seek(handle_, 0, SEEK_CUR);
    // Only the low 32 bits of the position are returned, so 0x100000010 comes back as 0x10; -1
    // stands for failure.
    return p < 0 ? -1 : static_cast<std::int64_t>(static_cast<std::uint32_t>(p));
}

void FileWriter::seek(std::int64_t offset, std::int32_t origin) {
    // An origin that is neither current nor end counts from the beginning.
    const int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    // The distance is the low 32 bits of offset read as a signed number, so both -1 and 0xFFFFFFFF
    // move back by one byte.
    const auto distance = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset));
    platform::setLastFileError(platform::kErrorSuccess);
    if (handle_ < 0) throwSeekFailure(path_, 6);
    if (fileCalls().seek(handle_, distance, whence) < 0)
        throwSeekFailure(path_, lastErrorOr(platform::kErrorGenFailure));
}

// --- FileInputStream ---------------------------------------------------------------------

FileInputStream::FileInputStream(const String& path) : reader_(new FileReader(path)), position_(0) {}

FileInputStream::FileInputStream(AbstractFileReader* reader) : reader_(reader), position_(0) {
    // Refusing null here lets the other methods use reader_ without a check.
    if (!reader_) throw IOException(u"IO Exception");
}

// The stream owns its reader, including one handed in by the caller, who must not delete it.
FileInputStream::~FileInputStream() {
    reader_->close();
    delete reader_;
}

void FileInputStream::close() { reader_->close(); }

// An empty file is at its end from the start, since 0 <= 0.
bool FileInputStream::atEnd() { return static_cast<std::int64_t>(reader_->size()) <= position_; }

std::uint32_t FileInputStream::read(void* buffer, std::uint32_t count) {
    if (count == 0) return 0;
    const std::uint32_t n = reader_->read(buffer, count);
    // Reached only when the read did not throw, so a failed read leaves the position as it was.
    position_ += n;
    return n;
}

std::int32_t FileInputStream::readByte() {
    std::uint8_t byte;
    // -1 marks the end and cannot be mistaken for data, which lies between 0 and 255.
    if (reader_->read(&byte, 1) < 1) return -1;
    ++position_;
    return byte;
}

// Works out the target from the stream's own position and checks it before the file is touched.
// With size 100 and position 40, moving on by 60 lands on the end and is allowed; 61 throws. The
// overflow check keeps a huge offset from wrapping round into the valid range.
void FileInputStream::seek(std::int64_t offset, std::int32_t origin) {
    const auto size = static_cast<std::int64_t>(reader_->size());
    const std::int64_t from = origin == kSeekBegin ? 0 : origin == kSeekEnd ? size : position_;
    std::int64_t target;
    if (__builtin_add_overflow(from, offset, &target) || target < 0 || target > size)
        throw IOException(String::format(u"File seek exception, class: %ls", name()), -1);
    // No call is made when the position would not change. position_ follows only after seekTo
    // returns, so a failed seek leaves it alone.
    if (target != position_) reader_->seekTo(target);
    position_ = target;
}

// --- FileOutputStream --------------------------------------------------------------------

FileOutputStream::FileOutputStream(const String& path, bool truncate, bool exclusive, bool ownerOnly)
    : writer_(new FileWriter(path, truncate, exclusive, ownerOnly)) {}

FileOutputStream::~FileOutputStream() {
    // Catching the exception here lets the delete below still run. The writer's own destructor
    // then finds the handle already closed.
    try {
        writer_->close();
    } catch (const IOException&) {
    }
    delete writer_;
}

void FileOutputStream::close() { writer_->close(); }

void FileOutputStream::flush() {
    // Comes first, so the cached contents are dropped only after the new data has been flushed; if
    // the flush throws, the cache is left alone.
    writer_->flush();
    const Path path(writer_->name());
    if (!File::isDirectory(path)) Cache::instance().invalidate(writer_->name());
}

void FileOutputStream::writeByte(std::uint8_t byte) { writer_->writeByte(byte); }

// Passes on a short count unchanged, so callers have to compare it with what they asked for.
std::uint32_t FileOutputStream::write(const void* buffer, std::uint32_t count) {
    return writer_->write(buffer, count);
}

// Unlike the input stream, this one keeps no position of its own and asks the writer each time.
std::int64_t FileOutputStream::tell() { return writer_->tell(); }

void FileOutputStream::seek(std::int64_t offset, std::int32_t origin) { writer_->seek(offset, origin); }

}  // namespace os
