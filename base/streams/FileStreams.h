// Reading and writing files: the file reader and writer that own a system
// file handle, and the input and output streams built on them.
//
// The usual write path is an os::BufferedOutputStream around an
// os::FileOutputStream; the usual read path an os::BufferedInputStream around
// an os::FileInputStream or an os::FileSourceInputStream (BufferedStreams.h,
// CachedFileStreams.h).
//
// Open, read, write and seek failures throw os::IOException and its
// subclasses with translated messages that name the path and the system
// error (the device's error numbering, platform/FileSystem.h).
#pragma once

#include <cstdint>

#include "base/streams/FileIdentity.h"
#include "base/streams/Stream.h"
#include "base/text/String.h"

namespace os {

// Random-access reading of one file.  Not a stream: the streams read through
// it and keep their own positions.
class AbstractFileReader {
public:
    virtual ~AbstractFileReader();
    // Taken when the file was opened; 0 once closed.
    virtual std::uint64_t size() const { return size_; }
    virtual void close() = 0;
    // The bytes read; 0 at the end of the file.
    virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;
    virtual void seekTo(std::int64_t position) = 0;
    // -1 when the system cannot tell.
    virtual std::int64_t tell() = 0;
    // The path.
    virtual const String& name() const { return path_; }

protected:
    explicit AbstractFileReader(const String& path) : path_(path), size_(0) {}
    AbstractFileReader(const AbstractFileReader&) = delete;
    AbstractFileReader& operator=(const AbstractFileReader&) = delete;

    String path_;
    std::uint64_t size_;
};

class FileReader : public AbstractFileReader {
public:
    // A missing file or folder throws os::FileNotFoundException; any other
    // failure os::IOException "Couldn't open file ...".
    explicit FileReader(const String& path);
    ~FileReader() override;

    void close() override;
    // Read after close gives 0: a closed reader is at its end.
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    void seekTo(std::int64_t position) override;
    std::int64_t tell() override;

    bool isOpen() const { return handle_ >= 0; }
    // Taken when the file was opened; unknown when the system could not
    // tell.
    const FileIdentity& identity() const { return identity_; }

private:
    int handle_;
    FileIdentity identity_;
};

class FileWriter : public OutputStream {
public:
    // With truncate the file is emptied; without, an existing file is kept
    // and written from its start (callers that append seek to the end).
    // With exclusive the file must not exist yet, not even as a link.
    // With ownerOnly a file that the open creates gets mode 0600, so that no
    // other user can open it even before its first byte is written; an
    // existing file keeps its mode.
    // A missing file or folder throws os::IOException "Couldn't open file
    // ..." after a pause of 2000 ms (a storage card that is being mounted
    // may appear meanwhile for the caller's next attempt); other failures
    // throw it at once.
    FileWriter(const String& path, bool truncate, bool exclusive = false, bool ownerOnly = false);
    // Closes; failures are swallowed.
    ~FileWriter() override;

    // Flushes and closes the handle; the handle is gone even when that fails.
    void close() override;
    const String& name() const override { return path_; }
    void flush() override;
    void writeByte(std::uint8_t byte) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    // 32-bit positions; -1 when the system cannot tell.
    std::int64_t tell() override;
    // Origin 0 from the current position, 2 from the end, anything else from
    // the beginning; the distance is the low 32 bits of offset, signed.
    void seek(std::int64_t offset, std::int32_t origin) override;

    bool isOpen() const { return handle_ >= 0; }

    // The pause before the missing-path failure; tests record it instead of
    // waiting.  Returns the previous function; null puts the real sleep back.
    using PauseFunction = void (*)(std::uint32_t milliseconds);
    static PauseFunction setOpenFailurePause(PauseFunction pause);
    static constexpr std::uint32_t OpenFailurePause = 2000;

private:
    [[noreturn]] void throwWriteFailure(std::uint32_t error) const;

    String path_;
    int handle_;
};

class FileInputStream : public InputStream {
public:
    explicit FileInputStream(const String& path);
    // Reads through the given reader, which the stream then owns.
    explicit FileInputStream(AbstractFileReader* reader);
    ~FileInputStream() override;

    void close() override;
    const String& name() const override { return reader_->name(); }
    std::uint64_t size() override { return reader_->size(); }
    bool atEnd() override;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::int32_t readByte() override;
    // A target outside [0, size] throws "File seek exception, class: %ls".
    void seek(std::int64_t offset, std::int32_t origin) override;
    std::int64_t tell() override { return position_; }

private:
    AbstractFileReader* reader_;
    std::int64_t position_;
};

class FileOutputStream : public OutputStream {
public:
    // The flags as for FileWriter.
    FileOutputStream(const String& path, bool truncate, bool exclusive = false, bool ownerOnly = false);
    // Closes, ignoring os::IOException.
    ~FileOutputStream() override;

    void close() override;
    const String& name() const override { return writer_->name(); }
    // Also makes the file block cache forget the file, so that later reads
    // see the new contents.
    void flush() override;
    void writeByte(std::uint8_t byte) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t tell() override;
    void seek(std::int64_t offset, std::int32_t origin) override;

private:
    FileWriter* writer_;
};

}  // namespace os
