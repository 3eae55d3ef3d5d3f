// File-type entries and their ordered list: what a kind of file is called,
// the mask and extension that name it, and a detector that recognises it by
// its content.  The map formats and the track formats each derive their own
// entries (with their create operation) and fill a list of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "base/text/Translate.h"

namespace os {

class InputStream;

// Recognises a kind of file by its content.  detect may move the stream's
// position; a null stream is never accepted.  Stream errors pass through.
class FileFormatDetector {
public:
    virtual ~FileFormatDetector();
    virtual bool detect(InputStream* stream) = 0;

protected:
    FileFormatDetector() = default;
    FileFormatDetector(const FileFormatDetector&) = default;
    FileFormatDetector& operator=(const FileFormatDetector&) = default;
};

class FileFormat {
public:
    // Takes the detector (which may be null: such an entry never detects).
    // The display name's texts must live for the whole run; {null, null}
    // stands for an entry without a name.
    FileFormat(const TrText& displayName, const String& mask, const String& extension,
               FileFormatDetector* detector);
    virtual ~FileFormat();
    FileFormat(const FileFormat&) = delete;
    FileFormat& operator=(const FileFormat&) = delete;

    const TrText& displayName() const { return displayName_; }
    const String& mask() const { return mask_; }
    // Without the dot; empty for an entry that no name selects.
    const String& extension() const { return extension_; }
    FileFormatDetector* detector() const { return detector_.get(); }

    // True when the entry has a detector and it accepts the stream.
    bool detect(InputStream* stream) const;

private:
    TrText displayName_;
    String mask_;
    String extension_;
    std::unique_ptr<FileFormatDetector> detector_;
};

// An ordered list of owned entries.  Order matters: where two detectors
// accept the same data, the earlier entry wins.
class FileFormatList {
public:
    FileFormatList() = default;
    ~FileFormatList();
    FileFormatList(const FileFormatList&) = delete;
    FileFormatList& operator=(const FileFormatList&) = delete;

    // Appends the entry and takes it.
    void add(FileFormat* format);
    std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size()); }
    FileFormat* at(std::uint32_t index) const { return entries_[index].get(); }

    // The first entry whose extension is not empty and equals the given one
    // exactly (case matters); null when none does.
    FileFormat* findByExtension(const String& extension) const;
    // The first entry whose detector accepts the stream; null when none does.
    FileFormat* detect(InputStream* stream) const;

private:
    std::vector<std::unique_ptr<FileFormat>> entries_;
};

}  // namespace os
