// File-type entries and their ordered list: what a kind of file is called,
// the mask and extension that name it, and for the entries that a file can
// be recognised as, a detector that probes the file's content.  The map
// formats and the track formats each derive their own entries (with their
// create operation) and fill a list of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "base/text/Translate.h"

namespace os {

class InputStream;

// What a kind of file is called and which names select it.
class FileType {
public:
    // The display name's texts must live for the whole run; {null, null}
    // stands for an entry without a name.
    FileType(const TrText& displayName, const String& mask, const String& extension);
    virtual ~FileType();
    FileType(const FileType&) = delete;
    FileType& operator=(const FileType&) = delete;

    const TrText& displayName() const { return displayName_; }
    const String& mask() const { return mask_; }
    // Without the dot; empty for an entry that no name selects.
    const String& extension() const { return extension_; }

    // Whether the stream holds this kind of file.  A plain type has no
    // detector and never accepts; FileFormat asks its detector.
    virtual bool probe(InputStream* stream) const;

private:
    TrText displayName_;
    String mask_;
    String extension_;
};

// Recognises a kind of file by the first bytes of its content.
class FormatDetector {
public:
    virtual ~FormatDetector();

    // True when the stream holds the format.  The stream is put back at
    // position 0 afterwards, whatever the answer, so that the next detector
    // or the reader starts where the file starts.  A null stream is never
    // accepted.  Stream errors pass through (the position is then unknown).
    bool probe(InputStream* stream);

protected:
    FormatDetector() = default;
    FormatDetector(const FormatDetector&) = default;
    FormatDetector& operator=(const FormatDetector&) = default;

    // The format's own test; it may leave the stream anywhere.
    virtual bool recognise(InputStream& stream) = 0;
};

// An entry that a file can be recognised as: a type with an owned detector.
// (Its reader and the export entries come with the track exchange types.)
class FileFormat : public FileType {
public:
    // Takes the detector (which may be null: such an entry never accepts).
    FileFormat(const TrText& displayName, const String& mask, const String& extension,
               FormatDetector* detector);
    ~FileFormat() override;

    FormatDetector* detector() const { return detector_.get(); }

    bool probe(InputStream* stream) const override;

private:
    std::unique_ptr<FormatDetector> detector_;
};

// An ordered list of owned entries, in the order they were added.  Order
// matters: where two detectors accept the same data, the earlier entry wins.
class FormatList {
public:
    FormatList() = default;
    virtual ~FormatList();
    FormatList(const FormatList&) = delete;
    FormatList& operator=(const FormatList&) = delete;

    // Appends the entry and takes it; null is ignored.
    void add(FileType* entry);
    std::uint32_t count() const { return static_cast<std::uint32_t>(entries_.size()); }
    FileType* at(std::uint32_t index) const { return entries_[index].get(); }

    // The first entry whose extension is not empty and equals the given one
    // exactly (case matters); null when none does.
    FileType* findByExtension(const String& extension) const;
    // The first entry whose probe accepts the stream; null when none does.
    // The stream is at position 0 afterwards.
    FileType* detect(InputStream* stream) const;

private:
    std::vector<std::unique_ptr<FileType>> entries_;
};

}  // namespace os
